// "Try it on the game": the installer just built is installed into a copy of the author's game
// folder, with the installer's own engine, then taken out again with the uninstaller that
// installation wrote, and every file of the copy is compared with what it held before.
//
// The copy is the try's own: only the game folder's files the mod touches (the archives its
// entries go into or leave, the data files, the files its text edits change, the files it
// replaces or deletes) and the archive that makes a folder a game folder are copied, into a
// scratch folder the caller owns, which goes again with all it holds whatever happens. The game
// folder itself is only read. Nothing of a try is listed among the system's programs or in the
// Start menu.
//
// It runs on a thread of its own: `TryWatch` is told how far it is and asked, at safe points
// (between the chunks of a copy or a comparison, between the installation and the removal),
// whether to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "install/installation.h"

namespace mv::studio {

enum class TryStep { copying, installing, removing, comparing };

struct TryWatch {
    // The step begun or moved on: `percent` of it done (0 to 100). Called on the try's thread.
    std::function<void(TryStep step, int percent)> progress;
    // Set from any thread; the try stops at its next safe point.
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(); }
};

// A file (its path in the game folder, backslashes) that differs after the removal from before the
// installation.
struct TryDifference {
    enum class Kind { changed, missing, added };
    Kind kind = Kind::changed;
    std::string path;
    bool operator==(const TryDifference&) const = default;
};

struct TryReport {
    // Stopped by the author before it was done (what ran was taken away with the copy).
    bool cancelled = false;
    // How the installation and the removal ended (the removal is not run when the installation
    // did not stand).
    InstallationOutcome installed;
    std::optional<InstallationOutcome> removed;
    // What the copy holds after the removal that it did not before. What the program keeps in the
    // game's Marvenko folder by design after a removal (the ledger of installations and its copy,
    // originals kept because something else changed a file since) is no difference.
    std::vector<TryDifference> left;
    bool back() const { return !cancelled && installed && removed && *removed && left.empty(); }
};

// The files of a game folder a try of this package copies (relative paths, backslashes, each
// once): what the package touches and the game row's archive. Files the folder lacks are left out
// when copying.
std::vector<std::string> files_to_copy(const PackageContents& package, int game_index);

// Runs the installer at `context.executable` (its package offset and game row read from it) into a
// copy of `game_folder` made in `scratch` (a folder of the caller's own, absent or empty), and
// back out. `scratch` is removed with everything in it before this returns, however it ends.
// Fails, with nothing run, when the installer cannot be read, `game_folder` is no game folder of
// the installer's row or a copy cannot be made.
Result<TryReport> try_installer(InstallerContext context, const std::string& game_folder, const std::string& scratch,
                                const TryWatch& watch);

// Removes a folder with everything below it, never following a link: a link is removed as itself.
void remove_tree(FileSystem& fs, const std::string& folder);

}  // namespace mv::studio
