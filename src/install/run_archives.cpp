#include "install/run_archives.h"

#include "platform/files.h"

namespace mv {

Result<std::unique_ptr<ImgSession>> open_archive_for_changes(FileSystem& fs, const std::string& path, int game_index) {
    ImgOptions options{game_index};
    options.hold_puts = true;
    return ImgSession::open(fs, path, ImgSession::Access::write, options);
}

Result<ImgSession*> RunArchives::open(const std::string& path, int game_index) {
    const std::string key = file_key(path);
    auto it = sessions_.find(key);
    if (it != sessions_.end() && it->second.game_index == game_index) return it->second.session.get();
    if (it != sessions_.end()) {
        // Read as another game's archive: what it holds so far goes in before it is read anew.
        Status closed = it->second.session->close();
        sessions_.erase(it);
        if (!closed) return closed.error();
    }
    auto s = open_archive_for_changes(fs_, path, game_index);
    if (!s) return s.error();
    ImgSession* raw = s->get();
    sessions_.emplace(key, Open{game_index, std::move(*s)});
    return raw;
}

Status RunArchives::close_all() {
    Status first;
    for (auto& [key, open] : sessions_) {
        Status closed = open.session->close();
        if (first && !closed) first = closed;
    }
    sessions_.clear();
    return first;
}

}  // namespace mv
