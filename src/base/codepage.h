// Conversion between Windows-1251, the code page of the program's own texts and of packages made
// on Cyrillic systems, and UTF-8, the encoding of paths and texts inside the core.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// Every byte maps to one character; the one unassigned byte (0x98) becomes U+FFFD.
std::string cp1251_to_utf8(std::string_view bytes);

// Characters without a Windows-1251 form become '?'. Malformed UTF-8 bytes are taken as
// Windows-1251 bytes themselves, so that text that was never UTF-8 passes through unchanged.
std::string utf8_to_cp1251(std::string_view text);

}  // namespace mv
