// The authors' window, driven as an author drives it (typing, choosing lines, pressing buttons) on
// the fake backend: a mod made from nothing, every kind of field, save and open again, findings
// and their places, Build and the try on a game folder copy, refusals that lose nothing, and the
// preview drawn by the installer's own main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "authoring/manifest.h"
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
        user_types(*c().text_edit[5], "https://example.com/");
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

// Build writes the bytes `marvenko build` writes for the saved manifest; the try installs into a
// game folder copy and takes the mod out again, leaving the copy as it was.
TEST_F(StudioTest, BuildMakesTheToolsBytesAndTheTryLeavesTheCopyAsItWas) {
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

    const std::string copy = dir.file("game copy");
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), copy));
    const auto before = test::folder_contents(copy);
    app->presenter().try_on_copy(copy);
    EXPECT_NE(c().status->caption().find("back as it was"), std::string::npos) << c().status->caption();
    // What the try found is said again in a language chosen after it.
    user_chooses(*c().language, kGerman);
    EXPECT_EQ(c().status->caption(), studio_text(kGerman, StudioText::try_back));
    auto after = test::folder_contents(copy);
    std::erase_if(after, [](const auto& f) { return f.first.rfind("Marvenko/", 0) == 0; });
    EXPECT_EQ(after, before);
}

// A finding names its place; choosing it shows the page and the field that holds the value.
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
            << f.where << ": " << f.message;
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
