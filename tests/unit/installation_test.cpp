// One installation for every front end: the rules prepare() applies, and the unattended run and the
// command-line tool taking the same request the same way.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/codepage.h"
#include "base/diagnostics.h"
#include "fake_shell.h"
#include "faulty_fs.h"
#include "install/apps_entry.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "install/installation.h"
#include "marvenko/commands.h"
#include "marvenko/fake_game.h"
#include "package_builder.h"
#include "platform/memory_settings.h"
#include "test_support.h"
#include "ui/command_line.h"
#include "ui/unattended.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

class InstallationTest : public ::testing::Test {
protected:
    test::TempDir dir;
    FakeShell shell{native_file_system()};
    MemorySettingsStore store;
    std::string exe;

    void SetUp() override {
        for (const char* name : {"programs", "temp"}) fs::create_directories(dir.native() / name);
        shell.set_folder(SpecialFolder::programs, dir.file("programs"));
        shell.set_folder(SpecialFolder::temp, dir.file("temp"));
        test::PackageBuilder p;
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
        p.copies = {{"data\\note.txt", "note", 1}};
        exe = p.write(dir.file("mod445.exe"));
    }
    std::string game(const char* name) {
        const std::string folder = dir.file(name);
        if (!fs::exists(test::native_path(folder))) {
            EXPECT_TRUE(tool::make_fake_game(native_file_system(), folder));
        }
        return folder;
    }
    InstallationRequest request(const std::string& program) {
        InstallationRequest r;
        r.fs = &native_file_system();
        r.shell = &shell;
        r.settings = &store;
        r.executable = program;
        r.package_offset = test::kStandInStubSize;
        return r;
    }
    static std::map<std::string, std::string> contents(const std::string& folder) {
        return test::folder_contents(folder);
    }
};

// What a request may not ask for is refused before anything changes, with a reason a front end
// can act on (the message is for the player).
TEST_F(InstallationTest, RefusalsComeWithTheirReasons) {
    const std::string g = game("game");
    const auto before = contents(g);
    struct Case {
        const char* what;
        std::optional<std::string> folder;
        std::optional<std::string> replace;
        std::optional<bool> mod_loader;
        bool insists;
        OutcomeReason reason;
    };
    const Case cases[] = {
        {"no folder, none stored", std::nullopt, std::nullopt, std::nullopt, false, OutcomeReason::no_folder},
        {"a folder that is not there", dir.file("nothing"), std::nullopt, std::nullopt, false, OutcomeReason::folder_missing},
        {"a folder without the game", dir.file("temp"), std::nullopt, std::nullopt, false, OutcomeReason::not_a_game_folder},
        {"a model outside the catalogue", g, std::string("Batmobile"), std::nullopt, false, OutcomeReason::replace_unknown},
        {"a weapon for a car's mod", g, std::string("Katana"), std::nullopt, false, OutcomeReason::replace_other_kind},
        {"Mod Loader insisted on, none there", g, std::nullopt, true, true, OutcomeReason::mod_loader_absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallationRequest r = request(exe);
        r.game_folder = c.folder;
        if (c.replace) r.replace = ChosenModel::named(*c.replace);
        r.mod_loader = c.mod_loader;
        r.mod_loader_insists = c.insists;
        Prepared p = prepare_installation(r);
        ASSERT_FALSE(p.plan);
        EXPECT_EQ(p.refusal.kind, OutcomeKind::refused);
        EXPECT_EQ(p.refusal.reason, c.reason) << p.refusal.message;
        EXPECT_FALSE(p.refusal.message.empty());
    }
    EXPECT_EQ(contents(g), before);

    // Asked for without insisting where there is no Mod Loader: into the game's files.
    InstallationRequest r = request(exe);
    r.game_folder = g;
    r.mod_loader = true;
    Prepared p = prepare_installation(r);
    ASSERT_TRUE(p.plan) << p.refusal.message;
    EXPECT_FALSE(p.plan->mod_loader);
    EXPECT_EQ(p.plan->chosen_model.name(), "Admiral");
}

// A folder this user may not change is refused with the system's own words apart from the
// headline: they are the message's last line, which the window used to quote from the message.
TEST_F(InstallationTest, AnAccessDeniedRefusalCarriesTheSystemsWordsApart) {
    const std::string g = game("protected");
    const auto before = contents(g);
    test::ProtectedFileSystem guarded(native_file_system(), g);
    InstallationRequest r = request(exe);
    r.fs = &guarded;
    r.game_folder = g;
    Prepared p = prepare_installation(r);
    ASSERT_TRUE(p.plan) << p.refusal.message;
    InstallationOutcome out = run_installation(*p.plan);
    EXPECT_EQ(out.kind, OutcomeKind::refused);
    ASSERT_EQ(out.reason, OutcomeReason::access_denied) << out.message;
    EXPECT_EQ(out.detail, out.message.substr(out.message.find_last_of('\n') + 1));
    EXPECT_EQ(out.detail.rfind("cannot change \"", 0), 0u) << out.detail;
    EXPECT_EQ(out.message, extra_text(ExtraText::engine_refused) + "\n\n" + out.detail);
    EXPECT_EQ(contents(g), before);
}

// The same request through /S and through `marvenko install` / `uninstall`: the same outcome, the
// same game folder after the installation and after the removal.
TEST_F(InstallationTest, TheUnattendedRunAndTheToolTakeTheSameRequestTheSameWay) {
#ifdef _WIN32
    GTEST_SKIP() << "the tool writes the system's settings under Windows; the native run compares it";
#else
    struct Case {
        const char* what;
        std::vector<std::string> switches;  // /S's, beside /S and /D=
        std::vector<std::string> options;   // the tool's, beside --game
        bool done;
    };
    const Case cases[] = {
        {"the mod's own model", {}, {}, true},
        {"another car", {"/REPLACE=Infernus"}, {"--replace", "Infernus"}, true},
        {"a weapon for a car's mod", {"/REPLACE=Katana"}, {"--replace", "Katana"}, false},
        {"Mod Loader where there is none", {"/MODLOADER=yes"}, {"--modloader", "yes"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MV_IGNORE_WRESTRICT_BEGIN
        const std::string by_switch = game(("s" + std::to_string(n)).c_str());
        const std::string by_tool = game(("t" + std::to_string(n)).c_str());
        MV_IGNORE_WRESTRICT_END
        ++n;
        const auto original = contents(by_switch);

        std::vector<std::string> args{"/S", "/D=" + by_switch};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        auto line = ui::parse_command_line(args);
        ASSERT_TRUE(line) << line.message();
        ui::UnattendedResult s = ui::run_unattended({request(exe), *line});
        EXPECT_EQ(s.status == ui::kUnattendedDone, c.done) << s.message;

        tool::Args tool_args{exe, "--game", by_tool};
        tool_args.insert(tool_args.end(), c.options.begin(), c.options.end());
        const int t = tool::cmd_install(tool_args);
        EXPECT_EQ(t == 0, c.done);
        EXPECT_EQ(contents(by_switch), contents(by_tool));
        if (!c.done) {
            EXPECT_EQ(contents(by_switch), original);
            continue;
        }
        std::string uninstaller;
        for (const auto& [name, bytes] : contents(by_switch))
            if (name.rfind("Marvenko/Uninstall", 0) == 0) uninstaller = name;
        ASSERT_FALSE(uninstaller.empty());
        auto removal = ui::parse_command_line({"/S"});
        s = ui::run_unattended({request(by_switch + "\\" + uninstaller), *removal});
        EXPECT_EQ(s.status, ui::kUnattendedDone) << s.message;
        EXPECT_EQ(tool::cmd_uninstall({by_tool + "\\" + uninstaller, "--game", by_tool}), 0);
        EXPECT_EQ(contents(by_switch), contents(by_tool));
    }
#endif
}

// The tool given the installer, the game and the uninstaller by paths relative to the current
// folder, as a terminal user types them: installed, and taken out again by that uninstaller.
TEST_F(InstallationTest, TheToolTakesPathsRelativeToTheCurrentFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the tool writes the system's settings under Windows";
#else
    const std::string g = game("game");
    const auto before = contents(g);
    const fs::path was = fs::current_path();
    fs::current_path(dir.native());
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{was};
    ASSERT_EQ(tool::cmd_install({"mod445.exe", "--game", "game"}), 0);
    std::string uninstaller;
    for (const auto& [name, bytes] : contents(g))
        if (name.rfind("Marvenko/Uninstall", 0) == 0) uninstaller = name;
    ASSERT_FALSE(uninstaller.empty());
    EXPECT_EQ(tool::cmd_uninstall({"game/" + uninstaller, "--game", "game"}), 0);
    auto after = contents(g);
    std::erase_if(after, [](const auto& f) { return f.first.rfind("Marvenko/", 0) == 0; });
    EXPECT_TRUE(after == before) << "the game folder is not as it was before the installation";
#endif
}

// The plan says what the folder holds of earlier installations before anything changes: the same
// mod again (taken out first), and the installations the run stacks with.
TEST_F(InstallationTest, ThePlanSpotsAReinstallationAndTheStackedInstallations) {
    const std::string g = game("stack");
    test::PackageBuilder second;
    second.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "second model")}};
    const std::string other = second.write(dir.file("other.exe"));
    auto plan_of = [&](const std::string& program) {
        InstallationRequest r = request(program);
        r.game_folder = g;
        Prepared p = prepare_installation(r);
        EXPECT_TRUE(p.plan) << p.refusal.message;
        return p.plan.value_or(InstallationPlan{});
    };
    auto install = [&](const std::string& program) {
        InstallationOutcome out = run_installation(plan_of(program));
        EXPECT_TRUE(out) << out.message;
        return out.made.uninstaller;
    };
    const InstallationPlan first = plan_of(exe);
    EXPECT_EQ(first.reinstalls, "");
    EXPECT_TRUE(first.stacked.empty());
    const std::string mine = install(exe);
    const std::string theirs = install(other);

    const InstallationPlan again = plan_of(exe);
    EXPECT_EQ(again.reinstalls, mine);
    EXPECT_EQ(again.stacked, std::vector<std::string>{file_name_of(theirs)});
    // Taking the first out: the second went on top of it; taking the second out: nothing did.
    EXPECT_EQ(plan_of(mine).stacked, std::vector<std::string>{file_name_of(theirs)});
    EXPECT_EQ(plan_of(mine).reinstalls, "");
    EXPECT_TRUE(plan_of(theirs).stacked.empty());
}

// Every front end tells what the game holds on the model before the run: the window (through the
// plan, tests/unit/ui_flow_test.cpp), /S in its log line, the tool on its output. Mods on another
// model are not named.
TEST_F(InstallationTest, EveryFrontEndSaysWhatTheGameHoldsOnTheModel) {
    struct Saved {
        int language = language_index();
        ~Saved() { set_language_index(language); }
    } saved;
    set_language_index(kEnglish);
    auto installer = [&](const std::string& mod_name, const std::string& file) {
        test::PackageBuilder p;
        p.mod_name = mod_name;
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", mod_name)}};
        return p.write(dir.file(file));
    };
    const std::string first = installer("First Admiral", "first.exe");
    const std::string second = installer("Second Admiral", "second.exe");
    const std::string elsewhere = installer("On the Infernus", "elsewhere.exe");
    struct FrontEnd {
        const char* what;
        // What it says on a run of `program` in `game`, replacing `replace` when given.
        std::function<std::string(const std::string& program, const std::string& game, const std::string& replace)> run;
    };
    const FrontEnd front_ends[] = {
        {"the plan the window shows",
         [&](const std::string& program, const std::string& g, const std::string& replace) {
             InstallationRequest r = request(program);
             r.game_folder = g;
             if (!replace.empty()) r.replace = ChosenModel::named(replace);
             Prepared p = prepare_installation(r);
             EXPECT_TRUE(p.plan) << p.refusal.message;
             if (!p.plan) return std::string();
             const std::string said = installations_notice(*p.plan);
             InstallationOutcome out = run_installation(*p.plan);
             EXPECT_TRUE(out) << out.message;
             return said;
         }},
        {"/S",
         [&](const std::string& program, const std::string& g, const std::string& replace) {
             std::vector<std::string> args{"/S", "/D=" + g};
             if (!replace.empty()) args.push_back("/REPLACE=" + replace);
             auto line = ui::parse_command_line(args);
             EXPECT_TRUE(line) << line.message();
             ui::UnattendedResult s = ui::run_unattended({request(program), *line});
             EXPECT_EQ(s.status, ui::kUnattendedDone) << s.message;
             return s.message;
         }},
#ifndef _WIN32  // the tool writes the system's settings under Windows
        {"the tool",
         [&](const std::string& program, const std::string& g, const std::string& replace) {
             const bool removal = program.find("Uninstall ") != std::string::npos;
             tool::Args args{program, "--game", g, "--language", "en"};
             if (!replace.empty()) args.insert(args.end(), {"--replace", replace});
             ::testing::internal::CaptureStdout();
             const int status = removal ? tool::cmd_uninstall(args) : tool::cmd_install(args);
             const std::string said = ::testing::internal::GetCapturedStdout();
             EXPECT_EQ(status, 0) << said;
             return said;
         }},
#endif
    };
    int n = 0;
    for (const FrontEnd& f : front_ends) {
        SCOPED_TRACE(f.what);
        MV_IGNORE_WRESTRICT_BEGIN
        const std::string g = game(("held" + std::to_string(n++)).c_str());
        MV_IGNORE_WRESTRICT_END
        auto says = [](const std::string& said, const std::string& part) {
            return said.find(part) != std::string::npos;
        };
        EXPECT_FALSE(says(f.run(first, g, ""), "already installed")) << "nothing is there yet";
        EXPECT_FALSE(says(f.run(elsewhere, g, "Infernus"), "already installed")) << "the Admiral's is not the Infernus's";
        const std::string on_top = f.run(second, g, "");
        EXPECT_TRUE(says(on_top, "Another mod is already installed on this model: \"First Admiral\". It stays: this mod "
                                 "goes on top of it, and it comes back when this mod is removed."))
            << on_top;
        EXPECT_FALSE(says(on_top, "On the Infernus")) << on_top;
        const std::string again = f.run(first, g, "");
        EXPECT_TRUE(says(again, "This mod is already installed on this model: it is taken out first and then "
                                "installed again."))
            << again;
        EXPECT_TRUE(says(again, "\"Second Admiral\". It stays")) << again;
        const std::string removed = f.run(g + "\\Marvenko\\Uninstall first Admiral.exe", g, "");
        EXPECT_TRUE(says(removed, "Another mod on this model stays installed: \"Second Admiral\".")) << removed;
    }
}

// The notice names a few mods, each in a few words, so that it keeps to a few lines of the window.
TEST_F(InstallationTest, TheNoticeNamesAFewModsEachInAFewWords) {
    struct Saved {
        int language = language_index();
        ~Saved() { set_language_index(language); }
    } saved;
    set_language_index(kEnglish);
    const std::string long_name(60, 'x');
    const struct {
        const char* what;
        bool removal;
        bool reinstalls;
        std::vector<std::string> names;
        std::string said;
    } cases[] = {
        {"nothing held", false, false, {}, ""},
        {"nothing held by a removal", true, false, {}, ""},
        {"more than three",
         false,
         false,
         {"A", "B", "C", "D", "E"},
         "Other mods are already installed on this model: \"A\", \"B\", \"C\" and 2 more. They stay: this mod goes "
         "on top of them, and they come back when this mod is removed."},
        {"a long name, kept for a removal",
         true,
         false,
         {long_name, "B"},
         "Other mods on this model stay installed: \"" + std::string(40, 'x') + "\xE2\x80\xA6\", \"B\"."},
        {"a name read back with a line break", true, false, {"One\r\nTwo"},
         "Another mod on this model stays installed: \"One  Two\"."},
        {"the same mod, nothing else", false, true, {},
         "This mod is already installed on this model: it is taken out first and then installed again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallationPlan plan;
        plan.removal = c.removal;
        if (c.reinstalls) plan.reinstalls = "earlier.exe";
        for (const std::string& name : c.names) plan.same_model.push_back({"Uninstall " + name + " Admiral.exe", name});
        EXPECT_EQ(installations_notice(plan), c.said);
    }
}

// The one fatal message (a text file the package edits cannot be opened) comes in the language the
// tool is asked for: the Russian as the installer has always said it.
TEST_F(InstallationTest, TheToolSaysAMissingTextFileInTheLanguageAskedFor) {
#ifdef _WIN32
    GTEST_SKIP() << "the tool writes the system's settings under Windows";
#else
    struct Saved {
        int language = language_index();
        ~Saved() { set_language_index(language); }
    } saved;
    test::PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
    p.edits = {test::edit("data\\gta.dat", {{MatchCode::begins, ActionCode::replace, "a", "b"}})};
    const std::string program = p.write(dir.file("edits.exe"));
    const std::string g = game("no gta.dat");
    const auto before = contents(g);
    const std::string path = g + "\\data\\gta.dat";
    const struct {
        const char* language;
        std::string said;
    } cases[] = {
        {"en", "Error! No access to the file " + path + " !!!"},
        {"ru", "Ошибка! Нет доступа к файлу " + path + " !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ::testing::internal::CaptureStderr();
        const int status = tool::cmd_install({program, "--game", g, "--language", c.language});
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(contents(g), before);
    }
#endif
}

// Names in Cyrillic (the mod's and its model's, in the package's code page; the installer's file
// and the game folder, as the system spells them) through the installation, the uninstaller's path,
// header and listing, and the removal, by /S and by the tool; and a Cyrillic own model replaced by
// a catalogue model, whose name then goes everywhere the own model's would.
TEST_F(InstallationTest, CyrillicNamesGoThroughInstallationAndRemoval) {
    struct Case {
        const char* installer;  // UTF-8
        const char* folder;     // UTF-8
        const char* mod_name;   // UTF-8; written in Windows-1251
        const char* model;      // UTF-8; written in Windows-1251
        const char* replace;    // the catalogue model asked for (/REPLACE=, --replace); none: the own
    } cases[] = {
        {"\xd0\x9c\xd0\xbe\xd0\xb4 \xd0\x90\xd0\xb4\xd0\xbc\xd0\xb8\xd1\x80\xd0\xb0\xd0\xbb.exe",
         "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b\\GTA \xd0\xa1\xd0\xb0\xd0\xbd-\xd0\x90\xd0\xbd\xd0\xb4\xd1\x80\xd0\xb5\xd0\xb0\xd1\x81",
         "\xd0\x90\xd0\xb4\xd0\xbc\xd0\xb8\xd1\x80\xd0\xb0\xd0\xbb \xd1\x91\xd0\x81", "Admiral", nullptr},
        {"mod.exe", "\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0", "Plain", "Admiral", nullptr},
        // A model outside the catalogue, with the two letters outside the alphabet's run (yo).
        {"mod.exe", "\xd0\x93\xd0\xb0\xd1\x80\xd0\xb0\xd0\xb6", "\xd0\x96\xd0\xb8\xd0\xb3\xd1\x83\xd0\xbb\xd0\xb8",
         "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba \xd1\x91", nullptr},
        // The same model replaced by a catalogue one, from a Cyrillic installer into a Cyrillic folder.
        {"\xd0\x9c\xd0\xbe\xd0\xb4.exe", "\xd0\x93\xd0\xb0\xd1\x80\xd0\xb0\xd0\xb6 2",
         "\xd0\x96\xd0\xb8\xd0\xb3\xd1\x83\xd0\xbb\xd0\xb8", "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba \xd1\x91", "Infernus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installer) + (c.replace ? std::string(" for ") + c.replace : std::string()));
        const std::string model = c.replace ? c.replace : c.model;
        test::PackageBuilder p;
        p.mod_name = utf8_to_cp1251(c.mod_name);
        p.model = utf8_to_cp1251(c.model);
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
        p.copies = {{"data\\note.txt", "note", 1}};
        const std::string installer = p.write(dir.file(c.installer));
        for (bool by_tool : {false, true}) {
            SCOPED_TRACE(by_tool ? "the tool" : "/S");
            const std::string g = dir.file(c.folder) + (by_tool ? " t" : " s");
            fs::create_directories(test::native_path(g).parent_path());
            ASSERT_TRUE(tool::make_fake_game(native_file_system(), g));
            const auto before = contents(g);
            const std::string stem = std::string(c.installer).substr(0, std::string(c.installer).size() - 4);
            const std::string uninstaller = g + "\\Marvenko\\Uninstall " + stem + " " + model + ".exe";
            if (by_tool) {
#ifdef _WIN32
                continue;  // the tool writes the system's settings under Windows
#else
                tool::Args args{installer, "--game", g};
                if (c.replace) args.insert(args.end(), {"--replace", c.replace});
                ASSERT_EQ(tool::cmd_install(args), 0);
                ASSERT_TRUE(native_file_system().file_exists(uninstaller));
                ASSERT_EQ(tool::cmd_uninstall({uninstaller, "--game", g}), 0);
#endif
            } else {
                // The plan the front ends run, then the run itself by /S.
                InstallationRequest r = request(installer);
                r.game_folder = g;
                if (c.replace) r.replace = ChosenModel::named(c.replace);
                Prepared prepared = prepare_installation(r);
                ASSERT_TRUE(prepared.plan) << prepared.refusal.message;
                EXPECT_EQ(prepared.plan->chosen_model.name(), model);
                EXPECT_EQ(prepared.plan->package.header.decoded().mod_name, c.mod_name);
                std::vector<std::string> switches{"/S", "/D=" + g};
                if (c.replace) switches.push_back(std::string("/REPLACE=") + c.replace);
                auto line = ui::parse_command_line(switches);
                ASSERT_TRUE(line) << line.message();
                ui::UnattendedRequest unattended{request(installer), *line};
                ui::UnattendedResult done = ui::run_unattended(unattended);
                ASSERT_EQ(done.status, ui::kUnattendedDone) << done.message;
                EXPECT_NE(done.message.find("uninstaller: " + uninstaller), std::string::npos) << done.message;
                ASSERT_TRUE(native_file_system().file_exists(uninstaller));
                // The uninstaller's header holds the model as the package did, or the one that
                // replaced it; the list of programs shows both names as text.
                auto written = prepare_installation(request(uninstaller));
                ASSERT_TRUE(written.plan) << written.refusal.message;
                EXPECT_EQ(written.plan->package.header.model_name.text(), utf8_to_cp1251(model));
                EXPECT_EQ(written.plan->chosen_model.name(), model);
                const std::string listed = std::string(kUninstallListKey) + "\\" + apps_entry_key(uninstaller);
                EXPECT_EQ(store.value(SettingsRoot::current_user, listed, "DisplayName"),
                          std::string(c.mod_name) + " (" + model + ")");
                Prepared removal = prepare_installation(request(uninstaller));
                ASSERT_TRUE(removal.plan) << removal.refusal.message;
                EXPECT_EQ(removal.plan->game_folder.path(), g) << "an uninstaller finds its own game";
                unattended = {request(uninstaller), *ui::parse_command_line({"/S"})};
                ui::UnattendedResult removed = ui::run_unattended(unattended);
                ASSERT_EQ(removed.status, ui::kUnattendedDone) << removed.message;
            }
            EXPECT_FALSE(native_file_system().file_exists(uninstaller));
            auto after = contents(g);
            after.erase("Marvenko/installations.ledger");
            after.erase("Marvenko/installations.ledger.copy");
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
}  // namespace mv
