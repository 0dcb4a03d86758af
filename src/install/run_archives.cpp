/*
 * Keeps one open session per archive of a run, found by file key, and hands out plain pointers
 * that the map's sessions own. A pointer holds until its session is dropped: by closing, by a
 * failed renewal or by a look for another game.
 */
#include "install/run_archives.h"

#include "platform/files.h"

namespace mv {

Result<ImgSession*> RunArchives::look(const std::string& path, int game_index) {
    const std::string key = file_key(path);
    auto it = sessions_.find(key);
    if (it != sessions_.end() && it->second.game_index == game_index) return it->second.session.get();
    if (it != sessions_.end()) {
        // Read as another game's archive: what it holds so far goes in before it is read anew.
        Status closed = it->second.session->close();
        // Erased before the result is tested, so a session that failed to close is not handed out
        // again.
        sessions_.erase(it);
        if (!closed) return closed.error();
    }
    ImgOptions options{game_index};
    options.hold_puts = true;
    auto s = ImgSession::open(fs_, path, ImgSession::Access::read, options);
    if (!s) return s.error();
    ImgSession* raw = s->get();
    sessions_.emplace(key, Open{game_index, std::move(*s)});
    return raw;
}

Result<ImgSession*> RunArchives::open(const std::string& path, int game_index) {
    auto s = look(path, game_index);
    if (!s) return s;
    MV_TRY((*s)->reopen_for_writing(fs_));
    return s;
}

Status RunArchives::renew_all() {
    Status first;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        Status renewed = it->second.session->renew();
        if (renewed) {
            ++it;
            continue;
        }
        if (first) first = renewed;
        // A session that failed is dropped, the rest are still renewed, and the first failure is
        // what the caller gets.
        it = sessions_.erase(it);
    }
    return first;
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
