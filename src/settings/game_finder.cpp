#include "settings/game_finder.h"

#include <set>

#include "settings/settings.h"

namespace mv {
namespace {

constexpr const char* kRetailKey = "SOFTWARE\\Rockstar Games\\GTA San Andreas\\Installation";
constexpr const char* kStoreUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 12120";
constexpr const char* kStoreClientKey = "Software\\Valve\\Steam";
constexpr const char* kMultiplayerKey = "SOFTWARE\\SAMP";
constexpr const char* kLibraryList = "steamapps\\libraryfolders.vdf";
constexpr const char* kStoreGameFolder = "steamapps\\common\\Grand Theft Auto San Andreas";

// A library list is a few hundred bytes; anything far beyond that is not one worth reading.
constexpr std::uint64_t kMaxLibraryListSize = 1 << 20;
constexpr std::size_t kMaxLibraries = 256;
constexpr int kMaxNesting = 32;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool ends_with_no_case(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (a != tail[i]) return false;
    }
    return true;
}

bool drive_root(const std::string& s) { return s.size() == 3 && s[1] == ':' && s[2] == '\\'; }

// A path below a folder, with one separator also after a drive's root.
std::string below(const std::string& folder, const char* relative) {
    return folder.empty() || folder.back() == '\\' ? folder + relative : folder + "\\" + relative;
}

// The archive below a folder, joined as the Install button's check joins it.
std::string archive_in(const std::string& folder) {
    const std::string archive = game_record(kSanAndreas)->img_archive;
    return game_path(folder, archive);
}

std::optional<std::string> read_value(SettingsStore& store, SettingsRoot root, const char* path, SettingsView view,
                                      const char* name) {
    auto key = store.read_key(root, path, view);
    if (!key) return std::nullopt;
    auto text = (*key)->read_string(name);
    (*key)->close();
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The tokens of the store client's text format: quoted strings (with backslash escapes), bare
// words, braces; "//" comments to the end of the line.
class VdfTokens {
public:
    explicit VdfTokens(std::string_view text) : text_(text) {}

    enum class Kind { string, open, close, end, damaged };
    struct Token {
        Kind kind;
        std::string text;
    };

    Token next() {
        for (;;) {
            while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
            if (text_.substr(pos_, 2) != "//") break;
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        }
        if (pos_ >= text_.size()) return {Kind::end, {}};
        const char c = text_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            return {c == '{' ? Kind::open : Kind::close, {}};
        }
        std::string out;
        if (c != '"') {
            while (pos_ < text_.size() && !blank(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != '}' &&
                   text_[pos_] != '"')
                out += text_[pos_++];
            return {Kind::string, out};
        }
        for (++pos_; pos_ < text_.size(); ++pos_) {
            char d = text_[pos_];
            if (d == '"') {
                ++pos_;
                return {Kind::string, out};
            }
            if (d == '\\' && pos_ + 1 < text_.size()) {
                d = text_[++pos_];
                if (d == 'n') d = '\n';
                else if (d == 't') d = '\t';
            }
            out += d;
        }
        return {Kind::damaged, {}};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_path_key(const std::string& s) { return s.size() == 4 && ends_with_no_case(s, "path"); }

class Candidates {
public:
    void add(const std::string& folder) {
        if (!folder.empty() && seen_.insert(file_key(folder)).second) list_.push_back(folder);
    }
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::vector<std::string> list_;
    std::set<std::string> seen_;
};

}  // namespace

std::string folder_from_registry_value(std::string_view value, bool names_program) {
    std::string_view v = trimmed(value);
    if (!v.empty() && v.front() == '"') {
        v.remove_prefix(1);
        v = v.substr(0, v.find('"'));
        v = trimmed(v);
    }
    std::string out;
    for (char c : v) {
        if (c == '/') c = '\\';
        // Doubled separators are one, but for the two that begin a network path.
        if (c == '\\' && out.size() > 1 && out.back() == '\\') continue;
        out += c;
    }
    if (names_program && ends_with_no_case(out, ".exe")) {
        std::size_t slash = out.find_last_of('\\');
        out.erase(slash == std::string::npos ? 0 : slash + 1);
    }
    while (out.size() > 1 && out.back() == '\\' && !drive_root(out)) out.pop_back();
    if (out.size() == 2 && out[1] == ':') out += '\\';
    return out;
}

std::vector<std::string> vdf_library_folders(std::string_view text) {
    VdfTokens tokens(text);
    std::vector<std::string> libraries;
    int depth = 0;
    for (;;) {
        VdfTokens::Token key = tokens.next();
        if (key.kind == VdfTokens::Kind::end) return depth == 0 ? libraries : std::vector<std::string>{};
        if (key.kind == VdfTokens::Kind::close) {
            if (--depth < 0) return {};
            continue;
        }
        if (key.kind != VdfTokens::Kind::string) return {};
        VdfTokens::Token value = tokens.next();
        if (value.kind == VdfTokens::Kind::open) {
            if (++depth > kMaxNesting) return {};
            continue;
        }
        if (value.kind != VdfTokens::Kind::string) return {};
        // The current layout: "libraryfolders" { "0" { "path" "..." } }; the older one numbered
        // its libraries straight in the outer block: "LibraryFolders" { "1" "..." }.
        const bool library = (depth == 2 && is_path_key(key.text)) || (depth == 1 && all_digits(key.text));
        if (library && libraries.size() < kMaxLibraries) libraries.push_back(value.text);
    }
}

std::vector<std::string> game_folder_candidates(SettingsStore& store, FileSystem& fs) {
    Candidates out;
    const SettingsView views[] = {SettingsView::bits32, SettingsView::bits64};
    for (SettingsView view : views)
        if (auto exe = read_value(store, SettingsRoot::local_machine, kRetailKey, view, "ExePath"))
            out.add(folder_from_registry_value(*exe, true));
    for (SettingsView view : views)
        if (auto folder = read_value(store, SettingsRoot::local_machine, kStoreUninstallKey, view, "InstallLocation"))
            out.add(folder_from_registry_value(*folder, false));

    if (auto client = read_value(store, SettingsRoot::current_user, kStoreClientKey, SettingsView::native, "SteamPath")) {
        const std::string client_folder = folder_from_registry_value(*client, false);
        if (!client_folder.empty()) {
            std::vector<std::string> libraries{client_folder};
            const std::string list = below(client_folder, kLibraryList);
            auto size = fs.size_of(list);
            if (size && *size <= kMaxLibraryListSize) {
                if (auto bytes = read_whole_file(fs, list)) {
                    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                    for (const std::string& library : vdf_library_folders(text))
                        libraries.push_back(folder_from_registry_value(library, false));
                }
            }
            for (const std::string& library : libraries)
                if (!library.empty()) out.add(below(library, kStoreGameFolder));
        }
    }

    if (auto exe = read_value(store, SettingsRoot::current_user, kMultiplayerKey, SettingsView::native, "gta_sa_exe"))
        out.add(folder_from_registry_value(*exe, true));
    return out.take();
}

std::optional<std::string> find_game_folder(SettingsStore& store, FileSystem& fs) {
    for (const std::string& folder : game_folder_candidates(store, fs))
        if (fs.file_exists(archive_in(folder))) return folder;
    return std::nullopt;
}

}  // namespace mv
