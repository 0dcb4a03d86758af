/*
 * Reads a text file into lines, writes lines back, and tests beforehand whether a file can be
 * rewritten. Lines are held without their ends and joined again with CR LF, so a file that used LF
 * alone changes its line ends when rewritten. New content goes to a scratch file beside the
 * target, which then replaces it, so a failed write leaves the old content standing.
 */
#include "datafiles/line_file.h"

#include "datafiles/file_functions.h"

namespace mv {

// The text after the last LF is always a line, even when empty: "a\r\nb\n" gives "a", "b" and "",
// and empty content gives one empty line. That last empty line is what lets join_lines restore the
// final line end.
Lines split_lines(std::string_view content) {
    Lines lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = content.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(content.substr(start));
            return lines;
        }
        std::size_t end = lf;
        if (end > start && content[end - 1] == '\r') --end;
        lines.emplace_back(content.substr(start, end - start));
        start = lf + 1;
    }
}

std::string join_lines(const Lines& lines) {
    std::string out;
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

Result<Lines> read_text_file(FileSystem& fs, const std::string& path) {
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    auto size = (*f)->size();
    if (!size) return size.error();
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (*size > kMaxTextFileSize)
        return make_error("\"" + path + "\" is " + std::to_string(*size) + " bytes long, too long for a text data file");
    std::string content(static_cast<std::size_t>(*size), '\0');
    MV_TRY((*f)->read_exact(0, content.data(), content.size(), path));
    MV_TRY((*f)->close());
    return split_lines(content);
}

namespace {

// A name beside `path` that no file has yet, created empty. Leftovers of an interrupted run are
// stepped over rather than reused, in case something else owns them.
Result<std::pair<std::string, std::unique_ptr<File>>> create_scratch_file(FileSystem& fs,
                                                                          const std::string& path) {
    Error last = make_error("cannot create a scratch file beside \"" + path + "\"");
    for (int i = 0; i < 16; ++i) {
        std::string name = path + kScratchSuffix + (i ? std::to_string(i) : std::string());
        if (file_exists(fs, name)) continue;
        // Exclusive creation fails if the name was taken since the test above, so an existing file
        // is never overwritten.
        auto f = fs.open(name, OpenMode::create_exclusive);
        if (f) return std::make_pair(std::move(name), std::move(*f));
        last = f.error();
    }
    return last;
}

}  // namespace

Status rewrite_text_file(FileSystem& fs, const std::string& path, const Lines& lines) {
    // Windows refuses to replace a read-only file; a failure shows up as the failed replace.
    (void)fs.set_normal_attributes(path);
    MV_TRY(fs.will_replace(path));
    auto scratch = create_scratch_file(fs, path);
    if (!scratch) return scratch.error();
    auto& [name, file] = *scratch;
    std::string content = join_lines(lines);
    // Each step runs only if those before it succeeded, except the close, which has to happen in
    // any case before the file is moved or removed.
    Status s = file->write_at(0, content.data(), content.size());
    if (s) s = file->sync();
    Status closed = file->close();
    if (s) s = closed;
    if (s) s = fs.replace_file(name, path);
    if (!s) {
        (void)fs.remove_file(name);
        return make_error("cannot rewrite \"" + path + "\": " + s.message());
    }
    return {};
}

Status check_text_file(FileSystem& fs, const std::string& path) {
    if (!file_exists(fs, path)) return make_error("cannot open \"" + path + "\" for reading");
    auto scratch = create_scratch_file(fs, path);
    if (!scratch) return make_error("cannot write beside \"" + path + "\": " + scratch.message());
    auto& [name, file] = *scratch;
    (void)file->close();
    // Destroys the File before its name is deleted, as Windows may refuse to delete a file that is
    // still open.
    file.reset();
    return fs.remove_file(name);
}

}  // namespace mv
