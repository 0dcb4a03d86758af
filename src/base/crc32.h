// CRC-32 (the polynomial of zip and PNG), for checksums of records that must survive a power cut.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mv {

// Continues a checksum over more bytes; start with 0.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t n);

namespace detail {
// The same by tables alone: what machines without carry-less multiplication run (for tests).
std::uint32_t crc32_by_tables(std::uint32_t crc, const void* data, std::size_t n);
}  // namespace detail

}  // namespace mv
