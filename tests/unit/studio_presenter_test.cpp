// The authors' window, driven as an author drives it (typing, choosing lines, pressing buttons) on
// the fake backend: a mod made from nothing, every kind of field, save and open again, findings
// and their places, Build and the try on a game folder copy, refusals that lose nothing, and the
// preview drawn by the installer's own main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "authoring/manifest.h"
#include "base/codepage.h"
#include "language/extra_texts.h"
#include "fake_backend.h"
#include "fake_shell.h"
#include "marvenko/fake_game.h"
#include "models/model_writer.h"
#include "package/stub.h"
#include "studio/preview.h"
#include "studio/studio.h"
#include "test_support.h"

namespace mv {
namespace {

using studio::StudioPage;
using ui::Control;
using ui::user_chooses;
using ui::user_types;

// The line of the model box that names a model.
int model_line(const Control& box, const std::string& name) {
    const auto& items = box.items();
    return static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin());
}

void press(Control& c) {
    ASSERT_TRUE(c.on_click) << c.name() << " does nothing";
    ASSERT_TRUE(c.enabled()) << c.name() << " is greyed out";
    c.on_click(c);
}

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The author's files, outside the mod's folder.
        test::write_file(dir.file("work\\admiral.dff"), models::make_model_file("admiral.dff", "body", 3000));
        test::write_file(dir.file("work\\admiral.txd"), models::make_model_file("admiral.txd", "paint", 3000));
        test::write_file(dir.file("work\\shot.jpg"), std::string("jpeg bytes"));
        test::write_file(dir.file("work\\note.txt"), std::string("a note"));
        // A game folder the files the mod deletes are chosen in.
        test::write_file(dir.file("game\\models\\gta3.img"), std::string("VER2"));
        test::write_file(dir.file("game\\data\\old.txt"), std::string("old"));
        test::write_file(dir.file("game\\old.txd"), std::string("old"));
        backend.picture_files[dir.file("mod\\pictures\\shot.jpg")] = {800, 600};
        // Shown from where it lies until a save copies it in.
        backend.picture_files[dir.file("work\\shot.jpg")] = {800, 600};
        stub = dir.file("installer.exe");
        test::write_bare_stub(stub);
    }

    studio::Studio& make() {
        studio::StudioServices services{&native_file_system(), &shell, stub, ""};
        app = std::make_unique<studio::Studio>(backend, services, kEnglish);
        return *app;
    }
    const studio::StudioControls& c() { return app->window().layout(); }
    std::string manifest() { return dir.file("mod\\mod.json"); }

    // The texts New leaves as examples, which the checks refuse, given the author's own.
    void fill_in_texts() {
        user_types(*c().text_edit[0], "Admiral 1985");
        user_types(*c().text_edit[1], "Chrome and\nwhite walls.");
        user_types(*c().text_edit[3], "Ana");
        user_types(*c().text_edit[4], "ana@mail.example");
        user_types(*c().text_edit[5], "https://mods.example/");
    }

    // A car mod made in the window with a field of every kind.
    void make_car_mod() {
        make();
        backend.save_choice = dir.file("mod\\mod.json");
        user_chooses(*c().model, model_line(*c().model, "Admiral"));
        press(*c().new_mod);
        ASSERT_NE(app->presenter().document(), nullptr) << (backend.messages.empty() ? "" : backend.messages.back());
        user_types(*c().text_edit[0], "Admiral 1985");
        user_types(*c().text_edit[1], "Chrome and\nwhite walls.");
        user_types(*c().text_edit[3], "Ana");
        user_types(*c().text_edit[4], "ana@example.com");
        user_types(*c().text_edit[5], "https://mods.example/");
        user_types(*c().text_edit[6], "Conv");
        user_types(*c().text_edit[7], "Up");
        backend.open_choice = {dir.file("work\\admiral.dff"), dir.file("work\\admiral.txd")};
        press(*c().add_models);
        backend.open_choice = {dir.file("work\\note.txt")};
        press(*c().add_loose);
        user_types(*c().target_path, "data\\marvenko\\note.txt");
        backend.open_choice = {dir.file("game\\data\\old.txt")};
        press(*c().add_delete);
        backend.open_choice = {dir.file("game\\old.txd")};
        press(*c().add_remove);
        press(*c().add_line);
        user_chooses(*c().line_kind, static_cast<int>(DataFileKind::handling));
        user_types(*c().line_text, "1550.0 3500.0 2.0");
        press(*c().add_rule);
        user_types(*c().rule_file, "data\\carmods.dat");
        user_chooses(*c().rule_match, static_cast<int>(MatchCode::begins));
        user_chooses(*c().rule_action, static_cast<int>(ActionCode::replace));
        user_types(*c().rule_pattern, "admiral,");
        user_types(*c().rule_new_text, "admiral, nto_b_l");
        backend.open_choice = {dir.file("work\\shot.jpg")};
        press(*c().add_pictures);
    }

    test::TempDir dir;
    ui::FakeBackend backend;
    FakeShell shell{native_file_system()};
    std::string stub;
    std::unique_ptr<studio::Studio> app;
};

// Every kind of field goes into the manifest, which builds; opened again, the window shows the same
// and saving gives the same bytes.
TEST_F(StudioTest, ANewModWithEveryKindOfFieldSavesAndOpensAgainByteForByte) {
    make_car_mod();
    press(*c().save);
    const std::string saved = test::read_text(manifest());

    auto m = authoring::read_manifest(native_file_system(), manifest(), kSanAndreas);
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ(m->header.mod_name.text(), "Admiral 1985");
    EXPECT_EQ(m->header.model_name.text(), "Admiral");
    ASSERT_EQ(m->img_imports.size(), 2u);
    // Named after the model's own files, as the installer renames them for another choice.
    EXPECT_STREQ(m->img_imports[0].entry_name.c_str(), "admiral.dff");
    EXPECT_STREQ(m->img_imports[1].entry_name.c_str(), "admiral.txd");
    ASSERT_EQ(m->file_copies.size(), 1u);
    EXPECT_EQ(m->file_copies[0].path.text(), "data\\marvenko\\note.txt");
    // Chosen where they lie: their paths in the game folder, an entry of the file's name.
    ASSERT_EQ(m->file_deletes.size(), 1u);
    EXPECT_EQ(m->file_deletes[0].path.text(), "data\\old.txt");
    ASSERT_EQ(m->img_removes.size(), 1u);
    EXPECT_STREQ(m->img_removes[0].entry_name.c_str(), "old.txd");
    ASSERT_EQ(m->text_edits.size(), 1u);
    // The model's three lines a new mod starts with, and the one added.
    ASSERT_EQ(m->settings_lines.size(), 4u);
    EXPECT_EQ(m->thumbnails.size(), 1u);
    // The author's files were brought into the mod's folder.
    EXPECT_TRUE(std::filesystem::exists(test::native_path(dir.file("mod\\files\\admiral.dff"))));
    EXPECT_TRUE(std::filesystem::exists(test::native_path(dir.file("mod\\pictures\\shot.jpg"))));

    // Opened in a window of its own: the fields show what was typed, and a save changes nothing.
    app.reset();
    make();
    ASSERT_TRUE(app->presenter().open(manifest()));
    EXPECT_EQ(c().text_edit[1]->caption(), "Chrome and\nwhite walls.");
    EXPECT_EQ(c().model->items()[static_cast<std::size_t>(c().model->selected())], "Admiral");
    EXPECT_EQ(c().models->items().size(), 2u);
    user_chooses(*c().lines, 3);
    EXPECT_EQ(c().line_text->caption(), "1550.0 3500.0 2.0");
    EXPECT_EQ(c().line_kind->selected(), static_cast<int>(DataFileKind::handling));
    user_chooses(*c().rules, 0);
    EXPECT_EQ(c().rule_pattern->caption(), "admiral,");
    user_types(*c().text_edit[3], "Ana");  // the same text again: no change
    EXPECT_FALSE(app->presenter().document()->modified());
    press(*c().save);
    EXPECT_EQ(test::read_text(manifest()), saved);
}

// Build writes the bytes `marvenko build` writes for the saved manifest.
TEST_F(StudioTest, BuildMakesTheToolsBytes) {
    make_car_mod();
    press(*c().build);
    auto built = app->presenter().build();
    ASSERT_TRUE(built) << c().status->caption();
    EXPECT_NE(c().status->caption().find("Built"), std::string::npos) << c().status->caption();

    auto m = authoring::read_manifest(native_file_system(), manifest(), kSanAndreas);
    ASSERT_TRUE(m);
    const std::string by_tool = dir.file("by-tool.exe");
    ASSERT_TRUE(authoring::write_installer(native_file_system(), stub, *m, by_tool));
    EXPECT_EQ(test::read_file(*built), test::read_file(by_tool));
}

// The native file system, with a hook that sees every file opened and removed first.
class WatchedFileSystem final : public FileSystem {
public:
    std::function<void(const std::string& path, OpenMode mode)> on_open;
    std::vector<std::string> removed;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (on_open) on_open(path, mode);
        return fs_.open(path, mode);
    }
    bool file_exists(const std::string& path) override { return fs_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return fs_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return fs_.size_of(path); }
    Status create_folders(const std::string& path) override { return fs_.create_folders(path); }
    Status remove_file(const std::string& path) override {
        removed.push_back(path);
        return fs_.remove_file(path);
    }
    Status replace_file(const std::string& from, const std::string& to) override { return fs_.replace_file(from, to); }
    Status will_replace(const std::string& path) override { return fs_.will_replace(path); }
    Status set_normal_attributes(const std::string& path) override { return fs_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override { return fs_.remove_folder(path); }
    Status sync_folder(const std::string& path) override { return fs_.sync_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override { return fs_.list_folder(path); }
    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override { return fs_.try_lock(path); }
    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        return fs_.link_below(root, path);
    }
    bool regular_file(const std::string& path) override { return fs_.regular_file(path); }

private:
    FileSystem& fs_ = native_file_system();
};

// Try: the author's game folder is only read; the try's own copy, in a temporary folder of the
// studio's, holds what the mod touches, is installed into and taken out of on the background
// work, and goes when the try ends, however it ends.
class StudioTryTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        shell.set_folder(SpecialFolder::temp, dir.file("temp"));
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        // Files a try has no need of, and one the mod deletes.
        test::write_file(dir.file("game\\gta_sa.exe"), std::string("the game"));
        test::write_file(dir.file("game\\audio\\sfx.raw"), std::string("noise"));
        test::write_file(dir.file("game\\data\\old.txt"), std::string("an old file"));
        original = test::folder_contents(game);
    }

    void make_watched() {
        studio::StudioServices services{&watched, &shell, stub, ""};
        app = std::make_unique<studio::Studio>(backend, services, kEnglish);
    }

    // Presses Try with the game folder given on the settings lines' page, and lets it run.
    void run_try() {
        user_types(*c().game_folder, game);
        press(*c().try_it);
        EXPECT_EQ(c().try_it->caption(), "Cancel");
        EXPECT_FALSE(c().build->enabled());
        backend.run_background();
        backend.advance(100);
        EXPECT_NE(c().try_it->caption(), "Cancel");
        EXPECT_TRUE(c().build->enabled());
    }

    // The temporary folder holds nothing of a try.
    void expect_no_copy_left() {
        auto left = test::folder_contents(dir.file("temp"));
        EXPECT_TRUE(left.empty()) << left.begin()->first;
    }

    const std::string game = dir.file("game");
    std::map<std::string, std::string> original;
    WatchedFileSystem watched;
};

TEST_F(StudioTryTest, TryCopiesWhatTheModTouchesAndLeavesTheGameFolderByteForByte) {
    make_watched();
    // The mod only reads the game folder: every file opened there is opened for reading.
    std::vector<std::string> written_in_game, copied;
    const std::string scratch_root = file_key(dir.file("temp")) + "\\";
    watched.on_open = [&](const std::string& path, OpenMode mode) {
        const std::string key = file_key(path);
        if (key.starts_with(file_key(game) + "\\") && mode != OpenMode::read) written_in_game.push_back(path);
        if (key.starts_with(scratch_root) && mode == OpenMode::create_exclusive && key.find("\\game\\") != std::string::npos &&
            key.find("\\marvenko\\") == std::string::npos && !key.ends_with(".mvtmp"))
            copied.push_back(key.substr(key.find("\\game\\") + 6));
    };
    backend.save_choice = dir.file("mod\\mod.json");
    press(*c().new_mod);
    fill_in_texts();
    backend.open_choice = {dir.file("work\\admiral.dff"), dir.file("work\\admiral.txd")};
    press(*c().add_models);
    backend.open_choice = {dir.file("game\\data\\old.txt")};
    press(*c().add_delete);

    run_try();
    // The uninstaller does not bring back a file its mod deleted: the try says so, and only that,
    // and says it again in a language chosen after it.
    auto said_missing = [](int language) {
        std::string left(1, '\n');
        left += studio_text(language, StudioText::try_missing, "data\\old.txt");
        return studio_text(language, StudioText::try_not_back, left);
    };
    EXPECT_EQ(c().status->caption(), said_missing(kEnglish));
    user_chooses(*c().language, kGerman);
    EXPECT_EQ(c().status->caption(), said_missing(kGerman));
    user_chooses(*c().language, kEnglish);
    EXPECT_TRUE(written_in_game.empty()) << written_in_game.front();
    for (const std::string& gone : watched.removed) EXPECT_FALSE(file_key(gone).starts_with(file_key(game) + "\\")) << gone;
    EXPECT_EQ(test::folder_contents(game), original);
    // The archive that makes it a game folder, the data files, the file the mod deletes; not the
    // game's other files.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"data\\carcols.dat", "data\\carmods.dat", "data\\handling.cfg",
                                                "data\\old.txt", "data\\vehicles.ide", "models\\gta3.img"}));
    // The ledger the program keeps by design was left in the copy, and counted as no difference.
    EXPECT_TRUE(std::any_of(watched.removed.begin(), watched.removed.end(), [](const std::string& p) {
        return file_key(p).ends_with("\\marvenko\\installations.ledger");
    }));
    expect_no_copy_left();
}

// What the removal leaves is named: here the loose file the author chose to keep on uninstall.
TEST_F(StudioTryTest, ADifferenceAfterTheRemovalIsNamed) {
    make();
    backend.save_choice = dir.file("mod\\mod.json");
    press(*c().new_mod);
    fill_in_texts();
    backend.open_choice = {dir.file("work\\note.txt")};
    press(*c().add_loose);
    user_types(*c().target_path, "data\\marvenko\\note.txt");
    user_chooses(*c().loose, 0);
    c().delete_on_removal->set_checked(false);
    c().delete_on_removal->on_change(*c().delete_on_removal);
    run_try();
    const std::string said = c().status->caption();
    EXPECT_NE(said.find("not back as it was"), std::string::npos) << said;
    EXPECT_NE(said.find("new: data\\marvenko\\note.txt"), std::string::npos) << said;
    // Only that: the ledger and the rest are no difference.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(test::folder_contents(game), original);
    expect_no_copy_left();
}

// The status line follows the try, and Cancel stops it at the next safe point: here in the middle
// of copying the archive. The copy goes, the game folder stays as it was.
TEST_F(StudioTryTest, TryShowsHowFarItIsAndCancelTakesTheCopyAway) {
    make_watched();
    backend.save_choice = dir.file("mod\\mod.json");
    press(*c().new_mod);
    fill_in_texts();
    backend.open_choice = {dir.file("work\\admiral.dff"), dir.file("work\\admiral.txd")};
    press(*c().add_models);
    std::vector<std::string> seen;
    bool cancelled = false;
    const std::string scratch_root = file_key(dir.file("temp")) + "\\";
    watched.on_open = [&](const std::string& path, OpenMode mode) {
        if (!file_key(path).starts_with(scratch_root)) return;
        // The window's timer runs while the try copies; the author presses Cancel once it copies.
        backend.advance(100);
        seen.push_back(c().status->caption());
        if (!cancelled && mode == OpenMode::create_exclusive && file_key(path).ends_with("\\models\\gta3.img")) {
            press(*c().try_it);
            seen.push_back(c().status->caption());
            cancelled = true;
        }
    };
    // Not given on the settings lines' page: asked for.
    backend.folder_choice = game;
    press(*c().try_it);
    EXPECT_EQ(c().game_folder->caption(), game);
    ASSERT_EQ(backend.browsed.size(), 1u);
    backend.run_background();
    watched.on_open = nullptr;
    backend.advance(100);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& s) { return s.starts_with("Trying: copying the game's files, "); }))
        << seen.front();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Cancelling the try..."), seen.end());
    EXPECT_NE(c().status->caption().find("cancelled"), std::string::npos) << c().status->caption();
    EXPECT_EQ(c().try_it->caption(), "&Try it on the game...");
    // Nothing was installed: the copy stopped before the archive was whole.
    EXPECT_FALSE(std::any_of(watched.removed.begin(), watched.removed.end(),
                             [](const std::string& p) { return file_key(p).ends_with("installations.ledger"); }));
    EXPECT_EQ(test::folder_contents(game), original);
    expect_no_copy_left();
}

// A try still running when the window goes is cancelled and its copy removed; a folder that holds
// no game is refused before anything is copied.
TEST_F(StudioTryTest, ClosingCancelsATryAndAFolderWithoutAGameIsRefused) {
    make_car_mod();
    user_types(*c().game_folder, game);
    press(*c().try_it);
    ASSERT_TRUE(app->presenter().trying());
    app->presenter().close();
    EXPECT_FALSE(app->presenter().trying());
    expect_no_copy_left();

    app->presenter().try_on_game(dir.file("work"));
    backend.run_background();
    backend.advance(100);
    EXPECT_NE(c().status->caption().find("holds no models\\gta3.img, so it is no game folder"), std::string::npos)
        << c().status->caption();
    expect_no_copy_left();
}

// A picture is shown whole with its proportions, whatever size the window gives its box.
TEST_F(StudioTest, AThumbnailKeepsItsPicturesProportionsAtEverySize) {
    make_car_mod();
    app->window().show_page(studio::StudioPage::pictures);
    user_chooses(*c().pictures, 0);
    ASSERT_TRUE(c().thumbnail->picture());
    for (const ui::Size size : {studio::kStudioMinimum, studio::kStudioClient, ui::Size{1900, 1000}}) {
        ui::user_resizes(app->window(), size);
        const ui::Rect box = c().thumbnail->bounds();
        const ui::Rect shown = c().thumbnail->picture_rect();
        SCOPED_TRACE(std::to_string(box.width) + "x" + std::to_string(box.height));
        EXPECT_NEAR(static_cast<double>(shown.width) / shown.height, 800.0 / 600.0, 0.02);
        EXPECT_TRUE(shown.left >= 0 && shown.top >= 0 && shown.left + shown.width <= box.width &&
                    shown.top + shown.height <= box.height);
        EXPECT_TRUE(shown.width == box.width || shown.height == box.height);
    }
}

// Files dropped on the window: model files go in under entry names that fit the archive (the
// model's own for its first model and dictionary, a shortened name for others, which the author
// is told), a picture dropped again is not listed twice, and nothing reaches the mod's folder
// before Save; closing without saving leaves it as it was.
TEST_F(StudioTest, DroppedFilesGetNamesThatFitAndWaitForSave) {
    make();
    backend.save_choice = manifest();
    user_chooses(*c().model, model_line(*c().model, "Sultan"));
    press(*c().new_mod);
    fill_in_texts();
    auto names = [this] {
        std::vector<std::string> out;
        for (const auto& f : test::folder_contents(dir.file("mod"))) out.push_back(f.first);
        return out;
    };
    const auto made = names();
    const std::string model = dir.file("work\\sultan_by_ana_final_v2.dff");  // 26 characters
    const std::string dictionary = dir.file("work\\sultan_by_ana_final_v2.txd");
    const std::string wheels = dir.file("work\\sultan_wheels_by_ana_final_v2.dff");
    test::write_file(model, models::make_model_file("sultan.dff", "body", 3000));
    test::write_file(dictionary, models::make_model_file("sultan.txd", "paint", 3000));
    test::write_file(wheels, models::make_model_file("wheels.dff", "wheel", 3000));
    auto drop = [&](const std::vector<std::string>& paths) { app->window().on_files_dropped(app->window(), paths, 10, 10); };

    drop({model, dictionary});
    drop({wheels});
    // The name cut to fit is said.
    const std::string said = c().status->caption();
    drop({dir.file("work\\shot.jpg")});
    drop({dir.file("work\\shot.jpg")});

    const auto files = app->presenter().document()->model_files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "sultan.dff");
    EXPECT_EQ(files[1].name, "sultan.txd");
    EXPECT_LE(files[2].name.size(), kEntryNameFieldSize);
    EXPECT_TRUE(files[2].name.ends_with(".dff")) << files[2].name;
    EXPECT_NE(said.find(files[2].name), std::string::npos) << said;
    EXPECT_EQ(app->presenter().document()->pictures().size(), 1u);
    // Listed, and shown from where they lie, but not yet copied.
    EXPECT_EQ(c().pictures->items().size(), 1u);
    EXPECT_EQ(c().picture_size->caption(), "800 x 600");
    EXPECT_EQ(names(), made);
    app->presenter().refresh_findings();
    for (const auto& f : app->presenter().findings())
        EXPECT_NE(f.severity, authoring::Severity::error) << f.where << ": " << f.text();

    // Closed without saving: the folder is as New left it.
    backend.choice = {false, false, false};
    ASSERT_TRUE(app->presenter().may_close());
    app.reset();
    EXPECT_EQ(names(), made);

    // Dropped again and saved: the files are in the folder, and the manifest builds from them.
    make();
    ASSERT_TRUE(app->presenter().open(manifest()));
    drop({model, dictionary, dir.file("work\\shot.jpg")});
    press(*c().save);
    EXPECT_EQ(test::read_file(dir.file("mod\\files\\sultan_by_ana_final_v2.dff")), test::read_file(model));
    EXPECT_TRUE(std::filesystem::exists(test::native_path(dir.file("mod\\pictures\\shot.jpg"))));
    auto m = authoring::read_manifest(native_file_system(), manifest(), kSanAndreas);
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ(m->img_imports.size(), 2u);
}

TEST_F(StudioTest, FindingsAreListedWithTheirPlacesAndChoosingOneSelectsTheField) {
    make_car_mod();
    user_chooses(*c().models, 1);
    user_types(*c().entry_name, "a_name_far_too_long_for_it.txd");
    EXPECT_EQ(c().entry_limit->font().color, (ui::Color{192, 0, 0}));
    backend.advance(1000);  // the checks run a moment after the last change
    const auto& findings = app->presenter().findings();
    auto at = std::find_if(findings.begin(), findings.end(),
                           [](const authoring::Finding& f) { return f.where == "img_imports[1].name"; });
    ASSERT_NE(at, findings.end());
    const int line = static_cast<int>(at - findings.begin());
    EXPECT_NE(c().findings->items()[static_cast<std::size_t>(line)].find("img_imports[1].name"), std::string::npos);

    app->window().show_page(StudioPage::mod);
    user_chooses(*c().models, 0);
    user_chooses(*c().findings, line);
    EXPECT_EQ(c().pages->active_page(), static_cast<int>(StudioPage::models));
    EXPECT_EQ(c().models->selected(), 1);
    EXPECT_EQ(app->window().focused_control(), c().entry_name);

    // A mod name the installer cannot hold: shown at once beside the field, and an error found.
    user_types(*c().text_edit[0], std::string(300, 'x'));
    EXPECT_EQ(c().text_limit[0]->font().color, (ui::Color{192, 0, 0}));
    EXPECT_NE(c().text_limit[0]->caption().find("300 / 254"), std::string::npos);
    app->presenter().refresh_findings();
    EXPECT_TRUE(authoring::has_errors(app->presenter().findings()));
    press(*c().build);
    EXPECT_EQ(c().status->caption(), studio_text(kEnglish, StudioText::not_built));
}

// The findings speak the window's language and are told again when it changes; a Cyrillic file name
// in one is shown whole, and choosing it shows the field that holds it.
TEST_F(StudioTest, FindingsFollowTheLanguageAndACyrillicNameIsShownWholeAtItsPlace) {
    make();
    backend.save_choice = dir.file("mod\\mod.json");
    user_chooses(*c().model, model_line(*c().model, "Admiral"));
    press(*c().new_mod);
    ASSERT_NE(app->presenter().document(), nullptr);
    backend.advance(1000);
    // As New wrote it: the examples are the errors, each at its field.
    for (const std::string& line : c().findings->items())
        EXPECT_NE(line.find("still holds the example"), std::string::npos) << line;
    user_chooses(*c().findings, 2);  // the author's example
    EXPECT_EQ(c().pages->active_page(), static_cast<int>(StudioPage::mod));
    EXPECT_EQ(app->window().focused_control(), c().text_edit[3]);

    for (auto [field, text] : {std::pair{0, "Admiral 1985"}, {1, "Chrome."}, {3, "Ana"}, {4, "ana@mail.example"},
                               {5, "https://mods.example/"}})
        user_types(*c().text_edit[static_cast<std::size_t>(field)], text);
    backend.open_choice = {dir.file("work\\admiral.dff"), dir.file("work\\admiral.txd")};
    press(*c().add_models);
    backend.open_choice = {dir.file("work\\note.txt")};
    press(*c().add_loose);
    const std::string path = "data\\Прочти меня, пожалуйста.txt";
    user_types(*c().target_path, path);
    backend.advance(1000);
    ASSERT_EQ(c().findings->items().size(), 1u);
    const std::string english = c().findings->items()[0];
    EXPECT_EQ(english, "warning: file_copies[0].path: the Mod Loader way will not be offered: Mod Loader would not "
                       "load the file " + path + " from a mod folder");

    user_chooses(*c().language, kRussian);
    ASSERT_EQ(c().findings->items().size(), 1u);
    const std::string russian = c().findings->items()[0];
    EXPECT_EQ(russian, "внимание: file_copies[0].path: способ Mod Loader не будет предложен: " +
                           extra_text(kRussian, ExtraText::mod_loader_loose_file, path));
    EXPECT_TRUE(valid_utf8(russian));

    app->window().show_page(StudioPage::mod);
    user_chooses(*c().findings, 0);
    EXPECT_EQ(c().finding->caption(), russian);
    EXPECT_EQ(c().pages->active_page(), static_cast<int>(StudioPage::files));
    EXPECT_EQ(c().loose->selected(), 0);
    EXPECT_EQ(app->window().focused_control(), c().target_path);
    EXPECT_EQ(c().target_path->caption(), path);
}

// Every list of the pages is edited the same way: Add chooses what it added, a line chosen shows its
// item, a detail edited changes the document and the line at once, and Remove keeps a line chosen
// where one is left (the next, else the one before) with its detail shown, or greys the fields.
TEST_F(StudioTest, EveryListAddsShowsEditsAndRemovesItsItems) {
    using studio::ModDocument;
    using C = studio::StudioControls;
    test::write_file(dir.file("work\\side.png"), std::string("png bytes"));
    backend.picture_files[dir.file("work\\side.png")] = {640, 480};
    struct Case {
        const char* what;
        Control* C::*list;
        Control* C::*add;
        Control* C::*remove;
        std::vector<std::string> files;  // Open's answer (two files); none: Add is pressed twice
        // The detail a line chosen shows, and the document's value it shows.
        std::function<std::string(const C&)> shown;
        std::function<std::string(const ModDocument&, std::size_t)> value;
        std::size_t (*count)(const ModDocument&);
        // An edit of one detail (none: the list has none), the value it leaves and what the line says then.
        std::function<void(const C&)> edit;
        std::string edited;
        std::string line_has;
    };
    auto size_of = [this](const ModDocument& d, std::size_t i) {
        const ui::Size s = backend.picture_files.at(d.file_path(d.pictures()[i]));
        return std::to_string(s.width) + " x " + std::to_string(s.height);
    };
    const Case cases[] = {
        {"model files", &C::models, &C::add_models, &C::remove_model,
         {dir.file("work\\admiral.dff"), dir.file("work\\admiral.txd")}, [](const C& c) { return c.entry_name->caption(); },
         [](const ModDocument& d, std::size_t i) { return d.model_files()[i].name; },
         [](const ModDocument& d) { return d.model_files().size(); },
         [](const C& c) { user_types(*c.entry_name, "body.dff"); }, "body.dff", "body.dff  \xE2\x86\x90  files/admiral.dff"},
        {"archive entries to remove", &C::removes, &C::add_remove, &C::remove_remove,
         {dir.file("game\\old.txd"), dir.file("work\\note.txt")}, [](const C& c) { return c.remove_name->caption(); },
         [](const ModDocument& d, std::size_t i) { return d.archive_removals()[i].name; },
         [](const ModDocument& d) { return d.archive_removals().size(); },
         [](const C& c) { user_types(*c.remove_name, "gone.txd"); }, "gone.txd", "models\\gta3.img: gone.txd"},
        {"loose files", &C::loose, &C::add_loose, &C::remove_loose, {dir.file("work\\note.txt"), dir.file("work\\shot.jpg")},
         [](const C& c) { return c.target_path->caption(); },
         [](const ModDocument& d, std::size_t i) { return d.loose_files()[i].path; },
         [](const ModDocument& d) { return d.loose_files().size(); },
         [](const C& c) { user_types(*c.target_path, "data\\readme.txt"); }, "data\\readme.txt", "data\\readme.txt  \xE2\x86\x90  "},
        {"files to delete", &C::deletes, &C::add_delete, &C::remove_delete,
         {dir.file("game\\data\\old.txt"), dir.file("game\\old.txd")}, [](const C& c) { return c.delete_path->caption(); },
         [](const ModDocument& d, std::size_t i) { return d.file_deletions()[i]; },
         [](const ModDocument& d) { return d.file_deletions().size(); },
         [](const C& c) { user_types(*c.delete_path, "data\\gone.txt"); }, "data\\gone.txt", "data\\gone.txt"},
        {"settings lines", &C::lines, &C::add_line, &C::remove_line, {},
         [](const C& c) { return std::to_string(c.line_kind->selected()); },
         [](const ModDocument& d, std::size_t i) { return std::to_string(static_cast<int>(d.settings_lines()[i].kind)); },
         [](const ModDocument& d) { return d.settings_lines().size(); },
         [](const C& c) { user_chooses(*c.line_kind, static_cast<int>(DataFileKind::carcols)); },
         std::to_string(static_cast<int>(DataFileKind::carcols)), "carcols.dat: "},
        {"text edit rules", &C::rules, &C::add_rule, &C::remove_rule, {}, [](const C& c) { return c.rule_pattern->caption(); },
         [](const ModDocument& d, std::size_t i) {
             std::vector<std::string> patterns;
             for (const studio::TextEdit& e : d.text_edits())
                 for (const studio::EditRule& r : e.rules) patterns.push_back(r.pattern);
             return patterns.at(i);
         },
         [](const ModDocument& d) {
             std::size_t rules = 0;
             for (const studio::TextEdit& e : d.text_edits()) rules += e.rules.size();
             return rules;
         },
         [](const C& c) { user_types(*c.rule_pattern, "infernus,"); }, "infernus,", "\"infernus,\""},
        {"pictures", &C::pictures, &C::add_pictures, &C::remove_picture, {dir.file("work\\shot.jpg"), dir.file("work\\side.png")},
         [](const C& c) { return c.picture_size->caption(); }, size_of,
         [](const ModDocument& d) { return d.pictures().size(); }, nullptr, "", "pictures/"},
    };
    make();
    backend.save_choice = manifest();
    press(*c().new_mod);
    ASSERT_NE(app->presenter().document(), nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ModDocument& doc = *app->presenter().document();
        Control& list = *(c().*k.list);
        const std::size_t before = k.count(doc);
        ASSERT_EQ(list.items().size(), before);
        const int first = static_cast<int>(before);

        // Add: the last item added is chosen, its detail shown.
        if (k.files.empty()) {
            press(*(c().*k.add));
            press(*(c().*k.add));
        } else {
            backend.open_choice = k.files;
            press(*(c().*k.add));
        }
        ASSERT_EQ(k.count(doc), before + 2);
        ASSERT_EQ(list.items().size(), before + 2);
        EXPECT_EQ(list.selected(), first + 1);
        EXPECT_EQ(k.shown(c()), k.value(doc, before + 1));
        EXPECT_TRUE((c().*k.remove)->enabled());

        // Chosen: the first one added shows.
        user_chooses(list, first);
        EXPECT_EQ(k.shown(c()), k.value(doc, before));
        if (k.edit) {
            k.edit(c());
            EXPECT_EQ(k.value(doc, before), k.edited);
            EXPECT_EQ(k.shown(c()), k.edited);
            EXPECT_EQ(list.selected(), first);
            EXPECT_TRUE(app->presenter().document()->modified());
        }
        EXPECT_NE(list.items()[before].find(k.line_has), std::string::npos) << list.items()[before];

        // Removed: the next item takes its line; then the one before, or none.
        const std::string second = k.value(doc, before + 1);
        press(*(c().*k.remove));
        ASSERT_EQ(k.count(doc), before + 1);
        EXPECT_EQ(list.items().size(), before + 1);
        EXPECT_EQ(list.selected(), first);
        EXPECT_EQ(k.value(doc, before), second);
        EXPECT_EQ(k.shown(c()), second);
        press(*(c().*k.remove));
        ASSERT_EQ(k.count(doc), before);
        EXPECT_EQ(list.selected(), first - 1);
        EXPECT_EQ((c().*k.remove)->enabled(), before > 0);
        if (before > 0) {
            EXPECT_EQ(k.shown(c()), k.value(doc, before - 1));
        }
    }
}

// The rule the text-edit page's Add proposes passes the checks as it stands: a file's path, and the
// model's own line as the pattern, so that the installer it builds never stops on it.
TEST_F(StudioTest, TheRuleAddProposesPassesItsOwnChecks) {
    make();
    backend.save_choice = dir.file("mod\\mod.json");
    user_chooses(*c().model, model_line(*c().model, "Infernus"));
    press(*c().new_mod);
    ASSERT_NE(app->presenter().document(), nullptr);
    press(*c().add_rule);
    ASSERT_EQ(app->presenter().document()->text_edits().size(), 1u);
    const studio::TextEdit edit = app->presenter().document()->text_edits()[0];
    EXPECT_EQ(edit.path, "data\\carmods.dat");
    EXPECT_EQ(edit.rules.at(0).pattern, "infernus,");
    app->presenter().refresh_findings();
    for (const auto& f : app->presenter().findings())
        EXPECT_FALSE(f.severity == authoring::Severity::error && f.where.rfind("text_edits", 0) == 0)
            << f.where << ": " << f.text();
}

// What cannot be read or added is refused with a message, and nothing of the mod open is lost.
TEST_F(StudioTest, BadInputIsRefusedAndNothingIsLost) {
    make_car_mod();
    press(*c().save);
    const std::string text = app->presenter().document()->text();

    test::write_file(dir.file("broken.json"), std::string("{\"mod_name\": "));
    EXPECT_FALSE(app->presenter().open(dir.file("broken.json")));
    EXPECT_FALSE(app->presenter().open(dir.file("missing.json")));
    backend.open_choice = {dir.file("work\\missing.dff")};
    press(*c().add_models);
    // A different file under a name the mod's folder holds already.
    test::write_file(dir.file("other\\admiral.dff"), std::string("another model"));
    backend.open_choice = {dir.file("other\\admiral.dff")};
    press(*c().add_models);
    // A file to delete that lies in no game folder has no path there.
    backend.open_choice = {dir.file("work\\note.txt")};
    press(*c().add_delete);

    ASSERT_EQ(backend.messages.size(), 5u);
    EXPECT_NE(backend.messages.back().find("not inside a game folder"), std::string::npos) << backend.messages.back();
    for (const std::string& m : backend.messages) EXPECT_EQ(m.rfind("Marvenko Studio: ", 0), 0u) << m;
    EXPECT_EQ(app->presenter().document()->path(), manifest());
    EXPECT_EQ(app->presenter().document()->text(), text);
    EXPECT_EQ(c().models->items().size(), 2u);
    EXPECT_EQ(c().deletes->items().size(), 1u);
    EXPECT_EQ(test::read_text(dir.file("mod\\files\\admiral.dff")), test::read_text(dir.file("work\\admiral.dff")));
}

// The status line says the truth at each moment: where to start in an empty window, what Save and
// Build did until the mod changes, that the installer beside the manifest is out of date once it
// does (also when a Build is refused), and all of it again in a language chosen later.
TEST_F(StudioTest, TheStatusLineSaysHowTheModStandsNowInTheLanguageChosen) {
    make();
    EXPECT_EQ(c().status->caption(), studio_text(kEnglish, StudioText::start_hint));
    user_chooses(*c().language, kFrench);
    EXPECT_EQ(c().status->caption(), studio_text(kFrench, StudioText::start_hint));

    make_car_mod();
    const std::string installer = "Admiral 1985.exe";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::optional<StudioText> says;  // none: the status line is empty
        std::string detail;
    };
    const std::vector<Step> steps = {
        {"saved", [&] { press(*c().save); }, StudioText::saved, manifest()},
        {"changed, nothing built", [&] { user_types(*c().text_edit[3], "Ana B."); }, std::nullopt, ""},
        {"built", [&] { press(*c().build); }, StudioText::built, dir.file("mod\\" + installer) + " ("},
        {"changed after the build", [&] { user_types(*c().text_edit[3], "Ana C."); },
         StudioText::installer_out_of_date, installer},
        // The next build will be named after the new name; the one there is the old one.
        {"renamed", [&] { user_types(*c().text_edit[0], "Admiral 1986"); }, StudioText::installer_out_of_date,
         installer},
        {"an error", [&] { user_types(*c().entry_name, "a_name_far_too_long_for_it.txd"); },
         StudioText::installer_out_of_date, installer},
        {"refused", [&] { press(*c().build); }, StudioText::not_built_older, installer},
        {"the error fixed", [&] { user_types(*c().entry_name, "admiral.txd"); }, StudioText::installer_out_of_date,
         installer},
        {"built again", [&] { press(*c().build); }, StudioText::built, dir.file("mod\\Admiral 1986.exe") + " ("},
    };
    user_chooses(*c().language, kEnglish);
    user_chooses(*c().models, 1);
    for (const Step& step : steps) {
        step.act();
        const std::string& shown = c().status->caption();
        if (!step.says) {
            EXPECT_EQ(shown, "") << step.what;
            continue;
        }
        const std::string want = studio_text(kEnglish, *step.says, step.detail);
        // A build's line goes on with the installer's size.
        EXPECT_EQ(shown.substr(0, want.size()), want) << step.what;
    }
    // Said again in the language chosen now.
    user_chooses(*c().language, kGerman);
    EXPECT_EQ(c().status->caption().rfind(studio_text(kGerman, StudioText::built, ""), 0), 0u) << c().status->caption();
}

// Ctrl+S, Ctrl+B, Ctrl+O and Ctrl+N do what Save, Build, Open and New do; Alt and a caption's
// letter presses its button or turns to its page, in the window's language, while it shows.
TEST_F(StudioTest, ShortcutsAndAcceleratorsDoWhatTheirButtonsDo) {
    // Without a mod, Save and Build are greyed out: their keys do nothing.
    make();
    EXPECT_FALSE(app->window().ctrl_key('S'));
    EXPECT_FALSE(app->window().accelerator(U'b'));
    EXPECT_TRUE(backend.messages.empty());

    make_car_mod();
    studio::StudioWindow& w = app->window();
    EXPECT_TRUE(w.ctrl_key('S'));
    EXPECT_FALSE(app->presenter().document()->modified());
    EXPECT_TRUE(w.ctrl_key('B'));
    EXPECT_EQ(c().status->caption().rfind("Built", 0), 0u) << c().status->caption();
    EXPECT_TRUE(w.ctrl_key('O'));
    ASSERT_FALSE(backend.opened.empty());
    EXPECT_EQ(backend.opened.back().title, studio_text(kEnglish, StudioText::open_title));
    EXPECT_TRUE(w.ctrl_key('N'));
    ASSERT_FALSE(backend.saved.empty());
    EXPECT_EQ(backend.saved.back().first, studio_text(kEnglish, StudioText::new_folder_title));
    EXPECT_FALSE(w.ctrl_key('Q'));

    struct Letter {
        int language;
        char32_t letter;
        StudioPage page;
    };
    const Letter letters[] = {
        {kEnglish, U'u', StudioPage::pictures},   // Pict&ures
        {kEnglish, U'D', StudioPage::models},     // Mo&del files, either case
        {kGerman, U'b', StudioPage::pictures},    // &Bilder
        {kRussian, U'Ф', StudioPage::models},     // &Файлы моделей
        {kRussian, U'т', StudioPage::settings},   // С&троки настроек
        {kFrench, U'x', StudioPage::edits},       // Édition de te&xte
    };
    for (const Letter& l : letters) {
        user_chooses(*c().language, l.language);
        w.show_page(StudioPage::mod);
        EXPECT_TRUE(w.accelerator(l.letter)) << l.language << " " << static_cast<unsigned>(l.letter);
        EXPECT_EQ(c().pages->active_page(), static_cast<int>(l.page)) << l.language << " " << static_cast<unsigned>(l.letter);
    }
    // A button of a page not shown is not pressed: &Add... is on the other pages.
    user_chooses(*c().language, kEnglish);
    w.show_page(StudioPage::mod);
    backend.opened.clear();
    EXPECT_FALSE(w.accelerator(U'a'));
    EXPECT_TRUE(backend.opened.empty());
    w.show_page(StudioPage::models);
    EXPECT_TRUE(w.accelerator(U'a'));
    ASSERT_EQ(backend.opened.size(), 1u);
    EXPECT_EQ(backend.opened.back().title, studio_text(kEnglish, StudioText::models_title));
}

// The model box holds the vehicles, then the weapons and items, each group by name under its
// caption; letters typed find a model by the beginning of its name, and a caption chosen changes
// nothing.
TEST_F(StudioTest, TheModelBoxIsGroupedAndFoundByTheFirstLetters) {
    make_car_mod();
    Control& box = *c().model;
    const auto& items = box.items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kVehicleCount) + 3);
    EXPECT_EQ(items[1], studio_text(kEnglish, StudioText::model_vehicles));
    const auto weapons = std::find(items.begin(), items.end(), studio_text(kEnglish, StudioText::model_weapons));
    ASSERT_NE(weapons, items.end());
    EXPECT_TRUE(std::is_sorted(items.begin() + 2, weapons));
    EXPECT_TRUE(std::is_sorted(weapons + 1, items.end()));
    for (auto it = items.begin() + 2; it != items.end(); ++it) {
        if (it == weapons) continue;
        const int row = find_vehicle_index(*it);
        ASSERT_GE(row, 0) << *it;
        EXPECT_EQ(is_vehicle_category(kVehicleCatalogue[static_cast<std::size_t>(row)].category), it < weapons) << *it;
    }
    const std::pair<const char*, const char*> typed[] = {{"inf", "Infernus"}, {"INT", "Intruder"}, {"m4", "M4"}};
    for (const auto& [prefix, model] : typed) {
        const int line = box.item_with_prefix(prefix);
        ASSERT_GE(line, 0) << prefix;
        EXPECT_EQ(items[static_cast<std::size_t>(line)], model) << prefix;
    }
    EXPECT_EQ(box.item_with_prefix("zzz"), -1);
    // Letters of the other alphabets, either case.
    EXPECT_EQ(c().language->item_with_prefix("РУ"), 0);
    EXPECT_EQ(c().language->item_with_prefix("fr"), 2);

    user_chooses(box, static_cast<int>(weapons - items.begin()));
    EXPECT_EQ(app->presenter().document()->text_field(studio::TextField::model_name), "Admiral");
    EXPECT_EQ(items[static_cast<std::size_t>(box.selected())], "Admiral");
    user_chooses(*c().language, kFrench);
    EXPECT_EQ(box.items()[1], studio_text(kFrench, StudioText::model_vehicles));
    EXPECT_EQ(box.items()[static_cast<std::size_t>(box.selected())], "Admiral");
}

// New proposes the author's documents at first, then the folder the last mod lay in, and takes a
// folder that is not there yet, making it.
TEST_F(StudioTest, NewStartsInTheDocumentsThenBesideTheLastModAndMakesItsFolder) {
    shell.set_folder(SpecialFolder::documents, dir.file("Documents"));
    make();
    backend.save_choice = dir.file("mods\\first\\mod.json");
    press(*c().new_mod);
    ASSERT_EQ(backend.saved.size(), 1u);
    EXPECT_EQ(backend.saved[0].second, dir.file("Documents\\mod.json"));
    ASSERT_NE(app->presenter().document(), nullptr) << (backend.messages.empty() ? "" : backend.messages.back());
    EXPECT_TRUE(std::filesystem::exists(test::native_path(dir.file("mods\\first\\mod.json"))));
    backend.save_choice.reset();
    press(*c().new_mod);
    ASSERT_EQ(backend.saved.size(), 2u);
    EXPECT_EQ(backend.saved[1].second, dir.file("mods\\mod.json"));
}

// The preview is the installer's main window with the author's texts, model and pictures, in the
// window's language, made again as the fields change.
TEST_F(StudioTest, ThePreviewIsTheInstallersMainWindowWithTheAuthorsMod) {
    make_car_mod();
    press(*c().preview);
    ASSERT_TRUE(app->preview().shown());
    const ui::MainControls* w = &app->preview().window()->layout();
    EXPECT_EQ(w->Label_mode_name->caption(), "Admiral 1985");
    EXPECT_EQ(w->Label_model_name->caption(), "Admiral");
    EXPECT_EQ(w->Label_author->caption(), "Ana");
    EXPECT_NE(w->Image_thumb1->picture(), nullptr);
    EXPECT_EQ(app->preview().window()->client_size(), ui::kMainClient);
    EXPECT_EQ(w->Label16->caption(), lang_text(kEnglish, Text::replaces));

    user_types(*c().text_edit[0], "Admiral 1986");
    backend.advance(1000);  // made again a moment after the last change
    user_chooses(*c().language, kGerman);
    w = &app->preview().window()->layout();
    EXPECT_EQ(w->Label_mode_name->caption(), "Admiral 1986");
    EXPECT_EQ(w->Label16->caption(), lang_text(kGerman, Text::replaces));
    EXPECT_EQ(c().save->caption(), "&Speichern");

    // Without pictures the gallery goes, as in the installer.
    user_chooses(*c().pictures, 0);
    press(*c().remove_picture);
    backend.advance(1000);
    EXPECT_EQ(app->preview().window()->client_size(), ui::kMainClientNoGallery);
    // Its exit button closes the preview alone.
    Control& exit = *app->preview().window()->button(ui::ButtonId::exit).label;
    exit.on_click(exit);
    EXPECT_FALSE(app->preview().shown());
    EXPECT_FALSE(backend.exit_status);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The keyboard reaches every field of the page shown, in the designed order, and turns the pages.
TEST(StudioKeyboard, TabWalksTheFieldsAndTheArrowsTurnThePages) {
    ui::FakeBackend backend;
    FakeShell shell{native_file_system()};
    studio::Studio app(backend, {&native_file_system(), &shell, "", ""}, kEnglish);
    studio::StudioWindow& w = app.window();
    const studio::StudioControls& c = w.layout();
    // Without a mod: New, Open, Import, the language, the pages, the model and the findings.
    std::vector<const Control*> walked;
    for (int i = 0; i < 9; ++i) {
        w.key_down(ui::Key::tab);
        walked.push_back(w.key_target());
    }
    const std::vector<const Control*> expected = {c.new_mod, c.open_mod,     c.import_mod, c.language, c.pages,
                                                  c.model,   c.choose_model, c.findings,   c.new_mod};
    EXPECT_EQ(walked, expected);

    test::TempDir dir;
    ASSERT_TRUE(app.presenter().create(dir.file("mod"), "Admiral"));
    w.set_key_target(c.pages);
    w.key_down(ui::Key::right);
    EXPECT_EQ(c.pages->active_page(), static_cast<int>(StudioPage::models));
    w.key_down(ui::Key::left);
    w.key_down(ui::Key::left);
    EXPECT_EQ(c.pages->active_page(), static_cast<int>(StudioPage::pictures));
    // On the pictures page the walk goes from the pages to the list, not to a hidden field.
    w.key_down(ui::Key::tab);
    EXPECT_EQ(w.key_target(), c.pictures);

    // Closing with a change not saved asks: Cancel keeps the window, Save saves before it goes.
    user_types(*c.text_edit[0], "Closed with a change");
    w.show();
    backend.choice = {false, false, true};
    w.close();
    EXPECT_TRUE(w.visible());
    backend.choice = {true, false, false};
    w.close();
    EXPECT_FALSE(w.visible());
    ASSERT_FALSE(backend.messages.empty());
    EXPECT_NE(backend.messages.back().find("mod.json"), std::string::npos) << backend.messages.back();
    EXPECT_NE(test::read_text(dir.file("mod\\mod.json")).find("Closed with a change"), std::string::npos);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

using studio::kStudioClient;
using studio::kStudioMinimum;

bool shown(const Control& c) {
    for (const Control* p = &c; p; p = p->parent())
        if (!p->visible()) return false;
    return true;
}

// Where a control lies in the window; a drop-down list's bounds hold its open list too, of which
// only the closed box stands in the window.
ui::Rect standing(const ui::Form& w, const Control& c) {
    ui::Rect r = w.client_rect_of(c);
    if (c.kind() == ui::ControlKind::combo_box) r.height = std::min(r.height, 24);
    return r;
}

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool container(const Control& c) {
    return c.kind() == ui::ControlKind::page_control || c.kind() == ui::ControlKind::tab_sheet;
}

constexpr StudioPage kPages[] = {StudioPage::mod,      StudioPage::models, StudioPage::files,
                                 StudioPage::settings, StudioPage::edits,  StudioPage::pictures};

// At the smallest size and larger ones, on every page: every control shown lies inside the window
// and inside its page, no two overlap, and the findings and the status line are there whole; the
// lists take the room a larger window gives. A size below the smallest is refused by the system.
TEST(StudioLayout, EveryPageFitsTheWindowAtTheSmallestSizeAndLarger) {
    ui::FakeBackend backend;
    FakeShell shell{native_file_system()};
    studio::Studio app(backend, {&native_file_system(), &shell, "", ""}, kEnglish);
    studio::StudioWindow& w = app.window();
    const studio::StudioControls& c = w.layout();
    const ui::Size sizes[] = {kStudioMinimum, {kStudioMinimum.width - 200, kStudioMinimum.height - 100},
                              kStudioClient, {1366, 700}, {1900, 1000}};
    int smallest_findings = 0;
    for (const ui::Size size : sizes) {
        ui::user_resizes(w, size);
        const ui::Size client = w.client_size();
        EXPECT_GE(client.width, kStudioMinimum.width);
        EXPECT_GE(client.height, kStudioMinimum.height);
        const ui::Rect window{0, 0, client.width, client.height};
        for (StudioPage page : kPages) {
            w.show_page(page);
            const std::string where = std::to_string(client.width) + "x" + std::to_string(client.height) + " page " +
                                      std::to_string(static_cast<int>(page)) + ": ";
            std::vector<const Control*> laid;
            for (const auto& owned : w.controls()) {
                const Control& control = *owned;
                if (!shown(control)) continue;
                const ui::Rect r = standing(w, control);
                EXPECT_TRUE(inside(r, window)) << where << control.name();
                if (control.parent()) {
                    EXPECT_TRUE(inside(r, w.client_rect_of(*control.parent()))) << where << control.name();
                }
                if (container(control)) continue;
                for (const Control* other : laid)
                    EXPECT_FALSE(overlap(r, standing(w, *other))) << where << control.name() << " over " << other->name();
                laid.push_back(&control);
            }
            for (const Control* always : {c.findings, c.finding, c.status}) {
                EXPECT_TRUE(shown(*always)) << where << always->name();
                EXPECT_TRUE(inside(w.client_rect_of(*always), window)) << where << always->name();
            }
        }
        const int findings = c.findings->bounds().height;
        if (!smallest_findings) smallest_findings = findings;
        if (client.height > kStudioMinimum.height) {
            EXPECT_GT(findings, smallest_findings) << client.height;
        }
    }
}

// The window opens at its designed size where the work area has room, else as large as the work
// area lets it and never below the smallest size: on a 1366 x 768 screen at 144 DPI (910 x 512 in
// the layout's units, less the taskbar and the frame) it still fits whole.
TEST(StudioLayout, TheWindowOpensInsideTheWorkArea) {
    struct Screen {
        const char* what;
        ui::Size desktop;
        int taskbar;
        ui::Size frame;
        ui::Size client;  // expected
        bool fits;        // the work area holds the window whole
    };
    const Screen screens[] = {
        {"1366x768 at 144 DPI", {910, 512}, 27, {11, 36}, {899, 449}, true},
        {"1366x768 at 96 DPI", {1366, 768}, 40, {16, 39}, kStudioClient, true},
        {"1920x1080 at 96 DPI", {1920, 1080}, 40, {16, 39}, kStudioClient, true},
        // Narrower than the smallest size: the top left stays on the screen.
        {"1280x1024 at 192 DPI", {640, 512}, 20, {8, 24}, {kStudioMinimum.width, 468}, false},
    };
    for (const Screen& s : screens) {
        ui::FakeBackend backend;
        backend.desktop = s.desktop;
        backend.taskbar = s.taskbar;
        backend.frame = s.frame;
        studio::StudioWindow w(backend);
        EXPECT_EQ(w.client_size(), s.client) << s.what;
        EXPECT_GE(w.left(), 0) << s.what;
        EXPECT_GE(w.top(), 0) << s.what;
        if (s.fits) {
            EXPECT_LE(w.left() + w.client_size().width + s.frame.width, s.desktop.width) << s.what;
            EXPECT_LE(w.top() + w.client_size().height + s.frame.height, s.desktop.height - s.taskbar) << s.what;
        }
    }
}

// Every field has its caption on the same line left of it or just above it, on its own page.
TEST(StudioLayout, EveryFieldIsLabelled) {
    ui::FakeBackend backend;
    studio::StudioWindow w(backend);
    for (const auto& owned : w.controls()) {
        const Control& field = *owned;
        if (field.kind() != ui::ControlKind::edit && field.kind() != ui::ControlKind::combo_box) continue;
        const ui::Rect f = standing(w, field);
        const bool labelled = std::any_of(w.controls().begin(), w.controls().end(), [&](const auto& l) {
            if (l->kind() != ui::ControlKind::label || l->parent() != field.parent() || l->caption().empty()) return false;
            const ui::Rect r = w.client_rect_of(*l);
            const bool left_of = r.right() <= f.left && r.top >= f.top - 4 && r.top < f.bottom();
            const bool above = r.bottom() <= f.top && f.top - r.bottom() <= 8 && r.left < f.right() && f.left < r.right();
            return left_of || above;
        });
        EXPECT_TRUE(labelled) << field.name();
    }
}

// In every language, the accelerators of what shows at once (the buttons along the top, the pages'
// tabs, the buttons of the page shown) are letters no other of them has, and the top's buttons and
// the tabs all have one.
TEST(StudioKeys, NoTwoCaptionsShownTogetherShareAnAccelerator) {
    ui::FakeBackend backend;
    FakeShell shell{native_file_system()};
    studio::Studio app(backend, {&native_file_system(), &shell, "", ""}, kEnglish);
    studio::StudioWindow& w = app.window();
    for (int language = 0; language < 4; ++language) {
        app.presenter().set_language(language);
        for (StudioPage page : kPages) {
            w.show_page(page);
            std::map<char32_t, std::string> taken;
            for (const auto& owned : w.controls()) {
                const Control& control = *owned;
                const bool tab = control.kind() == ui::ControlKind::tab_sheet;
                if (!tab && (control.kind() != ui::ControlKind::button || !shown(control))) continue;
                const char32_t letter = ui::accelerator_of(control.caption());
                if (tab || !control.parent()) {
                    EXPECT_NE(letter, 0u) << language << ": " << control.caption();
                }
                if (!letter) continue;
                auto [at, fresh] = taken.emplace(letter, control.caption());
                EXPECT_TRUE(fresh) << language << ": \"" << control.caption() << "\" and \"" << at->second << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The preview goes beside the studio's window, inside the work area: right where there is room,
// else left, else at the work area's left edge (the findings, on the studio's right, show the most).
TEST(StudioPreviewPlace, BesideTheStudioInsideTheWorkArea) {
    struct Case {
        const char* what;
        ui::Rect studio;
        ui::Rect work;
        int left, top;
    };
    const ui::Size preview{964, 600};
    const Case cases[] = {
        {"room on the right", {0, 100, 1016, 679}, {0, 0, 2560, 1400}, 1024, 100},
        {"room on the left only", {1500, 100, 1016, 679}, {0, 0, 2560, 1400}, 528, 100},
        {"no room beside", {183, 24, 1016, 679}, {0, 0, 1366, 728}, 0, 24},
        {"kept inside vertically", {0, 900, 1016, 400}, {0, 0, 2560, 1400}, 1024, 800},
        {"a work area not at the origin", {300, 40, 1016, 679}, {200, 30, 1366, 728}, 200, 40},
    };
    for (const Case& k : cases) {
        const ui::Rect at = studio::preview_place(k.studio, preview, k.work);
        EXPECT_EQ(at.left, k.left) << k.what;
        EXPECT_EQ(at.top, k.top) << k.what;
        EXPECT_EQ(at.width, preview.width) << k.what;
    }
}

}  // namespace
}  // namespace mv
