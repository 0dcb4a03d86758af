// Writes the manual installation of an installer: the mod's files and the ReadMe, as the window's
// Install button does with the manual installation type, without a window.
#include <cstdio>

#include "install/installation.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "package/stub.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"

namespace mv::tool {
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

    // The ReadMe names the game folder the settings hold; here it is the option or the default.
    MemorySettingsStore settings;
    if (folder_given) settings.set_value(kSettingsKey, game->path_value, game_folder);

    InstallationRequest ask;
    ask.fs = &fs;
    ask.settings = &settings;
    ask.executable = installer;
    ask.package_offset = static_cast<std::uint64_t>(stub->package_offset);
    ask.game_index = stub->game_index;
    if (replace_given) ask.replace = ChosenModel::named(replace);
    ask.manual = ManualChoice{target, language_index};
    Prepared prepared = prepare_installation(ask);
    if (!prepared.plan) {
        const OutcomeReason why = prepared.refusal.reason;
        const bool of_replace = why == OutcomeReason::replace_unknown || why == OutcomeReason::replace_other_kind ||
                                why == OutcomeReason::replace_on_removal;
        return fail((of_replace ? std::string("manual") : installer) + ": " + prepared.refusal.message);
    }

    // The game folder the ReadMe points at is put back first when a run there was interrupted.
    if (folder_given) {
        set_language_index(language_index);
        if (!recover_before_run(game_folder)) return 1;
    }

    InstallationOutcome outcome = run_installation(*prepared.plan);
    if (!outcome.manual) return fail(installer + ": " + outcome.detail);
    std::printf("written into %s\n", outcome.manual->target_folder.c_str());
    if (!outcome.manual->complete()) {
        for (const auto& p : outcome.manual->problems) std::fprintf(stderr, "marvenko: not written: %s\n", p.c_str());
        return fail("the manual installation is incomplete (" + std::to_string(outcome.manual->problems.size()) +
                    " files or folders missing)");
    }
    return 0;
}

}  // namespace mv::tool
