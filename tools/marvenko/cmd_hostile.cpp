// marvenko hostile: writes the hostile installers of hostile.h into a folder, with a list of what
// each must do, so that any installer front end (the tool, the window under Wine) can be driven
// through them.
#include <cstdio>

#include "marvenko/commands.h"
#include "marvenko/hostile.h"
#include "package/stub.h"

namespace mv::tool {

int cmd_hostile(const Args& in) {
    Args args = in;
    std::string stub_path;
    take_option(args, "--stub", stub_path);
    if (args.size() != 1) return fail("usage: marvenko hostile OUT_DIR [--stub STUB.exe]");
    auto& fs = native_file_system();
    const std::string out = args[0];
    Bytes stub = stand_in_stub();
    if (!stub_path.empty()) {
        auto info = find_stub_constants(fs, stub_path);
        if (!info) return fail("\"" + stub_path + "\": " + info.message());
        auto bytes = read_whole_file(fs, stub_path);
        if (!bytes) return fail(bytes.message());
        if (info->package_offset <= 0 || static_cast<std::uint64_t>(info->package_offset) != bytes->size())
            return fail("\"" + stub_path + "\" is not a bare stub (its package offset is not its length)");
        stub = std::move(*bytes);
    }
    if (!fs.folder_exists(out))
        if (Status s = fs.create_folders(out); !s) return fail(s.message());
    // One line per case: name, "refused" or "installs", and for a refusal a fragment of its message.
    std::string list;
    auto cases = hostile_cases();
    for (const auto& c : cases) {
        if (Status s = write_hostile_installer(fs, join_path(out, c.name + ".exe"), stub, c.package); !s)
            return fail(s.message());
        list += c.name + "\t" + (c.installs ? "installs" : "refused") + "\t" + (c.installs ? c.entry_name : c.expect) + "\n";
    }
    if (Status s = write_whole_file(fs, join_path(out, "cases.txt"), list.data(), list.size()); !s)
        return fail(s.message());
    std::printf("wrote %zu hostile installers into %s\n", cases.size(), out.c_str());
    return 0;
}

}  // namespace mv::tool
