// Writes the manual installation of an installer: the mod's files and the ReadMe, as the window's
// Install button does with the manual installation type, without a window.
#include <cstdio>

#include "catalogue/vehicles.h"
#include "install/manual.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "package/package.h"
#include "package/stub.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"

namespace mv::tool {
namespace {

int language_code(const std::string& code) {
    if (code == "ru") return 0;
    if (code == "en") return 1;
    if (code == "fr") return 2;
    if (code == "de") return 3;
    return -1;
}

Result<std::string> package_model_name(FileSystem& fs, const std::string& path, const StubInfo& stub) {
    auto file = fs.open(path, OpenMode::read);
    if (!file) return file.error();
    PackageReader r(**file, static_cast<std::uint64_t>(stub.package_offset), stub.game_index);
    MV_TRY(r.open());
    auto h = r.read_header();
    if (!h) return h.error();
    return h->decoded().model_name;
}

}  // namespace

int cmd_manual(const Args& in) {
    Args args = in;
    // Russian unless asked otherwise, as the program starts and as "install" does.
    std::string target, replace, language = "ru", game_folder;
    if (!take_option(args, "--target", target)) return fail("manual: --target DIR is required");
    bool replace_given = take_option(args, "--replace", replace);
    take_option(args, "--language", language);
    bool folder_given = take_option(args, "--game-folder", game_folder);
    if (args.size() != 1) return fail("manual: name one installer (and no unknown options)");
    const std::string installer = args[0];

    const int language_index = language_code(language);
    if (language_index < 0) return fail("manual: --language must be ru, en, fr or de, not \"" + language + "\"");

    FileSystem& fs = native_file_system();
    auto stub = find_stub_constants(fs, installer);
    if (!stub) return fail(installer + ": " + stub.message());
    const GameRecord* game = game_record(stub->game_index);
    if (!game) return fail(installer + ": the stub serves no known game (game index " +
                           std::to_string(stub->game_index) + ")");

    if (replace_given) {
        if (find_vehicle_index(replace) < 0)
            return fail("manual: \"" + replace + "\" is not a model of the catalogue (see marvenko catalogue)");
    } else {
        auto model = package_model_name(fs, installer, *stub);
        if (!model) return fail(installer + ": " + model.message());
        replace = *model;
    }

    // The game folder the ReadMe points at is put back first when a run there was interrupted.
    if (folder_given) {
        set_language_index(language_index);
        if (!recover_before_run(game_folder)) return 1;
    }

    // The ReadMe names the game folder the settings hold; here it is the option or the default.
    MemorySettingsStore settings;
    if (folder_given) settings.set_value(kSettingsKey, game->path_value, game_folder);

    ManualRequest req;
    req.fs = &fs;
    req.settings = &settings;
    req.executable = installer;
    req.package_offset = static_cast<std::uint64_t>(stub->package_offset);
    req.game_index = stub->game_index;
    req.target_text = target;
    req.chosen_model = replace;
    req.language = language_index;
    auto outcome = manual_install(req);
    if (!outcome) return fail(installer + ": " + outcome.message());

    std::printf("written into %s\n", outcome->target_folder.c_str());
    if (!outcome->complete()) {
        for (const auto& p : outcome->problems) std::fprintf(stderr, "marvenko: not written: %s\n", p.c_str());
        return fail("the manual installation is incomplete (" + std::to_string(outcome->problems.size()) +
                    " files or folders missing)");
    }
    return 0;
}

}  // namespace mv::tool
