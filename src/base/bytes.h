// Little-endian encoding of the fixed-width integers used by the package and the IMG archive.
// Binary formats are always read and written field by field through these, never as structs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t load_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Appends encoded values to a growing byte buffer.
class ByteWriter {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) {
        std::uint8_t b[2];
        store_u16(b, v);
        raw(b, 2);
    }
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        store_u32(b, v);
        raw(b, 4);
    }
    void raw(const void* p, std::size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void raw(std::string_view s) { raw(s.data(), s.size()); }
    void raw(const Bytes& b) { raw(b.data(), b.size()); }
    // Writes s into a field of exactly n bytes: truncated to n, zero-filled behind.
    void fixed(std::string_view s, std::size_t n) {
        std::size_t k = s.size() < n ? s.size() : n;
        raw(s.data(), k);
        out_.insert(out_.end(), n - k, 0);
    }

    Bytes& bytes() { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Text up to the first zero byte of a buffer (or all of it when there is none).
inline std::string until_nul(const void* p, std::size_t n) {
    auto c = static_cast<const char*>(p);
    std::size_t k = 0;
    while (k < n && c[k] != 0) ++k;
    return std::string(c, k);
}
inline std::string until_nul(std::string_view s) { return until_nul(s.data(), s.size()); }

}  // namespace mv
