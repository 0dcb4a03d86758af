#include "platform/files.h"

#include <mutex>
#include <set>

namespace mv {
namespace {

std::mutex held_mutex;
std::set<std::string>& held_locks() {
    static std::set<std::string> held;
    return held;
}

class ProcessLock final : public FileLock {
public:
    explicit ProcessLock(std::string key) : key_(std::move(key)) {}
    ~ProcessLock() override {
        std::lock_guard<std::mutex> guard(held_mutex);
        held_locks().erase(key_);
    }

private:
    std::string key_;
};

}  // namespace

Status File::read_exact(std::uint64_t pos, void* buf, std::size_t n, const std::string& what) {
    auto got = read_at(pos, buf, n);
    if (!got) return got.error();
    if (*got != n)
        return make_error(what + ": needs " + std::to_string(n) + " bytes at offset " +
                          std::to_string(pos) + ", but the file ends after " +
                          std::to_string(*got));
    return {};
}

Status File::resize(std::uint64_t) { return make_error("this file cannot change its length"); }

Status File::will_write(const std::vector<std::pair<std::uint64_t, std::uint64_t>>&) { return {}; }

Result<bool> File::cut_when_final(std::uint64_t) { return false; }

Status FileSystem::remove_folder(const std::string& path) {
    return make_error("cannot remove the folder \"" + path + "\" here");
}

Status FileSystem::sync_folder(const std::string&) { return {}; }

Status FileSystem::will_replace(const std::string&) { return {}; }

Result<std::unique_ptr<FileLock>> FileSystem::try_lock(const std::string& path) {
    std::string key = file_key(path);
    std::lock_guard<std::mutex> guard(held_mutex);
    if (!held_locks().insert(key).second) {
        return make_error("\"" + path + "\" is held by another run", ErrorCode::busy);
    }
    return std::unique_ptr<FileLock>(new ProcessLock(std::move(key)));
}

Result<std::string> FileSystem::link_below(const std::string&, const std::string&) { return std::string(); }

Result<std::vector<std::uint8_t>> read_whole_file(FileSystem& fs, const std::string& path) {
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    auto size = (*f)->size();
    if (!size) return size.error();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(*size));
    MV_TRY((*f)->read_exact(0, data.data(), data.size(), path));
    return data;
}

Status write_whole_file(FileSystem& fs, const std::string& path, const void* data, std::size_t n) {
    auto f = fs.open(path, OpenMode::create_truncate);
    if (!f) return f.error();
    MV_TRY((*f)->write_at(0, data, n));
    return (*f)->close();
}

Status write_through_part(FileSystem& fs, const std::string& path, const std::function<Status(File&)>& write) {
    const std::string part = path + ".part";
    Status s = [&]() -> Status {
        auto out = fs.open(part, OpenMode::create_truncate);
        if (!out) return out.error();
        MV_TRY(write(**out));
        MV_TRY((*out)->sync());
        return (*out)->close();
    }();  // the scratch file is let go of here: Windows removes no file held open
    if (s) s = fs.replace_file(part, path);
    if (!s) (void)fs.remove_file(part);
    return s;
}

std::string file_key(const std::string& path) {
    std::string k;
    k.reserve(path.size());
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c == '\\' && !k.empty() && k.back() == '\\') continue;
        k += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return k;
}

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& relative) {
    return folder + "\\" + relative;
}

std::string game_path(const std::string& game_folder, const std::string& relative) {
    if (game_folder.empty() || game_folder.back() == '\\' || game_folder.back() == '/') return game_folder + relative;
    return game_folder + "\\" + relative;
}

}  // namespace mv
