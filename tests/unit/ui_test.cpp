// The window model and the main window shell, on the fake backend: start-up layouts, fades,
// dragging, hover, shadow frames, the language step and the progress protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/diagnostics.h"
#include "fake_backend.h"
#include "install/progress.h"
#include "package/package.h"
#include "platform/memory_file.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/key_colour.h"
#include "ui/messages.h"
#include "ui/text_fit.h"

namespace mv::ui {
namespace {

// The package begins at this offset. Installer::bytes writes it here and Fixture::start tells the
// application to look here, so the two must agree; the damage cases below also count their cuts
// from it.
constexpr std::uint64_t kStubSize = 512;

// An installer file in a scratch folder: a stub of junk bytes and a package behind it.
struct Installer {
    std::string name = "Sample Admiral";
    // An empty model selects the other start-up layout, the one that shows the mod's name alone.
    std::string model = "Admiral";
    // 1 makes an ordinary installer; UninstallerLayout sets 2 and gets the uninstaller's layout.
    std::int8_t mode = 1;
    // Four pictures fill the four thumbnail frames exactly, so no arrow is needed. The repeated
    // jpg does no harm, because the unpacked files are named by index: 0.jpg and 2.jpg.
    std::vector<std::string> thumb_extensions = {"jpg", "png", "jpg", "gif"};
    std::string author = "Author", email = "a@example.org", site = "example.org", converter = "Conv",
                uploader = "Up";

    // Builds the whole file in memory. The writer is driven in the package's order: header first,
    // then one call for each picture, then two toolbar entries, here both empty. Write failures
    // are reported with EXPECT, so the bytes come back even then and the failing step is named in
    // the test's output.
    Bytes bytes() const {
        MemoryFile f(Bytes(kStubSize, 0xEE));
        PackageHeader h;
        h.mod_name.set(name);
        h.set_description("A fast car");
        h.model_name.set(model);
        h.author.set(author);
        h.email.set(email);
        h.site.set(site);
        h.converter.set(converter);
        h.uploader.set(uploader);
        h.install_mode = mode;
        // The count stands in the header, ahead of the pictures, and is taken from the same list
        // the loop below walks, so what is announced and what is written cannot drift apart.
        h.thumbnail_count = static_cast<std::uint16_t>(thumb_extensions.size());
        PackageWriter w(f, kStubSize, 2);
        EXPECT_TRUE(w.header(h));
        for (std::size_t i = 0; i < thumb_extensions.size(); ++i) {
            FixedText<4> ext;
            ext.set(thumb_extensions[i]);
            // Every picture gets its own length and letter, so a mix-up between files would show:
            // picture 0 is 10 bytes of 'a', picture 1 is 11 bytes of 'b', picture 3 is 13 bytes of
            // 'd'.
            Bytes pic(10 + i, static_cast<std::uint8_t>('a' + i));
            EXPECT_TRUE(w.thumbnail(ext, ByteSource::of(pic)));
        }
        EXPECT_TRUE(w.toolbar(ByteSource::of(Bytes{})));
        EXPECT_TRUE(w.toolbar(ByteSource::of(Bytes{})));
        return f.data();
    }
};

// The fake text table answers with the text's number, whatever the language. A caption of T23
// therefore proves that text 23 was put there, but a caption can never show which language is
// current; the tests read current_language or the flags for that.
MV_IGNORE_WRESTRICT_BEGIN
std::string language_text(int n) { return "T" + std::to_string(n); }
MV_IGNORE_WRESTRICT_END

// The whole program's windows on the fake backend, with a stored language or without.
struct Fixture {
    test::TempDir dir;
    FakeBackend backend;
    // Language 1 is English, so by default the main window appears at once. A test that wants a
    // first start sets nullopt, and must do so before start().
    std::optional<unsigned> stored_language = 1;
    // Each language the application asks to have stored, in order; a second, unwanted store would
    // show as an extra element.
    std::vector<unsigned> stored;
    unsigned current_language = 0;
    // Handed back for every settings request, whatever mode is asked for. The first value is the
    // remembered install type and the second the remembered folder; with no folder the path box
    // falls back to its default.
    StartupSettings settings_read{1, std::nullopt, false};
    // Declared last so that it is destroyed first: the callbacks it was given capture this
    // fixture, and the backend and the scratch folder must still exist while the windows go away.
    std::unique_ptr<Application> app;

    // Replaces the first %TEMP% by the scratch folder, so whatever the application unpacks lands
    // there and is not written to the machine's real temporary folder. The 6 is the length of
    // "%TEMP%"; a path without it comes back unchanged.
    std::string expand(const std::string& path) const {
        std::string out = path;
        auto at = out.find("%TEMP%");
        if (at != std::string::npos) out.replace(at, 6, dir.path());
        return out;
    }

    // Writes the executable, registers the pictures with the backend, builds the windows and, if
    // that succeeded, starts them. Settings must be changed before this call, and main() and at()
    // may be used only after it, since app is null until then. On a refusal the status carries the
    // message and no window is started.
    Status start(const Bytes& exe_bytes) {
        std::string exe = dir.file("installer.exe");
        test::write_file(exe, exe_bytes);
        // Pictures the package carries decode as 400 x 300.
        for (int i = 0; i < 8; ++i)
            for (const char* ext : {"jpg", "png", "gif"})
                backend.picture_files[dir.path() + "\\" + std::to_string(i) + "." + ext] = {400, 300};
        // The callbacks hold this fixture's address, so a fixture must not be copied or moved once
        // it has been started.
        LanguageAccess language{[this](unsigned i) { current_language = i; }, language_text};
        SettingsAccess settings{[this](std::int8_t) { return settings_read; },
                                [this] { return stored_language; },
                                [this](unsigned i) { stored.push_back(i); }};
        app = std::make_unique<Application>(backend, language, settings);
        // The stub size and the 2 after it are the same values Installer::bytes gave to
        // PackageWriter, so the reader looks for the package just as it was written.
        StartupEnvironment env{{&native_file_system(), nullptr, nullptr, exe, kStubSize, 2}, nullptr};
        Status s = app->create_windows(env, [this](const std::string& p) { return expand(p); });
        if (s) app->start();
        return s;
    }
    MainWindow& main() { return app->main(); }
    Control& at(const char* name) { return main().at(name); }
    // Returns those of the given controls that are visible, in the order they were asked for, so
    // an expected list must keep that order. A name the layout lacks ends the program in at() and
    // is not simply left out.
    std::vector<std::string> visible(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* n : names)
            if (at(n).visible()) out.push_back(n);
        return out;
    }
};

// A window binds the controls its behaviour uses once, while it is built: a control the layout
// lacks, or one of another kind, ends the program there, in every build, naming window and
// control (a release build would otherwise run on into a null dereference at the first click).
TEST(UiControlsDeathTest, AControlMissingFromTheLayoutEndsTheProgramAtBinding) {
    FakeBackend backend;
    Form form(backend, "TForm1", "Form1", {100, 100});
    Control& edit = form.add("Edit1", ControlKind::edit, {});
    // The good case first: both lookups must return the very control that add() made, hence the
    // comparison of addresses.
    EXPECT_EQ(&form.require("Edit1", ControlKind::edit), &edit);
    EXPECT_EQ(&form.at("Edit1"), &edit);
    // The messages are regular expressions, where the dot stands for any one character. The last
    // case differs from an existing control only in the case of its first letter and still counts
    // as missing, so names are compared exactly.
    const struct {
        const char* name;
        ControlKind kind;
        const char* message;
    } cases[] = {{"Edit2", ControlKind::edit, "Form1: Edit2 .missing; an edit box expected"},
                 {"Edit1", ControlKind::label, "Form1: Edit1 .an edit box where a label is expected"},
                 {"edit1", ControlKind::edit, "Form1: edit1 .missing"}};
    // EXPECT_DEATH runs the call in a child process and matches what that process wrote to its
    // error stream, so this process and its form live on for the next case.
    for (auto& c : cases) EXPECT_DEATH((void)form.require(c.name, c.kind), c.message) << c.name;
    EXPECT_DEATH((void)form.at("Label1"), "Form1: Label1 .missing");
}

TEST(UiStartup, CreatesTheWindowsInTheirOrder) {
    Fixture f;
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    std::vector<std::string> names;
    for (Form* w : f.app->windows()) names.push_back(w->name());
    std::vector<std::string> expected = {"Form1", "Form2", "Form4", "Form5", "Form_language"};
    // There is no Form3, and the language window stands between Form5 and Form6. With the 5 names
    // above, these 23 and the progress window, 29 windows are expected.
    for (int n = 6; n <= 28; ++n) expected.push_back("Form" + std::to_string(n));
    expected.push_back("Form_progress");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(f.app->windows().front()->class_name(), "TForm1");
}

TEST(UiStartup, FullLayoutFromThePackage) {
    Fixture f;
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    EXPECT_EQ(f.at("Label_mode_name").caption(), "Sample Admiral");
    EXPECT_EQ(f.at("Label_model_name").caption(), "Admiral");
    EXPECT_EQ(f.at("Label_mode_description").caption(), "A fast car");
    EXPECT_EQ(f.at("Label_mode_description").bounds(), (Rect{288, 160, 329, 137}));
    EXPECT_EQ(f.main().client_size(), kMainClient);
    // The fake screen is 1280 x 1024, so the full window, 964 wide, starts at 158.
    EXPECT_EQ(f.main().left(), (1280 - 964) / 2);
    EXPECT_EQ(f.visible({"Image_zm_podlogka", "Image_nazv_podlogka", "Label_button_change", "Image9"}),
              (std::vector<std::string>{"Image_zm_podlogka", "Label_button_change", "Image9"}));
    // The pictures went to %TEMP% byte for byte, and their unexpanded names were kept.
    EXPECT_EQ(f.app->state().thumbnail_paths,
              (std::vector<std::string>{"%TEMP%\\0.jpg", "%TEMP%\\1.png", "%TEMP%\\2.jpg", "%TEMP%\\3.gif"}));
    // The second picture: index 1, hence 10 + 1 bytes of 'b'.
    EXPECT_EQ(test::read_file(f.dir.file("1.png")), Bytes(11, 'b'));
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(f.at(("Image_thumb" + std::to_string(k)).c_str()).picture());
    // No arrow for exactly four pictures.
    EXPECT_TRUE(f.visible({"Image_arrow_up", "Image_arrow_up2", "Image_arrow_down", "Image_arrow_down2"}).empty());
    EXPECT_EQ(f.app->state().install_type, 1);
    // No folder was remembered, so the path box shows the default one.
    EXPECT_EQ(f.at("Edit1").caption(), "C:\\Program files\\Grand Theft Auto - San Andreas\\");
}

TEST(UiStartup, NameOnlyLayoutWhenNoModelIsReplaced) {
    Fixture f;
    Installer i;
    i.model = "";
    ASSERT_TRUE(f.start(i.bytes()));
    // Without the model's panel the description starts 112 pixels higher, at 48 instead of 160,
    // and is 80 pixels taller, 217 instead of 137.
    EXPECT_EQ(f.at("Label_mode_description").bounds(), (Rect{288, 48, 329, 217}));
    EXPECT_EQ(f.visible({"Image_zm_podlogka", "Image_zam_model", "Label16", "Label_model_name",
                         "Label_button_change", "Image_button_change", "Image_button_change2",
                         "Image_nazv_podlogka"}),
              (std::vector<std::string>{"Image_nazv_podlogka"}));
}

TEST(UiStartup, UninstallerLayout) {
    Fixture f;
    Installer i;
    i.mode = 2;
    // Remembers type 2, which on an ordinary installer would bind the manual action, as
    // TheManualTypeBindsTheMainButton shows. Here it must be overruled.
    f.settings_read = {2, std::string("D:\\Games\\SA"), true};
    ASSERT_TRUE(f.start(i.bytes()));
    EXPECT_EQ(f.at("Label_model_name").caption(), "Admiral");
    EXPECT_TRUE(f.visible({"Label_button_change", "Image_button_change", "Image_button_change2",
                           "Label_install_type_text", "Label_install_type", "Image_install_type",
                           "Image_install_type2"})
                    .empty());
    // Whatever type is remembered, an uninstaller removes automatically; the main button says so.
    EXPECT_EQ(f.app->state().install_type, 1);
    EXPECT_EQ(f.at("Edit1").caption(), "D:\\Games\\SA");
    EXPECT_EQ(f.at("Label_finish").caption(), "T26");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::install);
}

TEST(UiStartup, NoPicturesGiveTheNarrowWindowCentred) {
    Fixture f;
    Installer i;
    i.thumb_extensions = {};
    ASSERT_TRUE(f.start(i.bytes()));
    EXPECT_EQ(f.main().client_size(), kMainClientNoGallery);
    // Centring is done with the narrow size, not the full one: left is 240 and top is 212.
    EXPECT_EQ(f.main().left(), (1280 - 800) / 2);
    EXPECT_EQ(f.main().top(), (1024 - 600) / 2);
    EXPECT_TRUE(f.visible({"Image_thumb1", "Image_thumb2", "Image_thumb3", "Image_thumb4", "Image9", "Image_arrow_up",
                           "Image_arrow_up2", "Image_arrow_down", "Image_arrow_down2"})
                    .empty());
}

TEST(UiStartup, FramesBeyondTheLastPictureAreInert) {
    // From one picture to one more than there are frames. With 5 every frame is filled and the
    // down arrow has something to scroll to. Each round needs a fresh fixture, because the layout
    // is made at start-up.
    for (std::size_t count = 1; count <= 5; ++count) {
        SCOPED_TRACE(count);
        Fixture f;
        Installer i;
        i.thumb_extensions.assign(count, "jpg");
        ASSERT_TRUE(f.start(i.bytes()));
        // Slot 1 is left out because a count of at least 1 always fills it.
        for (std::size_t slot = 2; slot <= 4; ++slot) {
            Control& frame = f.at(("Image_thumb" + std::to_string(slot)).c_str());
            bool has_picture = slot <= count;
            EXPECT_EQ(frame.cursor(), has_picture ? Cursor::hand : Cursor::arrow);
            EXPECT_EQ(frame.picture() != nullptr, has_picture);
        }
        EXPECT_EQ(f.at("Image_arrow_down2").visible(), count > 4);
    }
}

TEST(UiStartup, UnsafeExtensionIsNotWrittenOutsideTheTemporaryFolder) {
    Fixture f;
    Installer i;
    // The first extension is plain; the second holds a path separator and the third a colon, which
    // on Windows can separate a file from a named stream. Neither may end up in a file name, yet
    // the start-up as a whole must succeed.
    i.thumb_extensions = {"jpg", "/..", "a:b"};
    ASSERT_TRUE(f.start(i.bytes()));
    EXPECT_TRUE(native_file_system().file_exists(f.dir.file("0.jpg")));
    EXPECT_FALSE(native_file_system().file_exists(f.dir.file("2.a:b")));
    // The refused pictures keep their places in the list, so its indexes go on matching the
    // picture numbers; just their frames stay empty.
    EXPECT_EQ(f.app->state().thumbnail_paths.size(), 3u);
    EXPECT_FALSE(f.at("Image_thumb2").picture());
}

// Said in the stored language; on a first start, with none stored, in both main languages.
TEST(UiStartup, DamagedOrMissingPackageIsRefusedWithAClearMessage) {
    Bytes good = Installer{}.bytes();
    struct Case {
        const char* what;
        Bytes exe;
        ExtraText which;
    } cases[] = {
        {"stub alone", Bytes(good.begin(), good.begin() + kStubSize), ExtraText::no_package},
        {"header cut short", Bytes(good.begin(), good.begin() + kStubSize + 300), ExtraText::damaged_package},
        {"last picture cut short", Bytes(good.begin(), good.end() - 12), ExtraText::damaged_package},
    };
    // Every kind of damage is tried with French stored and with nothing stored, six starts in all,
    // each in a scratch folder of its own so that no unpacked file is left over from another case.
    for (auto& c : cases)
        for (std::optional<unsigned> stored : {std::optional<unsigned>(kFrench), std::optional<unsigned>()}) {
            SCOPED_TRACE(std::string(c.what) + (stored ? " French" : " none stored"));
            Fixture f;
            f.stored_language = stored;
            Status s = f.start(c.exe);
            ASSERT_FALSE(s);
            const std::string expected = stored ? extra_text(kFrench, c.which) : in_both_languages(c.which);
            // rfind with position 0 finds the text only at the very beginning, so this is a prefix
            // test: the message must open with the expected words and may carry details after
            // them.
            EXPECT_EQ(s.message().rfind(expected, 0), 0u) << s.message();
            // Nothing was unpacked from a package that failed the check.
            EXPECT_FALSE(native_file_system().file_exists(f.dir.file("0.jpg")));
        }
}

// Before a language is chosen the start-up's refusals are said in Russian, then in English, from
// the texts' own table, byte for byte as they always read.
TEST(UiStartup, MessagesWithoutALanguageAreSaidInBothMainLanguages) {
    const struct {
        ExtraText which;
        const char* both;
    } cases[] = {
        {ExtraText::cannot_read_self,
         "Установщик не может прочитать собственный файл.\n"
         "The installer cannot read its own file."},
        {ExtraText::no_package,
         "В этом установщике нет мода: файл неполный или собран неправильно.\n"
         "This installer carries no mod: the file is incomplete or was built wrongly."},
        {ExtraText::bad_command_line,
         "Установщик не понял свою командную строку.\n"
         "The installer did not understand its command line."},
        {ExtraText::damaged_package,
         "Установщик повреждён (возможно, файл скачан не полностью). Скачайте его заново.\n"
         "The installer is damaged (perhaps it was not downloaded completely). Please download it again."},
        {ExtraText::broken_window,
         "Установщик собран с ошибкой: в окне нет нужного элемента.\n"
         "The installer was built wrongly: a window lacks one of its controls."},
    };
    // Four ways to the wording: the joined text itself, no language, a number that is no language,
    // which is treated like none, and a known language, which gets its own text alone.
    for (const auto& c : cases) {
        EXPECT_EQ(in_both_languages(c.which), c.both);
        EXPECT_EQ(startup_message(c.which, std::nullopt), c.both);
        EXPECT_EQ(startup_message(c.which, 7u), c.both) << "no such language";
        EXPECT_EQ(startup_message(c.which, kGerman), extra_text(kGerman, c.which));
    }
}

// ---- the language step ----

TEST(UiLanguage, StoredLanguageShowsTheMainWindowFadingIn) {
    Fixture f;
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    EXPECT_TRUE(f.main().visible());
    EXPECT_FALSE(f.app->language_window().visible());
    EXPECT_EQ(f.current_language, 1u);
    // The window is already shown here, but nearly transparent. The fade climbs from 15 by 16 at
    // each tick of 25 ms, so 15 ticks bring it to 15 + 15 * 16 = 255.
    EXPECT_EQ(f.main().opacity(), 15);
    EXPECT_TRUE(f.main().Timer1().running());
    EXPECT_EQ(f.at("Label_exit").caption(), "T23");
    EXPECT_EQ(f.app->picker(5).caption(), "T28");
    EXPECT_EQ(f.app->picker(12).caption(), "T28");
    EXPECT_EQ(f.app->picker(28).caption(), "T28");
    EXPECT_EQ(f.app->form2().at("Label_close").caption(), "T60");
    EXPECT_EQ(f.visible({"flag_ru", "flag_en", "flag_fr", "flag_de"}), (std::vector<std::string>{"flag_en"}));
    // advance() moves the fake clock and returns the exit status if the program ended meanwhile.
    // An empty result means it is still running; 1000 ms are 40 ticks, more than the fade needs.
    EXPECT_FALSE(f.backend.advance(1000));
    EXPECT_EQ(f.main().opacity(), 255);
}

TEST(UiLanguage, FirstRunHoldsTheMainWindowBackUntilAChoice) {
    Fixture f;
    f.stored_language = std::nullopt;
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    EXPECT_FALSE(f.main().visible());
    EXPECT_TRUE(f.app->language_window().visible());
    // "Deutsch" is the third row.
    LanguageWindow& chooser = f.app->language_window();
    // The press and the release must be sent as a pair, as a real click arrives; the choice is
    // checked only after both.
    chooser.mouse_down(45, 60);
    chooser.mouse_up(45, 60);
    // What is stored is the language's own number and not the row's index: the third row, index 2,
    // stores 3. The choice is stored once, the chooser disappears and the main window follows.
    EXPECT_EQ(f.stored, (std::vector<unsigned>{3}));
    EXPECT_FALSE(chooser.visible());
    EXPECT_TRUE(f.main().visible());
    EXPECT_EQ(f.visible({"flag_ru", "flag_en", "flag_fr", "flag_de"}), (std::vector<std::string>{"flag_de"}));
}

TEST(UiLanguage, ClosingTheChooserEndsWithStatusZero) {
    Fixture f;
    f.stored_language = std::nullopt;
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    // With the fake backend the end of the process arrives as a ProcessExit exception, which lets
    // the test go on and read the status. Leaving from the chooser gives 0, while the main
    // window's exit button gives 1.
    EXPECT_THROW(f.app->language_window().close(), ProcessExit);
    EXPECT_EQ(f.backend.exit_status, 0);
}

TEST(UiLanguage, TheManualTypeBindsTheMainButton) {
    Fixture f;
    // Type 2 on a package of mode 1. The remembered type decides both the captions and what the
    // main button does; only in an uninstaller is it ignored.
    f.settings_read = {2, std::string("C:\\Mods"), false};
    ASSERT_TRUE(f.start(Installer{}.bytes()));
    EXPECT_EQ(f.at("Label1").caption(), "T33");
    EXPECT_EQ(f.at("Label_install_type").caption(), "T30");
    EXPECT_EQ(f.main().main_button_action(), MainButtonAction::manual_install);
    // The finished stage's binding: UiInstall.ManualInstallationRemembersTheTypeAtFinish.
}

// The whole text a label stands for: its caption, or its hint where the caption was shortened.
std::string whole_text(const Control& c) { return c.show_hint() ? c.hint() : c.caption(); }

// Shared edges count as inside, so a rectangle lies inside itself. An inner one that sticks out by
// a single pixel on any side does not.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// A label that shows `whole` whole (no hint), or, when `shortened`, a beginning of it and an
// ellipsis with the whole text as its hint.
void expect_shown(const Control& c, const std::string& whole, bool shortened) {
    SCOPED_TRACE(c.name());
    if (!shortened) {
        EXPECT_EQ(c.caption(), whole);
        EXPECT_FALSE(c.show_hint());
        return;
    }
    // The ellipsis is one character but three bytes in UTF-8, and the sizes below are all counted
    // in bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string& shown = c.caption();
    // Must hold before the subtraction below, which would wrap round for a shorter text. It also
    // demands that at least one byte of the text is shown before the ellipsis. As ASSERT only
    // leaves this helper, the calling test goes on with its next check.
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    const std::size_t kept = shown.size() - ellipsis.size();
    // What stands before the ellipsis must be the beginning of the whole text, byte for byte.
    EXPECT_EQ(whole.rfind(shown.substr(0, kept), 0), 0u) << shown;
    ASSERT_LT(kept, whole.size());
    // In UTF-8 the second and later bytes of a letter have 10 as their top bits. The first byte
    // left out must not be one of them. For D0 96 6E, a cut after D0 leaves out 96, and 96 & C0 is
    // 80, which fails; a cut after 96 leaves out 6E, which gives 40 and passes.
    EXPECT_NE(static_cast<unsigned char>(whole[kept]) & 0xC0, 0x80) << "a letter was cut in two";
    EXPECT_EQ(c.hint(), whole);
    EXPECT_TRUE(c.show_hint());
}

TEST(UiLanguage, CreditsShowWholeWhereTheyFitAndShortenedWithTheirHintWhereNot) {
    // The package holds 99 bytes of a name or an address.
    std::string cyrillic;
    // Three bytes a round, a letter of two bytes and one of one, 33 times: 99 bytes, just what the
    // field holds, so the package itself cuts nothing off.
    for (int k = 0; k < 33; ++k) cyrillic += "\xD0\x96n";
    const struct {
        const char* what;
        std::string name, address;
        bool shortened;
    } cases[] = {
        {"short", "Ann", "a.org", false},
        {"typical", std::string(30, 'n'), std::string(40, 'a'), false},
        {"very long", std::string(99, 'n'), std::string(99, 'a'), true},
        // Letters of two bytes among those of one: a cut never splits one.
        {"very long, Cyrillic", cyrillic, cyrillic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        Installer i;
        i.author = i.converter = i.uploader = c.name;
        i.email = i.site = c.address;
        ASSERT_TRUE(f.start(i.bytes()));
        // The three arrays run in step: index r gives a row's value label, its caption and the
        // text it stands for. The e-mail and site rows share the address, the other three the
        // name.
        const char* values[5] = {"Label_author", "Label_email", "Label_site", "Label_converter", "Label_uploader"};
        const char* captions[5] = {"Label9", "Label10", "Label11", "Label3", "Label4"};
        const std::string wholes[5] = {c.name, c.address, c.address, c.name, c.name};
        // Again after a language change, which lays the credits out anew.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            if (pass == 1) f.main().change_language(3);
            Control& panel = f.at("ImagePodlogka");
            ASSERT_TRUE(panel.visible());
            const Rect block = panel.bounds();
            // The credits are held to the narrow window although this package has pictures and
            // opens the wide one, so the same block also fits where there is no gallery.
            const Rect window{0, 0, kMainClientNoGallery.width, kMainClientNoGallery.height};
            EXPECT_TRUE(inside(block, window));
            for (int r = 0; r < 5; ++r) {
                Control& value = f.at(values[r]);
                Control& caption = f.at(captions[r]);
                expect_shown(value, wholes[r], c.shortened);
                // The label holds what it shows, and both lie inside the block.
                EXPECT_GE(value.bounds().width, f.backend.measure_text(value.font(), value.caption()).width);
                EXPECT_TRUE(inside(value.bounds(), block)) << values[r];
                EXPECT_TRUE(inside(caption.bounds(), block)) << captions[r];
                // The value starts at or after the end of its caption, so the two never overlap,
                // and both stand on the same line.
                EXPECT_GE(value.bounds().left, caption.bounds().right());
                EXPECT_EQ(value.bounds().top, caption.bounds().top);
            }
        }
    }
}

TEST(UiLanguage, CreditsLayout) {
    Fixture f;
    Installer i;
    i.email = "";  // the rows below move up
    ASSERT_TRUE(f.start(i.bytes()));
    const int w = FakeBackend::kCharWidth;
    EXPECT_FALSE(f.at("Label10").visible());
    const Rect author = f.at("Label_author").bounds();
    // The value follows its caption by 5 pixels. At 7 pixels a character, "T2" takes 14, so the
    // author's name starts 19 pixels after the start of its caption.
    EXPECT_EQ(author.left, f.at("Label9").bounds().left + 2 * w + 5);  // caption "T2"
    // Rows are 16 pixels apart and a hidden row takes no room. The site, normally two rows below
    // the author, is now one below, and the converter two.
    EXPECT_EQ(f.at("Label_site").bounds().top, author.top + 16);
    EXPECT_EQ(f.at("Label11").bounds().top, author.top + 16);
    EXPECT_EQ(f.at("Label_converter").bounds().top, author.top + 32);
    EXPECT_EQ(f.at("Label_model_name").bounds().height, 25);
    // A language change moves the values after the new captions.
    f.main().change_language(0);
    // The fake captions are the same in every language, so the distance must come out unchanged.
    // If a new layout added its offset to the old position, it would show here.
    EXPECT_EQ(f.at("Label_author").bounds().left, f.at("Label9").bounds().left + 2 * w + 5);
}

TEST(UiStartup, TheModsNameLiesInItsFrame) {
    const struct {
        const char* what;
        std::string model, name;
        bool shortened;
    } cases[] = {
        {"with a model", "Admiral", "Sample Admiral 1985", false},
        {"alone", "", "Sample Admiral 1985", false},
        {"with a model, long", "Admiral", std::string(60, 'm'), true},
        {"alone, long", "", std::string(60, 'm'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        Installer i;
        i.model = c.model;
        i.name = c.name;
        ASSERT_TRUE(f.start(i.bytes()));
        Control& name = f.at("Label_mode_name");
        expect_shown(name, c.name, c.shortened);
        const bool with_model = !c.model.empty();
        // The name lies in one of two frames: the model's panel when a model is replaced, or its
        // own when not. All the limits below are measured against the frame in use.
        const Rect frame = f.at(with_model ? "Image_zm_podlogka" : "Image_nazv_podlogka").bounds();
        EXPECT_TRUE(f.at(with_model ? "Image_zm_podlogka" : "Image_nazv_podlogka").visible());
        EXPECT_TRUE(inside(name.bounds(), frame));
        EXPECT_GE(name.bounds().width, f.backend.measure_text(name.font(), name.caption()).width);
        // Over the model's picture frame, which begins 16 pixels below the panel's top, nothing
        // of the name is drawn.
        if (with_model) {
            const Rect picture = f.at("Image_zam_model").bounds();
            EXPECT_LE(name.bounds().bottom(), frame.top + 16);
            EXPECT_LT(name.bounds().bottom(), picture.top);
        }
        f.main().change_language(0);
        // A language change lays the name out again. It must start from the full text and not from
        // the shortened caption, or the rest of the name would be lost.
        EXPECT_EQ(whole_text(name), c.name);
    }
}

TEST(UiLanguage, NoCreditsHideTheirPanel) {
    Fixture f;
    Installer i;
    // All five must be empty for the panel to go; CreditsLayout shows that one empty entry only
    // hides its own row.
    i.author = i.email = i.site = i.converter = i.uploader = "";
    ASSERT_TRUE(f.start(i.bytes()));
    EXPECT_FALSE(f.at("ImagePodlogka").visible());
}

// ---- fades ----

struct FadeFixture : Fixture {
    // Every fade test starts here: main window shown, opacity 15, clock not yet moved. A
    // constructor cannot use ASSERT, so a failed start is noted with EXPECT.
    FadeFixture() { EXPECT_TRUE(start(Installer{}.bytes())); }
    void click(const char* name) {
        // Presses and releases 2 pixels inside the control's corner, through the main window's own
        // mouse entry points. This tests that the window finds the control under the pointer,
        // which calling on_click directly would skip.
        Rect r = main().client_rect_of(at(name));
        main().mouse_down(r.left + 2, r.top + 2);
        main().mouse_up(r.left + 2, r.top + 2);
    }
};

TEST(UiFade, ExitFadesOutInFifteenTicksAndEndsWithStatusOne) {
    FadeFixture f;
    // The fade is fully opaque after 15 ticks, and by the tick after that the timer has stopped
    // itself.
    EXPECT_FALSE(f.backend.advance(15 * 25));
    EXPECT_EQ(f.main().main_fade().alpha, 255);
    EXPECT_FALSE(f.backend.advance(25));
    EXPECT_FALSE(f.main().Timer1().running());
    f.click("Label_exit");
    // Leaving takes the click handlers away at once, so nothing new can be started while the
    // window fades.
    EXPECT_FALSE(f.app->main().at("Label_browse").on_click);
    EXPECT_FALSE(f.backend.advance(14 * 25));
    // 14 steps of 16 down from 255 leave 31. The fifteenth reaches 15, and there the program ends
    // with status 1.
    EXPECT_EQ(f.main().opacity(), 31);
    EXPECT_EQ(f.backend.advance(25), 1);
    EXPECT_EQ(f.main().main_fade().alpha, 15);
}

TEST(UiFade, ExitDuringTheFadeInTurnsIt) {
    FadeFixture f;
    EXPECT_FALSE(f.backend.advance(3 * 25));  // 15 -> 63
    // The fade turns where it stands: from 63 it needs three ticks down to 15, with no climb to
    // 255 first.
    f.click("Label_exit");
    EXPECT_EQ(f.backend.advance(1000), 1);
    EXPECT_EQ(f.main().main_fade().alpha, 15);
}

TEST(UiFade, ExitBeforeTheFirstTickStillEnds) {
    FadeFixture f;
    // The opacity is still 15, the value at which a fade-out ends. The exit must be noticed there
    // too and not missed because there is nothing left to fade.
    f.click("Label_exit");
    EXPECT_EQ(f.backend.advance(1000), 1);
}

TEST(UiFade, SecondExitDuringTheFadeOutKeepsTheWindowOpen) {
    FadeFixture f;
    EXPECT_FALSE(f.backend.advance(1000));
    f.click("Label_exit");
    EXPECT_FALSE(f.backend.advance(5 * 25));
    // After 5 ticks the opacity is 255 - 80 = 175. The second click turns the fade upwards again,
    // so the program never ends and the window settles at 255. The handlers taken away by the
    // first click stay away, as the last check shows.
    f.click("Label_exit");
    EXPECT_FALSE(f.backend.advance(5000));
    EXPECT_EQ(f.main().opacity(), 255);
    EXPECT_FALSE(f.main().Timer1().running());
    EXPECT_FALSE(f.at("Label_browse").on_click);
}

TEST(UiFade, FinishWithoutItsExtrasFadesOutToo) {
    FadeFixture f;
    f.main().set_main_button(MainButtonAction::finish);  // as the finished stage binds it
    EXPECT_FALSE(f.backend.advance(1000));
    f.click("Label_finish");
    EXPECT_EQ(f.backend.advance(1000), 1);
}

TEST(UiFade, PreviewFadesCrossAndClose) {
    FadeFixture f;
    MainWindow& m = f.main();
    PreviewWindow& p2 = f.app->form2();
    // The numbers cross over: Form2 is driven by preview1_fade and Timer_center1, Form4 by
    // preview2_fade and Timer_center2.
    PreviewWindow& p4 = f.app->form4();
    // The first picture opens in Form4, faded in whole; the next one in Form2.
    f.click("Image_thumb1");
    EXPECT_FALSE(f.backend.advance(1000));
    ASSERT_TRUE(p4.visible());
    ASSERT_EQ(m.preview2_fade().alpha, 255);
    ASSERT_FALSE(m.Timer_center2().running());
    f.click("Image_thumb2");
    // Form2 fades in over Form4 and closes it when fully opaque.
    EXPECT_TRUE(p2.visible());
    EXPECT_TRUE(m.Timer_center1().running());
    // Form4 must stay visible until the new picture covers it completely. Closed a tick earlier,
    // the main window would shine through.
    EXPECT_FALSE(f.backend.advance(14 * 25));
    EXPECT_TRUE(p4.visible());
    EXPECT_FALSE(f.backend.advance(25));
    EXPECT_FALSE(p4.visible());
    EXPECT_TRUE(p2.visible());
    // Its close button fades it out and hides it at 15; the timer runs two more ticks.
    EXPECT_FALSE(f.backend.advance(100));
    Rect close = p2.client_rect_of(p2.at("Label_close"));
    p2.mouse_down(close.left + 3, close.top + 3);
    p2.mouse_up(close.left + 3, close.top + 3);
    EXPECT_FALSE(f.backend.advance(15 * 25));
    EXPECT_FALSE(p2.visible());
    EXPECT_TRUE(m.Timer_center1().running());
    EXPECT_FALSE(f.backend.advance(2 * 25));
    EXPECT_FALSE(m.Timer_center1().running());
    // -1 is the resting value after a fade-out: one more step of 16 below 15. The next preview
    // starts from this state.
    EXPECT_EQ(m.preview1_fade().alpha, -1);
}

// ---- dragging and hover ----

TEST(UiDrag, EveryDragSurfaceMovesTheWindowAndThePreviews) {
    FadeFixture f;
    MainWindow& m = f.main();
    const char* surfaces[] = {"Image1", "Label_mode_description", "Label_author", "Label16", "Label7", "Image9"};
    for (const char* name : surfaces) {
        SCOPED_TRACE(name);
        Rect r = m.client_rect_of(f.at(name));
        // Read anew for each surface, because the window stays where the last drag left it.
        int left = m.left(), top = m.top(), p2 = f.app->form2().left();
        int x = r.left + 3, y = r.top + 3;
        m.mouse_down(x, y);
        // The pointer moves by (+30, -12) on screen; the window follows, so in client
        // coordinates it reads (x + 30, y - 12) once.
        m.mouse_move(x + 30, y - 12, true);
        m.mouse_up(x + 30, y - 12);
        EXPECT_EQ(m.left(), left + 30);
        EXPECT_EQ(m.top(), top - 12);
        // Form2 moves by the same distance, while Form4 is held to the main window's own left
        // edge.
        EXPECT_EQ(f.app->form2().left(), p2 + 30);
        EXPECT_EQ(f.app->form4().left(), m.left());
    }
    // Moving without the button held drags nothing.
    int left = m.left();
    // Two moves, so that the second has a position to be compared with. Without the button held
    // even that difference must not move the window.
    m.mouse_move(400, 200, false);
    m.mouse_move(420, 220, false);
    EXPECT_EQ(m.left(), left);
}

TEST(UiDrag, ButtonsThumbnailsAndFlagsAreNoDragSurfaces) {
    FadeFixture f;
    MainWindow& m = f.main();
    for (const char* name : {"Label_exit", "Label_browse", "Image_thumb2", "flag_en", "Label_finish"}) {
        SCOPED_TRACE(name);
        Rect r = m.client_rect_of(f.at(name));
        int left = m.left();
        m.mouse_down(r.left + 3, r.top + 3);
        // A clear pull of 17 pixels to the right and 6 down with the button held, so a window that
        // followed would be seen to move.
        m.mouse_move(r.left + 20, r.top + 9, true);
        m.mouse_up(r.left + 20, r.top + 9);
        EXPECT_EQ(m.left(), left);
    }
}

TEST(UiDrag, ThePathBoxDragsThroughItsOwnEvents) {
    FadeFixture f;
    MainWindow& m = f.main();
    Control& edit = f.at("Edit1");
    int left = m.left(), top = m.top();
    // The path box reports the mouse itself, in its own coordinates. From (10, 5) to (4, 25) is 6
    // to the left and 20 down, and the window must move by just that.
    m.child_mouse_down(edit, 10, 5);
    m.child_mouse_move(edit, 4, 25, true);
    EXPECT_EQ(m.left(), left - 6);
    EXPECT_EQ(m.top(), top + 20);
}

TEST(UiHover, ButtonsSwapUntilASurfaceEndsIt) {
    FadeFixture f;
    MainWindow& m = f.main();
    // A lit button has its flag set, its normal picture hidden and its caption white; a dark one
    // has all three the other way round. A button that changed only in part is neither hot nor
    // cold, so either check would fail.
    auto hot = [&](ButtonId id) {
        const SkinnedButton& b = m.button(id);
        return b.hover && !b.normal->visible() && b.label->font().color == colors::white;
    };
    auto cold = [&](ButtonId id) {
        const SkinnedButton& b = m.button(id);
        return !b.hover && b.normal->visible() && b.label->font().color == colors::black;
    };
    auto move_over = [&](const char* name) {
        Rect r = m.client_rect_of(f.at(name));
        m.mouse_move(r.left + 2, r.top + 2, false);
    };
    move_over("Label_exit");
    EXPECT_TRUE(hot(ButtonId::exit));
    // Straight onto another button: that one is lit, the first goes dark.
    move_over("Label_browse");
    EXPECT_TRUE(cold(ButtonId::exit));
    EXPECT_TRUE(hot(ButtonId::browse));
    // Labels bound to MouseMove end no hover; the background does.
    move_over("Label_author");
    EXPECT_TRUE(hot(ButtonId::browse));
    move_over("Label_model_name");
    EXPECT_TRUE(cold(ButtonId::browse));
    // The change button lights from its picture as well; the path box ends it.
    m.mouse_move(308, 87, false);  // the picture's top row, above the caption
    // Moves the caption below row 87, so that the point in the next line can belong only to the
    // picture and not to the caption.
    f.at("Label_button_change").set_top(88);
    m.mouse_move(310, 87, false);
    EXPECT_TRUE(hot(ButtonId::change));
    m.child_mouse_move(f.at("Edit1"), 3, 3, false);
    EXPECT_TRUE(cold(ButtonId::change));
}

TEST(UiHover, ArrowsReturnOnlyWhileTheirHighlightShows) {
    FadeFixture f;
    MainWindow& m = f.main();
    // With four pictures the arrows are hidden, so the down arrow's highlight picture is shown by
    // hand. That visible picture is what end_hovers() goes by.
    f.at("Image_arrow_down2").show();
    m.child_mouse_move(f.at("Image_arrow_down"), 3, 3, false);
    EXPECT_TRUE(m.gallery().down_lit());
    EXPECT_FALSE(f.at("Image_arrow_down").visible());
    m.child_mouse_move(f.at("Image_arrow_up"), 3, 3, false);  // its highlight is hidden: stays as it is
    // Both arrows are lit at this point. Only the down arrow, whose highlight shows, is put back;
    // the up arrow stays lit.
    m.end_hovers();
    EXPECT_FALSE(m.gallery().down_lit());
    EXPECT_TRUE(f.at("Image_arrow_down").visible());
    EXPECT_TRUE(m.gallery().up_lit());
}

// ---- shadow frames ----

TEST(UiShadow, FrameGeometryFollowsThePictureProportions) {
    struct Case {
        Rect box;
        int pw, ph;
        int e, f;  // margins: left/right, top/bottom
    } cases[] = {
        {{817, 40, 115, 115}, 400, 300, 0, 15},    // wider: 115 * 0.5 - 115 / (4/3 * 2) = 14.375
        {{817, 40, 115, 115}, 300, 400, 15, 0},    // taller
        {{817, 40, 115, 115}, 50, 50, 0, 0},       // the box's own proportions
        {{4, 4, 792, 592}, 1920, 1080, 0, 74},     // 296 - 792 * 9 / 32 = 73.25, up to 74
        // 396 - 792 * 0.75 / (2 * 792 / 592) is 174 on paper; the division leaves a rounding
        // error above it, which the ceiling takes up to 175.
        {{4, 4, 792, 592}, 600, 800, 175, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph);
        ShadowPlacement p = shadow_geometry(c.box, c.pw, c.ph);
        ASSERT_TRUE(p.shown);
        // The edges of the picture as it is drawn, that is the box less its margins. In the first
        // case they are 817, 55, 932 and 140, a picture of 115 x 85.
        const int L = c.box.left + c.e, T = c.box.top + c.f, R = c.box.right() - c.e, B = c.box.bottom() - c.f;
        const int w = c.box.width - 2 * c.e, h = c.box.height - 2 * c.f;
        // The pieces run from top to bottom, each row from left to right. The border is 4 pixels
        // wide at the left and top and 6 at the right and bottom. The long pieces fill what the
        // corners leave: the top one starts at L + 6 and is w - 10 long, so it ends at R - 4,
        // where the next begins. The right one is h - 11 high, as the piece below it starts at B -
        // 5 and not at B - 4.
        std::array<Rect, 16> expected = {{{L - 4, T - 4, 4, 4},     {L, T - 4, 6, 4},      {L + 6, T - 4, w - 10, 4},
                                          {R - 4, T - 4, 4, 4},     {R, T - 4, 6, 4},      {L - 4, T, 4, 6},
                                          {R, T, 6, 6},             {L - 4, T + 6, 4, h - 10}, {R, T + 6, 6, h - 11},
                                          {L - 4, B - 4, 4, 4},     {R, B - 5, 6, 5},      {L - 4, B, 4, 6},
                                          {L, B, 6, 6},             {L + 6, B, w - 10, 6}, {R - 4, B, 4, 6},
                                          {R, B, 6, 6}}};
        EXPECT_EQ(p.pieces, expected);
    }
    // A picture without size has no proportions to compute with, so there is no frame.
    EXPECT_FALSE(shadow_geometry({0, 0, 115, 115}, 0, 0).shown);
}

TEST(UiShadow, PiecesCarryTheirTilesAndCloseButtonsStayOnTop) {
    FadeFixture f;
    MainWindow& m = f.main();
    // Frame 0 surrounds the first thumbnail (400 x 300 in 115 x 115).
    Control& thumb = f.at("Image_thumb1");
    ASSERT_TRUE(thumb.picture());
    const auto& controls = m.controls();
    // Frames are numbered from 0 and their pieces from 1, so piece(n) is entry n - 1 of the
    // geometry's array.
    auto piece = [&](int n) -> Control& { return m.at("shadow0_" + std::to_string(n)); };
    EXPECT_EQ(piece(1).bounds(), (Rect{813, 40 + 15 - 4, 4, 4}));
    EXPECT_EQ(piece(3).picture(), f.at("i3").picture());
    // Piece 3 is the long one along the top, whose length depends on the picture, so its tile is
    // stretched. Piece 7 is a corner of fixed size and shows its tile as it is.
    EXPECT_TRUE(piece(3).stretch());
    EXPECT_FALSE(piece(7).stretch());
    // The tiles are black with the table's opacities.
    auto& px = f.backend.pixels.at(f.at("i9").picture().get());
    // The opacity is the top byte and the colour below it is zero. Piece 9 stands at the right
    // side, 6 pixels wide, and its shadow weakens outwards from 151 to 16.
    EXPECT_EQ(px, (std::vector<std::uint32_t>{151u << 24, 137u << 24, 113u << 24, 74u << 24, 38u << 24, 16u << 24}));
    // The frames lie over the window's own controls.
    EXPECT_EQ(controls.back()->name(), "shadow3_16");
    for (PreviewWindow* p : {&f.app->form2(), &f.app->form4()}) {
        const auto& c = p->controls();
        // Guards the subtractions below. A control added later lies above the earlier ones, so the
        // close button's three parts must come last, after every shadow piece, or the frame would
        // cover them.
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[c.size() - 3]->name(), "Image_close2");
        EXPECT_EQ(c[c.size() - 2]->name(), "Image_close");
        EXPECT_EQ(c[c.size() - 1]->name(), "Label_close");
    }
}

TEST(UiKeyColour, DrawingNeverPunchesHolesButKeepsTheCutAway) {
    // before: key, key, body, body; a control then draws key grey over all four.
    const std::uint32_t before[4] = {0xFF808080, 0xFF808080, 0xFF1D232F, 0xFFF1F0EC};
    std::uint32_t after[4] = {0xFF808080, 0xFF102030, 0xFF808080, 0x00808080};
    // Works on the new pixels in place. A pixel that was key before may stay key; one that has
    // just become key moves to the nearest grey, 818181, and keeps its top byte.
    keep_off_key(before, after, 4);
    EXPECT_EQ(after[0], 0xFF808080u);  // still see-through
    EXPECT_EQ(after[1], 0xFF102030u);  // drawn over the cut-away: shows
    EXPECT_EQ(after[2], 0xFF818181u);  // would have been a hole
    EXPECT_EQ(after[3], 0x00818181u);
}

// ---- progress ----

struct RecordingSink : ProgressSink {
    std::vector<std::string> lines;
    int pos = 0;
    bool shown = false;
    // Titles are marked and put in the same list as the lines, so one comparison checks both the
    // texts and the order of the calls.
    void set_title(const std::string& t) override { lines.push_back("title " + t); }
    void set_line(const std::string& t) override { lines.push_back(t); }
    int position() const override { return pos; }
    void set_position(int p) override { pos = p; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
};

TEST(UiProgress, ShownOnlyAboveFortyMebibytes) {
    RecordingSink sink;
    // The limit is 40 * 1024 * 1024 = 41,943,040 bytes, and it is exclusive: one byte more is
    // needed for the window to show.
    EXPECT_FALSE(Progress(&sink, 41'943'040).shown());
    EXPECT_TRUE(Progress(&sink, 41'943'041).shown());
    // Below the limit the calls are still allowed and simply do nothing, so callers need not ask
    // first whether progress is shown.
    Progress quiet(&sink, 100);
    quiet.begin("t", "l", 10);
    quiet.advance(5);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_FALSE(sink.shown);
}

TEST(UiProgress, LinesAndWholeSteps) {
    RecordingSink sink;
    Progress p(&sink, 50'000'000);
    p.begin("Title", "Start ", 250);
    EXPECT_TRUE(sink.shown);
    p.item("Import ", 0, 17);
    p.advance(1);  // floor(0.4) adds nothing
    EXPECT_EQ(sink.pos, 0);
    p.item("Import ", 16, 17);
    // Each call adds 5 * 100 / 250 = 2 whole steps to the sink's position, so two calls bring it
    // to 4.
    p.advance(5);
    p.advance(5);
    EXPECT_EQ(sink.pos, 4);
    // item() puts the given numbers behind its text unchanged: the first item reads 0 of 17, not
    // 1.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"title Title", "Start ", "Import (0/17)", "Import (16/17)"}));
    p.end();
    EXPECT_FALSE(sink.shown);
}

TEST(UiProgress, TheWindowShowsTheProtocol) {
    FakeBackend backend;
    ProgressWindow w(backend);
    Progress p(&w, 50'000'000);
    p.begin("Прогресс", "x ", 3);
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.at("Label_title").caption(), "Прогресс");
    // Counted just before the step, so the increase belongs to advance() alone: the bar is redrawn
    // at once and does not wait for the message loop.
    int before = backend.repaints;
    p.advance(1);
    // One part of three is 33.3 steps, of which the whole 33 are shown.
    EXPECT_EQ(w.at("ProgressBar1").position(), 33);
    EXPECT_GT(backend.repaints, before);
    EXPECT_TRUE(w.repaint_at_once());
    EXPECT_EQ(w.client_size(), (Size{443, 100}));
}

}  // namespace
}  // namespace mv::ui

namespace mv::ui {
namespace {

// The text-fit check: the room a text leaves on its tightest side, against its own control, the
// panel it lies on, and the scroll bar of a scroll box it scrolls in (7 pixels a character here,
// the font's height + 3 high).
TEST(UiTextFit, MeasuresRoomAgainstControlPanelAndScrollBar) {
    FakeBackend backend;
    Form form(backend, "TTest", "Test", {300, 200});
    // Adds a label with a size 10 font, so a line is 10 + 3 = 13 pixels high and "ten chars." is
    // 70 wide. All the expected figures follow from these two.
    auto label = [&](const char* name, Rect r, const char* text) -> Control& {
        Control& c = form.add(name, ControlKind::label, r);
        c.set_font({"Arial", 10, false, colors::black});
        c.set_caption(text);
        return c;
    };
    // The text leaves 80 - 70 = 10 in width and 20 - 13 = 7 in height, but only 5 to the form's
    // top, and the smallest counts.
    label("fixed_fits", {10, 5, 80, 20}, "ten chars.");         // 70 wide, 13 high; 5 below the top
    label("fixed_too_narrow", {0, 20, 60, 20}, "ten chars.");   // 10 short
    Control& centred = label("centred", {100, 0, 64, 20}, "ten chars.");
    centred.set_alignment(Align::center);                       // 3 out on either side
    Control& framed = label("auto_past_panel", {200, 50, 0, 0}, "ten chars.");
    // A label that sizes itself always fits its own bounds, so only the panel given as its frame
    // can be too small.
    framed.set_auto_size(true);
    framed.set_frame({190, 40, 75, 40});                        // the text ends at 270, the panel at 265
    Control& wrapped = label("wrapped_too_tall", {0, 60, 80, 20}, "one two three four");
    // 80 pixels hold 11 characters, so the text breaks into "one two" and "three four". Two lines
    // need 26 pixels where 20 are given.
    wrapped.set_word_wrap(true);                                // two lines of 13: 6 too tall
    Control& box = form.add("box", ControlKind::scroll_box, {0, 100, 200, 100});
    Control& tile = label("under_scroll_bar", {120, 500, 70, 20}, "ten chars.");
    // The box is 200 wide and its bar takes 17, which leaves 183, while the text ends at 120 + 70
    // = 190. Its place at 500, far below the box, costs nothing, because it can be scrolled to.
    tile.set_parent(&box);                                      // scrolled far down; ends 7 under the bar
    Control& hidden = label("hidden", {0, 0, 1, 1}, "not shown");
    // Its text would be far too wide for one pixel, yet it must not appear in the result: hidden
    // controls are not measured.
    hidden.hide();

    std::map<std::string, int> room;
    // Collected by name, so the comparison does not depend on the order of the measurements and
    // also fails on an entry too many.
    for (const TextFit& fit : measure_text_fit(form)) room[fit.control] = fit.room;
    EXPECT_EQ(room, (std::map<std::string, int>{{"fixed_fits", 5},
                                                {"fixed_too_narrow", -10},
                                                {"centred", -3},
                                                {"auto_past_panel", -5},
                                                {"wrapped_too_tall", -6},
                                                {"under_scroll_bar", -7}}));
}

}  // namespace
}  // namespace mv::ui
