#include "install/virtual_store.h"

#include <set>
#include <string_view>

#include "datafiles/line_file.h"

namespace mv {
namespace {

// Backslashes only, no doubled ones, none at the end: the store's copy is the path beneath it.
std::string tidy(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && !out.empty() && out.back() == '\\') continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// "X:\..." (the store keeps copies of paths on drives, and drops the drive).
bool on_drive(const std::string& path) {
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && path[2] == '\\';
}

// The path below its drive's root, "\..."; empty for a relative path or a share's.
std::string below_drive(const std::string& whole) {
    if (on_drive(whole + "\\")) return whole.substr(2);
    if (!whole.empty() && whole[0] == '\\' && (whole.size() < 2 || whole[1] != '\\')) return whole;
    return {};
}

bool below_or_same(const std::string& path_key, const std::string& folder_key) {
    return path_key == folder_key ||
           (path_key.size() > folder_key.size() && path_key.compare(0, folder_key.size(), folder_key) == 0 &&
            path_key[folder_key.size()] == '\\');
}

}  // namespace

VirtualStorePlaces virtual_store_places(Shell* shell) {
    VirtualStorePlaces places;
    if (!shell) return places;
    auto local = shell->special_folder(SpecialFolder::local_app_data);
    if (!local || local->empty()) return places;
    for (SpecialFolder f : {SpecialFolder::program_files, SpecialFolder::program_files_x86, SpecialFolder::windows}) {
        auto root = shell->special_folder(f);
        if (root && !below_drive(tidy(*root)).empty()) places.roots.push_back(tidy(*root));
    }
    if (!places.roots.empty()) places.store = tidy(*local) + "\\VirtualStore";
    return places;
}

std::string virtual_store_path(const VirtualStorePlaces& places, const std::string& path) {
    if (places.store.empty()) return {};
    const std::string whole = tidy(path);
    const std::string below = below_drive(whole);
    if (below.empty()) return {};
    const std::string key = file_key(whole);
    for (const std::string& root : places.roots)
        if (below_or_same(key, file_key(root))) return places.store + below;
    return {};
}

std::vector<VirtualStoreShadow> find_virtual_store_shadows(FileSystem& fs, const VirtualStorePlaces& places,
                                                           const std::vector<std::string>& files) {
    std::vector<VirtualStoreShadow> out;
    std::set<std::string> seen;
    for (const std::string& file : files) {
        if (!seen.insert(file_key(file)).second) continue;
        const std::string shadow = virtual_store_path(places, file);
        if (!shadow.empty() && fs.regular_file(shadow)) out.push_back({file, shadow});
    }
    return out;
}

std::string describe_virtual_store_shadows(const std::vector<VirtualStoreShadow>& shadows, const char* before_each) {
    std::string out;
    for (const auto& s : shadows) out += before_each + s.shadow;
    return out;
}

ShadowFileSystem::ShadowFileSystem(FileSystem& inner, const std::vector<VirtualStoreShadow>& shadows,
                                   std::string shadow_folder)
    : inner_(inner), shadow_folder_(std::move(shadow_folder)) {
    for (const auto& s : shadows) shadows_.emplace(file_key(s.file), s.shadow);
}

std::string ShadowFileSystem::map(const std::string& path) const {
    if (shadows_.empty()) return path;
    const std::string key = file_key(path);
    if (auto it = shadows_.find(key); it != shadows_.end()) return it->second;
    // A scratch file beside a file that has a copy: "<file>.mvtmp<n>".
    const std::size_t dot = key.rfind(kScratchSuffix);
    if (dot == std::string::npos) return path;
    for (std::size_t i = dot + std::string_view(kScratchSuffix).size(); i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return path;
    auto it = shadows_.find(key.substr(0, dot));
    if (it == shadows_.end()) return path;
    return it->second + path.substr(path.size() - (key.size() - dot));
}

Result<std::string> ShadowFileSystem::link_below(const std::string& root, const std::string& path) {
    const std::string mapped = map(path);
    if (mapped == path) return inner_.link_below(root, path);
    return inner_.link_below(shadow_folder_, mapped);
}

}  // namespace mv
