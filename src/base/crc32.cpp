#include "base/crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MV_CRC32_CLMUL 1
#endif

namespace mv {
namespace {

// Sixteen tables: kTables[0] is the classic byte-at-a-time table, and kTables[k][b] is the checksum
// of the byte b followed by k zero bytes, so sixteen bytes are folded in with sixteen independent
// look-ups instead of a chain of sixteen dependent ones.
constexpr std::size_t kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < kSlices; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = make_tables();

// Little-endian load whatever the host's order or the pointer's alignment.
inline std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The register form of the checksum (not inverted on the way in or out).
std::uint32_t raw_tables(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    for (; n >= kSlices; n -= kSlices, p += kSlices) {
        const std::uint32_t a = load_le32(p) ^ crc, b = load_le32(p + 4), c = load_le32(p + 8), d = load_le32(p + 12);
        crc = kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^ kTables[12][a >> 24] ^
              kTables[11][b & 0xFF] ^ kTables[10][(b >> 8) & 0xFF] ^ kTables[9][(b >> 16) & 0xFF] ^ kTables[8][b >> 24] ^
              kTables[7][c & 0xFF] ^ kTables[6][(c >> 8) & 0xFF] ^ kTables[5][(c >> 16) & 0xFF] ^ kTables[4][c >> 24] ^
              kTables[3][d & 0xFF] ^ kTables[2][(d >> 8) & 0xFF] ^ kTables[1][(d >> 16) & 0xFF] ^ kTables[0][d >> 24];
    }
    for (; n > 0; --n, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef MV_CRC32_CLMUL

// Carry-less multiplication folds sixteen bytes at a time, four streams side by side: a block
// carried d bits ahead is folded in by multiplying with x^d modulo the polynomial (the constants below,
// bit-reflected as the checksum is), and what is left at the end is reduced to 32 bits with a
// Barrett step. Takes n >= 64, a multiple of 16; returns the register form.
#define MV_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

MV_CLMUL_TARGET inline __m128i load16(const std::uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
// The block x carried sixteen bytes further on by the constants k, added to the block there.
MV_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

MV_CLMUL_TARGET std::uint32_t raw_clmul(std::uint32_t crc, const std::uint8_t* p,
                                                                 std::size_t n) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);  // x^(512+32), x^(512-32)
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);  // x^(128+32), x^(128-32)
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);                // x^64
    const __m128i poly_mu = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load16(p + 16), x3 = load16(p + 32), x4 = load16(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; n -= 64, p += 64) {
        x1 = fold(x1, k1k2, load16(p));
        x2 = fold(x2, k1k2, load16(p + 16));
        x3 = fold(x3, k1k2, load16(p + 32));
        x4 = fold(x4, k1k2, load16(p + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; n >= 16; n -= 16, p += 16) x1 = fold(x1, k3k4, load16(p));

    // 128 bits to 64, 64 to 32, then the Barrett reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly_mu, 0x10), mask32);
    t = _mm_clmulepi64_si128(t, poly_mu, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool has_clmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return yes;
}

#endif

}  // namespace

namespace detail {
std::uint32_t crc32_by_tables(std::uint32_t crc, const void* data, std::size_t n) {
    return ~raw_tables(~crc, static_cast<const std::uint8_t*>(data), n);
}
}  // namespace detail

// Every byte the journal saves and every entry a run digests goes through here: at memory speed
// where the processor multiplies without carries, by tables elsewhere.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t n) {
    auto p = static_cast<const std::uint8_t*>(data);
    crc = ~crc;
#ifdef MV_CRC32_CLMUL
    if (n >= 64 && has_clmul()) {
        const std::size_t bulk = n & ~std::size_t{15};
        crc = raw_clmul(crc, p, bulk);
        p += bulk;
        n -= bulk;
    }
#endif
    return ~raw_tables(crc, p, n);
}

}  // namespace mv
