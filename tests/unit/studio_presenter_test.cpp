// The authors' window, driven as an author drives it (typing, choosing lines, pressing buttons) on
// the fake backend: a mod made from nothing, every kind of field, save and open again, findings
// and their places, Build and the try on a game folder copy, refusals that lose nothing, and the
// preview drawn by the installer's own main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "authoring/manifest.h"
#include "base/codepage.h"
#include "language/extra_texts.h"
#include "fake_backend.h"
#include "fake_shell.h"
#include "marvenko/fake_game.h"
#include "models/model_writer.h"
#include "package/stub.h"
#include "studio/studio.h"
#include "test_support.h"

namespace mv {
namespace {

using studio::StudioPage;
using ui::Control;
using ui::user_chooses;
using ui::user_types;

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
        user_chooses(*c().model, 1 + find_vehicle_index("Admiral"));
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
        user_types(*c().delete_path, "data\\old.txt");
        press(*c().add_delete);
        user_types(*c().remove_name, "old.txd");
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
    EXPECT_EQ(m->file_deletes.size(), 1u);
    EXPECT_EQ(m->img_removes.size(), 1u);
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
    user_types(*c().delete_path, "data\\old.txt");
    press(*c().add_delete);

    run_try();
    EXPECT_NE(c().status->caption().find("back as it was"), std::string::npos) << c().status->caption();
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
    EXPECT_EQ(c().try_it->caption(), "Try it on the game...");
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

// Files dropped on the window: model files go in under entry names that fit the archive (the
// model's own for its first model and dictionary, a shortened name for others, which the author
// is told), a picture dropped again is not listed twice, and nothing reaches the mod's folder
// before Save; closing without saving leaves it as it was.
TEST_F(StudioTest, DroppedFilesGetNamesThatFitAndWaitForSave) {
    make();
    backend.save_choice = manifest();
    user_chooses(*c().model, 1 + find_vehicle_index("Sultan"));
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
    drop({dir.file("work\\shot.jpg")});
    drop({dir.file("work\\shot.jpg")});

    const auto files = app->presenter().document()->model_files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "sultan.dff");
    EXPECT_EQ(files[1].name, "sultan.txd");
    EXPECT_LE(files[2].name.size(), kEntryNameFieldSize);
    EXPECT_TRUE(files[2].name.ends_with(".dff")) << files[2].name;
    EXPECT_NE(c().status->caption().find(files[2].name), std::string::npos) << c().status->caption();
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
    user_chooses(*c().model, 1 + find_vehicle_index("Admiral"));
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

// The rule the text-edit page's Add proposes passes the checks as it stands: a file's path, and the
// model's own line as the pattern, so that the installer it builds never stops on it.
TEST_F(StudioTest, TheRuleAddProposesPassesItsOwnChecks) {
    make();
    backend.save_choice = dir.file("mod\\mod.json");
    user_chooses(*c().model, 1 + find_vehicle_index("Infernus"));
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

    ASSERT_EQ(backend.messages.size(), 4u);
    for (const std::string& m : backend.messages) EXPECT_EQ(m.rfind("Marvenko Studio: ", 0), 0u) << m;
    EXPECT_EQ(app->presenter().document()->path(), manifest());
    EXPECT_EQ(app->presenter().document()->text(), text);
    EXPECT_EQ(c().models->items().size(), 2u);
    EXPECT_EQ(test::read_text(dir.file("mod\\files\\admiral.dff")), test::read_text(dir.file("work\\admiral.dff")));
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
    EXPECT_EQ(c().save->caption(), "Speichern");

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
