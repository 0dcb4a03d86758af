// Packages built to hurt, for checking that an installer refuses them cleanly: paths that leave the
// game folder in every path field, counts and lengths that run past the end of the file, unknown
// mode bytes, huge picture and toolbar sizes, and the like. A few legal but unusual packages (an
// entry name that fills its 24 bytes without a terminator) ride along and must install.
//
// The same table drives the engine's unit tests, `marvenko install` run as a subprocess, and,
// through `marvenko hostile`, the real installer under Wine.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/files.h"

namespace mv::tool {

struct HostileCase {
    std::string name;     // short, file-name safe: "copy-path-parent"
    std::string what;     // what the package does, for a test's report
    Bytes package;        // the package, to be put behind a stub
    bool installs = false;  // a legal package: it must install (and uninstall) correctly
    std::string expect;   // refused: a fragment of the message the player sees (UTF-8)
    // installs: an IMG entry the installation must leave in models\gta3.img with these bytes.
    std::string entry_name;
    Bytes entry_data;
};

// Every case, for a package that follows a stub serving game row 2. The model named in each
// header is "Admiral"; the packages expect a game folder as make_fake_game leaves it.
std::vector<HostileCase> hostile_cases();

// A stand-in stub of `size` bytes: the stub marker with game row 2 and package_offset = size.
Bytes stand_in_stub(std::uint32_t size = 4096);

// Writes stub + package to `path`.
Status write_hostile_installer(FileSystem& fs, const std::string& path, const Bytes& stub, const Bytes& package);

}  // namespace mv::tool
