/*
 * Converts text between UTF-8 and the single-byte Cyrillic code pages, and works out how a text of
 * unknown origin is encoded. Conversions to UTF-8 turn each byte or UTF-16 unit into a code point
 * and pass it to append_utf8; the way back to Windows-1251 goes through byte_for. The strict
 * reader utf8_at serves fits_cp1251, valid_utf8 and decode_text, which step through a text by the
 * length it returns and treat length 0 as malformed. The functions share only constant tables, so
 * calls may come in any order.
 */
#include "base/codepage.h"

#include <array>
#include <cstdint>
#include <utility>

namespace mv {

// Writes what it is given without checking for surrogates or values past U+10FFFF, so callers must
// rule those out. U+0416 takes the two-byte branch: 0xC0 | 0x10 and 0x80 | 0x16 give D0 96.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Unicode code points of bytes 0x80 to 0xBF, sixteen a row; 0xC0 to 0xFF are U+0410 to U+044F.
// Sized by its rows, so a code point left out is a compile error, not a zero (a NUL in the text).
constexpr auto kHigh = std::to_array<std::uint16_t>({
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
});
// code_point_of indexes this table with b - 0x80 for bytes 0x80 to 0xBF, so it needs exactly 64
// entries.
static_assert(kHigh.size() == 64);

std::uint32_t code_point_of(std::uint8_t b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}


// The code point of the well-formed UTF-8 sequence at text[i], and its length; length 0 when the
// bytes there are no such sequence.
std::pair<std::uint32_t, std::size_t> utf8_at(std::string_view text, std::size_t i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    // The lead byte's top bits give the length: 110 is two bytes, 1110 three, 11110 four. A
    // continuation byte (10...) in lead position gets 0 and is refused.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return {0, 0};
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<std::uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point that needs each length, indexed by the length. It catches overlong
    // forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must reach.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        auto a = static_cast<std::uint8_t>(bytes[i]), b = static_cast<std::uint8_t>(bytes[i + 1]);
        return static_cast<std::uint32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t i = 0;
    // Written as i + 1 < size rather than i < size - 1, which would wrap around for empty input.
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600. The extra i += 2 skips the low half, and the loop's own step skips the
                // high one.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the lone surrogate is replaced; the unit after it is decoded by itself on the next
        // turn, so no good character is lost with it.
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    // True only for an odd number of bytes, when one is left without a partner.
    if (i < bytes.size()) append_utf8(out, 0xFFFD);
    return out;
}
// Unicode code points of CP866 bytes 0xB0 to 0xFF (0x80 to 0xAF are U+0410 to U+043F): the box
// drawing block, р to я, then Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space.
constexpr std::uint16_t kCp866High[80] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

std::uint32_t cp866_code_point_of(std::uint8_t b) {
    if (b < 0x80) return b;
    // Bytes 0x80 to 0xAF run in step with Unicode from U+0410, so 0x86 becomes U+0416. The rest of
    // the alphabet lies apart, from 0xE0 on, and comes from the table.
    if (b < 0xB0) return 0x0410 + (b - 0x80);
    return kCp866High[b - 0xB0];
}

// Ё and ё need their own tests because they lie outside the А to я block. Other Cyrillic letters,
// such as Є or Ї, do not count.
bool russian_letter(std::uint32_t cp) { return (cp >= 0x0410 && cp <= 0x044F) || cp == 0x0401 || cp == 0x0451; }

// The reverse of code_point_of, or -1 when there is no such byte; the result is an int so that -1
// stays distinct from byte 0xFF. U+20AC is found at index 8 and gives 0x88.
int byte_for(std::uint32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
    // U+FFFD stands in the table for the unassigned byte 0x98; without the exclusion a replacement
    // character would be written as that byte.
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp && cp != 0xFFFD) return 0x80 + i;
    return -1;
}

}  // namespace

std::string cp1251_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // The cast matters where char is signed: a byte from 0x80 up would otherwise reach the table
    // look-up as a negative number.
    for (char c : bytes) append_utf8(out, code_point_of(static_cast<std::uint8_t>(c)));
    return out;
}

std::string cp866_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) append_utf8(out, cp866_code_point_of(static_cast<std::uint8_t>(c)));
    return out;
}

// Meant to be compared with the Windows-1251 count of the same bytes: 8F E0 scores 2 here (П, р)
// but 1 there, where 8F is U+040F, no Russian letter.
std::size_t cyrillic_letters_cp866(std::string_view bytes) {
    std::size_t n = 0;
    for (char c : bytes) n += russian_letter(cp866_code_point_of(static_cast<std::uint8_t>(c)));
    return n;
}

std::size_t cyrillic_letters_cp1251(std::string_view bytes) {
    std::size_t n = 0;
    for (char c : bytes) n += russian_letter(code_point_of(static_cast<std::uint8_t>(c)));
    return n;
}

std::string utf8_to_cp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<std::uint8_t>(text[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= text.size();
        std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Testing valid first keeps the loop from reading past the end when the sequence is cut
        // short.
        for (std::size_t k = 1; valid && k < len; ++k) {
            auto c = static_cast<std::uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only one byte is consumed, so reading resumes at the very next one. In CF F0, CF
        // announces two bytes but F0 is no continuation, so CF is copied; F0 then announces four,
        // runs past the end and is copied too.
        if (!valid) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int mapped = byte_for(cp);
        // A whole sequence becomes one byte, so a character without a form gives a single '?'
        // however many bytes it took.
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += len;
    }
    return out;
}

bool fits_cp1251(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        auto [cp, len] = utf8_at(utf8, i);
        // Malformed UTF-8 also answers false, and so does U+FFFD, which byte_for never maps. Empty
        // text fits.
        if (len == 0 || byte_for(cp) < 0) return false;
        i += len;
    }
    return true;
}

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto len = utf8_at(bytes, i).second;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

const char* encoding_name(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8: return "UTF-8";
        case TextEncoding::utf8_bom: return "UTF-8 with a byte-order mark";
        case TextEncoding::utf16le: return "UTF-16 LE";
        case TextEncoding::utf16be: return "UTF-16 BE";
        case TextEncoding::cp1251: return "Windows-1251";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// The order of the tests matters. A UTF-8 mark is itself valid UTF-8, so testing validity first
// would leave it in the text as U+FEFF; Windows-1251 comes last because it accepts any bytes.
// Empty input counts as plain UTF-8.
DecodedText decode_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // The mark says UTF-8; a byte of no sequence in it becomes U+FFFD, as in UTF-16.
        std::string text;
        for (std::size_t i = 3; i < bytes.size();) {
            const std::size_t len = utf8_at(bytes, i).second;
            // Steps one byte past a bad one, so the text after it survives: 41 FF 42 behind the
            // mark becomes A, U+FFFD, B.
            if (len == 0) append_utf8(text, 0xFFFD), ++i;
            else text.append(bytes.substr(i, len)), i += len;
        }
        return {text, TextEncoding::utf8_bom};
    }
    if (bytes.starts_with("\xFF\xFE")) return {utf16_to_utf8(bytes.substr(2), false), TextEncoding::utf16le};
    if (bytes.starts_with("\xFE\xFF")) return {utf16_to_utf8(bytes.substr(2), true), TextEncoding::utf16be};
    if (valid_utf8(bytes)) return {std::string(bytes), TextEncoding::utf8};
    return {cp1251_to_utf8(bytes), TextEncoding::cp1251};
}

}  // namespace mv
