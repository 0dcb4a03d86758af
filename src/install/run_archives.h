// The archives one run changes, each opened once however the package spells its path: the checks
// before the first change, the changes, the digests of what they replace and the checks a removal
// makes before it puts a piece back share one session, across every part of the run (an earlier
// installation taken out, then the new one put in), so a run reads each archive's directory once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "archive/img.h"
#include "base/result.h"
#include "platform/files.h"

namespace mv {

// Its sessions hold their puts and write them as one batch, a wait for the disk per phase rather
// than per entry (none at all under the undo journal, whose commit has them).
class RunArchives {
public:
    // `fs`: the run's journal, or the view of it the run changes the game through.
    explicit RunArchives(FileSystem& fs) : fs_(fs) {}
    RunArchives(const RunArchives&) = delete;
    RunArchives& operator=(const RunArchives&) = delete;

    // The session of the archive at `path` (full), opened for reading at the first ask: the checks
    // before the first change look, and an archive that is none is refused before the run has
    // touched the file.
    Result<ImgSession*> look(const std::string& path, int game_index);
    // The same session for changes (the file opened again for writing, its directory as read).
    Result<ImgSession*> open(const std::string& path, int game_index);
    // Ends a part of the run (a removal taken out before the installation that follows it): every
    // session's held puts carried out and its free end cut, as at a close, but the sessions stay
    // open, each going on from its directory as read once (ImgSession::renew).
    Status renew_all();
    // Carries out every session's held puts and closes it; a later ask opens the archive again.
    Status close_all();
    // Drops every session, held puts and all, as a run that is being undone must before its
    // files are put back.
    void drop_all() { sessions_.clear(); }

private:
    struct Open {
        int game_index = 0;
        std::unique_ptr<ImgSession> session;
    };
    FileSystem& fs_;
    std::map<std::string, Open> sessions_;
};

}  // namespace mv
