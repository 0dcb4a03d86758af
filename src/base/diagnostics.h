// Silencing a compiler's false positive at the line it reports, never for a whole file or build.
#pragma once

// GCC 12 inlines std::string's operator+(const char*, std::string&&), a literal put in front of
// a temporary string ("e" + std::to_string(i)), down to a memcpy whose source and destination it
// cannot tell apart, and reports -Wrestrict for a copy that never overlaps (its bug 105329).
// Put the line that adds the two between these; other compilers have nothing to silence.
#if defined(__GNUC__) && !defined(__clang__)
#define MV_IGNORE_WRESTRICT_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define MV_IGNORE_WRESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define MV_IGNORE_WRESTRICT_BEGIN
#define MV_IGNORE_WRESTRICT_END
#endif
