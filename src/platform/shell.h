// The desktop shell as the core sees it: the user's special folders and opening an address.
// Folders come back as UTF-8 paths (on Windows with backslashes, ready for "%s\\%s").
//
// Implementations: platform/win32 (the shell's special folders, ShellExecute), platform/posix
// (the XDG folders of the user's home), and FakeShell for tests.
#pragma once

#include <string>

#include "base/result.h"

namespace mv {

enum class SpecialFolder {
    documents,  // the user's documents (personal) folder
    desktop,    // the user's desktop
    favorites,  // the browser's Favorites of the user
    programs,   // the Start menu's Programs folder of the user
    temp,       // the user's temporary folder (%TEMP%)
    // The user's local application data (%LOCALAPPDATA%), which holds the VirtualStore.
    local_app_data,
    // The system's folders whose files a program without a manifest of its own (the game) sees
    // through the user's VirtualStore when it runs without administrator rights: Program Files
    // (the system's own, 64-bit where Windows is), Program Files (x86) and the Windows folder.
    // Systems without them (Linux) fail; they are never created.
    program_files,
    program_files_x86,
    windows,
};

class Shell {
public:
    virtual ~Shell() = default;

    // The folder, created when missing (the system's own folders excepted).
    virtual Result<std::string> special_folder(SpecialFolder which) = 0;
    // Opens a web address (or starts a program) the way the user's system opens it.
    virtual Status open_address(const std::string& address) = 0;

    // Starts `program` with `arguments` (one command line) as administrator, asking the user's
    // permission as the system does. Fails when it cannot, or when the permission is refused.
    virtual Status start_elevated(const std::string& program, const std::string& arguments) {
        (void)program, (void)arguments;
        return make_error("this system cannot start a program as administrator");
    }

    // Whether this system has shell shortcuts (Start-menu links) at all.
    virtual bool can_make_shortcuts() const { return false; }
    // Writes a shortcut file at link_path that starts `target` in `working_folder`.
    virtual Status create_shortcut(const std::string& link_path, const std::string& target,
                                   const std::string& working_folder) {
        (void)link_path, (void)target, (void)working_folder;
        return make_error("this system has no shell shortcuts");
    }
};

// The shell of the machine the program runs on.
Shell& native_shell();

}  // namespace mv
