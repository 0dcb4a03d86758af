#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crc32.h"

namespace {

using mv::crc32_update;

// Published checksums of the zip and PNG polynomial, short inputs and ones past the sixteen bytes
// the fast path takes at a step.
TEST(Crc32, KnownVectors) {
    struct Case {
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(40, '\xFF'), 0x8CD04C73u},
    };
    for (const auto& c : cases) EXPECT_EQ(crc32_update(0, c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
}

// The bit-by-bit definition, the reference for everything the table-driven code does.
std::uint32_t by_bits(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Records are checksummed piece by piece from wherever their bytes lie: any start (aligned or not),
// any length and any split into two calls give the checksum of the whole, by the fast path (which
// takes sixty-four bytes and more, four streams of sixteen) and by the tables alone.
TEST(Crc32, AnyStartLengthAndSplitAgreeWithTheDefinition) {
    std::vector<std::uint8_t> data(600);
    std::uint32_t x = 12345;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t n = 0; start + n <= data.size(); n += 7) {
            const std::uint8_t* p = data.data() + start;
            const std::uint32_t want = by_bits(p, n);
            ASSERT_EQ(crc32_update(0, p, n), want) << start << " " << n;
            ASSERT_EQ(mv::detail::crc32_by_tables(0, p, n), want) << start << " " << n;
            for (std::size_t cut = 0; cut <= n; cut += 5)
                ASSERT_EQ(crc32_update(crc32_update(0, p, cut), p + cut, n - cut), want) << start << " " << n << " " << cut;
        }
    }
}

// A megabyte and a bit: many rounds of the four streams, then the tail.
TEST(Crc32, LongBuffersAgreeWithTheTables) {
    std::vector<std::uint8_t> data((1 << 20) + 77);
    std::uint32_t x = 777;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    EXPECT_EQ(crc32_update(0, data.data(), data.size()), mv::detail::crc32_by_tables(0, data.data(), data.size()));
    EXPECT_EQ(crc32_update(0, data.data(), 4096), by_bits(data.data(), 4096));
}

}  // namespace
