// UTF-8 <-> UTF-16 at the boundary to the wide-character Windows APIs, and readable error texts.
#pragma once

#include <windows.h>

#include <string>

namespace mv::win {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// Text of a Windows error code, without the trailing line break.
std::string error_text(DWORD code);
// Converts bytes in the ANSI code page (texts from packages and the registry) to UTF-8.
std::string ansi_to_utf8(const std::string& ansi);

}  // namespace mv::win
