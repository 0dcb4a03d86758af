// The command line and the runs with no window: what scripts and mod packs rely on.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/img.h"
#include "fake_shell.h"
#include "install/virtual_store.h"
#include "faulty_fs.h"
#include "language/language.h"
#include "marvenko/fake_game.h"
#include "package_builder.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"
#include "test_support.h"
#include "ui/command_line.h"
#include "ui/unattended.h"

namespace mv::ui {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, WhatIsTakenAndWhatIsRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // a piece of the message, or null when taken
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"/S", "/D=C:\\Games\\GTA"}, nullptr},
        {{"/s", "/lang=DE", "/replace=Infernus", "/d=C:\\Program", "Files", "(x86)\\GTA"}, nullptr},
        {{"/CONTINUE", "/LANG=fr", "/D=C:\\g"}, nullptr},
        {{"/D=C:\\My", "Games", "/S", "/x"}, "unknown argument \"/x\""},
        {{"/S", "/CONTINUE"}, "cannot go together"},
        {{"/LANG=es"}, "ru, en, fr or de"},
        {{"/D="}, "no folder"},
        {{"/REPLACE="}, "no model"},
        {{"/SILENT"}, "unknown argument \"/SILENT\""},
        {{"-S"}, "unknown argument"},
        {{"/S=1"}, "unknown argument"},
        {{"install"}, "unknown argument"},
        {{"/S", "/ModLoader=YES"}, nullptr},
        {{"/MODLOADER=maybe"}, "yes or no"},
        {{"/S", "/VirtualStore=USE"}, nullptr},
        {{"/VIRTUALSTORE=yes"}, "takes use"},
        {{"/VIRTUALSTORE"}, "unknown argument"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto line = parse_command_line(c.args);
        if (!c.error) {
            EXPECT_TRUE(line) << line.message();
        } else {
            ASSERT_FALSE(line);
            EXPECT_NE(line.message().find(c.error), std::string::npos) << line.message();
        }
    }
    auto split = parse_command_line({"/s", "/lang=DE", "/replace=Infernus", "/d=C:\\Program", "Files", "(x86)\\GTA"});
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->silent);
    EXPECT_EQ(split->language, std::optional<int>(kGerman));
    EXPECT_EQ(split->replace, std::optional<std::string>("Infernus"));
    EXPECT_EQ(split->game_folder, std::optional<std::string>("C:\\Program Files (x86)\\GTA"));
    auto middle = parse_command_line({"/D=C:\\My", "Games", "/REPLACE=Infernus", "/S"});
    ASSERT_TRUE(middle) << middle.message();
    EXPECT_EQ(middle->game_folder, std::optional<std::string>("C:\\My Games"));
    EXPECT_TRUE(middle->silent);
}

// Splits a command line as Windows does for a program's arguments.
std::vector<std::string> windows_split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < s.size() && s[i] == '\\') ++backslashes, ++i;
            if (i < s.size() && s[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) arg += s[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

TEST(CommandLine, WhatTheProgramWritesForItselfComesBackTheSame) {
    CommandLine line;
    line.continue_run = true;
    line.language = kFrench;
    line.replace = "Hotdog Van";
    line.mod_loader = false;
    line.use_virtual_store = true;
    // The uninstaller's hand-over to its copy names its home after the folder.
    for (std::optional<std::string> home :
         {std::optional<std::string>(), std::optional<std::string>("C:\\Program Files\\GTA\\Marvenko\\Uninstall a b.exe")}) {
        line.uninstaller_home = home;
        for (std::string folder : {"C:\\Games\\GTA", "C:\\Program Files (x86)\\GTA San Andreas\\",
                                   "D:\\a \"quoted\" b", "E:\\Игры\\GTA"}) {
            SCOPED_TRACE(folder + (home ? " with a home" : ""));
            line.game_folder = folder;
            auto back = parse_command_line(windows_split(compose_command_line(line)));
            ASSERT_TRUE(back) << back.message();
            EXPECT_TRUE(back->continue_run);
            EXPECT_EQ(back->language, line.language);
            EXPECT_EQ(back->replace, line.replace);
            EXPECT_EQ(back->game_folder, line.game_folder);
            EXPECT_EQ(back->mod_loader, line.mod_loader);
            EXPECT_TRUE(back->use_virtual_store);
            EXPECT_EQ(back->uninstaller_home, line.uninstaller_home);
        }
    }
}

// A fake game, an installer, the user's folders and settings in a scratch folder.
struct Unattended : ::testing::Test {
    test::TempDir dir;
    std::string game;
    FakeShell shell{native_file_system()};
    MemorySettingsStore store;
    std::string exe;

    void SetUp() override {
        game = dir.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        for (const char* name : {"programs", "temp"}) fs::create_directories(dir.native() / name);
        shell.set_folder(SpecialFolder::programs, dir.file("programs"));
        shell.set_folder(SpecialFolder::temp, dir.file("temp"));
        test::PackageBuilder p;
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}, {"models\\gta3.img", "admiral.txd", test::model("admiral.txd", "mod txd")}};
        p.copies = {{"data\\note.txt", "note", 1}};
        exe = p.write(dir.file("mod445.exe"));
    }

    UnattendedResult run(const std::string& program, std::vector<std::string> args, FileSystem* through = nullptr) {
        auto line = parse_command_line(args);
        EXPECT_TRUE(line) << line.message();
        UnattendedRequest req;
        req.fs = through ? through : &native_file_system();
        req.shell = &shell;
        req.settings = &store;
        req.executable = program;
        req.package_offset = test::kStandInStubSize;
        req.line = *line;
        UnattendedResult r = run_unattended(req);
        append_unattended_log(native_file_system(), unattended_log_path(shell), program, r);
        return r;
    }
    std::string entry(const std::string& name) {
        auto r = img_get_file(native_file_system(), game + "\\models\\gta3.img", name);
        return r && *r ? std::string((*r)->begin(), (*r)->end()) : std::string("<missing>");
    }
    void add_mod_loader() { ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), game)); }
    std::map<std::string, std::string> state() {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir.native() / "game")) {
            if (e.is_directory()) continue;
            Bytes b = test::read_file(e.path().string());
            out[e.path().string()] = std::string(b.begin(), b.end());
        }
        return out;
    }
};

TEST_F(Unattended, InstallsAndRemovesWithNoWindowAndLogsEachRun) {
    const auto before = state();
    UnattendedResult installed = run(exe, {"/S", "/LANG=en", "/REPLACE=Infernus", "/D=" + game});
    ASSERT_EQ(installed.status, kUnattendedDone) << installed.message;
    const std::string model = test::model("infernus.dff", "mod model");
    EXPECT_EQ(entry("infernus.dff").substr(0, model.size()), model);
    EXPECT_EQ(read_game_folder(store, *game_record(2)), game) << "stored as the window stores it";
    const std::string uninstaller = game + "\\Marvenko\\Uninstall mod445 Infernus.exe";
    ASSERT_TRUE(native_file_system().file_exists(uninstaller));

    // The uninstaller finds its game folder from where it lies.
    UnattendedResult removed = run(uninstaller, {"/S"});
    ASSERT_EQ(removed.status, kUnattendedDone) << removed.message;
    EXPECT_FALSE(native_file_system().file_exists(uninstaller)) << "a used uninstaller goes";
    auto after = state();
    after.erase(test::native_path(game + "\\Marvenko\\installations.ledger").string());
    after.erase(test::native_path(game + "\\Marvenko\\installations.ledger.copy").string());
    EXPECT_TRUE(after == before);

    const std::string log = test::read_text(dir.file("temp\\Marvenko.log"));
    EXPECT_NE(log.find("mod445.exe\t0\tinstalled into " + game + " for Infernus"), std::string::npos) << log;
    EXPECT_NE(log.find("Uninstall mod445 Infernus.exe\t0\tremoved from " + game), std::string::npos) << log;
}

TEST_F(Unattended, WhatCannotBeDoneIsRefusedWithNothingChanged) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"no game folder known", {"/S"}, "/D=<folder>"},
        {"a folder without the game", {"/S", "/D=" + dir.file("nothing")}, "nothing"},
        {"a model outside the catalogue", {"/S", "/REPLACE=Batmobile", "/D=" + game}, "Batmobile"},
        {"a model of another kind", {"/S", "/REPLACE=Katana", "/D=" + game}, "not of the kind"},
    };
    const auto before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnattendedResult r = run(exe, c.args);
        EXPECT_EQ(r.status, kUnattendedRefused);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_TRUE(state() == before);
    }
    // A model cut short: refused in the player's language, naming the file.
    {
        test::PackageBuilder p;
        std::string cut = test::model("admiral.dff", "cut short", 4000);
        cut.resize(3000);
        p.imports = {{"models\\gta3.img", "admiral.dff", cut}};
        UnattendedResult r = run(p.write(dir.file("cut.exe")), {"/S", "/LANG=fr", "/D=" + game});
        EXPECT_EQ(r.status, kUnattendedRefused);
        EXPECT_NE(r.message.find("Le fichier \"admiral.dff\" du mod est incomplet"), std::string::npos) << r.message;
        EXPECT_TRUE(state() == before);
    }
    // A failure half-way is put back and says so.
    test::FaultyFileSystem faulty(native_file_system());
    faulty.fail_changes_at({30});
    UnattendedResult r = run(exe, {"/S", "/D=" + game}, &faulty);
    EXPECT_EQ(r.status, kUnattendedUndone) << r.message;
    EXPECT_TRUE(state() == before);

    // Mod Loader asked for where there is none, or for a mod that cannot be one (its loose note).
    r = run(exe, {"/S", "/MODLOADER=yes", "/D=" + game});
    EXPECT_EQ(r.status, kUnattendedRefused);
    EXPECT_NE(r.message.find("does not run Mod Loader"), std::string::npos) << r.message;
    add_mod_loader();
    const auto with_mod_loader = state();
    r = run(exe, {"/S", "/MODLOADER=yes", "/D=" + game});
    EXPECT_EQ(r.status, kUnattendedRefused);
    EXPECT_NE(r.message.find("data\\note.txt"), std::string::npos) << r.message;
    EXPECT_TRUE(state() == with_mod_loader);
}

// As a Mod Loader mod when the switch says so, or without it when the answer is remembered; the
// switch's "no" wins over a remembered "yes".
TEST_F(Unattended, AModLoaderModWhenTheSwitchOrTheRememberedAnswerSaysSo) {
    add_mod_loader();
    test::PackageBuilder p;
    p.mod_name = "Quiet Car";
    p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
    const std::string quiet = p.write(dir.file("quiet.exe"));
    const std::string stock = entry("admiral.dff");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* remembered;
        bool as_mod;
    } cases[] = {
        {"the switch", {"/S", "/MODLOADER=yes", "/D=" + game}, nullptr, true},
        {"remembered", {"/S", "/D=" + game}, "1", true},
        {"the switch says no", {"/S", "/MODLOADER=no", "/D=" + game}, "1", false},
        {"neither", {"/S", "/D=" + game}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remembered) store.set_value(kSettingsKey, "GTASAModLoader", c.remembered);
        UnattendedResult r = run(quiet, c.args);
        ASSERT_EQ(r.status, kUnattendedDone) << r.message;
        EXPECT_EQ(r.message.find(" as the Mod Loader mod " + game + "\\modloader\\Quiet Car;") != std::string::npos, c.as_mod)
            << r.message;
        EXPECT_EQ(native_file_system().file_exists(game + "\\modloader\\Quiet Car\\gta3.img\\admiral.dff"), c.as_mod);
        EXPECT_EQ(entry("admiral.dff") == stock, c.as_mod);
        UnattendedResult removed = run(game + "\\Marvenko\\Uninstall quiet Admiral.exe", {"/S"});
        ASSERT_EQ(removed.status, kUnattendedDone) << removed.message;
        EXPECT_FALSE(fs::exists(test::native_path(game + "\\modloader\\Quiet Car")));
        EXPECT_EQ(entry("admiral.dff"), stock);
        store = MemorySettingsStore();
    }
}

// Into the game's files where another Mod Loader mod holds a model of the same name: the log line
// names the mod and the file, and the installation goes on.
TEST_F(Unattended, AnotherModLoaderModsCopyIsNamedInTheLog) {
    add_mod_loader();
    fs::create_directories(test::native_path(game + "\\modloader\\Other Mod"));
    test::write_file(game + "\\modloader\\Other Mod\\infernus.dff", "their model");
    UnattendedResult r = run(exe, {"/S", "/LANG=en", "/MODLOADER=no", "/REPLACE=Infernus", "/D=" + game});
    ASSERT_EQ(r.status, kUnattendedDone) << r.message;
    EXPECT_EQ(entry("infernus.dff").rfind(test::model("infernus.dff", "mod model"), 0), 0u) << "the mod's model went in";
    const std::string log = test::read_text(dir.file("temp\\Marvenko.log"));
    EXPECT_NE(log.find("\t0\tMod Loader: the game takes files of other mods in place of what this installs: Other "
                       "Mod\\infernus.dff: infernus.dff installed into " + game),
              std::string::npos)
        << log;
}

// The game reads the store's copy of a file the mod changes: /S refuses with status 2, naming the
// copy in the log, and changes nothing; with /VIRTUALSTORE=use the copy takes the change.
TEST_F(Unattended, TheStoresCopiesAreRefusedUnlessTheSwitchSaysToUseThem) {
    shell.set_folder(SpecialFolder::program_files_x86, dir.path());
    shell.set_folder(SpecialFolder::local_app_data, dir.file("local"));
    const std::string copy = virtual_store_path(virtual_store_places(&shell), game + "\\data\\note.txt");
    test::write_file(copy, std::string("the store's note"));
    const auto before = state();
    UnattendedResult r = run(exe, {"/S", "/LANG=en", "/D=" + game});
    EXPECT_EQ(r.status, kUnattendedRefused) << r.message;
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(test::read_text(copy), "the store's note");
    const std::string log = test::read_text(dir.file("temp\\Marvenko.log"));
    EXPECT_NE(log.find("\t2\trefused, nothing changed: "), std::string::npos) << log;
    EXPECT_NE(log.find("VirtualStore folder, and the game reads the copies"), std::string::npos) << log;
    EXPECT_NE(log.find(" " + copy + " (/VIRTUALSTORE=use"), std::string::npos) << log;

    r = run(exe, {"/S", "/VIRTUALSTORE=use", "/D=" + game});
    ASSERT_EQ(r.status, kUnattendedDone) << r.message;
    EXPECT_EQ(test::read_text(copy), "note");
    EXPECT_FALSE(native_file_system().file_exists(game + "\\data\\note.txt")) << "the game's folder has no note";
    const std::string uninstaller = game + "\\Marvenko\\Uninstall mod445 Admiral.exe";
    r = run(uninstaller, {"/S", "/VIRTUALSTORE=use"});
    ASSERT_EQ(r.status, kUnattendedDone) << r.message;
    EXPECT_FALSE(native_file_system().file_exists(uninstaller));
    auto after = state();
    after.erase(test::native_path(game + "\\Marvenko\\installations.ledger").string());
    after.erase(test::native_path(game + "\\Marvenko\\installations.ledger.copy").string());
    EXPECT_TRUE(after == before);
    EXPECT_EQ(test::read_text(copy), "the store's note");
}

}  // namespace
}  // namespace mv::ui
