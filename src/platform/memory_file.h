// A File held in memory: for tests, fuzzing and packages assembled before they are written.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "platform/files.h"

namespace mv {

class MemoryFile final : public File {
public:
    MemoryFile() = default;
    explicit MemoryFile(Bytes data) : data_(std::move(data)) {}

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        if (pos >= data_.size()) return std::size_t{0};
        std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - pos));
        std::memcpy(buf, data_.data() + pos, k);
        return k;
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        if (pos + n > data_.size()) data_.resize(static_cast<std::size_t>(pos + n));
        if (n) std::memcpy(data_.data() + pos, buf, n);
        return {};
    }
    Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(data_.size()); }
    Status sync() override { return {}; }
    Status close() override { return {}; }
    Status resize(std::uint64_t size) override {
        data_.resize(static_cast<std::size_t>(size));
        return {};
    }

    Bytes& data() { return data_; }

private:
    Bytes data_;
};

}  // namespace mv
