#include <cstdio>

#include "marvenko/commands.h"
#include "marvenko/manifest.h"
#include "package/stub.h"

namespace mv::tool {

int cmd_build(const Args& in) {
    Args args = in;
    std::string stub, manifest, out;
    take_option(args, "--stub", stub);
    take_option(args, "--manifest", manifest);
    take_option(args, "-o", out);
    if (stub.empty() || manifest.empty() || out.empty() || !args.empty())
        return fail("usage: marvenko build --stub STUB.exe --manifest MOD.json -o OUT.exe");
    auto& fs = native_file_system();
    auto info = find_stub_constants(fs, stub);
    if (!info) return fail("\"" + stub + "\": " + info.message());
    auto m = read_manifest(fs, manifest, info->game_index);
    if (!m) return fail(m.message());
    if (Status s = write_installer(fs, stub, *m, out); !s) return fail(s.message());
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

}  // namespace mv::tool
