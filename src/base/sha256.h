// SHA-256, used by the tool to fingerprint the data blocks of a package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mv {

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t n);
    std::string hex_digest();  // lower-case hex; the object is spent afterwards

private:
    void block(const std::uint8_t* p);
    std::uint32_t h_[8];
    std::uint8_t buf_[64];
    std::size_t fill_ = 0;
    std::uint64_t total_ = 0;
};

std::string sha256_hex(const void* data, std::size_t n);

}  // namespace mv
