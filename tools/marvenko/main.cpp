// marvenko: builds installer executables from a mod manifest, dumps packages, edits IMG archives
// and installs headlessly.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/img.h"
#include "marvenko/commands.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/dll_search.h"
#include "platform/win32/wide.h"
#endif

namespace {

const mv::tool::Command kCommands[] = {
    {"build", "build [--stub STUB.exe] --manifest MOD.json -o OUT.exe [--reference STOCK_DATA_DIR]",
     mv::tool::cmd_build},
    {"check", "check MOD.json [--reference STOCK_DATA_DIR] [--game DIR [--replace \"Display Name\"]] [--language ru|en|fr|de]", mv::tool::cmd_check},
    {"new", "new FOLDER --model \"Display Name\" [--reference STOCK_DATA_DIR]", mv::tool::cmd_new},
    {"import", "import SOURCE -o FOLDER [--model \"Display Name\"] [--reference STOCK_DATA_DIR]", mv::tool::cmd_import},
    {"dump", "dump FILE [--json]", mv::tool::cmd_dump},
    {"inspect", "inspect MODEL.dff|TEXTURES.txd|COLLISION.col [--json]", mv::tool::cmd_inspect},
    {"install", "install INSTALLER.exe --game DIR [--replace \"Display Name\"] [--modloader yes|no] [--virtual-store use] [--language ru|en|fr|de]",
     mv::tool::cmd_install},
    {"uninstall", "uninstall UNINSTALLER.exe --game DIR [--virtual-store use]", mv::tool::cmd_uninstall},
    {"fake-game", "fake-game DIR [--reference STOCK_DATA_DIR] [--mod-loader] [--archive-entries N]", mv::tool::cmd_fake_game},
    {"fake-model", "fake-model FILE.dff|FILE.txd|FILE.col [--size BYTES] [--label TEXT]", mv::tool::cmd_fake_model},
    {"catalogue", "catalogue [--json]", mv::tool::cmd_catalogue},
    {"img", "img list|get|put|delete ARCHIVE [NAME] [FILE] [--game 1|2|3] [--in-place]", mv::tool::cmd_img},
    {"manual", "manual INSTALLER.exe --target DIR [--replace \"Display Name\"] [--language ru|en|fr|de] [--game-folder PATH]",
     mv::tool::cmd_manual},
    {"hostile", "hostile OUT_DIR [--stub STUB.exe]", mv::tool::cmd_hostile},
    {"recover", "recover --game DIR [--language ru|en|fr|de]", mv::tool::cmd_recover},
    {"list", "list --game DIR [--json]", mv::tool::cmd_list},
};

int usage() {
    std::fprintf(stderr, "usage: marvenko COMMAND ...\n");
    for (const auto& c : kCommands) std::fprintf(stderr, "  marvenko %s\n", c.usage);
    return 2;
}

int dispatch(std::vector<std::string> args) {
    if (args.empty()) return usage();
    std::string name = args.front();
    args.erase(args.begin());
    for (const auto& c : kCommands) {
        if (name != c.name) continue;
        // Asked for help, a command says how it is used and does nothing else (a "--help" taken
        // for a folder name would be made or written into).
        for (const std::string& a : args)
            if (a == "--help" || a == "-h" || a == "/?") {
                std::printf("usage: marvenko %s\n", c.usage);
                return 0;
            }
        return c.run(args);
    }
    return usage();
}

// With MV_COUNT_FLUSHES set, the archive directories the command read go to stderr beside the
// file system's flushes (bench/install-cycle.sh reads both).
int run(std::vector<std::string> args) {
    const int status = dispatch(std::move(args));
    if (std::getenv("MV_COUNT_FLUSHES"))
        std::fprintf(stderr, "archive directories read: %llu\n",
                     static_cast<unsigned long long>(mv::img_directories_read()));
    return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    mv::win::restrict_dll_search_to_system_folder();
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(mv::win::narrow(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
