// The manual installation: the folder it writes, its ReadMe compared byte for byte with files
// written by hand in each language, the ReadMe's edge cases, the refusal of a damaged or hostile
// package with nothing written, the report of files that could not be created, and the progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/codepage.h"
#include "base/site.h"
#include "install/installation.h"
#include "install/manual.h"
#include "language/language.h"
#include "package/package.h"
#include "platform/memory_settings.h"
#include "package_builder.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;
using test::edit;
using test::model;
using test::native_path;
using test::read_text;
namespace fs = std::filesystem;

const std::string kSep = "\r\n" + std::string(50, '-') + "\r\n";
constexpr std::uint64_t kStubSize = test::kStandInStubSize;

// The manual installation's package: a restyled Admiral with no credits unless a test gives them.
struct Mod : test::PackageBuilder {
    Mod() {
        mod_name = "Infernus Concept";
        description = "A restyled Admiral.";
        author.clear();
    }
};

// A rule by the numbers a package stores for its match and action, named or not.
TextEditRule rule(std::uint16_t match, std::uint16_t action, const std::string& pattern, const std::string& text) {
    TextEditRule r;
    r.match = static_cast<MatchCode>(match);
    r.action = static_cast<ActionCode>(action);
    r.pattern = pattern.empty() ? "" : pattern + '\0';
    r.new_text = text.empty() ? "" : text + '\0';
    return r;
}

SettingsLineRecord line(std::uint8_t type, const std::string& text) { return {type, text + '\0'}; }

// Every section and every credit; the goldens are this package's ReadMe in the four languages.
Mod full_mod() {
    Mod m;
    m.author = "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2";  // a Cyrillic name, as Windows-1251 bytes
    m.email = "ivan@example.org";
    m.site = "http://ivan.example/";
    m.converter = "Conv";
    m.uploader = "upl";
    m.thumbnails = {"JPEG1"};
    m.imports = {{"models\\gta3.img", "admiral.txd", model("admiral.txd", "TXD")},
                 {"models\\cutscene.img", "csbox.dff", model("csbox.dff", "CS")},
                 {"models\\gta3.img", "admiral.dff", model("admiral.dff", "DFF")},
                 {"models\\gta3.img", "admiral2.txd", model("admiral2.txd", "TXD2")}};
    m.removes = {{"models\\gta3.img", "old.dff", model("old.dff", "")}};
    m.copies = {{"data\\paths\\note.txt", "NOTE"}};
    m.deletes = {"data\\old.txt"};
    m.edits = {edit("data\\carmods.dat", {rule(0, 0, "admiral,", "admiral, nto_b_l"), rule(1, 1, "infernus, nto_b_s", "")}),
               edit("data\\gta.dat", {rule(2, 2, "IDE DATA\\PEDS.IDE", "IDE DATA\\MY.IDE"),
                                      rule(1, 3, "IMG MODELS\\GTA_INT.IMG", "IMG MODELS\\MY.IMG"),
                                      rule(7, 9, "X", "Y")})};
    m.lines = {line(0, "null,\trichfamily"), line(1, "1550.0 3500.0"), line(2, "1,1, 3,3"), line(3, "nto_b_l")};
    return m;
}

class ManualTest : public ::testing::Test {
protected:
    // The window's messages are in the language of the interface, whatever earlier tests left.
    ManualTest() {
        settings.set_value("Marvenko", "GTASAInstallPath", "C:\\Games\\GTA SA");
        set_language_index(kEnglish);
    }

    // A manual installation's plan, as prepare_installation makes it.
    InstallationPlan request(const std::string& exe, int language = kEnglish, std::string chosen = "Infernus") {
        InstallationPlan r;
        r.fs = &native_file_system();
        r.settings = &settings;
        r.executable = exe;
        r.package_offset = kStubSize;
        r.game_index = 2;
        r.chosen_model = ChosenModel::named(chosen);
        r.manual = ManualChoice{dir.file("out"), language};
        return r;
    }
    static Result<ManualOutcome> manual_install(const InstallationPlan& plan) {
        return mv::manual_install(plan, *plan.manual);
    }

    // Runs the installation of `mod` and returns the ReadMe's bytes.
    std::string readme_of(const Mod& mod, int language = kEnglish) {
        auto out = manual_install(request(mod.write(dir.file("Mod.exe")), language));
        EXPECT_TRUE(out) << out.message();
        if (!out) return {};
        EXPECT_TRUE(out->complete());
        return read_text(out->readme);
    }

    std::string in_target(const std::string& relative) { return dir.file("out\\Mod\\" + relative); }

    TempDir dir;
    MemorySettingsStore settings;
};

std::string golden(const char* code) {
    Bytes b = test::read_file(std::string(MARVENKO_GOLDEN_DIR) + "/manual-readme-" + code + ".txt");
    return std::string(b.begin(), b.end());
}

TEST_F(ManualTest, ReadmeMatchesTheHandWrittenFileInEachLanguage) {
    if (site_address() != "https://marvenko.example/")
        GTEST_SKIP() << "the expected ReadMe files name the site https://marvenko.example/";
    const char* codes[] = {"ru", "en", "fr", "de"};
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(codes[language]);
        EXPECT_EQ(readme_of(full_mod(), language), golden(codes[language]));
        // The two folders are named in the language of the ReadMe that points to them.
        EXPECT_TRUE(fs::is_directory(native_path(in_target(lang_text(language, 58)))));
        EXPECT_TRUE(fs::is_directory(native_path(in_target(lang_text(language, 59)))));
    }
}

TEST_F(ManualTest, WritesEntriesUnderTheChosenVehiclesNamesLooseFilesAndTheShortcut) {
    auto out = manual_install(request(full_mod().write(dir.file("Mod.exe"))));
    ASSERT_TRUE(out) << out.message();
    EXPECT_TRUE(out->complete());
    EXPECT_EQ(out->target_folder, dir.file("out\\Mod"));
    EXPECT_EQ(read_text(in_target("Import into IMG\\infernus.dff")), model("Import into IMG\\infernus.dff", "DFF"));
    EXPECT_EQ(read_text(in_target("Import into IMG\\infernus.txd")), model("Import into IMG\\infernus.txd", "TXD"));
    EXPECT_EQ(read_text(in_target("Import into IMG\\infernus2.txd")), model("Import into IMG\\infernus2.txd", "TXD2"));
    EXPECT_EQ(read_text(in_target("Import into IMG\\csbox.dff")), model("Import into IMG\\csbox.dff", "CS"));
    EXPECT_FALSE(fs::exists(native_path(in_target("Import into IMG\\admiral.dff"))));
    EXPECT_EQ(read_text(in_target("Copy into the folder\\data\\paths\\note.txt")), "NOTE");
    EXPECT_EQ(read_text(in_target("Marvenko.url")), "[InternetShortcut]\r\nURL=" + std::string(site_address()));

    // The recorded places of the toolbar programs: each a u32 size, then the program.
    Bytes exe = test::read_file(dir.file("Mod.exe"));
    auto program_at = [&](std::uint64_t pos) {
        std::uint32_t n = load_u32(exe.data() + pos);
        return std::string(exe.begin() + static_cast<long>(pos + 4), exe.begin() + static_cast<long>(pos + 4 + n));
    };
    EXPECT_EQ(program_at(out->toolbar.a), "TOOLBAR-A");
    EXPECT_EQ(program_at(out->toolbar.b), "TOOLBAR-B");
}

TEST_F(ManualTest, KeepingThePackagesVehicleKeepsEveryName) {
    Mod m = full_mod();
    auto out = manual_install(request(m.write(dir.file("Mod.exe")), kEnglish, "Admiral"));
    ASSERT_TRUE(out) << out.message();
    for (const char* name : {"admiral.dff", "admiral.txd", "admiral2.txd", "csbox.dff"})
        EXPECT_TRUE(fs::exists(native_path(in_target(std::string("Import into IMG\\") + name)))) << name;
}

TEST_F(ManualTest, ReadmeEdgeCases) {
    const std::string head = "Installation instructions:";
    struct Case {
        const char* what;
        std::function<void(Mod&)> change;
        std::string expected;  // a piece the ReadMe must hold
    };
    const std::vector<Case> cases = {
        {"no description (L = 0)", [](Mod& m) { m.description.reset(); }, "Infernus Concept" + kSep + head + kSep},
        {"empty description (L = 1)", [](Mod& m) { m.description = ""; }, "Infernus Concept" + kSep + head + kSep},
        {"files to copy but none to import: two separators in a row",
         [](Mod& m) { m.copies = {{"a.txt", "A"}}; },
         kSep + head + kSep + kSep + "All contents of the folder"},
        {"two archives: two list lines, the second after text 36",
         [](Mod& m) {
             m.imports = {{"models\\gta3.img", "b.dff", model("b.dff", "1")}, {"models\\x.img", "c.dff", model("c.dff", "2")},
                          {"models\\gta3.img", "a.dff", model("a.dff", "3")}};
         },
         "file(s) a.dff, b.dff into the archive C:\\Games\\GTA SA\\models\\gta3.img;\r\n"
         "file(s) c.dff into the archive C:\\Games\\GTA SA\\models\\x.img;\r\n\r\nYou can download"},
        {"entries ordered as unsigned bytes",
         [](Mod& m) { m.imports = {{"m.img", "\xE0.dff", model("\xE0.dff", "1")}, {"m.img", "z.dff", model("z.dff", "2")}}; },
         "file(s) z.dff, \xE0.dff into the archive"},
        {"an empty author with an e-mail: the credits begin with text 52's line break",
         [](Mod& m) { m.email = "a@b.c"; },
         kSep + "\r\nauthor`s e-mail: a@b.c" + kSep + "This modification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mod m;
        c.change(m);
        std::string readme = readme_of(m);
        EXPECT_NE(readme.find(c.expected), std::string::npos) << readme;
        fs::remove_all(native_path(dir.file("out")));
    }
}

TEST_F(ManualTest, NothingToImportMeansNoImportFolderAndNoImportTexts) {
    Mod m;
    m.copies = {{"a.txt", "A"}};
    std::string readme = readme_of(m);
    EXPECT_EQ(readme.find("IMGTool"), std::string::npos);
    EXPECT_FALSE(fs::exists(native_path(in_target("Import into IMG"))));
    EXPECT_EQ(read_text(in_target("Copy into the folder\\a.txt")), "A");
}

TEST_F(ManualTest, AGameFolderTypedWithItsBackslashIsQuotedWithoutASecondOne) {
    settings.set_value("Marvenko", "GTASAInstallPath", "D:\\GTA\\");
    Mod m;
    m.imports = {{"models\\gta3.img", "a.dff", model("a.dff", "1")}};
    m.lines = {line(1, "x")};
    std::string readme = readme_of(m);
    EXPECT_NE(readme.find(" into the archive D:\\GTA\\models\\gta3.img;"), std::string::npos) << readme;
    EXPECT_NE(readme.find("are located in the folder: D:\\GTA\\data\\"), std::string::npos) << readme;
}

// Each game names its data files and keeps them in a folder of its own.
TEST_F(ManualTest, TheReadmeNamesTheDataFilesAsEachGameDoes) {
    settings.set_value("Marvenko", "GTAVCInstallPath", "C:\\Games\\GTA VC");
    settings.set_value("Marvenko", "GTAIVInstallPath", "C:\\Games\\GTA IV");
    const struct {
        int game;
        const char* files;
    } cases[] = {
        {kViceCity, "Files default.ide, handling.cfg, carcols.dat, carmods.dat are located in the folder: "
                    "C:\\Games\\GTA VC\\data\\\r\n"},
        {kSanAndreas, "Files vehicles.ide, handling.cfg, carcols.dat, carmods.dat are located in the folder: "
                      "C:\\Games\\GTA SA\\data\\\r\n"},
        {kGtaIV, "Files vehicles.ide, handling.dat, carcols.dat, carmods.dat are located in the folder: "
                 "C:\\Games\\GTA IV\\common\\data\\\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        Mod m;
        m.lines = {line(0, "x"), line(1, "x"), line(2, "x"), line(3, "x")};
        InstallationPlan r = request(m.write(dir.file("Mod.exe")));
        r.game_index = c.game;
        auto out = manual_install(r);
        ASSERT_TRUE(out) << out.message();
        const std::string readme = read_text(out->readme);
        EXPECT_NE(readme.find(c.files), std::string::npos) << readme;
        fs::remove_all(native_path(dir.file("out")));
    }
}

TEST_F(ManualTest, TheGameTablesDefaultFolderWhenNoneIsStored) {
    MemorySettingsStore empty;
    Mod m;
    m.lines = {line(1, "x")};
    InstallationPlan r = request(m.write(dir.file("Mod.exe")));
    r.settings = &empty;
    ASSERT_TRUE(manual_install(r));
    EXPECT_NE(read_text(in_target("ReadMe.txt"))
                  .find("are located in the folder: C:\\Program Files\\Grand Theft Auto - San Andreas\\data\\"),
              std::string::npos);
}

TEST(ManualTarget, FolderFromThePathBoxAndTheInstallersName) {
    struct Case {
        const char* edit;
        const char* exe;
        const char* target;
    } cases[] = {
        {"D:\\Mods", "C:\\Downloads\\Mod.exe", "D:\\Mods\\Mod"},
        {"C:\\", "Mod.exe", "C:\\Mod"},
        {"D:\\Mods\\", "C:\\Downloads\\Mod.exe", "D:\\Mods\\Mod"},
        {"", "C:\\Downloads\\Mod.exe", "Mod"},
        {"/home/p/mods", "/tmp/Big Car.exe", "/home/p/mods\\Big Car"},
    };
    for (const auto& c : cases) EXPECT_EQ(manual_target_folder(c.edit, c.exe), c.target) << c.edit;
}

TEST_F(ManualTest, ADamagedOrHostilePackageIsRefusedWithNothingWritten) {
    struct Case {
        const char* what;
        std::function<void(Mod&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"truncated", [](Mod&) {}, "damaged package: toolbar program B"},
        {"a loose file outside its folder", [](Mod& m) { m.copies = {{"..\\..\\evil.txt", "x"}}; }, "climbs out"},
        {"an absolute archive path", [](Mod& m) { m.imports = {{"C:\\x.img", "a.dff", model("a.dff", "x")}}; }, "names a drive"},
        {"an entry name with a path", [](Mod& m) { m.imports = {{"m.img", "..\\a.dff", model("..\\a.dff", "x")}}; }, "path separator"},
        {"an entry name of dots", [](Mod& m) { m.imports = {{"m.img", ".", "x"}}; }, "is not a file name"},
        {"a settings line for no data file", [](Mod& m) { m.lines = {line(4, "x")}; }, "file type 4"},
        {"an uninstaller", [](Mod& m) { m.mode = kUninstallerMode; }, "this is an uninstaller"},
        {"a model cut short", [](Mod& m) { m.imports[2].data.resize(m.imports[2].data.size() - 1); }, "\"admiral.dff\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mod m = full_mod();
        c.change(m);
        std::string exe = m.write(dir.file("Mod.exe"));
        if (std::string(c.what) == "truncated") fs::resize_file(native_path(exe), fs::file_size(native_path(exe)) - 3);
        auto out = manual_install(request(exe));
        ASSERT_FALSE(out);
        EXPECT_NE(out.message().find(c.message), std::string::npos) << out.message();
        EXPECT_FALSE(fs::exists(native_path(dir.file("out"))));
    }
}

TEST_F(ManualTest, FilesThatCannotBeCreatedAreReportedTogetherAndTheRestIsWritten) {
    // A file where the import folder should go: the folder cannot be made, so none of its entries.
    test::write_file(in_target("Import into IMG"), std::string("in the way"));
    Mod m = full_mod();
    m.copies.push_back({"data\\paths\\note.txt\\deeper.txt", "X"});  // below a file: cannot be made
    auto out = manual_install(request(m.write(dir.file("Mod.exe"))));
    ASSERT_TRUE(out) << out.message();
    ASSERT_EQ(out->problems.size(), 2u);
    EXPECT_EQ(out->problems[0].rfind(in_target("Import into IMG") + ": ", 0), 0u) << out->problems[0];
    EXPECT_EQ(out->problems[1].rfind(in_target("Copy into the folder\\data\\paths\\note.txt\\deeper.txt"), 0), 0u)
        << out->problems[1];
    EXPECT_FALSE(out->complete());
    EXPECT_EQ(read_text(in_target("Copy into the folder\\data\\paths\\note.txt")), "NOTE");
    EXPECT_EQ(read_text(in_target("ReadMe.txt")).substr(0, 16), "Infernus Concept");
    std::string message = manual_report_message(*out);
    EXPECT_NE(message.find("incomplete"), std::string::npos);
    EXPECT_NE(message.find(out->problems[0]), std::string::npos);
    EXPECT_NE(message.find(out->problems[1]), std::string::npos);
}

TEST_F(ManualTest, ASecondRunIntoTheSameFolderLeavesItsOwnFiles) {
    Mod m;
    m.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "FIRST")}};
    ASSERT_TRUE(manual_install(request(m.write(dir.file("Mod.exe")))));
    fs::permissions(native_path(in_target("ReadMe.txt")), fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(native_path(in_target("Import into IMG\\infernus.dff")), fs::perms::owner_write,
                    fs::perm_options::remove);
    m.mod_name = "Second";
    m.imports[0].data = model("admiral.dff", "2");
    auto out = manual_install(request(m.write(dir.file("Mod.exe"))));
    ASSERT_TRUE(out) << out.message();
    EXPECT_TRUE(out->complete());
    EXPECT_EQ(read_text(in_target("Import into IMG\\infernus.dff")), model("Import into IMG\\infernus.dff", "2"));
    EXPECT_EQ(read_text(in_target("ReadMe.txt")).substr(0, 6), "Second");
}

// What the progress window was told, in order.
class RecordingSink final : public ProgressSink {
public:
    void set_title(const std::string& text) override { events.push_back("title " + text); }
    void set_line(const std::string& text) override { events.push_back("line " + text); }
    int position() const override { return pos; }
    void set_position(int p) override {
        pos = p;
        events.push_back("bar " + std::to_string(p));
    }
    void show() override { events.push_back("show"); }
    void hide() override { events.push_back("hide"); }
    std::vector<std::string> events;
    int pos = 0;
};

TEST_F(ManualTest, ProgressFollowsTheWeightsOnlyForInstallersOver40MiB) {
    Mod m;
    m.imports = {{"m.img", "a.dff", model("a.dff", "1")}, {"m.img", "b.dff", model("b.dff", "2")}};
    m.copies = {{"c.txt", "3"}};
    m.edits = {edit("data\\x.dat", {rule(0, 1, "p", "")})};
    m.lines = {line(1, "x")};
    // W = 5 x 2 + 3 x 1 + 1 + 1 = 15: each entry adds floor(33.3), the copy 20, the others 6.
    const std::vector<std::string> expected = {
        "title Installing... Please, wait.", "line Importing files into the game archive... ", "show",
        "line Importing files into the game archive... (0/2)", "bar 33",
        "line Importing files into the game archive... (1/2)", "bar 66",
        "line Copying files to the game folder... (0/1)", "bar 86",
        "line Changing text files... (0/1)", "bar 92",
        "line Replacement options for transport... (0/1)", "bar 98",
        "hide"};
    for (std::uint64_t size : {kProgressWindowThreshold, kProgressWindowThreshold + 1}) {
        RecordingSink sink;
        InstallationPlan r = request(m.write(dir.file("Mod.exe"), kStubSize, size));
        r.progress = &sink;
        ASSERT_TRUE(manual_install(r));
        if (size == kProgressWindowThreshold)
            EXPECT_TRUE(sink.events.empty());
        else
            EXPECT_EQ(sink.events, expected);
    }
}

}  // namespace
}  // namespace mv
