#include "package/paths.h"

namespace mv {

Status check_relative_path(std::string_view path, const std::string& what) {
    auto refuse = [&](const char* why) {
        return Status(make_error(what + " \"" + std::string(path) + "\" " + why));
    };
    if (path.empty()) return refuse("is empty");
    if (path[0] == '\\' || path[0] == '/') return refuse("is absolute; it must be relative to the game folder");
    if (path.size() >= 2 && path[1] == ':') return refuse("names a drive; it must be relative to the game folder");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        // Windows ignores trailing dots and blanks in a name, so "..." and ".. " climb as ".." does.
        std::size_t k = piece.find_last_not_of(". ");
        if (!piece.empty() && k == std::string_view::npos && piece.find("..") != std::string_view::npos)
            return refuse("climbs out of its folder with \"..\"");
        if (piece.find(':') != std::string_view::npos) return refuse("contains a colon");
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 32) return refuse("contains a control character");
    return {};
}

}  // namespace mv
