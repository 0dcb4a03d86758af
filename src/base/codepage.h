// Conversion between Windows-1251, the code page of the program's own texts and of packages made
// on Cyrillic systems, and UTF-8, the encoding of paths and texts inside the core; and CP866, the
// DOS code page of Cyrillic systems, in which old archives name their members.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// Every byte maps to one character; the one unassigned byte (0x98) becomes U+FFFD.
std::string cp1251_to_utf8(std::string_view bytes);

// Characters without a Windows-1251 form become '?'. Malformed UTF-8 bytes are taken as
// Windows-1251 bytes themselves, so that text that was never UTF-8 passes through unchanged.
std::string utf8_to_cp1251(std::string_view text);

// Every byte maps to one character (CP866 assigns all 256).
std::string cp866_to_utf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no sequence cut short, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool valid_utf8(std::string_view bytes);

// How many bytes of `bytes` are Cyrillic letters of the Russian alphabet (А to я, Ё, ё) when read in
// the code page: what tells CP866 names from Windows-1251 ones.
std::size_t cyrillic_letters_cp866(std::string_view bytes);
std::size_t cyrillic_letters_cp1251(std::string_view bytes);

}  // namespace mv
