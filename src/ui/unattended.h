// A run with /S: installs, or as an uninstaller removes, with no window at all, for mod packs and
// scripts. What happened goes to the log, "%TEMP%\Marvenko.log" (a window program has no
// console), one line a run, and the exit status says it in short (ui/command_line.h).
#pragma once

#include <cstdint>
#include <string>

#include "install/installation.h"
#include "ui/command_line.h"

namespace mv::ui {

// The run's context (an uninstaller run from a copy names its home with /UNINSTALLER=, in `line`)
// and its switches.
struct UnattendedRequest : InstallerContext {
    CommandLine line;
};

struct UnattendedResult {
    int status = kUnattendedRefused;
    std::string message;  // UTF-8, as written to the log
};

UnattendedResult run_unattended(const UnattendedRequest& request);

// Where the log lies: the user's temporary folder and "Marvenko.log", or nothing when the shell
// knows no temporary folder.
std::string unattended_log_path(Shell& shell);
// Adds one line to the log; failures are ignored (nothing else could report them).
void append_unattended_log(FileSystem& fs, const std::string& log_path, const std::string& program,
                           const UnattendedResult& result);

}  // namespace mv::ui
