// The game's plain-text data files as the installer edits them: a list of lines, rewritten whole.
//
// Reading splits at LF and drops a CR right before it; every other byte, NUL included, stays in its
// line, and no line is ever cut however long it is. What follows the last LF is one more line,
// empty when the file ends with a line break, so the line count is always the number of LFs plus
// one. Writing joins the lines with CR LF and puts nothing after the last one: a file that ended
// with a line break still does, one that did not still does not, and empty lines keep their places.
//
// A rewrite never touches the file itself until the new text is complete on disk: it goes into a
// scratch file in the same folder that then replaces the original in one step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace mv {

using Lines = std::vector<std::string>;

Lines split_lines(std::string_view content);
std::string join_lines(const Lines& lines);

// The game's data files hold kilobytes. A package that names a larger file (an archive, say) is
// refused rather than taken whole into memory.
constexpr std::uint64_t kMaxTextFileSize = 64ull << 20;

// What a rewrite's scratch file beside "<file>" is called: "<file>" and this, then nothing or a
// number.
inline constexpr char kScratchSuffix[] = ".mvtmp";

// Reads the file's lines. Fails, naming the path, when it cannot be read or is larger than
// kMaxTextFileSize.
Result<Lines> read_text_file(FileSystem& fs, const std::string& path);

// Replaces the file with `lines` through a scratch file beside it, clearing the file's read-only
// attribute first. On failure the file's content is as it was and no scratch file is left behind.
Status rewrite_text_file(FileSystem& fs, const std::string& path, const Lines& lines);

// Tells whether read_text_file and rewrite_text_file will work on the file, changing nothing: it
// must open for reading, and its folder must take a new file (tried with a scratch file that is
// removed at once). A read-only attribute is no obstacle, since editing clears it.
Status check_text_file(FileSystem& fs, const std::string& path);

}  // namespace mv
