/*
 * Joins a stub executable and a mod manifest into an installer. Each step ends the command when it
 * fails, and the output is written only by the last one. The order matters: the manifest has to
 * pass its check, and the stub has to yield its game index, before the manifest is read for that
 * game and handed to write_installer.
 */
#include <cstdio>

#include "authoring/checks.h"
#include "marvenko/commands.h"
#include "authoring/manifest.h"
#include "marvenko/self_path.h"
#include "package/stub.h"

namespace mv::tool {

using authoring::check_manifest_file;
using authoring::read_manifest;
using authoring::write_installer;
using authoring::stub_beside;

int cmd_build(const Args& in) {
    Args args = in;
    std::string stub, manifest, out, reference;
    take_option(args, "--stub", stub);
    take_option(args, "--manifest", manifest);
    take_option(args, "-o", out);
    take_option(args, "--reference", reference);
    if (manifest.empty() || out.empty() || !args.empty())
        return fail("usage: marvenko build [--stub STUB.exe] --manifest MOD.json -o OUT.exe [--reference STOCK_DATA_DIR]");
    auto& fs = native_file_system();
    if (stub.empty()) {
        // The release ships the stub as installer.exe beside the tool.
        stub = stub_beside(own_executable_path());
        // An empty path means there was no place to look in, so the message names the place only
        // when there is one.
        if (stub.empty() || !fs.file_exists(stub))
            return fail("no --stub given and no installer.exe beside the tool" +
                        (stub.empty() ? std::string() : " (looked for \"" + stub + "\")"));
    }
    std::printf("stub: %s\n", stub.c_str());
    auto findings = check_manifest_file(fs, manifest, reference);
    // Warnings are printed but do not stop the build; a single error does.
    if (print_findings(manifest, findings) != 0) return fail("not built: the manifest has errors");
    auto info = find_stub_constants(fs, stub);
    if (!info) return fail("\"" + stub + "\": " + info.message());
    auto m = read_manifest(fs, manifest, info->game_index);
    if (!m) return fail(m.message());
    if (Status s = write_installer(fs, stub, *m, out); !s) return fail(s.message());
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

}  // namespace mv::tool
