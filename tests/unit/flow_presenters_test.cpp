// The window's other flows without the window: the manual installation, going on as administrator
// and Finish, each on a view that answers from a script and writes down what it was told.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/bytes.h"
#include "fake_shell.h"
#include "faulty_fs.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "marvenko/fake_game.h"
#include "package_builder.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"
#include "test_support.h"
#include "ui/elevation_presenter.h"
#include "ui/exit_presenter.h"
#include "ui/install_presenter.h"
#include "ui/manual_presenter.h"

namespace mv::ui {
namespace {

namespace fs = std::filesystem;

// One view for every flow, as the main window is one.
class ScriptedWindow final : public InstallView, public ManualView, public ElevationView, public ExitView {
public:
    // One field answers for both the game folder and the target folder, so a test sets it to
    // whichever path its flow reads.
    std::string folder, model = "Admiral";
    bool removing = false;
    int language = kEnglish;
    bool says_yes = true;
    ExitChoices choices;
    std::int32_t type = kAutomaticInstall;
    // Stays empty until finished_manually() is called, so it also tells whether the flow got that
    // far.
    std::optional<ManualOutcome> written;
    // The tests compare this whole list, so a missing, extra or misplaced step fails them.
    // confirm(), retry(), hide_progress() and offer_administrator() leave no entry here, so a call
    // to one of them goes unseen.
    std::vector<std::string> said;  // what a flow did to the view, in order

    std::string game_folder_text() const override { return folder; }
    std::string target_folder_text() const override { return folder; }
    std::string chosen_model_text() const override { return model; }
    // Looks the name up again on each call, so a test may change model at any time. The reference
    // is to one member, which the next call overwrites.
    const ChosenModel& chosen_model() const override { return chosen_ = ChosenModel::named(model); }
    bool removal() const override { return removing; }
    int interface_language() const override { return language; }
    std::string language_text(Text t) const override { return "text " + std::to_string(static_cast<int>(t)); }
    void tell(const std::string& text) override { said.push_back("tell: " + text); }
    bool confirm(const std::string&) override { return true; }
    bool retry(const std::string&) override { return false; }
    bool ask_yes_no(const std::string& text) override {
        said.push_back("ask: " + text);
        return says_yes;
    }
    Backend::Choice choose_mod_loader() override { return {true, false, false}; }
    void busy() override { said.push_back("busy"); }
    void ready_again() override { said.push_back("ready"); }
    void hide_progress() override {}
    // Turns down any offer the installation itself makes. The elevation tests call
    // ElevationPresenter directly and are not affected by this answer.
    bool offer_administrator(const std::string&) override { return false; }
    void finished(const EngineOutcome&) override { said.push_back("finished"); }
    void finished_manually(const ManualOutcome& made) override {
        said.push_back("finished manually");
        written = made;
    }
    EngineEvents& engine_events() override { return events_; }
    ProgressSink* progress() override { return nullptr; }
    void hand_over() override { said.push_back("hand over"); }
    ExitChoices exit_choices() const override { return choices; }
    std::int32_t install_type() const override { return type; }
    void fade_out() override { said.push_back("fade out"); }

private:
    EngineEvents events_;
    mutable ChosenModel chosen_;  // the model's name as the window's row would give it
};

// A fresh set of folders, shell, settings store and view for one run. services holds the addresses
// of shell and store in the same object, so a copied Flows would still point into the one it was
// copied from. Presenters are declared after it in each test and so are destroyed before it.
struct Flows {
    test::TempDir dir;
    FakeShell shell{native_file_system()};
    MemorySettingsStore store;
    ScriptedWindow view;
    InstallServices services;
    std::optional<PackageContents> package;
    std::string game;

    Flows() {
        game = dir.file("game");
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(tool::make_fake_game(native_file_system(), game));
        for (auto [which, name] : {std::pair{SpecialFolder::desktop, "desktop"}, {SpecialFolder::favorites, "favorites"},
                                   {SpecialFolder::temp, "temp"}}) {
            fs::create_directories(dir.native() / name);
            shell.set_folder(which, dir.file(name));
        }
        test::PackageBuilder p;
        // The one file in the package is named for the Admiral, which is also the view's default
        // model. A test that picks another model can therefore see the renaming.
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
        // Filled by position, so the order must follow the declaration of InstallServices. The
        // path of the package just written becomes services.executable.
        services = {&native_file_system(), &shell, &store, p.write(dir.file("mod445.exe")), test::kStandInStubSize, 2, {}};
        view.folder = game;
    }
    bool exists(const std::string& relative) { return native_file_system().file_exists(dir.file(relative)); }
};

// The manual flow borrows the InstallPresenter and reports to the same view. Every run that starts
// says busy first and then ends either on the finished screen or with ready, never both.
TEST(ManualPresenter, WritesTheFilesAndTellsWhereOrGivesTheButtonBack) {
    {
        SCOPED_TRACE("a folder of the player's: the files, the ReadMe, where they are, the finished screen");
        Flows f;
        f.view.folder = f.dir.file("out");
        f.view.model = "Mesa";
        InstallPresenter install(f.view, f.services, f.package);
        ManualPresenter(f.view, install).install();
        // The files go into a subfolder of the chosen folder, named like the package without its
        // extension: mod445.exe and out give out\mod445.
        const std::string target = f.dir.file("out\\mod445");
        EXPECT_EQ(f.view.said, (std::vector<std::string>{"busy", "tell: " + extra_text(ExtraText::manual_done, target),
                                                         "finished manually"}));
        EXPECT_TRUE(f.exists("out\\mod445\\ReadMe.txt"));
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(f.view.written);
        EXPECT_EQ(f.view.written->target_folder, target);
        // The model file is named for the model chosen.
        bool renamed = false;
        // Searches the whole tree, so the test does not depend on which subfolder holds the model.
        // The package calls the file admiral.dff, so mesa.dff can only come from the renaming.
        for (auto& e : fs::recursive_directory_iterator(f.dir.native() / "out"))
            renamed = renamed || e.path().filename() == "mesa.dff";
        EXPECT_TRUE(renamed);
    }
    {
        SCOPED_TRACE("a folder this user may not write: the refusal told, the button back, nothing written");
        Flows f;
        f.view.folder = f.dir.file("locked");
        // Wraps the real file system and refuses the one folder. services keeps only a pointer to
        // it, so it has to be declared before the presenters and outlive them.
        test::ProtectedFileSystem guarded(native_file_system(), f.view.folder);
        f.services.fs = &guarded;
        InstallPresenter install(f.view, f.services, f.package);
        ManualPresenter(f.view, install).install();
        // Fatal, because the lines below index the three entries.
        ASSERT_EQ(f.view.said.size(), 3u);
        EXPECT_EQ(f.view.said[0], "busy");
        // rfind with position 0 matches only at the start, so this is a prefix test. Whatever
        // follows the fixed text is left open and printed on failure.
        EXPECT_EQ(f.view.said[1].rfind("tell: " + extra_text(ExtraText::manual_refused), 0), 0u) << f.view.said[1];
        EXPECT_EQ(f.view.said[2], "ready");
        EXPECT_FALSE(fs::exists(f.dir.native() / "locked"));
    }
    {
        SCOPED_TRACE("a model of another kind: refused, the button back");
        Flows f;
        f.view.folder = f.dir.file("out");
        f.view.model = "M4";
        InstallPresenter install(f.view, f.services, f.package);
        ManualPresenter(f.view, install).install();
        ASSERT_EQ(f.view.said.size(), 3u);
        EXPECT_NE(f.view.said[1].find("not of the kind"), std::string::npos) << f.view.said[1];
        EXPECT_EQ(f.view.said[2], "ready");
        // Not even the target folder exists, so the model has to be checked before anything is
        // created.
        EXPECT_FALSE(fs::exists(f.dir.native() / "out"));
    }
    {
        SCOPED_TRACE("no files to write to: nothing happens");
        Flows f;
        f.services.fs = nullptr;
        InstallPresenter install(f.view, f.services, f.package);
        ManualPresenter(f.view, install).install();
        // Not even busy was said: the missing file system is noticed before the view is touched.
        EXPECT_TRUE(f.view.said.empty());
    }
}

// The elevated instance is started with where the player was, so that it carries on from there.
TEST(ElevationPresenter, TheCommandLineCarriesThePlayersAnswersOver) {
    const std::string folder = "C:\\Program Files\\Rockstar Games\\GTA San Andreas";
    const std::string home = "C:\\Games\\SA\\Marvenko\\Uninstall mod445 Mesa.exe";
    // One row gives the player's answers and the exact argument string expected. An argument with
    // a space is quoted as a whole, switch included: Mesa gives /REPLACE=Mesa, but Hotring Racer
    // gives "/REPLACE=Hotring Racer". The folder comes last in every row.
    struct Case {
        const char* what;
        bool removal;
        std::string model;
        int language;
        // Three states: true gives /MODLOADER=yes, false gives /MODLOADER=no, and no value leaves
        // the switch out. A removal leaves it out whatever the answer was.
        std::optional<bool> mod_loader;
        // Only true shows on the command line, as /VIRTUALSTORE=use; there is no switch for false.
        // Unlike the Mod Loader answer, it is kept for a removal.
        bool virtual_store;
        // When set, this is the program started in place of the running one.
        std::string uninstaller_home;
        std::string program;  // "exe" for the running program
        std::string line;
    } cases[] = {
        {"an installation", false, "Mesa", kEnglish, std::nullopt, false, "", "exe",
         "/CONTINUE /LANG=en /REPLACE=Mesa \"/D=" + folder + "\""},
        {"in Russian, into Mod Loader, the copies changed", false, "Hotring Racer", kRussian, true, true, "", "exe",
         "/CONTINUE /LANG=ru \"/REPLACE=Hotring Racer\" /MODLOADER=yes /VIRTUALSTORE=use \"/D=" + folder + "\""},
        {"into the game's files", false, "Mesa", kGerman, false, false, "", "exe",
         "/CONTINUE /LANG=de /REPLACE=Mesa /MODLOADER=no \"/D=" + folder + "\""},
        {"a removal names no model and no Mod Loader answer", true, "Mesa", kFrench, true, true, "", "exe",
         "/CONTINUE /LANG=fr /VIRTUALSTORE=use \"/D=" + folder + "\""},
        {"a removal from its copy starts the uninstaller where it lies", true, "Mesa", kEnglish, std::nullopt, false, home, home,
         "/CONTINUE /LANG=en \"/D=" + folder + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flows f;
        f.view.folder = folder;
        f.view.model = c.model;
        f.view.removing = c.removal;
        f.view.language = c.language;
        f.services.uninstaller_home = c.uninstaller_home;
        InstallPresenter install(f.view, f.services, f.package);
        // These answers are kept in the InstallPresenter, not in the view, so they must be set
        // there before the offer builds the command line from them.
        install.set_mod_loader_answer(c.mod_loader);
        if (c.virtual_store) install.set_use_virtual_store();
        ElevationPresenter elevation(f.view, f.services, install);
        EXPECT_TRUE(elevation.offer("Access is denied."));
        ASSERT_EQ(f.shell.elevated.size(), 1u);
        // The table cannot name the running program, since its path lies in a temporary folder
        // made anew for each row. The word exe stands for it.
        EXPECT_EQ(f.shell.elevated[0].first, c.program == "exe" ? f.services.executable : c.program);
        EXPECT_EQ(f.shell.elevated[0].second, c.line);
        EXPECT_EQ(f.view.said,
                  (std::vector<std::string>{"ask: " + extra_text(ExtraText::ask_administrator, "Access is denied."),
                                            "hand over"}));
    }
}

// In all three cases offer() returns false and hand over is never said, so the window keeps
// running. What differs is whether the player is asked and whether the shell is called.
TEST(ElevationPresenter, NoOrARefusedPermissionIsToldAndThisInstanceStays) {
    {
        SCOPED_TRACE("No: nothing started");
        Flows f;
        f.view.says_yes = false;
        InstallPresenter install(f.view, f.services, f.package);
        EXPECT_FALSE(ElevationPresenter(f.view, f.services, install).offer("denied"));
        EXPECT_TRUE(f.shell.elevated.empty());
        EXPECT_EQ(f.view.said, (std::vector<std::string>{"ask: " + extra_text(ExtraText::ask_administrator, "denied"),
                                                         "tell: " + extra_text(ExtraText::not_elevated)}));
    }
    {
        SCOPED_TRACE("Yes, and the permission refused: the shell's words after the text");
        Flows f;
        f.shell.elevation_refused = true;
        InstallPresenter install(f.view, f.services, f.package);
        EXPECT_FALSE(ElevationPresenter(f.view, f.services, install).offer("denied"));
        // The fake shell records the attempt even when it refuses it, so one entry here means
        // asked for, not started.
        EXPECT_EQ(f.shell.elevated.size(), 1u);
        ASSERT_EQ(f.view.said.size(), 2u);
        EXPECT_EQ(f.view.said[1], "tell: " + extra_text(ExtraText::not_elevated) +
                                      "\n\nthe administrator's permission was not given");
    }
    {
        SCOPED_TRACE("no shell: nothing to start with, nothing asked");
        Flows f;
        f.services.shell = nullptr;
        InstallPresenter install(f.view, f.services, f.package);
        EXPECT_FALSE(ElevationPresenter(f.view, f.services, install).offer("denied"));
        EXPECT_EQ(f.view.said, std::vector<std::string>{"tell: " + extra_text(ExtraText::not_elevated)});
    }
}

// An executable that carries the two toolbar programs behind a few bytes of its own, A and then B.
ToolbarPositions write_toolbars(const std::string& path) {
    // Each program follows its own four-byte length. MZ... fills bytes 0 to 4, the first length 5
    // to 8, TOOLBAR-A 9 to 17, and the second length starts at 18.
    ByteWriter w;
    w.raw("MZ...");
    w.u32(9);
    w.raw("TOOLBAR-A", 9);
    w.u32(9);
    w.raw("TOOLBAR-B", 9);
    test::write_file(path, w.bytes());
    // The positions point at the lengths, not at the programs: 5, and 5 + 4 + 9 = 18. They are
    // fixed numbers, so a change to the bytes above must be carried over here.
    return {5, 18};
}

TEST(ExitPresenter, FinishDoesWhatIsTickedAndNothingElseThenFadesOut) {
    struct Case {
        const char* what;
        // In order: start the toolbar, add to Favorites, put a link on the desktop, store the
        // installation type.
        ExitChoices choices;
        int language;
        bool favorites, desktop, type_stored;
        std::string toolbar;  // the program started; empty: none
    } cases[] = {
        {"nothing ticked", {false, false, false, false}, kEnglish, false, false, false, ""},
        {"everything, in English: toolbar A", {true, true, true, true}, kEnglish, true, true, true, "TOOLBAR-A"},
        {"the toolbar alone, in Russian: toolbar B", {true, false, false, false}, kRussian, false, false, false,
         "TOOLBAR-B"},
        {"Favorites alone", {false, true, false, false}, kGerman, true, false, false, ""},
        {"the desktop alone", {false, false, true, false}, kFrench, false, true, false, ""},
        {"the type alone", {false, false, false, true}, kEnglish, false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flows f;
        f.services.executable = f.dir.file("toolbars.exe");
        const ToolbarPositions toolbar = write_toolbars(f.services.executable);
        f.view.choices = c.choices;
        f.view.language = c.language;
        // Differs from the view's default type, so the stored "2" checked below must have come
        // from the view's current answer.
        f.view.type = kManualInstall;
        ExitPresenter exit(f.view, f.services);
        exit.set_toolbar(toolbar);
        ExitReport report = exit.finish();
        // GoogleTest evaluates the streamed part only on failure, so problems[0] is not read when
        // the list is empty.
        EXPECT_TRUE(report.problems.empty()) << report.problems[0];
        EXPECT_EQ(f.exists("favorites\\Marvenko.url"), c.favorites);
        EXPECT_EQ(f.exists("desktop\\Marvenko.url"), c.desktop);
        // An unticked type must leave the value absent, not empty.
        EXPECT_EQ(f.store.value(kSettingsKey, kInstallTypeValue),
                  c.type_stored ? std::optional<std::string>("2") : std::nullopt);
        if (c.toolbar.empty()) {
            EXPECT_TRUE(f.shell.opened.empty()) << f.shell.opened[0];
        } else {
            ASSERT_EQ(f.shell.opened.size(), 1u);
            // Compares the content of the file that was opened, which shows that exactly the nine
            // bytes of the right program were cut out, without the length or its neighbour.
            EXPECT_EQ(test::read_text(f.shell.opened[0]), c.toolbar);
        }
        EXPECT_EQ(f.view.said, std::vector<std::string>{"fade out"});
    }
}

// What a manual installation found is what Finish starts; and a window without its services still
// fades out.
TEST(ExitPresenter, TheToolbarComesFromTheRunThatEndedAndTheWindowAlwaysFadesOut) {
    {
        Flows f;
        f.view.folder = f.dir.file("out");
        InstallPresenter install(f.view, f.services, f.package);
        ManualPresenter(f.view, install).install();
        ASSERT_TRUE(f.view.written);
        ExitPresenter exit(f.view, f.services);
        // The positions count from the start of services.executable, so they fit only the package
        // this run has read.
        exit.set_toolbar(f.view.written->toolbar);
        f.view.choices = {true, false, false, false};
        // The same view served the manual run, whose entries would otherwise stand before the
        // fade.
        f.view.said.clear();
        (void)exit.finish();
        ASSERT_EQ(f.shell.opened.size(), 1u);
        EXPECT_EQ(test::read_text(f.shell.opened[0]), "TOOLBAR-A");
        EXPECT_EQ(f.view.said, std::vector<std::string>{"fade out"});
    }
    {
        Flows f;
        // Everything is ticked and the shell and file system are still there, yet without a
        // settings store no link is made in Favorites and nothing is opened. The fade does not
        // depend on it.
        f.services.settings = nullptr;
        f.view.choices = {true, true, true, true};
        ExitPresenter exit(f.view, f.services);
        (void)exit.finish();
        EXPECT_FALSE(f.exists("favorites\\Marvenko.url"));
        EXPECT_TRUE(f.shell.opened.empty());
        EXPECT_EQ(f.view.said, std::vector<std::string>{"fade out"});
    }
}

}  // namespace
}  // namespace mv::ui
