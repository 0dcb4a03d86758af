/*
 * Turns paths and files read back from the game folder into checked ones, passing the first
 * failure to the caller as an error. open_read_back runs the other checks in a fixed order: links
 * first, then file kind, then size against the cap. read_back_path checks only the text of a path,
 * so its result still has to pass no_link_below or open_read_back. Nothing is stored between
 * calls.
 */
#include "journal/read_back.h"

#include "package/paths.h"

namespace mv {

Result<std::string> read_back_path(const std::string& game_folder, const std::string& relative,
                                   const std::string& what) {
    // Runs on the relative part alone: a joined path such as C:\Game\a.txt holds a drive and a
    // colon, which this check refuses.
    MV_TRY(check_relative_path(relative, what));
    return game_path(game_folder, relative);
}

Status no_link_below(FileSystem& fs, const std::string& game_folder, const std::string& path) {
    auto link = fs.link_below(game_folder, path);
    // A failed lookup is a refusal too, so a path whose links could not be examined never counts
    // as free of them.
    if (!link) return link.error();
    // An empty string means no link was found; otherwise it is the link itself, quoted in the
    // message.
    if (!link->empty())
        return make_error("\"" + path + "\" is reached through the link \"" + *link +
                          "\"; nothing is read or written through it",
                          ErrorCode::link);
    return {};
}

Result<std::unique_ptr<File>> open_read_back(FileSystem& fs, const std::string& game_folder, const std::string& path,
                                             std::uint64_t cap) {
    // Comes before the file kind is asked for and the file is opened, so neither step goes through
    // a link.
    MV_TRY(no_link_below(fs, game_folder, path));
    if (!fs.regular_file(path)) return make_error("\"" + path + "\" is not a plain file");
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    // The size comes from the open file, not from a second lookup of the path, so it belongs to
    // the file that is handed out.
    auto size = (*f)->size();
    if (!size) return size.error();
    MV_TRY(within_cap(*size, cap, "\"" + path + "\""));
    // The caller becomes the owner of the open file; on the earlier error returns the unique_ptr
    // closes it.
    return std::move(*f);
}

Status within_cap(std::uint64_t size, std::uint64_t cap, const std::string& what) {
    // The cap itself is allowed: with a cap of 100, sizes 0 to 100 pass and 101 is refused.
    if (size <= cap) return {};
    return make_error(what + " is " + std::to_string(size) + " bytes long, more than the " + std::to_string(cap) +
                      " bytes the program takes");
}

}  // namespace mv
