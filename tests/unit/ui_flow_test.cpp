// The whole window flow on the fake backend with real engines: the pickers and the replaced-model
// choice, the installation type and folder, the gallery with its previews, the main button's
// installation, removal and manual installation, and Finish with its extras.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/img.h"
#include "base/bytes.h"
#include "base/codepage.h"
#include "base/diagnostics.h"
#include "catalogue/pickers.h"
#include "extras/toolbar_presence.h"
#include "fake_backend.h"
#include "package_builder.h"
#include "fake_shell.h"
#include "faulty_fs.h"
#include "install/engine.h"
#include "install/virtual_store.h"
#include "journal/journal.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "marvenko/fake_game.h"
#include "package/package.h"
#include "package/stub.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/key_colour.h"
#include "ui/messages.h"
#include "ui/skin.h"
#include "ui/text_fit.h"
#include "ui/unattended.h"

namespace mv::ui {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kStub = 4096;

// An installer in a scratch folder: a stub with its constants and a package that replaces the
// model's file and its handling line.
struct InstallerSpec {
    std::string model = "Admiral";
    std::int8_t mode = 1;
    int thumbnails = 4;
    std::string toolbar_a = "TOOLBAR-A", toolbar_b = "TOOLBAR-B";
    std::string author = "Some Author";
    std::string mod_name = "Sample";
    std::string description = "A mod for tests";

    void write(const std::string& path) const {
        auto f = native_file_system().open(path, OpenMode::create_truncate);
        ASSERT_TRUE(f);
        ByteWriter stub;
        stub.raw("MZ fake stub ");
        stub.raw(kStubMarker, sizeof kStubMarker);
        stub.u32(2);
        stub.u32(static_cast<std::uint32_t>(kStub));
        ASSERT_TRUE((*f)->write_at(0, stub.bytes().data(), stub.bytes().size()));
        ASSERT_TRUE((*f)->resize(kStub));
        PackageHeader h;
        h.mod_name.set(mod_name);
        h.set_description(description);
        h.model_name.set(model);
        h.author.set(author);
        h.uploader.set("up");
        h.install_mode = mode;
        h.thumbnail_count = static_cast<std::uint16_t>(thumbnails);
        h.counts = {1, 0, 0, 0, 0, 1};
        PackageWriter w(**f, kStub, 2);
        ASSERT_TRUE(w.header(h));
        for (int i = 0; i < thumbnails; ++i) {
            FixedText<4> ext;
            ext.set("jpg");
            Bytes pic(16, static_cast<std::uint8_t>('a' + i));
            ASSERT_TRUE(w.thumbnail(ext, ByteSource::of(pic)));
        }
        const std::string model = test::model("admiral.dff", "M", 2048);
        Bytes dff(model.begin(), model.end());
        ASSERT_TRUE(w.img_import(LengthText::composed("models\\gta3.img"), fixed_entry_name("admiral.dff"),
                                 ByteSource::of(dff)));
        ASSERT_TRUE(w.settings_line({1, std::string("1650.0 4200.0 2.2 0.0 0.0 -0.15 75 0.75 0.85 0.52 5 190.0 24.0 "
                                                    "8.0 R P 8.5 0.5 0 30.0 1.0 0.1 0.0 0.3 -0.1 0.5 0.0 0.2 0.5 "
                                                    "20000 40002004 200000 0 0 1") +
                                        '\0'}));
        Bytes a(toolbar_a.begin(), toolbar_a.end()), b(toolbar_b.begin(), toolbar_b.end());
        ASSERT_TRUE(w.toolbar(ByteSource::of(a)));
        ASSERT_TRUE(w.toolbar(ByteSource::of(b)));
        ASSERT_TRUE((*f)->close());
    }
};

MV_IGNORE_WRESTRICT_BEGIN
std::string language_text(int n) { return "T" + std::to_string(n); }
MV_IGNORE_WRESTRICT_END

// The program's windows on the fake backend, over a scratch folder with a fake game, an
// in-memory settings store and a shell whose folders lie in the scratch folder.
struct Flow {
    test::TempDir dir;
    FakeBackend backend;
    MemorySettingsStore store;
    FakeShell shell{native_file_system()};
    std::unique_ptr<Application> app;
    std::string game, exe;
    // Looks for an interrupted run where the program does: after the services, before the language.
    bool recover_at_start = false;

    Flow() {
        game = dir.file("game");
        EXPECT_TRUE(tool::make_fake_game(native_file_system(), game));
        for (auto [which, name] : {std::pair{SpecialFolder::documents, "documents"}, {SpecialFolder::desktop, "desktop"},
                                   {SpecialFolder::favorites, "favorites"}, {SpecialFolder::programs, "programs"},
                                   {SpecialFolder::temp, "temp"}}) {
            fs::create_directories(dir.native() / name);
            shell.set_folder(which, dir.file(name));
        }
        store.set_value(kSettingsKey, kLanguageValue, "1");
        store.set_value(kSettingsKey, kInstallPathValue, game);
        exe = dir.file("mod445.exe");
    }

    std::string expand(const std::string& path) const {
        std::string out = path;
        auto at = out.find("%TEMP%");
        if (at != std::string::npos) out.replace(at, 6, dir.path());
        return out;
    }

    void start(const InstallerSpec& spec = {}) { start_with(spec, exe); }
    void start_with(const InstallerSpec& spec, const std::string& path) {
        if (!native_file_system().file_exists(path)) spec.write(path);
        for (int i = 0; i < 8; ++i) backend.picture_files[dir.path() + "\\" + std::to_string(i) + ".jpg"] = {400, 300};
        LanguageAccess language{[](unsigned i) { set_language_index(static_cast<int>(i)); }, language_text};
        SettingsAccess settings{
            [this](std::int8_t mode) {
                mv::StartupSettings r = read_startup_settings(store, shell, native_file_system(), mode);
                return StartupSettings{r.install_type, r.edit1_text, r.hide_install_type_controls};
            },
            [this]() -> std::optional<unsigned> {
                auto l = read_language(store);
                return l ? std::optional<unsigned>(static_cast<unsigned>(*l)) : std::nullopt;
            },
            [this](unsigned i) { (void)store_language(store, static_cast<int>(i)); }};
        app = std::make_unique<Application>(backend, language, settings);
        StartupEnvironment env{{&native_file_system(), nullptr, nullptr, path, kStub, 2}, nullptr};
        ASSERT_TRUE(app->create_windows(env, [this](const std::string& p) { return expand(p); }));
        main().set_services({&native_file_system(), &shell, &store, path, kStub, 2});
        if (recover_at_start) main().recover_interrupted();
        app->start();
    }

    MainWindow& main() { return app->main(); }
    Control& at(const char* name) { return main().at(name); }
    static void click(Form& form, Control& c, int dx = 3, int dy = 3) {
        Rect r = form.client_rect_of(c);
        form.mouse_down(r.left + dx, r.top + dy);
        form.mouse_up(r.left + dx, r.top + dy);
    }
    void click(const char* name) { click(main(), at(name)); }
    std::string entry(const std::string& name) {
        auto r = img_get_file(native_file_system(), game + "\\models\\gta3.img", name);
        EXPECT_TRUE(r);
        return r && *r ? std::string((*r)->begin(), (*r)->end()) : std::string("<missing>");
    }
    std::string file(const std::string& path) {
        Bytes b = test::read_file(path);
        return std::string(b.begin(), b.end());
    }
};

std::string picture_source(const Control& c) {
    auto* p = dynamic_cast<const FakePicture*>(c.picture().get());
    return p ? p->source() : std::string("<none>");
}

// ---- pickers ----

TEST(UiPickers, EachWindowOffersItsModelsInAGridWithItsHandlers) {
    Flow f;
    f.start();
    const struct {
        int number;
        std::size_t pictures;  // all tabs together for TForm5
        const char* first;
        bool wheel;
        bool focus_on_show;
    } cases[] = {{5, 146 + 88 + 28 + 16 + 16, "Admiral", true, true},
                 {6, 10, "BF-400", true, true},
                 {7, 3, "Bike", true, false},
                 {8, 11, "Andromada", true, true},
                 {9, 9, "Cargobob", true, false},
                 {10, 11, "Coastguard", true, true},
                 {11, 2, "Brown Streak", false, false},
                 {13, 9, "Artict1", false, false},
                 {21, 43, "Brass Knuckles", true, true},
                 {28, 1, "Flare", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        PickerWindow& p = f.app->picker(c.number);
        std::size_t images = 0;
        for (auto& ctl : p.controls())
            if (ctl->kind() == ControlKind::image) ++images;
        EXPECT_EQ(images, c.pictures);
        EXPECT_EQ(p.at("Label1").caption(), c.first);
        EXPECT_EQ(p.at("Image1").bounds(), (Rect{5, 0, 204, 125}));
        if (c.pictures >= 5) {
            EXPECT_EQ(p.at("Image5").bounds(), (Rect{214, 150, 204, 125}));
            EXPECT_EQ(p.at("Label5").bounds(), (Rect{214, 272, 204, 25}));
        }
        EXPECT_EQ(p.at("Image1").cursor(), Cursor::hand);
        EXPECT_EQ(bool(p.scroll_box(0).on_mouse_wheel), c.wheel);
        EXPECT_EQ(p.spec().focus_on_show, c.focus_on_show);
        EXPECT_EQ(p.caption(), "T28");
    }
    // Two labels are spelt otherwise than the names their pictures pass on.
    PickerWindow& cars = f.app->picker(5);
    EXPECT_EQ(cars.at("Label6").caption(), "Banshe");
    EXPECT_EQ(cars.at("Label57").caption(), "Hotdog Van");
    cars.show_modal();
    Flow::click(cars, cars.at("Image6"));
    EXPECT_EQ(f.at("Label_model_name").caption(), "Banshee");
}

TEST(UiPickers, AResizedPickersListFillsItAndKeepsItsScrollInRange) {
    Flow f;
    f.start();
    PickerWindow& weapons = f.app->picker(21);
    Control& box = weapons.scroll_box(0);
    weapons.scroll_to(box, 100000);
    const int bottom = weapons.scroll_extent(box) - 562;
    EXPECT_EQ(box.scroll_top(), bottom);
    weapons.take_client_size({700, 800});
    EXPECT_EQ(box.bounds(), (Rect{0, 0, 700, 800}));
    EXPECT_EQ(box.scroll_top(), weapons.scroll_extent(box) - 800);
}

TEST(UiPickers, EveryCatalogueRowShowsItsOwnPicture) {
    Flow f;
    f.start();
    for (int row = 0; row < kVehicleCount; ++row) {
        const Picture& p = f.main().catalogue_picture(row);
        ASSERT_TRUE(p) << kVehicleCatalogue[static_cast<std::size_t>(row)].display_name;
        EXPECT_EQ(dynamic_cast<const FakePicture&>(*p).source(), model_picture_name(row));
    }
    // The picture of the package's model shows once every picker exists.
    EXPECT_EQ(picture_source(f.at("Image_zam_model")), model_picture_name(find_vehicle_index("Admiral")));
}

TEST(UiPickers, NoPictureForAModelOutsideTheCatalogue) {
    for (const char* model : {"Not A Car", ""}) {
        SCOPED_TRACE(model);
        Flow f;
        f.start({.model = model});
        EXPECT_FALSE(f.at("Image_zam_model").picture());
        f.click("Label_button_change");
        EXPECT_TRUE(f.backend.modal.empty());
    }
}

TEST(UiPickers, TheChangeButtonOpensThePickerOfTheModelsCategory) {
    const struct {
        const char* model;
        int window;
        int page;  // TForm5 only
        const char* focused;
    } cases[] = {{"Admiral", 5, 1, "ScrollBox2"}, {"Benson", 5, 2, "ScrollBox3"}, {"Mesa", 5, 3, "ScrollBox5"},
                 {"Bus", 5, 4, "ScrollBox4"},     {"Dinghy", 10, 0, "ScrollBox1"}, {"Katana", 21, 0, "ScrollBox1"},
                 {"Freibox", 12, 0, nullptr},     {"Flare", 28, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Flow f;
        f.start({.model = c.model});
        f.click("Label_button_change");
        ASSERT_EQ(f.backend.modal.size(), 1u);
        PickerWindow& p = f.app->picker(c.window);
        EXPECT_EQ(f.backend.modal[0], &p);
        EXPECT_TRUE(p.visible());
        if (c.window == 5) {
            EXPECT_EQ(p.at("PageControl1").active_page(), c.page);
        }
        if (c.focused)
            EXPECT_EQ(p.focused_control(), &p.at(c.focused));
        else
            EXPECT_EQ(p.focused_control(), nullptr);
    }
}

TEST(UiPickers, ChoosingOnAnotherTabWithTheWheel) {
    Flow f;
    f.start();
    f.click("Label_button_change");
    PickerWindow& cars = f.app->picker(5);
    Control& pages = cars.at("PageControl1");
    // The "Jeeps" tab: the fourth header.
    Rect jeeps = Form::tab_header_rect(pages, 3, 5);
    cars.mouse_down(jeeps.left + 5, jeeps.top + 5);
    cars.mouse_up(jeeps.left + 5, jeeps.top + 5);
    EXPECT_EQ(pages.active_page(), 3);
    EXPECT_TRUE(cars.at("TabSheet4").visible());
    EXPECT_FALSE(cars.at("TabSheet2").visible());
    Control& box = cars.at("ScrollBox5");
    EXPECT_EQ(cars.focused_control(), &box);
    // One notch down moves the list up by 15 pixels, wherever the pointer is; up goes back, and
    // never above the top.
    Control& mesa = *cars.control_at(cars.client_rect_of(box).left + 214 + 5, cars.client_rect_of(box).top + 155);
    const int top = cars.client_rect_of(mesa).top;
    cars.mouse_wheel(0, 0, -1);
    EXPECT_EQ(box.scroll_top(), 15);
    EXPECT_EQ(cars.client_rect_of(mesa).top, top - 15);
    cars.mouse_wheel(0, 0, 3);
    EXPECT_EQ(box.scroll_top(), 0);
    cars.mouse_wheel(0, 0, -1000);
    EXPECT_EQ(box.scroll_top(), cars.scroll_extent(box) - box.bounds().height);
    cars.scroll_to(box, 0);

    f.at("Label_button_change").set_font_color(colors::white);  // the button as hovered
    Flow::click(cars, mesa);
    EXPECT_FALSE(cars.visible());
    EXPECT_EQ(f.at("Label_model_name").caption(), "Mesa");
    EXPECT_EQ(picture_source(f.at("Image_zam_model")), model_picture_name(find_vehicle_index("Mesa")));
    EXPECT_EQ(f.at("Label_button_change").font().color, colors::black);
    EXPECT_TRUE(f.at("Image_button_change").visible());
    // The next opening goes to the jeeps' page.
    f.click("Label_button_change");
    EXPECT_EQ(pages.active_page(), 3);
}

TEST(UiPickers, ClosingAPickerChoosesNothingAndSameModelFromTwoTabs) {
    Flow f;
    f.start({.model = "Benson"});
    f.click("Label_button_change");
    PickerWindow& cars = f.app->picker(5);
    cars.close();
    EXPECT_EQ(f.at("Label_model_name").caption(), "Benson");
    EXPECT_EQ(picture_source(f.at("Image_zam_model")), model_picture_name(find_vehicle_index("Benson")));
    // "Mr Whoopee" on the trucks' tab and on the "all" tab pass the same name.
    for (int page : {0, 2}) {
        cars.set_page(page);
        for (auto& c : cars.controls())
            if (c->kind() == ControlKind::label && c->caption() == "Mr Whoopee" &&
                c->parent()->parent() == &cars.at(page == 0 ? "TabSheet1" : "TabSheet3")) {
                Control& image = cars.at("Image" + c->name().substr(5));
                image.on_click(image);
            }
        EXPECT_EQ(f.at("Label_model_name").caption(), "Mr Whoopee");
        f.main().change_model(ChosenModel::named("Benson"));
    }
    // Weapons and items have pictures too.
    PickerWindow& weapons = f.app->picker(21);
    Control& goggles = weapons.at("Image35");
    EXPECT_EQ(weapons.at("Label35").caption(), "NV Goggles");
    goggles.on_click(goggles);
    EXPECT_EQ(picture_source(f.at("Image_zam_model")), model_picture_name(find_vehicle_index("NV Goggles")));
}

// ---- gallery ----

TEST(UiGallery, ArrowsScrollByOnePictureAndShowOnlyWhereThereIsMore) {
    const struct {
        int pictures;
        bool down;
    } cases[] = {{1, false}, {3, false}, {4, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        Flow f;
        f.start({.thumbnails = c.pictures});
        EXPECT_FALSE(f.at("Image_arrow_up").visible());
        EXPECT_FALSE(f.at("Image_arrow_up2").visible());
        EXPECT_EQ(f.at("Image_arrow_down2").visible(), c.down);
        for (int k = c.pictures + 1; k <= 4; ++k) {
            Control& slot = f.at(("Image_thumb" + std::to_string(k)).c_str());
            EXPECT_FALSE(slot.picture());
            EXPECT_FALSE(slot.on_click);
            EXPECT_EQ(slot.cursor(), Cursor::arrow);
        }
    }
    Flow f;
    f.start({.thumbnails = 5});
    // The pointer over the down arrow shows its highlight, which takes the press.
    f.main().mouse_move(870, 570, false);
    EXPECT_FALSE(f.at("Image_arrow_down").visible());
    f.click("Image_arrow_down2");
    EXPECT_EQ(f.main().gallery().first(), 1);
    EXPECT_EQ(picture_source(f.at("Image_thumb1")), f.dir.path() + "\\1.jpg");
    EXPECT_EQ(picture_source(f.at("Image_thumb4")), f.dir.path() + "\\4.jpg");
    EXPECT_FALSE(f.at("Image_arrow_down2").visible());
    EXPECT_TRUE(f.at("Image_arrow_up").visible());
    // A move over the first thumbnail ends the up arrow's hover only where it had begun.
    f.main().mouse_move(870, 20, false);
    EXPECT_FALSE(f.at("Image_arrow_up").visible());
    f.main().mouse_move(870, 60, false);
    EXPECT_TRUE(f.at("Image_arrow_up").visible());
    f.click("Image_arrow_up");  // the normal picture takes no press
    EXPECT_EQ(f.main().gallery().first(), 1);
    f.main().mouse_move(870, 20, false);
    f.click("Image_arrow_up2");
    EXPECT_EQ(f.main().gallery().first(), 0);
    EXPECT_TRUE(f.at("Image_arrow_down2").visible());
}

TEST(UiGallery, PreviewsTakeTurnsCrossFadeAndDropClicksDuringAFade) {
    Flow f;
    f.start();
    EXPECT_FALSE(f.backend.advance(1000));
    MainWindow& m = f.main();
    PreviewWindow& p2 = f.app->form2();
    PreviewWindow& p4 = f.app->form4();
    m.move_by(40, 30);
    f.click("Image_thumb2");
    // The first opening goes to TForm4, over the main window, fading in from 15.
    EXPECT_TRUE(p4.visible());
    EXPECT_FALSE(p2.visible());
    EXPECT_EQ(p4.opacity(), 15);
    EXPECT_EQ(p4.left(), m.left());
    EXPECT_EQ(p4.top(), m.top());
    EXPECT_EQ(picture_source(p4.at("Image2")), f.dir.path() + "\\1.jpg");
    EXPECT_TRUE(p4.find("shadow5_1")->visible());
    // A click during the fade is dropped.
    f.click("Image_thumb3");
    EXPECT_FALSE(p2.visible());
    EXPECT_FALSE(f.backend.advance(16 * 25));
    EXPECT_EQ(p4.opacity(), 255);
    // The same picture again: TForm2 fades in over it, and TForm4 closes once it is opaque.
    f.click("Image_thumb2");
    EXPECT_TRUE(p2.visible());
    EXPECT_EQ(picture_source(p2.at("Image2")), f.dir.path() + "\\1.jpg");
    EXPECT_FALSE(f.backend.advance(14 * 25));
    EXPECT_TRUE(p4.visible());
    EXPECT_FALSE(f.backend.advance(25));
    EXPECT_FALSE(p4.visible());
    EXPECT_FALSE(f.backend.advance(100));
    // Close, and a click before the fade-out has ended does nothing; after it, TForm4 opens.
    Flow::click(p2, p2.at("Label_close"));
    f.click("Image_thumb1");
    EXPECT_FALSE(p4.visible());
    EXPECT_FALSE(f.backend.advance(20 * 25));
    EXPECT_FALSE(p2.visible());
    f.click("Image_thumb1");
    EXPECT_TRUE(p4.visible());
    // Dragging by the preview's border moves the main window and both previews.
    EXPECT_FALSE(f.backend.advance(20 * 25));
    const int left = m.left();
    p4.mouse_down(1, 300);
    p4.mouse_move(21, 310, true);
    EXPECT_EQ(m.left(), left + 20);
    EXPECT_EQ(p4.left(), m.left());
    EXPECT_EQ(p2.left(), m.left());
}

TEST(UiGallery, AShadowAtTheWindowsEdgeLeavesTheCutAwayCut) {
    // A preview's picture fills the window, so its shadow reaches the cut-away corners.
    const std::uint32_t before[3] = {0xFF808080, 0xFF1D232F, 0xFF808080};
    std::uint32_t after[3] = {0xFF7A7A7A, 0xFF151A22, 0xFF808080};
    keep_cut(before, after, 3);
    EXPECT_EQ(after[0], 0xFF808080u);
    EXPECT_EQ(after[1], 0xFF151A22u);
    EXPECT_EQ(after[2], 0xFF808080u);
    Flow f;
    f.start();
    f.click("Image_thumb1");
    for (int n = 1; n <= 16; ++n) EXPECT_TRUE(f.app->form4().at("shadow5_" + std::to_string(n)).overlay());
    EXPECT_TRUE(f.at("shadow0_1").overlay());
}

TEST(UiGallery, APictureThatCannotBeLoadedLeavesItsSlotEmpty) {
    Flow f;
    f.backend.picture_files.clear();
    InstallerSpec spec;
    spec.write(f.exe);
    f.start();
    f.backend.picture_files.erase(f.dir.path() + "\\2.jpg");
    f.main().show_gallery();
    EXPECT_FALSE(f.at("Image_thumb3").picture());
    EXPECT_FALSE(f.main().find("shadow2_1")->visible());
    f.click("Image_thumb3");
    EXPECT_FALSE(f.app->form2().visible());
    EXPECT_FALSE(f.app->form4().visible());
}

// ---- installation type and folder ----

TEST(UiInstallType, SwitchingShowsRememberAndTakesTheFolderOfTheType) {
    Flow f;
    f.start();
    EXPECT_EQ(f.at("Edit1").caption(), f.game);
    EXPECT_FALSE(f.at("Label_install_type_save").visible());
    f.click("Label_install_type");
    EXPECT_EQ(f.app->state().install_type, 2);
    EXPECT_EQ(f.at("Label_install_type").caption(), "T30");
    EXPECT_EQ(f.at("Label1").caption(), "T33");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::manual_install);
    EXPECT_TRUE(f.at("Label_install_type_save").visible());
    EXPECT_TRUE(f.at("CheckBox_install_type").visible());
    const std::string manual = f.dir.file("documents") + "\\Marvenko mods";
    EXPECT_EQ(f.at("Edit1").caption(), manual);
    EXPECT_EQ(f.store.value(kSettingsKey, kManualPathValue), manual);
    EXPECT_TRUE(native_file_system().folder_exists(manual));
    // Back to automatic: the stored game folder returns.
    f.click("Label_install_type");
    EXPECT_EQ(f.at("Label_install_type").caption(), "T29");
    EXPECT_EQ(f.at("Label1").caption(), "T1");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
    EXPECT_EQ(f.at("Edit1").caption(), f.game);
    EXPECT_TRUE(f.at("Label_install_type_save").visible());
    // Nothing about the type is stored by switching.
    EXPECT_EQ(f.store.value(kSettingsKey, kInstallTypeValue), "1");
    // Without a stored game folder the default is stored and the box keeps what it showed.
    f.click("Label_install_type");
    f.store.set_value(kSettingsKey, kInstallPathValue, "");
    Flow g;
    g.start();
    g.click("Label_install_type");
    g.store = MemorySettingsStore();
    g.click("Label_install_type");
    EXPECT_EQ(g.store.value(kSettingsKey, kInstallPathValue), kDefaultGameFolder);
    EXPECT_EQ(g.at("Edit1").caption(), g.dir.file("documents") + "\\Marvenko mods");
    // "remember?" toggles its box and stores nothing.
    g.click("Label_install_type_save");
    EXPECT_TRUE(g.at("CheckBox_install_type").checked());
    g.click("Label_install_type_save");
    EXPECT_FALSE(g.at("CheckBox_install_type").checked());
}

TEST(UiInstallType, BrowsingFillsThePathBoxOnlyOnAChoice) {
    Flow f;
    f.start();
    f.click("Label_install_type");  // the title is text 1 in either type
    f.click("Label_browse");
    ASSERT_EQ(f.backend.browsed.size(), 1u);
    EXPECT_EQ(f.backend.browsed[0].first, "T1");
    EXPECT_EQ(f.backend.browsed[0].second, f.dir.file("documents") + "\\Marvenko mods");
    EXPECT_EQ(f.at("Edit1").caption(), f.dir.file("documents") + "\\Marvenko mods");
    f.backend.folder_choice = "D:\\Games\\San Andreas";
    f.click("Label_browse");
    EXPECT_EQ(f.at("Edit1").caption(), "D:\\Games\\San Andreas");
    EXPECT_EQ(f.at("Edit1").hint(), "D:\\Games\\San Andreas");
    EXPECT_EQ(f.store.value(kSettingsKey, kInstallPathValue), f.game);
}

// ---- the main button ----

// An empty path, a folder that does not exist and a folder without the game each get their own
// message, and nothing is changed.
TEST(UiInstall, TheFolderIsCheckedFirst) {
    Flow f0;  // a folder that exists but holds no game: the scratch folder itself
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {{"", "T10"},
                 {"/nonexistent/folder", extra_text(kEnglish, ExtraText::folder_missing, "/nonexistent/folder")},
                 {f0.dir.path(), "T11"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Flow f;
        f.start();
        f.at("Edit1").set_caption(c.folder);
        f.click("Label_finish");
        ASSERT_EQ(f.backend.messages.size(), 1u);
        EXPECT_EQ(f.backend.messages[0], std::string(kMessageCaption) + ": " + c.message);
        EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
        EXPECT_EQ(f.app->state().install_stage, 1);
        EXPECT_EQ(f.store.value(kSettingsKey, kInstallPathValue), f.game);
    }
}

TEST(UiInstall, InstallFinishAndRemoveThroughTheWindow) {
    Flow f;
    f.start();
    const std::string stock_mesa = f.entry("mesa.dff");
    const std::string handling = f.file(f.game + "\\data\\handling.cfg");
    f.main().change_model(ChosenModel::named("Mesa"));
    f.click("Label_finish");
    ASSERT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
    EXPECT_EQ(f.entry("mesa.dff"), test::model("mesa.dff", "M", 2048));
    EXPECT_EQ(f.app->state().install_stage, 2);
    for (const char* shown : {"Label2", "LabelToolbar", "Label_about_toolbar", "CheckBoxToolbar", "LabelFavorites",
                              "CheckBoxFavorites", "LabelDesktop", "CheckBoxDesktop"})
        EXPECT_TRUE(f.at(shown).visible()) << shown;
    for (const char* hidden : {"Edit1", "Image2", "Label1", "Label_browse", "Image_browse", "Image_browse2",
                               "Label_button_change", "Image_button_change", "Image_button_change2"})
        EXPECT_FALSE(f.at(hidden).visible()) << hidden;
    EXPECT_TRUE(f.at("CheckBoxToolbar").checked());
    EXPECT_EQ(f.at("Label2").caption(), "T6");
    EXPECT_EQ(f.at("Label_finish").caption(), "T27");
    EXPECT_FALSE(f.at("Label_install_type").on_click);
    EXPECT_FALSE(f.at("Label_button_change").on_click);
    // A language change on the finished screen keeps Finish on the button.
    f.main().change_language(3);
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::finish);
    f.main().change_language(1);

    // Finish: the two shortcuts, toolbar A (a language other than Russian), then the fade-out.
    f.click("LabelDesktop");
    f.click("LabelDesktop");
    f.click("Label_finish");
    EXPECT_TRUE(native_file_system().file_exists(f.dir.file("desktop\\Marvenko.url")));
    EXPECT_TRUE(native_file_system().file_exists(f.dir.file("favorites\\Marvenko.url")));
    ASSERT_EQ(f.shell.opened.size(), 1u);
    EXPECT_EQ(f.file(f.shell.opened[0]), "TOOLBAR-A");
    EXPECT_FALSE(f.store.value(kSettingsKey, kInstallTypeValue) != "1");
    EXPECT_EQ(f.backend.advance(1000), 1);

    // The uninstaller it wrote, run through the window, puts the game back.
    std::string uninstaller;
    for (auto& e : fs::recursive_directory_iterator(f.dir.native() / "game"))
        if (e.path().extension() == ".exe") uninstaller = e.path().string();
    ASSERT_FALSE(uninstaller.empty());
    Flow u;
    u.store = f.store;
    u.game = f.game;
    // The folder stored last is another game copy's: the uninstaller shows its own game's.
    const std::string other = f.dir.file("another copy");
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), other));
    ASSERT_TRUE(store_game_folder(u.store, *game_record(kSanAndreas), other));
    u.start_with({}, uninstaller);
    EXPECT_EQ(u.at("Label_finish").caption(), "T26");
    EXPECT_EQ(u.at("Label_model_name").caption(), "Mesa");
    EXPECT_FALSE(u.at("Label_button_change").visible());
    EXPECT_FALSE(u.at("Label_install_type").visible());
    EXPECT_EQ(file_key(u.at("Edit1").caption()), file_key(f.game));
    // Typed over by hand, the other copy is refused and stays as it was.
    const std::string other_handling = u.file(other + "\\data\\handling.cfg");
    u.at("Edit1").set_caption(other);
    u.click("Label_finish");
    ASSERT_EQ(u.backend.messages.size(), 1u);
    EXPECT_NE(u.backend.messages[0].find(extra_text(ExtraText::uninstaller_other_game, *uninstaller_game_folder(uninstaller))),
              std::string::npos) << u.backend.messages[0];
    EXPECT_EQ(u.file(other + "\\data\\handling.cfg"), other_handling);
    EXPECT_EQ(u.app->state().install_stage, 1);
    u.backend.messages.clear();
    u.at("Edit1").set_caption(f.game);
    u.click("Label_finish");
    ASSERT_TRUE(u.backend.messages.empty()) << u.backend.messages[0];
    EXPECT_EQ(u.app->state().install_stage, 2);
    EXPECT_EQ(u.at("Label2").caption(), "T13");
    u.main().change_language(0);
    EXPECT_EQ(u.at("Label2").caption(), "T13");
    EXPECT_EQ(u.entry("mesa.dff"), stock_mesa);
    EXPECT_EQ(u.file(f.game + "\\data\\handling.cfg"), handling);
}

// Before its button is pressed, the window says what the game holds on the model the player chose in
// the folder given: other mods that stay (and come back when this one is removed), the same mod
// installed before (taken out first); the uninstaller names the mods that stay. The notice follows
// the model, the folder (a moment after the last key) and the type, fits the mod's panel and is gone
// once the run is done.
TEST(UiInstall, TheWindowNamesTheModsTheGameHoldsOnTheModel) {
    auto notice = [](Flow& f) {
        const Control& label = f.at("Label_notice");
        return label.visible() ? label.caption() : std::string();
    };
    auto fits = [](Flow& f) {
        for (const TextFit& t : measure_text_fit(f.main()))
            if (t.control == "Label_notice") return t.room >= 0;
        return false;
    };
    Flow first;
    first.start({.mod_name = "First Admiral"});
    EXPECT_EQ(notice(first), "") << "nothing is installed yet";
    first.click("Label_finish");
    ASSERT_TRUE(first.backend.messages.empty()) << first.backend.messages[0];
    EXPECT_EQ(notice(first), "");

    // The second mod on the same vehicle names the first.
    Flow second;
    second.store = first.store;
    second.game = first.game;
    second.start_with({.mod_name = "Second Admiral"}, second.dir.file("second.exe"));
    const std::string stays = "Another mod is already installed on this model: \"First Admiral\". It stays: this mod "
                              "goes on top of it, and it comes back when this mod is removed.";
    EXPECT_EQ(notice(second), stays);
    EXPECT_TRUE(fits(second));
    // Another model holds nothing; back on the Admiral, the notice is back.
    second.main().change_model(ChosenModel::named("Mesa"));
    EXPECT_EQ(notice(second), "");
    second.main().change_model(ChosenModel::named("Admiral"));
    EXPECT_EQ(notice(second), stays);
    // A folder typed in is looked into a moment after the last key.
    Control& edit = second.at("Edit1");
    edit.take_typed_text(second.dir.file("temp"));
    edit.on_change(edit);
    EXPECT_EQ(notice(second), stays);
    second.backend.advance(kNoticeDelay);
    EXPECT_EQ(notice(second), "") << "a folder without the game";
    edit.take_typed_text(second.game);
    edit.on_change(edit);
    second.backend.advance(kNoticeDelay);
    EXPECT_EQ(notice(second), stays);
    // A manual installation leaves the game alone: nothing to tell.
    second.click("Label_install_type");
    EXPECT_EQ(notice(second), "");
    second.click("Label_install_type");
    second.at("Edit1").set_caption(second.game);
    second.main().change_language(1);
    EXPECT_EQ(notice(second), stays);
    second.click("Label_finish");
    ASSERT_TRUE(second.backend.messages.empty()) << second.backend.messages[0];
    EXPECT_EQ(notice(second), "") << "the finished screen";

    // The first one again: taken out first, and the second one stays.
    Flow again;
    again.store = first.store;
    again.game = first.game;
    again.start_with({}, first.exe);
    EXPECT_EQ(notice(again), "This mod is already installed on this model: it is taken out first and then installed "
                             "again.\nAnother mod is already installed on this model: \"Second Admiral\". It stays: "
                             "this mod goes on top of it, and it comes back when this mod is removed.");
    EXPECT_TRUE(fits(again));

    // The first one's uninstaller says the second one stays.
    std::string uninstaller;
    for (auto& e : fs::directory_iterator(fs::path(test::native_path(first.game)) / "Marvenko"))
        if (e.path().filename().string().find("mod445") != std::string::npos) uninstaller = e.path().string();
    ASSERT_FALSE(uninstaller.empty());
    Flow removal;
    removal.store = first.store;
    removal.game = first.game;
    removal.start_with({}, uninstaller);
    EXPECT_EQ(notice(removal), "Another mod on this model stays installed: \"Second Admiral\".");
    EXPECT_TRUE(fits(removal));
}

// A notice longer than the panel's room (a description that fills its box, three long names and
// more, and a reinstallation) keeps inside it at the smallest size, ending in an ellipsis, whole in its hint.
TEST(UiInstall, ANoticeTooLongForThePanelEndsInAnEllipsisInside) {
    // As many lines as the description's box holds.
    std::string description = "d";
    for (int line = 1; line < 10; ++line) description += "\nd";
    Flow first;
    first.start({.mod_name = std::string(60, 'a'), .description = description});
    first.click("Label_finish");
    ASSERT_TRUE(first.backend.messages.empty()) << first.backend.messages[0];
    std::vector<std::unique_ptr<Flow>> others;
    for (const char* name : {"b", "c", "e", "f"}) {
        others.push_back(std::make_unique<Flow>());
        Flow& other = *others.back();
        other.store = first.store;
        other.game = first.game;
        other.start_with({.mod_name = std::string(60, name[0])}, other.dir.file(std::string(name) + ".exe"));
        other.click("Label_finish");
        ASSERT_TRUE(other.backend.messages.empty()) << other.backend.messages[0];
    }
    Flow again;
    again.store = first.store;
    again.game = first.game;
    again.start_with({}, first.exe);
    const Control& notice = again.at("Label_notice");
    ASSERT_TRUE(notice.visible());
    ASSERT_TRUE(notice.show_hint());
    EXPECT_EQ(notice.hint().rfind("This mod is already installed on this model", 0), 0u) << notice.hint();
    EXPECT_NE(notice.hint().find(std::string(40, 'c')), std::string::npos) << notice.hint();
    EXPECT_EQ(notice.caption().substr(notice.caption().size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(notice.hint().rfind(notice.caption().substr(0, notice.caption().size() - 3), 0), 0u);
    for (const TextFit& t : measure_text_fit(again.main())) {
        if (t.control == "Label_notice") {
            EXPECT_GE(t.room, 0) << t.text;
        }
    }
    EXPECT_GE(notice.bounds().top, again.at("Label_mode_description").bounds().bottom());
}

// The window, /S and the tool run one installation: the same choice through each leaves the same
// game folder, byte for byte (the uninstaller's name and header, the ledger, the entries).
TEST(UiInstall, TheWindowInstallsAsTheUnattendedRunAndTheToolDo) {
    struct Case {
        const char* what;
        const char* installer;  // UTF-8
        std::string mod_name;   // as the package holds it (Windows-1251)
        const char* folder;     // the game folder typed into the window (UTF-8)
        const char* pick;       // the model the player picks; none: the mod's own stays
    };
    const Case cases[] = {
        {"another car picked", "mod445.exe", "Sample", "game", "Mesa"},
        {"the mod's own model", "mod445.exe", "Sample", "game", nullptr},
        // A Cyrillic installer, mod and game folder: the uninstaller is named and headed so.
        {"Cyrillic names", "\xd0\x9c\xd0\xbe\xd0\xb4.exe",
         utf8_to_cp1251("\xd0\x96\xd0\xb8\xd0\xb3\xd1\x83\xd0\xbb\xd0\xb8 \xd1\x91"), "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b",
         "Infernus"},
    };
    auto contents = [](const std::string& folder) { return test::folder_contents(folder); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flow f;
        InstallerSpec spec;
        spec.mod_name = c.mod_name;
        f.exe = f.dir.file(c.installer);
        f.start(spec);
        const std::string by_window = f.dir.file(c.folder);
        if (by_window != f.game) {
            ASSERT_TRUE(tool::make_fake_game(native_file_system(), by_window));
        }
        f.at("Edit1").set_caption(by_window);
        if (c.pick) f.main().change_model(ChosenModel::named(c.pick));
        f.click("Label_finish");
        ASSERT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
        EXPECT_EQ(f.app->state().install_stage, 2);

        const std::string by_switch = f.dir.file("by switch");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), by_switch));
        std::vector<std::string> switches{"/S", "/D=" + by_switch};
        if (c.pick) switches.push_back(std::string("/REPLACE=") + c.pick);
        auto line = parse_command_line(switches);
        ASSERT_TRUE(line) << line.message();
        UnattendedRequest req;
        req.fs = &native_file_system();
        req.shell = &f.shell;
        req.settings = &f.store;
        req.executable = f.exe;
        req.package_offset = kStub;
        req.line = *line;
        UnattendedResult r = run_unattended(req);
        ASSERT_EQ(r.status, kUnattendedDone) << r.message;
        EXPECT_EQ(contents(by_window), contents(by_switch));
#ifndef _WIN32
        const std::string by_tool = f.dir.file("by tool");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), by_tool));
        tool::Args args{f.exe, "--game", by_tool};
        if (c.pick) args.insert(args.end(), {"--replace", c.pick});
        EXPECT_EQ(tool::cmd_install(args), 0);
        EXPECT_EQ(contents(by_window), contents(by_tool));
#endif
    }
}

TEST(UiInstall, AFailedInstallationLeavesTheWindowUsable) {
    Flow f;
    f.start();
    ASSERT_TRUE(fs::remove(f.dir.native() / "game" / "data" / "handling.cfg"));
    const std::string before = f.entry("admiral.dff");
    f.click("Label_finish");
    ASSERT_EQ(f.backend.messages.size(), 1u);
    EXPECT_NE(f.backend.messages[0].find("handling.cfg"), std::string::npos) << f.backend.messages[0];
    EXPECT_EQ(f.entry("admiral.dff"), before);
    EXPECT_EQ(f.app->state().install_stage, 1);
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
    EXPECT_TRUE(f.at("Edit1").visible());
    EXPECT_FALSE(f.at("Label2").visible());
    EXPECT_TRUE(f.at("Label_button_change").on_click);
    EXPECT_TRUE(f.at("Label_install_type").on_click);
}

// A run killed half-way left its journal in the stored game folder: the next start puts the game
// back before the window is used and says so in the player's language, the stored one or, on a
// first start, the one chosen; then Install works as ever.
TEST(UiInstall, AnInterruptedRunFoundAtStartIsUndoneAndThePlayerIsTold) {
    for (const bool first_start : {false, true}) {
        SCOPED_TRACE(first_start);
        Flow f;
        f.recover_at_start = true;
        f.store.set_value(kSettingsKey, kLanguageValue, first_start ? "" : "2");
        const std::string handling = f.file(f.game + "\\data\\handling.cfg");
        {
            JournalFileSystem abandoned(native_file_system(), f.game);
            ASSERT_TRUE(write_whole_file(abandoned, f.game + "\\data\\handling.cfg", "half", 4));
        }  // dropped as a killed process drops it
        f.start();
        if (first_start) {
            EXPECT_TRUE(f.backend.messages.empty()) << "no language yet to tell it in";
            f.app->language_window().Chose_language(kGerman);
        }
        const int language = first_start ? kGerman : kFrench;
        ASSERT_EQ(f.backend.messages.size(), 1u);
        EXPECT_EQ(f.backend.messages[0], std::string(kMessageCaption) + ": " + extra_text(language, ExtraText::interrupted_undone));
        EXPECT_EQ(f.file(f.game + "\\data\\handling.cfg"), handling);
        EXPECT_FALSE(fs::exists(f.dir.native() / "game" / "Marvenko"));
        f.main().recover_interrupted();
        f.main().change_language(kEnglish);
        EXPECT_EQ(f.backend.messages.size(), 1u) << "nothing is found twice";
        f.click("Label_finish");
        EXPECT_EQ(f.app->state().install_stage, 2);
    }
}

// A game folder this user may not change: the window asks whether to go on as administrator. No,
// or a refused permission, leaves the window and the folder as they were; Yes starts the program
// again as administrator with where the player was, and this instance ends.
TEST(UiInstall, AProtectedGameFolderOffersToContinueAsAdministrator) {
    for (int answer : {0, 1, 2}) {  // no; yes but the permission is refused; yes
        SCOPED_TRACE(answer);
        Flow f;
        f.start();
        test::ProtectedFileSystem guarded(native_file_system(), f.game);
        f.main().set_services({&guarded, &f.shell, &f.store, f.exe, kStub, 2});
        f.main().change_model(ChosenModel::named("Mesa"));
        const std::string stock = f.entry("mesa.dff");
        f.backend.answer_yes = answer > 0;
        f.shell.elevation_refused = answer == 1;
        if (answer == 2) {
            try {
                f.click("Label_finish");
                ADD_FAILURE() << "this instance should have ended";
            } catch (const ProcessExit& e) {
                EXPECT_EQ(e.status, 1);
            }
        } else {
            f.click("Label_finish");
        }
        ASSERT_GE(f.backend.messages.size(), 1u);
        // The question quotes the system's refusal whole, and nothing of the headline before it.
        const std::string question = extra_text(kEnglish, ExtraText::ask_administrator, "\x01");
        const std::string before = std::string(kMessageCaption) + "? " + question.substr(0, question.find('\x01'));
        const std::string after = question.substr(question.find('\x01') + 1);
        const std::string& asked = f.backend.messages[0];
        ASSERT_EQ(asked.rfind(before, 0), 0u) << asked;
        ASSERT_TRUE(asked.ends_with(after)) << asked;
        const std::string quoted = asked.substr(before.size(), asked.size() - before.size() - after.size());
        EXPECT_EQ(quoted.rfind("cannot change \"" + f.game + "\\", 0), 0u) << quoted;
        EXPECT_TRUE(quoted.ends_with("\": Access is denied.")) << quoted;
        EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;
        EXPECT_EQ(f.entry("mesa.dff"), stock);
        EXPECT_FALSE(fs::exists(f.dir.native() / "game" / "Marvenko"));
        if (answer == 2) {
            ASSERT_EQ(f.shell.elevated.size(), 1u);
            EXPECT_EQ(f.shell.elevated[0].first, f.exe);
            EXPECT_EQ(f.shell.elevated[0].second, "/CONTINUE /LANG=en /REPLACE=Mesa /D=" + f.game);
            continue;
        }
        EXPECT_EQ(f.shell.elevated.size(), answer == 1 ? 1u : 0u);
        ASSERT_EQ(f.backend.messages.size(), 2u);
        EXPECT_NE(f.backend.messages[1].find(extra_text(kEnglish, ExtraText::not_elevated)), std::string::npos);
        EXPECT_EQ(f.app->state().install_stage, 1);
        EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
    }
}

// The uninstaller's window runs from a copy of it in the temporary folder, where another program
// of the user could swap it: asked to go on as administrator, it starts the uninstaller where it
// lies (to hand over again from there), never the copy, and names no home of its own.
TEST(UiInstall, AnUninstallerRunFromItsCopyGoesOnAsAdministratorFromWhereItLies) {
    Flow f;
    f.start();
    f.main().change_model(ChosenModel::named("Mesa"));
    f.click("Label_finish");
    ASSERT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
    const std::string home = f.game + "\\Marvenko\\Uninstall mod445 Mesa.exe";
    ASSERT_TRUE(native_file_system().file_exists(home));

    Flow u;
    u.store = f.store;
    u.game = f.game;
    const std::string copy = u.dir.file("temp\\Marvenko-removal-1\\Uninstall mod445 Mesa.exe");
    test::write_file(copy, test::read_file(home));
    u.start_with({}, copy);
    test::ProtectedFileSystem guarded(native_file_system(), f.game);
    u.main().set_services({&guarded, &u.shell, &u.store, copy, kStub, 2, home});
    u.backend.answer_yes = true;
    try {
        u.click("Label_finish");
        ADD_FAILURE() << "this instance should have ended";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    ASSERT_EQ(u.shell.elevated.size(), 1u);
    EXPECT_EQ(u.shell.elevated[0].first, home);
    EXPECT_EQ(u.shell.elevated[0].second, "/CONTINUE /LANG=en /D=" + f.game);
    EXPECT_TRUE(native_file_system().file_exists(home));
}

// The instance started as administrator shows the same window and installs at once, into the
// folder and for the model it was given, asking nothing.
// A game folder that runs Mod Loader, and a package that can be one of its mods: Install asks once;
// the first answer installs into a folder under modloader\ with the game's archive untouched, and
// a ticked box remembers the answer, so the next installation asks nothing. Where Mod Loader's
// settings would not load the mod, the player is told why and it goes into the game's files.
TEST(UiInstall, AGameThatRunsModLoaderIsAskedOnceAndTheAnswerCanBeRemembered) {
    const std::string question = std::string(kMessageCaption) + "? " + extra_text(kEnglish, ExtraText::ask_mod_loader);
    struct Case {
        const char* what;
        std::optional<std::string> remembered;
        bool first, remember;
        std::string ini;
        bool asked, as_mod;
    } cases[] = {
        {"as a mod, remembered", std::nullopt, true, true, "", true, true},
        {"into the game's files", std::nullopt, false, false, "", true, false},
        {"remembered before", "1", false, false, "", false, true},
        {"the settings ignore all mods", "1", true, false, "[Profiles.Default.Config]\nIgnoreAllMods = true\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Flow f;
        ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), f.game));
        if (!c.ini.empty()) test::write_file(f.game + "\\modloader\\modloader.ini", c.ini);
        if (c.remembered) f.store.set_value(kSettingsKey, "GTASAModLoader", *c.remembered);
        f.start();
        const std::string stock = f.entry("admiral.dff");
        f.backend.choice = {c.first, c.remember};
        f.click("Label_finish");
        EXPECT_EQ(f.app->state().install_stage, 2) << (f.backend.messages.empty() ? "" : f.backend.messages.back());
        const bool asked = !f.backend.messages.empty() && f.backend.messages[0].rfind(question, 0) == 0;
        EXPECT_EQ(asked, c.asked);
        if (!c.ini.empty()) {
            ASSERT_EQ(f.backend.messages.size(), 1u);
            EXPECT_NE(f.backend.messages[0].find("IgnoreAllMods"), std::string::npos) << f.backend.messages[0];
        }
        const std::string mod_file = f.game + "\\modloader\\Sample\\gta3.img\\admiral.dff";
        EXPECT_EQ(native_file_system().file_exists(mod_file), c.as_mod);
        EXPECT_EQ(f.entry("admiral.dff") == stock, c.as_mod) << "the game's archive changes only in place";
        auto stored = f.store.value(kSettingsKey, "GTASAModLoader");
        EXPECT_EQ(stored.value_or(""), c.remembered ? *c.remembered : c.remember ? "1" : "");
    }
}

// Into the game's files of a game that runs Mod Loader, where another mod holds a model of the same
// name: the player is told which mod hides what and chooses; Cancel changes nothing and leaves the
// window ready for another try.
TEST(UiInstall, AnotherModLoaderModsCopyIsNamedBeforeTheInstallation) {
    for (bool go_on : {false, true}) {
        SCOPED_TRACE(go_on ? "Continue" : "Cancel");
        Flow f;
        ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), f.game));
        fs::create_directories(test::native_path(f.game + "\\modloader\\Other Mod"));
        test::write_file(f.game + "\\modloader\\Other Mod\\admiral.dff", "their model");
        f.store.set_value(kSettingsKey, "GTASAModLoader", "0");  // into the game's files, remembered
        f.start();
        const std::string stock = f.entry("admiral.dff");
        f.backend.cancel_notice = !go_on;
        f.click("Label_finish");
        ASSERT_EQ(f.backend.messages.size(), 1u);
        EXPECT_EQ(f.backend.messages[0],
                  std::string(kMessageCaption) + "? " +
                      extra_text(kEnglish, ExtraText::mod_loader_hides, "\nOther Mod\\admiral.dff: admiral.dff"));
        EXPECT_EQ(f.app->state().install_stage, go_on ? 2 : 1);
        EXPECT_EQ(f.entry("admiral.dff") == stock, !go_on);
        if (!go_on) {
            EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
        }
    }
}

// The game reads the user's VirtualStore copy of handling.cfg: before any change the window names
// the copy and asks; OK makes the change in the copy, Cancel changes nothing and leaves the
// window ready for another try.
TEST(UiInstall, TheStoresCopiesAreNamedAndChangedOnlyOnOk) {
    for (bool go_on : {false, true}) {
        SCOPED_TRACE(go_on ? "OK" : "Cancel");
        Flow f;
        f.shell.set_folder(SpecialFolder::program_files_x86, f.dir.path());
        f.shell.set_folder(SpecialFolder::local_app_data, f.dir.file("local"));
        const std::string copy = virtual_store_path(virtual_store_places(&f.shell), f.game + "\\data\\handling.cfg");
        const std::string handling = f.file(f.game + "\\data\\handling.cfg");
        test::write_file(copy, handling);
        f.start();
        f.backend.cancel_notice = !go_on;
        f.click("Label_finish");
        ASSERT_EQ(f.backend.messages.size(), 1u);
        EXPECT_EQ(f.backend.messages[0],
                  std::string(kMessageCaption) + "? " + extra_text(kEnglish, ExtraText::virtual_store_ask, "\n" + copy));
        EXPECT_EQ(f.app->state().install_stage, go_on ? 2 : 1);
        EXPECT_EQ(f.file(f.game + "\\data\\handling.cfg"), handling) << "the game's own file stays";
        EXPECT_EQ(f.file(copy) == handling, !go_on);
        if (go_on) {
            EXPECT_NE(f.file(copy).find("ADMIRAL\t1650.0 4200.0"), std::string::npos) << f.file(copy);
        } else {
            EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
        }
    }
}

// Cancel on the Mod Loader question, or on the notice that the mod goes into the game's files
// after all, returns to the window with nothing changed: no file, no stored folder or answer, and
// Install ready again.
TEST(UiInstall, TheModLoaderQuestionAndNoticeCanBeCancelled) {
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "notice" : "question");
        Flow f;
        ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), f.game));
        if (notice) test::write_file(f.game + "\\modloader\\modloader.ini", "[Profiles.Default.Config]\nIgnoreAllMods = true\n");
        f.store.set_value(kSettingsKey, kInstallPathValue, f.game + "\\");
        f.start();
        const std::string stock = f.entry("admiral.dff");
        f.backend.choice.cancelled = true;
        f.backend.cancel_notice = true;
        f.click("Label_finish");
        ASSERT_EQ(f.backend.messages.size(), 1u);
        EXPECT_EQ(f.backend.messages[0].find(notice ? "IgnoreAllMods" : extra_text(kEnglish, ExtraText::ask_mod_loader)) !=
                      std::string::npos,
                  true)
            << f.backend.messages[0];
        EXPECT_EQ(f.app->state().install_stage, 1);
        EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
        EXPECT_EQ(f.entry("admiral.dff"), stock);
        EXPECT_FALSE(fs::exists(f.dir.native() / "game" / "Marvenko"));
        EXPECT_FALSE(fs::exists(f.dir.native() / "game" / "modloader" / "Sample"));
        EXPECT_EQ(f.store.value(kSettingsKey, kInstallPathValue), f.game + "\\") << "the folder is not stored again";
        EXPECT_FALSE(f.store.value(kSettingsKey, "GTASAModLoader"));
    }
}

// The machine's file system while the game runs: the archive does not open for writing. The
// player closes the game at the first refusal when `closed_when_asked` says so.
class GameRunningFileSystem final : public FileSystem {
public:
    GameRunningFileSystem(FileSystem& inner, std::string archive) : inner_(inner), archive_(file_key(archive)) {}
    bool closed_when_asked = false;
    int refusals = 0;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::read && file_key(path) == archive_ && !closed_) {
            ++refusals;
            closed_ = closed_when_asked;
            return make_error("cannot open \"" + path + "\": The process cannot access the file (gta_sa.exe)",
                              ErrorCode::in_use);
        }
        return inner_.open(path, mode);
    }
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return inner_.size_of(path); }
    Status create_folders(const std::string& path) override { return inner_.create_folders(path); }
    Status remove_file(const std::string& path) override { return inner_.remove_file(path); }
    Status replace_file(const std::string& from, const std::string& to) override { return inner_.replace_file(from, to); }
    Status set_normal_attributes(const std::string& path) override { return inner_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override { return inner_.remove_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override { return inner_.list_folder(path); }

private:
    FileSystem& inner_;
    std::string archive_;
    bool closed_ = false;
};

// The running game holds the archive: the window says so and offers Retry and Cancel. Cancel
// leaves the game and the window as they were; Retry, once the game is closed, installs.
TEST(UiInstall, AFileTheGameHoldsOffersRetryAndCancel) {
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retry" : "cancel");
        Flow f;
        f.start();
        GameRunningFileSystem running(native_file_system(), f.game + "\\models\\gta3.img");
        running.closed_when_asked = retry;
        f.main().set_services({&running, &f.shell, &f.store, f.exe, kStub, 2});
        f.main().change_model(ChosenModel::named("Mesa"));
        const std::string stock = f.entry("mesa.dff");
        f.backend.answer_yes = retry;
        f.click("Label_finish");
        ASSERT_GE(f.backend.messages.size(), 1u);
        EXPECT_NE(f.backend.messages[0].find(std::string(kMessageCaption) + "? "), std::string::npos) << f.backend.messages[0];
        EXPECT_NE(f.backend.messages[0].find("The game or another program is using a file"), std::string::npos)
            << f.backend.messages[0];
        EXPECT_NE(f.backend.messages[0].find("gta_sa.exe"), std::string::npos) << f.backend.messages[0];
        EXPECT_EQ(running.refusals, 1);
        if (retry) {
            EXPECT_EQ(f.entry("mesa.dff"), test::model("mesa.dff", "M", 2048));
            EXPECT_EQ(f.app->state().install_stage, 2);
        } else {
            EXPECT_EQ(f.entry("mesa.dff"), stock);
            EXPECT_FALSE(fs::exists(f.dir.native() / "game" / "Marvenko"));
            EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
        }
    }
}

TEST(UiInstall, StartedAgainAsAdministratorItInstallsAtOnce) {
    Flow f;
    f.start();
    auto line = parse_command_line({"/CONTINUE", "/LANG=de", "/REPLACE=Mesa", "/D=" + f.game});
    ASSERT_TRUE(line);
    f.main().continue_run(*line);
    EXPECT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
    EXPECT_EQ(f.entry("mesa.dff"), test::model("mesa.dff", "M", 2048));
    EXPECT_EQ(f.app->state().install_stage, 2);
    EXPECT_TRUE(fs::exists(f.dir.native() / "game" / "Marvenko" / "Uninstall mod445 Mesa.exe"));
}

// The manual installation follows the same rules whichever front end asks: the window's folder
// and the tool's write the same files, and a model of another picker is refused by both.
TEST(UiInstall, TheWindowWritesTheManualInstallationAsTheToolDoes) {
    Flow f;
    f.start();
    f.click("Label_install_type");
    f.at("Edit1").set_caption(f.dir.file("by window"));
    f.main().change_model(ChosenModel::named("Mesa"));
    f.click("Label_finish");
    ASSERT_EQ(f.backend.messages.size(), 1u);
    ASSERT_TRUE(native_file_system().folder_exists(f.dir.file("by window")));
#ifndef _WIN32
    EXPECT_EQ(tool::cmd_manual({f.exe, "--target", f.dir.file("by tool"), "--replace", "Mesa", "--language", "en",
                               "--game-folder", f.game}), 0);
    EXPECT_EQ(test::folder_contents(f.dir.file("by window")), test::folder_contents(f.dir.file("by tool")));
    // A weapon for a car mod: the window's pickers never offer it, and the tool refuses it too.
    EXPECT_NE(tool::cmd_manual({f.exe, "--target", f.dir.file("weapon"), "--replace", "M4"}), 0);
    EXPECT_FALSE(native_file_system().folder_exists(f.dir.file("weapon")));
#endif
}

TEST(UiInstall, ManualInstallationRemembersTheTypeAtFinish) {
    Flow f;
    f.start();
    f.click("Label_install_type");
    f.click("Label_install_type_save");
    f.at("Edit1").set_caption(f.dir.file("out"));
    f.main().change_model(ChosenModel::named("Infernus"));
    f.click("Label_finish");
    const std::string target = f.dir.file("out\\mod445");
    ASSERT_EQ(f.backend.messages.size(), 1u);
    EXPECT_EQ(f.backend.messages[0], std::string(kMessageCaption) + ": " + extra_text(kEnglish, ExtraText::manual_done, target))
        << "the player is told where the files went";
    EXPECT_TRUE(native_file_system().file_exists(target + "\\ReadMe.txt"));
    EXPECT_TRUE(native_file_system().file_exists(target + "\\Marvenko.url"));
    EXPECT_EQ(f.app->state().install_stage, 2);
    EXPECT_EQ(f.at("Label_finish").caption(), "T27");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::finish);
    // Another language binds the main button by the stage as well.
    f.main().change_language(kRussian);
    EXPECT_EQ(f.at("Label_finish").caption(), "T27");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::finish);
    f.main().change_language(kEnglish);
    EXPECT_FALSE(f.at("Label_install_type").on_click);
    EXPECT_TRUE(f.at("Label_button_change").on_click);  // only the automatic installation ends the choice
    EXPECT_FALSE(f.at("Label_browse").visible());
    // The toolbar is already there for this language: not offered ticked.
    Flow g;
    g.store.set_value(kRussianToolbarKey, "x", "1");
    g.store.set_value(kSettingsKey, kLanguageValue, "0");
    g.start();
    g.click("Label_install_type");
    g.at("Edit1").set_caption(g.dir.file("out"));
    g.click("Label_finish");
    EXPECT_FALSE(g.at("CheckBoxToolbar").checked());

    f.click("LabelToolbar");  // unticked: no toolbar program
    f.click("Label_finish");
    EXPECT_EQ(f.store.value(kSettingsKey, kInstallTypeValue), "2");
    EXPECT_TRUE(f.shell.opened.empty());
    EXPECT_EQ(f.backend.advance(1000), 1);
}

// A package without the toolbar program of the current language offers none: the line is gone
// and Finish starts nothing; in the language whose program it carries, the line is back.
TEST(UiInstall, TheToolbarIsOfferedOnlyWhenThePackageCarriesIt) {
    Flow f;
    InstallerSpec spec;
    spec.toolbar_a.clear();
    f.start(spec);
    f.click("Label_finish");
    ASSERT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
    ASSERT_EQ(f.app->state().install_stage, 2);
    for (const char* line : {"CheckBoxToolbar", "LabelToolbar", "Label_about_toolbar"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(f.at(line).visible());
    }
    EXPECT_FALSE(f.at("CheckBoxToolbar").checked());
    f.main().change_language(kRussian);  // toolbar B is carried
    EXPECT_TRUE(f.at("LabelToolbar").visible());
    EXPECT_TRUE(f.at("CheckBoxToolbar").visible());
    f.main().change_language(kEnglish);
    EXPECT_FALSE(f.at("LabelToolbar").visible());
    f.click("Label_finish");
    EXPECT_EQ(f.backend.advance(1000), 1);
    EXPECT_TRUE(f.shell.opened.empty()) << f.shell.opened[0];
}

// ---- the keyboard ----

std::string target_name(const Form& form) { return form.key_target() ? form.key_target()->name() : "<none>"; }

// Tab walks the main window from the path box to the exit button and round, over what is shown
// (the finished screen's options only there); Enter in the path box installs, Space ticks an
// option, Escape ends nothing, and a press of the pointer takes the mark away.
TEST(UiKeyboard, TabWalksTheMainWindowAndEnterInstalls) {
    Flow f;
    f.start();
    MainWindow& m = f.main();
    std::vector<std::string> walked;
    for (int i = 0; i < 8; ++i) {
        m.key_down(Key::tab);
        walked.push_back(target_name(m));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"Edit1", "Label_browse", "Label_finish", "Label_button_change",
                                                "Label_install_type", "flag_en", "Label_exit", "Edit1"}));
    m.key_down(Key::back_tab);
    EXPECT_EQ(target_name(m), "Label_exit");
    EXPECT_TRUE(m.key_down(Key::escape));
    EXPECT_FALSE(f.backend.exit_status) << "Escape ends nothing";
    m.mouse_down(700, 300);
    m.mouse_up(700, 300);
    EXPECT_EQ(m.key_target(), nullptr);

    m.key_down(Key::tab);
    ASSERT_EQ(target_name(m), "Edit1");
    m.key_down(Key::enter);  // the default button: Install
    ASSERT_TRUE(f.backend.messages.empty()) << f.backend.messages[0];
    ASSERT_EQ(f.app->state().install_stage, 2);
    walked.clear();
    for (int i = 0; i < 5; ++i) {
        m.key_down(Key::tab);
        walked.push_back(target_name(m));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"LabelToolbar", "Label_about_toolbar", "LabelFavorites", "LabelDesktop",
                                                "Label_finish"}));
    m.key_down(Key::back_tab);
    ASSERT_EQ(target_name(m), "LabelDesktop");
    m.key_down(Key::space);
    EXPECT_FALSE(f.at("CheckBoxDesktop").checked());
}

// The picker opens with the model in use marked; the arrows walk its grid (a row is three),
// Escape closes it with nothing changed, Enter chooses what is marked.
TEST(UiKeyboard, ThePickerIsWalkedWithTheArrowsAndClosedWithEscape) {
    Flow f;
    f.start();
    PickerWindow& p = f.app->picker(5);
    f.click("Label_button_change");
    ASSERT_TRUE(p.visible());
    ASSERT_NE(p.key_target(), nullptr);
    const auto tile_name = [&] {
        const std::string image = p.key_target()->name();
        return p.at("Label" + image.substr(5)).caption();
    };
    EXPECT_EQ(tile_name(), "Admiral");
    p.key_down(Key::right);
    const std::string right = tile_name();
    EXPECT_NE(right, "Admiral");
    p.key_down(Key::down);
    p.key_down(Key::up);
    EXPECT_EQ(tile_name(), right);
    p.key_down(Key::up);  // the first row: no row above
    EXPECT_EQ(tile_name(), right);
    EXPECT_TRUE(p.key_down(Key::escape));
    EXPECT_FALSE(p.visible());
    EXPECT_EQ(f.at("Label_model_name").caption(), "Admiral");

    f.click("Label_button_change");
    EXPECT_EQ(tile_name(), "Admiral") << "marked afresh as it opens";
    for (int i = 0; i < 4; ++i) p.key_down(Key::down);  // scrolled along to what is reached
    const Control& box = *p.key_target()->parent();
    const Rect reached = p.client_rect_of(*p.key_target());
    EXPECT_GT(box.scroll_top(), 0);
    EXPECT_GE(reached.top, p.client_rect_of(box).top);
    EXPECT_LE(reached.bottom(), p.client_rect_of(box).bottom());
    const std::string chosen = tile_name();
    p.key_down(Key::enter);
    EXPECT_FALSE(p.visible());
    EXPECT_EQ(f.at("Label_model_name").caption(), chosen);
}

// The chooser opened from the flag marks the language in use; the arrows and Enter choose, and
// Escape or the system's close go back to the window without ending the installer.
TEST(UiKeyboard, TheLanguageChooserTakesArrowsEnterAndEscape) {
    Flow f;
    f.start();
    LanguageWindow& chooser = f.app->language_window();
    f.click("flag_en");
    ASSERT_TRUE(chooser.visible());
    EXPECT_EQ(target_name(chooser), "Label1");  // English
    chooser.key_down(Key::down);
    EXPECT_EQ(target_name(chooser), "Label2");  // Russian
    EXPECT_TRUE(chooser.key_down(Key::escape));
    EXPECT_FALSE(chooser.visible());
    EXPECT_TRUE(f.main().visible());
    EXPECT_EQ(f.main().language_index(), 1u);
    f.click("flag_en");
    chooser.close();  // Alt+F4
    EXPECT_FALSE(f.backend.exit_status);
    EXPECT_TRUE(f.main().visible());
    f.click("flag_en");
    chooser.key_down(Key::down);
    chooser.key_down(Key::down);
    chooser.key_down(Key::enter);
    EXPECT_FALSE(chooser.visible());
    EXPECT_EQ(f.main().language_index(), static_cast<unsigned>(kGerman));
}

// A lit button goes dark when the pointer leaves the window (a dialog over it does the same),
// and only one button is lit at a time.
TEST(UiKeyboard, HoverEndsWhenThePointerLeaves) {
    Flow f;
    f.start();
    MainWindow& m = f.main();
    auto over = [&](const char* name) {
        Rect r = m.client_rect_of(f.at(name));
        m.mouse_move(r.left + 2, r.top + 2, false);
    };
    over("Label_exit");
    over("Label_browse");
    EXPECT_FALSE(m.button(ButtonId::exit).hover);
    EXPECT_TRUE(m.button(ButtonId::browse).hover);
    m.mouse_leave();
    EXPECT_FALSE(m.button(ButtonId::browse).hover);
    EXPECT_TRUE(m.button(ButtonId::browse).normal->visible());
}

TEST(UiInstall, LinksOpenTheSitesPages) {
    Flow f;
    f.start();
    f.click("Label8");
    f.click("Label_author");
    f.click("Label_uploader");
    ASSERT_EQ(f.shell.opened.size(), 3u);
    EXPECT_EQ(f.shell.opened[0], home_page_address());
    EXPECT_EQ(f.shell.opened[1], author_page_address("Some Author"));
    EXPECT_EQ(f.shell.opened[2], uploader_page_address("up"));

    // A name too long for the credits is shown shortened; its page is still the whole name's.
    Flow g;
    InstallerSpec spec;
    spec.author = std::string(90, 'A') + " the Long";
    g.start(spec);
    ASSERT_NE(g.at("Label_author").caption(), spec.author);
    g.click("Label_author");
    ASSERT_EQ(g.shell.opened.size(), 1u);
    EXPECT_EQ(g.shell.opened[0], author_page_address(spec.author));
}

// ---- languages ----

TEST(UiLanguages, TheFlagReopensTheChooserAndAChoiceReappliesEverything) {
    Flow f;
    f.start();
    EXPECT_FALSE(f.backend.advance(1000));
    f.at("flag_en").on_click(f.at("flag_en"));
    LanguageWindow& chooser = f.app->language_window();
    EXPECT_TRUE(chooser.visible());
    Flow::click(chooser, chooser.at("Label2"));  // "Русский"
    EXPECT_EQ(f.store.value(kSettingsKey, kLanguageValue), "0");
    EXPECT_EQ(f.main().language_index(), 0u);
    EXPECT_TRUE(f.at("flag_ru").visible());
    EXPECT_FALSE(f.at("flag_en").visible());
    // Already faded in: nothing visible changes.
    EXPECT_EQ(f.main().opacity(), 255);
    EXPECT_FALSE(f.backend.advance(100));
    EXPECT_EQ(f.main().opacity(), 255);
}

TEST(UiLanguages, AStoredValueThatIsNoLanguageAsksAgain) {
    for (const char* stored : {"7", "-1", "1x", ""}) {
        SCOPED_TRACE(stored);
        Flow f;
        f.store.set_value(kSettingsKey, kLanguageValue, stored);
        f.start();
        EXPECT_TRUE(f.app->language_window().visible());
        EXPECT_FALSE(f.main().visible());
    }
}

TEST(UiLanguages, TheUninstallersButtonRemovesInEveryLanguage) {
    Flow f;
    f.start({.mode = 2});
    for (unsigned language = 0; language < 4; ++language) {
        f.main().change_language(language);
        EXPECT_EQ(f.at("Label_finish").caption(), "T26");
        EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
    }
}

}  // namespace
}  // namespace mv::ui
