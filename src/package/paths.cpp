#include "package/paths.h"

#include "base/codepage.h"

namespace mv {

// Windows opens a device for these names in any folder, whatever extension follows
// ("data\\con.txt" is the console), and ignores trailing dots and blanks.
bool is_device_name(std::string_view piece) {
    std::string_view stem = piece.substr(0, piece.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string s;
    for (char c : stem) s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (s == "CON" || s == "PRN" || s == "AUX" || s == "NUL" || s == "CONIN$" || s == "CONOUT$") return true;
    return s.size() == 4 && (s.starts_with("COM") || s.starts_with("LPT")) && s[3] >= '1' && s[3] <= '9';
}

bool file_name_character(char c) {
    return static_cast<unsigned char>(c) >= 0x20 && std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos;
}

std::string package_relative_path(std::string_view raw) {
    std::string path = cp1251_to_utf8(std::string(raw));
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

PathFault path_fault(std::string_view path) {
    if (path.empty()) return PathFault::empty;
    if (path[0] == '\\' || path[0] == '/') return PathFault::absolute;
    if (path.size() >= 2 && path[1] == ':') return PathFault::drive;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        // Windows ignores trailing dots and blanks in a name, so "..." and ".. " climb as ".." does.
        std::size_t k = piece.find_last_not_of(". ");
        if (!piece.empty() && k == std::string_view::npos && piece.find("..") != std::string_view::npos)
            return PathFault::climbs;
        if (piece.find(':') != std::string_view::npos) return PathFault::colon;
        if (is_device_name(piece)) return PathFault::device;
        start = end + 1;
    }
    for (char c : path)
        if (static_cast<unsigned char>(c) < 32) return PathFault::control_character;
    return PathFault::none;
}

Status check_relative_path(std::string_view path, const std::string& what) {
    static constexpr const char* kWhy[] = {
        "",
        "is empty",
        "is absolute; it must be relative to the game folder",
        "names a drive; it must be relative to the game folder",
        "climbs out of its folder with \"..\"",
        "contains a colon",
        "names a device (CON, NUL, COM1 ...), not a file",
        "contains a control character",
    };
    const PathFault fault = path_fault(path);
    if (fault == PathFault::none) return {};
    return make_error(what + " \"" + std::string(path) + "\" " + kWhy[static_cast<int>(fault)]);
}

}  // namespace mv
