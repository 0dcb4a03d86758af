// Headless installation and removal with the installer's own engine, and the fake game folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "install/engine.h"
#include "install/installation.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "marvenko/fake_game.h"
#include "package/package.h"
#include "package/stub.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

namespace mv::tool {
namespace {

// Progress on a terminal: the phase line and the bar's position, on one line rewritten in place.
class TerminalProgress final : public ProgressSink {
public:
    // All progress goes to stderr, which keeps the results on stdout usable in a pipe.
    void set_title(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    // The text is kept because a later change of position draws the whole line again and needs
    // both values.
    void set_line(const std::string& text) override {
        line_ = text;
        draw();
    }
    int position() const override { return position_; }
    void set_position(int p) override {
        position_ = p;
        draw();
    }
    void show() override {}
    // Ends the rewritten line, so that the next message starts on a line of its own.
    void hide() override { std::fprintf(stderr, "\n"); }

private:
    // The carriage return goes back to the line's start without a new line. Padding to 60 columns
    // covers the tail of a longer text drawn before.
    void draw() { std::fprintf(stderr, "\r%3d%%  %-60s", position_, line_.c_str()); }
    std::string line_;
    int position_ = 0;
};

// Carries one fact out of the engine's run: run_engine reads the flag afterwards to choose between
// the "removed" and "installed" messages.
class RunEvents final : public EngineEvents {
public:
    void removal_begun() override { removal = true; }
    bool removal = false;
};

// Serves both install and uninstall. The executable itself decides which of the two the plan does;
// `uninstall` only says which command was typed, and a mismatch is refused before anything runs.
// Returns 0 when done, 2 when trying again later or otherwise may help, 1 for other failures.
int run_engine(const std::string& exe_arg, const std::string& game_arg, const std::string& replace, bool uninstall,
               bool mod_loader, bool use_virtual_store) {
    auto& fs = native_file_system();
    // The installer joins short folders ("C:\\") without a separator, and an uninstaller knows its
    // game by the folder it lies in: relative paths given on a command line are made whole first,
    // so that neither rule meets them.
    auto whole = [](const std::string& path) {
        // Left alone are an empty path, one starting with a slash of either kind, and one with a
        // drive letter's colon. With /work as the current folder, "mods" becomes "/work/mods".
        if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return path;
        std::error_code ec;
        auto made = std::filesystem::absolute(std::filesystem::path(path), ec);
        // When the current folder can't be resolved, the path goes on as typed and the later steps
        // report what they can't find.
        return ec ? path : made.string();
    };
    const std::string game = whole(game_arg);
    const std::string exe = whole(exe_arg);
    auto stub = find_stub_constants(fs, exe);
    if (!stub) return fail("\"" + exe + "\": " + stub.message());
    // Must come before the cast to an unsigned type below, which would turn a negative offset into
    // a huge one.
    if (stub->package_offset <= 0) return fail("\"" + exe + "\" carries no package");

    // The request holds plain pointers to these two, so they are declared at this level and
    // outlive the run.
    TerminalProgress progress;
    RunEvents events;
    InstallationRequest ask;
    ask.fs = &fs;
    ask.shell = &native_shell();
    ask.settings = &native_settings_store();
    ask.executable = exe;
    ask.package_offset = static_cast<std::uint64_t>(stub->package_offset);
    ask.game_index = stub->game_index;
    ask.game_folder = game;
    // An empty name leaves the field unset, so --replace "" behaves like no --replace.
    if (!replace.empty()) ask.replace = ChosenModel::named(replace);
    ask.mod_loader = mod_loader;
    ask.mod_loader_insists = mod_loader;
    ask.use_virtual_store = use_virtual_store;
    ask.progress = &progress;
    ask.events = &events;
    // Preparing and running are separate steps, so refusals, notes and warnings can all be printed
    // before the run starts. `refusal` is read only when there is no plan.
    Prepared prepared = prepare_installation(ask);
    if (!prepared.plan) {
        const InstallationOutcome& no = prepared.refusal;
        // These two reasons get a pointer to the command that helps; the others pass on the
        // engine's own message.
        if (no.reason == OutcomeReason::replace_unknown) return fail(no.message + " (see marvenko catalogue)");
        if (no.reason == OutcomeReason::replace_on_removal) return fail("\"" + exe + "\" is an uninstaller; use marvenko uninstall");
        return fail(no.message);
    }
    // A reference into `prepared`, which therefore has to live until the run is over.
    const InstallationPlan& plan = *prepared.plan;
    // Install with an uninstaller gives false against true, and uninstall with an installer gives
    // true against false. Both end here with status 1 and the message that fits the command typed.
    if (uninstall != plan.removal)
        return fail(uninstall ? "\"" + exe + "\" is an installer, not an uninstaller"
                              : "\"" + exe + "\" is an uninstaller; use marvenko uninstall");
    for (const std::string& note : plan.notes) std::fprintf(stderr, "marvenko: note: %s\n", note.c_str());
    // What the game holds of the model: the same mod taken out first, the other mods that stay.
    if (const std::string held = installations_notice(plan); !held.empty()) std::printf("%s\n", held.c_str());
    // Into the game's files: what the game would read in place of what this writes is said first.
    for (const auto& s : plan.hidden_by)
        std::fprintf(stderr, "marvenko: warning: %s\n",
                     extra_text(ExtraText::mod_loader_hides_note, " " + s.mod + "\\" + s.file + ": " + s.hides).c_str());

    InstallationOutcome r = run_installation(plan);
    if (!r) {
        (void)fail(r.message);
        if (r.reason == OutcomeReason::virtual_store)
            std::fprintf(stderr, "marvenko: --virtual-store use makes the changes in these copies\n");
        // Another run on the folder, a file the game holds, copies the game reads: nothing changed,
        // try again later or otherwise.
        const bool later = r.reason == OutcomeReason::busy || r.reason == OutcomeReason::in_use ||
                           r.reason == OutcomeReason::virtual_store;
        // A script can repeat the command on 2 and give up on 1.
        return later ? 2 : 1;
    }
    if (!r.made.recovery_notice.empty()) std::printf("%s\n", r.made.recovery_notice.c_str());
    if (!r.made.notice.empty()) std::printf("%s\n", r.made.notice.c_str());
    // Goes by what the engine announced during the run, not by the command typed.
    std::printf("%s\n", events.removal ? lang_text(Text::removed) : lang_text(Text::installed));
    if (!r.made.mod_loader_folder.empty()) std::printf("Mod Loader mod: %s\n", r.made.mod_loader_folder.c_str());
    if (!r.made.uninstaller.empty()) std::printf("uninstaller: %s\n", r.made.uninstaller.c_str());
    return 0;
}

// An absent option counts as success and leaves the current language as it is; false means the
// given one was not accepted. Callers run this before the engine, so that its messages come out in
// the chosen language.
bool take_language(Args& args) {
    std::string lang;
    if (!take_option(args, "--language", lang)) return true;
    return set_language_index(language_code(lang));
}

// "--virtual-store use": change the VirtualStore copies the game reads; nothing when the option is
// missing, false for another value.
std::optional<bool> take_virtual_store(Args& args) {
    std::string value;
    // An absent option gives an optional that holds false, while a value other than "use" gives an
    // empty one. Callers must therefore test the optional itself for a bad value and dereference
    // it for the choice.
    if (!take_option(args, "--virtual-store", value)) return false;
    if (value != "use") return std::nullopt;
    return true;
}

}  // namespace

// Known options are removed first and exactly one argument must remain, so an unknown option ends
// in the usage message.
int cmd_install(const Args& in) {
    Args args = in;
    // The default "no" has to survive an absent --modloader: an emptied string would fail the
    // yes/no test below.
    std::string game, replace, mod_loader = "no";
    take_option(args, "--game", game);
    take_option(args, "--replace", replace);
    take_option(args, "--modloader", mod_loader);
    if (!take_language(args)) return fail("--language takes ru, en, fr or de");
    if (mod_loader != "yes" && mod_loader != "no") return fail("--modloader takes yes or no");
    auto virtual_store = take_virtual_store(args);
    if (!virtual_store) return fail("--virtual-store takes use");
    if (args.size() != 1 || game.empty())
        return fail("usage: marvenko install INSTALLER.exe --game DIR [--replace \"Display Name\"] [--modloader yes|no] "
                    "[--virtual-store use] [--language ru|en|fr|de]");
    return run_engine(args[0], game, replace, false, mod_loader == "yes", *virtual_store);
}

// --replace and --modloader are not taken here, so giving either leaves extra arguments and ends
// in the usage message.
int cmd_uninstall(const Args& in) {
    Args args = in;
    std::string game;
    take_option(args, "--game", game);
    if (!take_language(args)) return fail("--language takes ru, en, fr or de");
    auto virtual_store = take_virtual_store(args);
    if (!virtual_store) return fail("--virtual-store takes use");
    if (args.size() != 1 || game.empty())
        return fail("usage: marvenko uninstall UNINSTALLER.exe --game DIR [--virtual-store use]");
    return run_engine(args[0], game, "", true, false, *virtual_store);
}

// For a command about to work in the folder: on false the caller must stop, as cmd_manual does.
// When nothing had to be put back it prints nothing and returns true.
bool recover_before_run(const std::string& game_folder) {
    RecoveryNotice notice = recover_interrupted_run(native_file_system(), game_folder, &native_shell());
    if (notice.failed()) {
        std::fprintf(stderr, "marvenko: %s\n", notice.message.c_str());
        return false;
    }
    if (!notice.message.empty()) std::printf("%s\n", notice.message.c_str());
    return true;
}

// Makes the same recovery call as recover_before_run, but also says when nothing was found and
// gives a busy folder its own exit status.
int cmd_recover(const Args& in) {
    Args args = in;
    std::string game;
    take_option(args, "--game", game);
    if (!take_language(args)) return fail("--language takes ru, en, fr or de");
    // This command takes no file, so whatever is left over is a mistake.
    if (!args.empty() || game.empty()) return fail("usage: marvenko recover --game DIR [--language ru|en|fr|de]");
    RecoveryNotice notice = recover_interrupted_run(native_file_system(), game, &native_shell());
    if (notice.failed()) {
        (void)fail(notice.message);
        // 2 has the meaning it has in run_engine: nothing is wrong with the request, and it can be
        // tried again later.
        return notice.failure == ErrorCode::busy ? 2 : 1;
    }
    std::printf("%s\n", notice.message.empty() ? "nothing to put back: no interrupted installation or removal was found"
                                               : notice.message.c_str());
    return 0;
}

int cmd_fake_game(const Args& in) {
    Args args = in;
    FakeGameOptions options;
    take_option(args, "--reference", options.reference_data);
    options.mod_loader = take_flag(args, "--mod-loader");
    std::string entries;
    const char* usage = "usage: marvenko fake-game DIR [--reference STOCK_DATA_DIR] [--mod-loader] [--archive-entries N]";
    // Without the option, archive_entries keeps the default of FakeGameOptions.
    if (take_option(args, "--archive-entries", entries)) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(entries.c_str(), &end, 10);
        // Each test catches something strtoul lets through: an empty text reads as 0, "5x" stops
        // at the x, and "-1" wraps round to a huge number. The limit of 1000000, itself allowed,
        // also makes the cast below lossless.
        if (entries.empty() || *end != '\0' || entries[0] == '-' || n > 1000000) return fail(usage);
        options.archive_entries = static_cast<unsigned>(n);
    }
    // An empty name is refused because make_fake_game appends "\\models" to it, which would then
    // point outside any named folder.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return fail(usage);
    if (Status s = make_fake_game(native_file_system(), args[0], options); !s) return fail(s.message());
    std::printf("made a game folder in %s\n", args[0].c_str());
    return 0;
}

}  // namespace mv::tool
