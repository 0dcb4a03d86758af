// "Try it on a game folder copy": the installer just built is installed into a copy of a game
// folder the author chooses, with the installer's own engine, then taken out again with the
// uninstaller that installation wrote, and every file of the copy is compared with what it held
// before. The copy is changed on purpose; the author's real game is never asked for.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "install/installation.h"

namespace mv::studio {

struct TryReport {
    // How the installation and the removal ended (the removal is not run when the installation
    // did not stand).
    InstallationOutcome installed;
    std::optional<InstallationOutcome> removed;
    // What the installation changed: files (paths in the copy, backslashes) new, changed or gone.
    std::vector<std::string> installed_changes;
    // What differs after the removal from before the installation: "changed: data\\x.dat",
    // "missing: ...", "new: ...". The installer's own record of installations in the copy's
    // Marvenko folder is no difference.
    std::vector<std::string> left;
    bool back() const { return installed && removed && *removed && left.empty(); }
};

// Runs the installer at `context.executable` (its package offset and game row read from it) into
// `game_copy` and back out. Fails, with nothing run, when the installer cannot be read or the copy
// is no game folder the installer would take.
Result<TryReport> try_installer(InstallerContext context, const std::string& game_copy);

}  // namespace mv::studio
