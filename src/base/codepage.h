// Conversion between Windows-1251, the code page of the program's own texts and of packages made
// on Cyrillic systems, and UTF-8, the encoding of paths and texts inside the core; and CP866, the
// DOS code page of Cyrillic systems, in which old archives name their members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// Every byte maps to one character; the one unassigned byte (0x98) becomes U+FFFD.
std::string cp1251_to_utf8(std::string_view bytes);

// Characters without a Windows-1251 form become '?'. Malformed UTF-8 bytes are taken as
// Windows-1251 bytes themselves, so that text that was never UTF-8 passes through unchanged.
std::string utf8_to_cp1251(std::string_view text);

// Whether every character of a UTF-8 text has a Windows-1251 form (the installer stores its texts
// so; any other character would reach the player as '?').
bool fits_cp1251(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
bool valid_utf8(std::string_view bytes);

// How a text file from outside was written, as decode_text found it.
enum class TextEncoding { utf8, utf8_bom, utf16le, utf16be, cp1251 };

// "UTF-8", "UTF-8 with a byte-order mark", "UTF-16 LE", "UTF-16 BE", "Windows-1251".
const char* encoding_name(TextEncoding encoding);

struct DecodedText {
    std::string text;  // UTF-8, without the byte-order mark
    TextEncoding encoding;
};

// A text file written by anyone (a mod's readme): its byte-order mark decides (UTF-8, UTF-16 little
// or big endian); without one, bytes that are valid UTF-8 are UTF-8 and anything else is taken as
// Windows-1251, the code page such files are written in on the systems this program serves. The
// text is always well-formed UTF-8: in UTF-16 a lone surrogate or an odd last byte, after a UTF-8
// mark a byte of no sequence, becomes U+FFFD.
DecodedText decode_text(std::string_view bytes);

// Appends the code point as UTF-8 (one to four bytes).
void append_utf8(std::string& out, std::uint32_t code_point);

// Every byte maps to one character (CP866 assigns all 256).
std::string cp866_to_utf8(std::string_view bytes);

// How many bytes of `bytes` are Cyrillic letters of the Russian alphabet (А to я, Ё, ё) when read in
// the code page: what tells CP866 names from Windows-1251 ones.
std::size_t cyrillic_letters_cp866(std::string_view bytes);
std::size_t cyrillic_letters_cp1251(std::string_view bytes);

}  // namespace mv
