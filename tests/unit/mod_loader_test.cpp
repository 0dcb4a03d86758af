// Installing as a Mod Loader mod, the parts that decide and compose: whether a game folder runs
// Mod Loader, whether its modloader.ini would load a new mod, whether a package can be said as a
// Mod Loader mod at all, the mod folder's name, and the data lines its text file carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "datafiles/vehicle_lines.h"
#include "install/engine.h"
#include "install/mod_loader.h"
#include "install/mod_loader_lines.h"
#include "language/language.h"
#include "marvenko/fake_game.h"
#include "platform/memory_settings.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

// Gives each test a temporary game folder of its own that runs Mod Loader, so a test may rewrite
// settings, add mods or delete plugins without touching another's.
class ModLoaderTest : public ::testing::Test {
public:
    // The language is set first because the tests compare reasons with English text. A failed
    // ASSERT here keeps the test body from running on a half-made game.
    void SetUp() override {
        set_language_index(1);
        game = dir.file("game");
        tool::FakeGameOptions options;
        options.mod_loader = true;
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game, options));
    }
    // Replaces the whole settings file, so nothing of the stock one remains after a call. The text
    // is written as given, which lets the cases choose their line ends and code page.
    void ini(const std::string& text) { test::write_file(game + "\\modloader\\modloader.ini", text); }

    // The game folder lies inside this one and goes with it.
    TempDir dir;
    std::string game;
};

TEST_F(ModLoaderTest, ItIsFoundOnlyWithItsModuleItsFolderAndBothPlugins) {
    EXPECT_TRUE(detect_mod_loader(native_file_system(), game).installed);
    // One marker is taken away at a time from an otherwise complete copy, so a failure points at
    // the one piece the detection did not look for.
    for (const char* marker : {kModLoaderAsi, kModLoaderStreamPlugin, kModLoaderDataPlugin, kModLoaderFolder}) {
        SCOPED_TRACE(marker);
        TempDir other;
        // The copy keeps the fixture's own game whole for the next marker.
        std::filesystem::copy(dir.native() / "game", other.native() / "game", std::filesystem::copy_options::recursive);
        // remove_all takes a single file as well as a folder with its contents, and the markers
        // are of both sorts.
        std::filesystem::remove_all(test::native_path(other.file("game") + "\\" + marker));
        ModLoaderPresence p = detect_mod_loader(native_file_system(), other.file("game"));
        EXPECT_FALSE(p.installed);
        // Without its folder the plugins are gone too; the folder is what is named.
        EXPECT_EQ(p.missing, std::string(marker));
    }
    // A game made with the default options has none of the markers.
    TempDir plain;
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), plain.file("game")));
    EXPECT_FALSE(detect_mod_loader(native_file_system(), plain.file("game")).installed);
}

// Mod Loader's settings as it reads them (core/folder.cpp, core/profiles.cpp, core/wildcard.cpp of
// its source): each case says whether Mod Loader would load a new mod folder "Sport Car".
TEST_F(ModLoaderTest, TheSettingsKeepOutANewFolderExactlyWhereModLoaderWould) {
    // The ini Mod Loader writes at its first start, as the fake game holds it.
    const std::string stock = test::read_text(game + "\\modloader\\modloader.ini");
    // The first cases rest on this form, a value followed by a blank and a comment; if the fake
    // game wrote another, they would no longer test that comments are cut off.
    ASSERT_NE(stock.find("Profile = Default ;"), std::string::npos);
    // Changes the first occurrence in a copy of the stock text. A piece that is not found is
    // reported by its text, and std::string::replace then throws, so no case runs on unchanged
    // settings by mistake.
    auto stock_with = [&](const std::string& from, const std::string& to) {
        std::string out = stock;
        const std::size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return out.replace(at, from.size(), to);
    };
    // In many of these cases a priority of 0 is what keeps the folder out: -5 is raised to 0, 08
    // is read as octal and stops at its 0, and PriorityLimit = 0 brings 70 down to 0. 0x10 is 16
    // and loads. For the switches, words such as "no" count as true.
    struct Case {
        const char* what;
        // A missing file and an empty one are separate cases: nullopt writes no file, "" writes
        // one with nothing in it.
        std::optional<std::string> ini;  // nothing: no modloader.ini
        bool ignored;
        // Left empty it is found in any reason, so such a case checks only that the folder is
        // ignored and not why.
        const char* setting = "";  // a piece of the reason given
        std::vector<std::pair<std::string, std::string>> profile_files = {};  // modloader\.profiles\*
        std::vector<std::string> files = {};                                  // the mod folder's files
    } cases[] = {
        // Cases met in players' game folders.
        {"Mod Loader's own ini, comments after the values", stock, false},
        {"its own ini set to ignore all, the comment kept",
         stock_with("IgnoreAllMods = false ;", "IgnoreAllMods = true ;"), true, "IgnoreAllMods = true"},
        {"its own ini naming the folder under IgnoreMods",
         stock_with("[Profiles.Default.IgnoreMods]\r\n", "[Profiles.Default.IgnoreMods]\r\nSport Car\r\n"), true,
         "IgnoreMods] sport car"},
        {"IgnoreAllMods = no is true", "[Profiles.Default.Config]\nIgnoreAllMods = no\n", true, "= no"},
        {"IgnoreAllFiles is the same setting", "[Profiles.Default.Config]\nIgnoreAllFiles = true\n", true,
         "IgnoreAllFiles"},
        {"a priority of -5 is 0", "[Profiles.Default.Priority]\nSport Car = -5\n", true, "Sport Car = -5"},
        {"an empty priority is 0", "[Profiles.Default.Priority]\nSport Car =\n", true, "Priority]"},
        {"a priority of 0", "[Profiles.Default.Priority]\nsport car = 0\n", true},
        {"another priority", "[Profiles.Default.Priority]\nSport Car = 80\n", false},
        {"a parent's IgnoreAllMods",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nParents = Base\n[Profiles.Base.Config]\n"
         "IgnoreAllMods = true\n",
         true, "Profiles.Base.Config"},
        {"another profile's ExclusiveMods", "[Profiles.Racing.ExclusiveMods]\nsport car\n", true, "Racing"},
        {"a profile from modloader\\.profiles", "[Folder.Config]\nProfile = Mine\n", true, "Mine.IgnoreMods",
         {{"Mine.ini", "[Profiles.Mine.IgnoreMods]\nSport*\n"}}},
        {"an unknown profile falls back to Default",
         "[Folder.Config]\nProfile = Gone\n[Profiles.Default.Config]\nIgnoreAllMods = true\n", true},
        {"*car* matches no plain name in Mod Loader", "[Profiles.Default.IgnoreMods]\n*car*\n", false},
        {"lower-case section names are other sections", "[profiles.default.config]\nIgnoreAllMods = true\n", false},
        {"ExcludeAllMods with the folder in IncludeMods and IgnoreMods",
         "[Profiles.Default.Config]\nExcludeAllMods = true\n[Profiles.Default.IncludeMods]\nSport Car\n"
         "[Profiles.Default.IgnoreMods]\nSport Car\n",
         false},
        {"ExcludeAllMods without the folder in IncludeMods",
         "[Profiles.Default.Config]\nExcludeAllMods = true\n[Profiles.Default.IncludeMods]\nother car\n", true,
         "ExcludeAllMods"},
        // Further cases of the same rules.
        {"no modloader.ini: the stock one loads every mod", std::nullopt, false},
        {"no settings at all", "", false},
        {"'#' starts no comment: \"false # old\" is true", "[Profiles.Default.Config]\nIgnoreAllMods = false # old\n",
         true},
        {"quotes stay: \"Sport Car\" is another name", "[Profiles.Default.IgnoreMods]\n\"Sport Car\"\n", false},
        {"the first of two equal keys wins",
         "[Profiles.Default.Config]\nIgnoreAllMods = false\nIgnoreAllMods = true\n", false},
        {"the profile named without case", "[Folder.Config]\nProfile = mine\n[Profiles.Mine.Config]\nIgnoreAllMods = 1\n",
         true},
        {"\"profile\" in lower case is not the setting",
         "[Folder.Config]\nprofile = Mine\n[Profiles.Mine.Config]\nIgnoreAllMods = true\n", false},
        {"no profile named: the others stay out of it",
         "[Profiles.A.Config]\nIgnoreAllMods = false\n[Profiles.B.Config]\nIgnoreAllMods = 1\n", false},
        {"a priority of 08 is octal 0", "[Profiles.Default.Priority]\nsport car = 08\n", true},
        {"a priority of 0x10", "[Profiles.Default.Priority]\nsport car = 0x10\n", false},
        {"PriorityLimit = 0 brings every priority to 0",
         "[Folder.Config]\nPriorityLimit = 0\n[Profiles.Default.Priority]\nsport car = 70\n", true},
        {"a parent's priority of 0",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nParents = Base\n[Profiles.Base.Priority]\n"
         "sport car = 0\n",
         true},
        {"the profile's own setting before its parent's",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nIgnoreAllMods = false\nParents = Base\n"
         "[Profiles.Base.Config]\nIgnoreAllMods = true\n",
         false},
        {"Parents = $None, Base takes no parent",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nParents = Base, $None\n[Profiles.Base.Config]\n"
         "IgnoreAllMods = true\n",
         false},
        {"a parent's ExclusiveMods is the child's too",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nParents = Racing\n[Profiles.Racing.ExclusiveMods]\n"
         "sport car\n",
         false},
        {"a profile of modloader.ini before one of the same name in .profiles",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nIgnoreAllMods = false\n", false, "",
         {{"Mine.ini", "[Profiles.Mine.Config]\nIgnoreAllMods = true\n"}}},
        {"*CAR matches the end of the name", "[Profiles.Default.IgnoreMods]\n*CAR\n", true},
        {"? matches one character", "[Profiles.Default.IgnoreMods]\nsport?car\n", true},
        {"IgnoreFiles takes the text file of data lines", "[Profiles.Default.IgnoreFiles]\n*.txt\n", true,
         "Sport Car.txt", {}, {"gta3.img\\infernus.dff", "Sport Car.txt"}},
        {"IgnoreFiles naming another file", "[Profiles.Default.IgnoreFiles]\nadmiral.dff\n", false, "", {},
         {"gta3.img\\infernus.dff", "Sport Car.txt"}},
    };
    // These counts are only printed at the end; the expectations in the loop decide the test.
    int loaded = 0, ignored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both places settings come from are cleared first, or a profile file of an earlier case
        // would still be read in a later one.
        std::filesystem::remove(test::native_path(game + "\\modloader\\modloader.ini"));
        std::filesystem::remove_all(test::native_path(game + "\\modloader\\.profiles"));
        if (c.ini) ini(*c.ini);
        for (const auto& [file, text] : c.profile_files) test::write_file(game + "\\modloader\\.profiles\\" + file, text);
        // The file list matters to IgnoreFiles alone among these cases: *.txt matches Sport
        // Car.txt, the mod's data lines, while admiral.dff matches neither file listed.
        auto why = mod_loader_ini_ignores(native_file_system(), game, "Sport Car", c.files);
        // On a mismatch the unexpected reason is printed, or an empty text when there was none.
        EXPECT_EQ(why.has_value(), c.ignored) << why.value_or("");
        if (why) {
            EXPECT_NE(why->find(c.setting), std::string::npos) << *why;
        }
        (why ? ignored : loaded) += 1;
    }
    std::printf("modloader.ini cases: %zu (loaded %d, ignored %d)\n", std::size(cases), loaded, ignored);

    // Names in the ANSI code page, as Windows hands them to Mod Loader and as the ini holds them.
    std::filesystem::remove_all(test::native_path(game + "\\modloader\\.profiles"));
    // The pattern and the mod's name below are both turned into Windows-1251 bytes, so they can
    // match only if they are compared in the same code page.
    ini("[Profiles.Default.IgnoreMods]\n" + utf8_to_cp1251("Спорт*") + "\n");
    PackageContents p;
    p.header.mod_name.set(utf8_to_cp1251("Спорт кар"));
    ModLoaderOffer offer = mod_loader_offer(native_file_system(), game, p, 2, "Infernus");
    EXPECT_FALSE(offer.possible);
    // The reason is searched for the UTF-8 text although the file holds single-byte letters, so
    // the setting must be converted back before it is shown.
    EXPECT_NE(offer.reason.find("Спорт*"), std::string::npos) << offer.reason;
}

// A plugin the way needs that Mod Loader's own settings switch off closes the way, naming the
// setting; its stock settings (no files) switch nothing off.
TEST_F(ModLoaderTest, APluginSwitchedOffInModLoadersSettingsClosesTheWay) {
    // The value 0x35 counts as 0 here, whereas modloader.ini takes 0x10 as a real priority: the
    // two files read numbers by different rules, and one parser cannot serve both.
    struct Case {
        const char* what;
        const char* config;   // modloader\.data\config.ini
        const char* plugins;  // modloader\.data\plugins\plugins.ini
        const char* off;      // a piece of the setting named; nullptr: nothing is off
    } cases[] = {
        {"no settings files", nullptr, nullptr, nullptr},
        {"plugins off", "[Config]\nEnablePlugins = false ; no plugins\n", nullptr, "EnablePlugins = false"},
        {"plugins off by 0, key in other case", "[Config]\nenableplugins=0\n", nullptr, "enableplugins = 0"},
        {"\"no\" is true", "[Config]\nEnablePlugins = no\n", nullptr, nullptr},
        {"another section", "[config]\nEnablePlugins = false\n", nullptr, nullptr},
        {"the model plugin at priority 0", nullptr, "[Priority]\ngta3.std.stream = 0\n", "gta3.std.stream = 0"},
        {"the data plugin at priority 0, upper case", nullptr, "[Priority]\nGTA3.STD.DATA=0\n", "GTA3.STD.DATA = 0"},
        {"0x35 is read as 0", nullptr, "[Priority]\ngta3.std.stream = 0x35\n", "0x35"},
        {"other plugins and other priorities", nullptr, "[Priority]\ngta3.std.stream = 60\ngta3.std.fx = 0\n", nullptr},
    };
    // One model entry and no data lines. Even so, the data plugin at priority 0 closes the way for
    // this package, so either plugin being off is enough.
    PackageContents p;
    p.header.mod_name.set("Sport Car");
    p.img_imports = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("infernus.dff"), {0, 2048}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The files of the case before must go, as a nullptr below writes nothing over them;
        // remove_all does not complain when there is nothing to remove.
        std::filesystem::remove_all(test::native_path(game + "\\modloader\\.data\\config.ini"));
        std::filesystem::remove_all(test::native_path(game + "\\modloader\\.data\\plugins\\plugins.ini"));
        if (c.config) test::write_file(game + "\\modloader\\.data\\config.ini", std::string(c.config));
        if (c.plugins) test::write_file(game + "\\modloader\\.data\\plugins\\plugins.ini", std::string(c.plugins));
        ModLoaderPresence presence = detect_mod_loader(native_file_system(), game);
        // A plugin that is switched off is still present. Presence and the switch are reported
        // apart, so the reason can name the setting instead of saying that Mod Loader is missing.
        EXPECT_TRUE(presence.installed);
        ModLoaderOffer offer = mod_loader_offer(native_file_system(), game, p, 2, "Infernus");
        EXPECT_TRUE(offer.found);
        if (!c.off) {
            // No setting named must go together with an open way.
            EXPECT_EQ(presence.switched_off, "");
            EXPECT_TRUE(offer.possible) << offer.reason;
        } else {
            // The setting is given in one spacing whatever the file's own: "enableplugins=0" is
            // reported as "enableplugins = 0", with the key's letters kept as written.
            EXPECT_NE(presence.switched_off.find(c.off), std::string::npos) << presence.switched_off;
            EXPECT_FALSE(offer.possible);
            EXPECT_NE(offer.reason.find("switched off"), std::string::npos) << offer.reason;
        }
    }
}

// An entry whose archive and name are all a case needs to vary; the part that says where its data
// lies is the same for each.
ImgImportRecord import(const std::string& archive, const std::string& name) {
    return {LengthText::composed(archive), fixed_entry_name(name), {0, 2048}};
}

// Each case changes an empty package in one respect, so the reason found can only come from that
// change. Reasons are matched by a piece of their text, mostly the file or the plugin concerned.
TEST(ModLoaderEligibility, EachKindOfChangeIsEitherSaidAsAModOrKeptInTheGamesFiles) {
    // This test does not use the fixture, so it has to choose the language of the messages itself.
    set_language_index(1);
    struct Case {
        const char* what;
        // Works on the package in place. The same entry given twice is accepted, but two loose
        // files of one name, or a loose file named like an entry, are refused: in a mod folder
        // both would claim the same name.
        std::function<void(PackageContents&)> add;
        const char* reason;  // a piece of the reason; nullptr: eligible
    } cases[] = {
        {"nothing", [](PackageContents&) {}, nullptr},
        {"entries into models\\gta3.img", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "a.dff"), import("MODELS/GTA3.IMG", "a.txd")}; }, nullptr},
        {"settings lines", [](PackageContents& p) { p.settings_lines = {{0, "x"}, {1, "y"}, {2, "z"}, {3, "w"}}; }, nullptr},
        {"a loose model file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\sport\\sportcar_wheel.DFF"), {}, 1}}; }, nullptr},
        {"the same entry twice", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "a.dff"), import("models\\gta3.img", "A.DFF")}; }, nullptr},
        {"an entry into another archive", [](PackageContents& p) { p.img_imports = {import("models\\cutscene.img", "a.dff")}; }, "cutscene.img"},
        {"an entry removed", [](PackageContents& p) { p.img_removes = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("a.dff")}}; }, "removes entries"},
        {"a file deleted", [](PackageContents& p) { p.file_deletes = {{LengthText::composed("data\\x.dat")}}; }, "deletes files"},
        {"a text edit", [](PackageContents& p) { p.text_edits = {{LengthText::composed("data\\gta.dat"), {}}}; }, "edits text files"},
        {"a loose data file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("data\\handling.cfg"), {}, 1}}; }, "data\\handling.cfg"},
        {"a loose text file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("readme.txt"), {}, 1}}; }, "readme.txt"},
        {"an entry of a kind the model plugin does not take", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "notes.txt")}; }, "would not load the file notes.txt"},
        {"wheels.dff, which the effects plugin keeps from the game", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\generic\\wheels.DFF"), {}, 1}}; }, "effects plugin"},
        {"vehicle.txd, which the effects plugin loads", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\generic\\vehicle.txd"), {}, 1}}; }, "vehicle.txd"},
        {"an entry the effects plugin takes", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "hud.txd")}; }, "effects plugin"},
        {"a script sprite", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\txd\\LD_TATT.txd"), {}, 1}}; }, "sprite plugin"},
        {"two loose files of one name", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\a\\x.dff"), {}, 1}, {LengthText::composed("models\\b\\X.DFF"), {}, 1}}; }, "two files"},
        {"a loose file named like an entry", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "infernus.dff")}; p.file_copies = {{LengthText::composed("models\\infernus.dff"), {}, 1}}; }, "infernus.dff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new package for each case, as the additions would otherwise pile up.
        PackageContents p;
        c.add(p);
        // The 2 is the game, San Andreas.
        auto why = mod_loader_ineligibility(p, 2);
        if (!c.reason) {
            EXPECT_FALSE(why) << *why;
        } else {
            // An assertion and not an expectation, as the reason is read on the next line.
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
        }
    }
    // The same empty package passes for game 2 in the first case, so the game is the only ground
    // for this refusal.
    EXPECT_TRUE(mod_loader_ineligibility(PackageContents{}, 1)) << "Mod Loader serves San Andreas here";
}

TEST_F(ModLoaderTest, TheModsFolderNameIsSafeAndNeverAnotherModsFolder) {
    FileSystem& fs = native_file_system();
    // The nine characters Windows forbids in names and the tab each become "_". Blanks and dots
    // are stripped from both ends, which also keeps the folder from starting with a dot, as Mod
    // Loader skips such folders. If nothing is left, as with "...", the fallback name is used;
    // device names get a "_" and 80 letters are cut to 64.
    struct Case {
        std::string mod_name, folder;
    } cases[] = {
        {"Sport Car", "Sport Car"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"  .hidden. ", "hidden"},
        {"...", "Marvenko mod"},
        {"", "Marvenko mod"},
        {"CON", "CON_"},
        {"lpt1.txt", "lpt1.txt_"},
        {std::string(80, 'x'), std::string(64, 'x')},
        {"tab\there", "tab_here"},
    };
    // None of these names is taken yet, so no number is added; the taken names are made only after
    // this loop.
    for (const auto& c : cases) EXPECT_EQ(mod_loader_folder_name(fs, game, c.mod_name), c.folder) << c.mod_name;

    // Folders of other mods (and a file) are taken, compared without case.
    std::filesystem::create_directories(test::native_path(game + "\\modloader\\sport car"));
    std::filesystem::create_directories(test::native_path(game + "\\modloader\\Sport Car (2)"));
    test::write_file(game + "\\modloader\\Sport Car (3)", std::string("a file"));
    // The plain name is held by "sport car", (2) by a folder and (3) by a file, so counting goes
    // on to the first free number, 4.
    EXPECT_EQ(mod_loader_folder_name(fs, game, "Sport Car"), "Sport Car (4)");
}

// An offer has two answers: found says that Mod Loader is there and the question arises, possible
// says that this package can go that way. Where only found holds, the reason is shown to the user.
// The package that passes first is copied and spoiled in one way at a time.
TEST_F(ModLoaderTest, TheQuestionIsOfferedOnlyWhereItCanBeKept) {
    FileSystem& fs = native_file_system();
    PackageContents eligible;
    eligible.header.mod_name.set("Sport Car");
    eligible.img_imports = {import("models\\gta3.img", "infernus.dff")};
    ModLoaderOffer offer = mod_loader_offer(fs, game, eligible, 2);
    EXPECT_TRUE(offer.found && offer.possible) << offer.reason;

    // A copy, so the eligible package stays as it is for the later steps.
    PackageContents removes = eligible;
    removes.img_removes = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("a.dff")}};
    offer = mod_loader_offer(fs, game, removes, 2);
    EXPECT_TRUE(offer.found);
    EXPECT_FALSE(offer.possible);
    // The whole sentence is compared here, which fixes how the general part and the particular
    // reason are joined; the later checks look for a piece only.
    EXPECT_EQ(offer.reason, "This game folder runs Mod Loader, but this mod is installed into the game's files: the "
                            "mod removes entries from the game's archive.");

    // A line Mod Loader would not read whole, a path longer than it holds: the reason names them.
    PackageContents odd_colours = eligible;
    odd_colours.settings_lines = {{2, std::string("1,1,3") + '\0'}};
    offer = mod_loader_offer(fs, game, odd_colours, 2, "Infernus");
    EXPECT_TRUE(offer.found);
    EXPECT_FALSE(offer.possible);
    EXPECT_NE(offer.reason.find("data\\carcols.dat"), std::string::npos) << offer.reason;
    PackageContents deep = eligible;
    // This path inside the package is 250 characters long: 7 for the models folder, 230, and 13
    // for the file with its separator. The one tried after it has 120 and is accepted, so the two
    // stand on either side of the limit.
    deep.file_copies = {{LengthText::composed("models\\" + std::string(230, 'd') + "\\sportcar.dff"), {}, 1}};
    offer = mod_loader_offer(fs, game, deep, 2, "Infernus");
    EXPECT_FALSE(offer.possible);
    EXPECT_NE(offer.reason.find("longer than Mod Loader allows"), std::string::npos) << offer.reason;
    deep.file_copies = {{LengthText::composed("models\\" + std::string(100, 'd') + "\\sportcar.dff"), {}, 1}};
    EXPECT_TRUE(mod_loader_offer(fs, game, deep, 2, "Infernus").possible);

    // The pattern is in lower case and the mod is called "Sport Car": names are matched without
    // case. This ini stays in force for the rest of the test.
    ini("[Profiles.Default.IgnoreMods]\nsport*\n");
    // The very package that was accepted at the start, so only the settings can have closed the
    // way.
    offer = mod_loader_offer(fs, game, eligible, 2);
    EXPECT_FALSE(offer.possible);
    EXPECT_NE(offer.reason.find("modloader.ini"), std::string::npos) << offer.reason;

    // For an uninstaller even found is false, unlike the refusals above: there is no choice to
    // explain, so no reason is owed either.
    PackageContents uninstaller = eligible;
    uninstaller.header.install_mode = kUninstallerMode;
    EXPECT_FALSE(mod_loader_offer(fs, game, uninstaller, 2).found) << "an uninstaller asks nothing";

    MemorySettingsStore store;
    // Nothing has been stored yet. An answer of no must stay distinct from no answer, which is why
    // a stored false is read back by comparison and not by EXPECT_FALSE.
    EXPECT_FALSE(read_mod_loader_choice(store));
    ASSERT_TRUE(store_mod_loader_choice(store, false));
    EXPECT_EQ(read_mod_loader_choice(store), false);
    ASSERT_TRUE(store_mod_loader_choice(store, true));
    EXPECT_EQ(read_mod_loader_choice(store), true);
}

// The fields of a data line, split at blanks, tabs and commas.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    // The blank added at the end closes the last field, so no extra step is needed after the loop.
    for (char c : line + ' ') {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            // Runs of separators yield no empty fields: "1,1, 3,3" and "1 1 3 3" both give four.
            if (!field.empty()) out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return out;
}

std::string lower(std::string s) {
    // The cast keeps bytes above 0x7F from reaching std::tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Two fields say the same to the game: equal numbers, or equal words without case.
bool same_value(const std::string& a, const std::string& b) {
    // Both texts must be read by strtod to their end to count as numbers, so ".7" equals "0.7",
    // but "4WD" is compared as a word. An empty text would otherwise pass for 0, since strtod
    // stops at once at its closing NUL.
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double x = std::strtod(a.c_str(), &end_a), y = std::strtod(b.c_str(), &end_b);
    if (!a.empty() && !b.empty() && *end_a == '\0' && *end_b == '\0') return x == y;
    return lower(a) == lower(b);
}
// The sizes are compared first because this form of std::equal reads as many elements of b as a
// has.
bool same_values(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_value);
}

// Indexed by the value of DataFileKind, so the order here must follow that of the enumerators.
const char* const kStockFiles[] = {"vehicles.ide", "handling.cfg", "carcols.dat", "carmods.dat"};

// Authors write the settings part of a line in their own ways; each is written in the layout Mod
// Loader's reader takes for the chosen vehicle and read back through the readers (a reader of this
// program's own, after Mod Loader's rules): taken by the right reader, for the vehicle's key, with
// every value the author wrote. A line that cannot be said names its file and the value or layout.
// An installation into the game's files of a game that runs Mod Loader: other mods' loose files of
// the entries' names (as renamed for the chosen vehicle) and their readme lines for the vehicle are
// what the game takes instead. Files and lines for other things, mods its settings keep out and
// folders Mod Loader skips are not named.
TEST_F(ModLoaderTest, OtherModsThatHideAnInstallationIntoTheGamesFilesAreNamed) {
    FileSystem& fs = native_file_system();
    // The vehicle's key is the first eight characters, which the Bullet's readme below replaces by
    // its own.
    const std::string handling =
        "INFERNUS 1400.0 2725.3 1.5 0.0 0.0 -0.25 70 0.70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0 1.2 0.19 "
        "0.0 0.25 -0.10 0.5 0.4 0.37 0.72 95000 40002004 C04000 1 1 1";
    // Makes the folders on the way first, so a case can name a file at any depth under the
    // modloader folder.
    auto put = [&](const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(test::native_path(game + "\\modloader\\" + rel).parent_path());
        test::write_file(game + "\\modloader\\" + rel, text);
    };
    // In capitals, while the installed entry is in small letters: the match ignores case, and the
    // description keeps the file's own spelling.
    put("Other Mod\\models\\INFERNUS.DFF", "model");
    put("Other Mod\\readme.txt", "An Infernus:\r\n" + handling + "\r\n");
    put("Textures\\gta3.img\\infernus.txd", "texture");           // any stream kind in an archive folder
    put("Textures\\infernus.txd.bak", "not a model");                 // no kind the plugins take
    // substr(8) cuts "INFERNUS" and keeps the blank after it, which leaves a well-formed line that
    // differs only in its vehicle.
    put("Bullet\\readme.txt", "BULLET" + handling.substr(8) + "\r\n");  // another vehicle's line
    put("Bullet\\infernus.ifp", "another kind, another name");
    put(".hidden\\infernus.dff", "skipped");
    put("Ignored\\infernus.dff", "kept out");
    ini("[Profiles.Default.IgnoreMods]\nignored\n");

    // Made for the Admiral and installed as the Infernus. The comparison must therefore use the
    // names after renaming, infernus.dff and infernus.txd; no file above is called admiral.
    PackageContents p;
    p.header.model_name.set("Admiral");
    p.img_imports = {import("models\\gta3.img", "admiral.dff"), import("models\\gta3.img", "admiral.txd")};
    p.settings_lines = {{1, std::string("1.0") + '\0'}};
    auto shadows = mod_loader_shadows_of(fs, game, p, kSanAndreas, ChosenModel::named("Infernus"));
    // The full text is compared, so the mods that must not appear are checked as well: the .bak
    // file, the Bullet's folder, the hidden folder and the one the ini ignores. Each shadow is one
    // line, the file first and then what it hides.
    EXPECT_EQ(describe_mod_loader_shadows(shadows),
              "\nOther Mod\\models\\INFERNUS.DFF: infernus.dff"
              "\nOther Mod\\readme.txt: handling.cfg: INFERNUS"
              "\nTextures\\gta3.img\\infernus.txd: infernus.txd");

    // For the package's own vehicle nothing of the Infernus hides it; nor in a game without Mod Loader.
    EXPECT_TRUE(mod_loader_shadows_of(fs, game, p, kSanAndreas, ChosenModel::named("Admiral")).empty());
    // The other mods' files stay where they are; with the module gone nothing loads them, so the
    // call that found three shadows must now find none.
    std::filesystem::remove(test::native_path(game + "\\" + kModLoaderAsi));
    EXPECT_TRUE(mod_loader_shadows_of(fs, game, p, kSanAndreas, ChosenModel::named("Infernus")).empty());
}

// Each text goes through mod_loader_vehicle_line and, if accepted, back through
// mod_loader_read_line. The round trip shows that what is written is also understood, by the right
// reader and with the author's values, and not merely that it looks right.
TEST(ModLoaderReadme, AuthorsLayoutsAreWrittenAsModLoadersReadersTakeThem) {
    using enum DataFileKind;
    set_language_index(1);
    // The values without the vehicle's key, as a package carries them; the accepted line is this
    // text with the key in front.
    const std::string infernus_handling =
        "1400.0 2725.3 1.5 0.0 0.0 -0.25 70 0.70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0 1.2 0.19 0.0 0.25 "
        "-0.10 0.5 0.4 0.37 0.72 95000 40002004 C04000 1 1 1";
    // Takes its text by value, so calls can be nested and the stock line stays unchanged. The
    // piece to replace has to occur in it, as replace throws otherwise.
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    // The writer mends layout and not content: ".7" becomes "0.7", capitals in class and part
    // names are lowered, and four colour numbers are regrouped into pairs, or into fours for a
    // car4 vehicle. A number of the wrong kind, such as 5.0 gears, or a wrong count of fields is
    // refused and not guessed at.
    struct Case {
        const char* what;
        const char* vehicle;
        DataFileKind kind;
        std::string text;
        std::string line;   // the line written; empty: refused
        const char* error;  // a piece of the refusal
        const char* section = "";
    } cases[] = {
        // vehicles.ide
        {"upper-case class, reals without a leading digit", "Infernus", vehicles, "null, EXECUTIVE, 5, 0, 0, -1, .7, .7, 0",
         "411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0, -1, 0.7, 0.7, 0", nullptr, "cars"},
        {"eleven fields, no blanks", "Infernus", vehicles, "null,executive,5,0,0",
         "411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0", nullptr, "cars"},
        {"a plane, tabs", "Shamal", vehicles, "shamal\tignore\t5\t0\t0\t-1\t0.62\t0.62\t-1",
         "519, shamal, shamal, plane, SHAMAL, SHAMAL, shamal, ignore, 5, 0, 0, -1, 0.62, 0.62, -1", nullptr, "cars"},
        {"a bike", "PCJ-600", vehicles, "bikev, motorbike, 10, 0, 0, -1, .6, .6, -1", "", nullptr, "cars"},
        {"a real where the wheel model's number is read", "Infernus", vehicles, "null, executive, 5, 0, 0, 0.7, 0.7", "",
         "\"0.7\" (data\\vehicles.ide)"},
        {"a class no reader knows", "Infernus", vehicles, "null, classy, 5, 0, 0", "", "\"classy\""},
        {"ten fields", "Infernus", vehicles, "null, executive, 5, 0", "", "for data\\vehicles.ide"},
        {"sixteen fields", "Infernus", vehicles, "null, executive, 5, 0, 0, -1, 0.7, 0.7, 0, 1", "", "for data\\vehicles.ide"},
        // handling.cfg
        {"the stock line", "Infernus", handling, infernus_handling, "INFERNUS " + infernus_handling, nullptr, "main"},
        {"reals without a leading digit, commas", "Infernus", handling,
         replaced(replaced(replaced(infernus_handling, "0.70 0.8 0.50", ".70,.8,.50"), "-0.10", "-.10"), "0.51", ".51"),
         "INFERNUS " + infernus_handling, nullptr, "main"},
        {"a boat's main line", "Squalo", handling,
         "2200.0 29333.3 1.0 0.0 0.0 0.0 42 3.00 15.0 .65 5 190.0 3.0 5.0 R P 0.02 0.00 0 24.0 0.45 5.0 0.0 0.10 0.05 "
         "0.0 0.0 0.2 0.33 60000 8000400 0 0 1 0",
         "", nullptr, "main"},
        {"gears written as a real", "Infernus", handling, replaced(infernus_handling, " 5 240.0", " 5.0 240.0"), "", "\"5.0\""},
        {"a real with a suffix", "Infernus", handling, replaced(infernus_handling, "1400.0", "1400.0f"), "", "\"1400.0f\""},
        {"two letters where one is read", "Infernus", handling, replaced(infernus_handling, "4 P", "4WD P"), "", "\"4WD\""},
        {"twenty fields", "Infernus", handling, "1400.0 2725.3 1.5 0.0 0.0 -0.25 70 0.70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0",
         "", "for data\\handling.cfg"},
        // carcols.dat
        {"two pairs written as four numbers", "Infernus", carcols, "1,1,3,3", "infernus, 1,1, 3,3", nullptr, "car"},
        {"the stock layout of bravura", "Bravura", carcols, "34,34, 35,35, 37,37,39,39", "bravura, 34,34, 35,35, 37,37, 39,39", nullptr,
         "car"},
        {"blanks and tabs", "Infernus", carcols, "12 1\t64 1", "infernus, 12,1, 64,1", nullptr, "car"},
        {"a car4 vehicle", "Camper", carcols, "1,31,1,0, 1,31,1,0", "camper, 1,31,1,0, 1,31,1,0", nullptr, "car4"},
        {"a car4 vehicle written in pairs", "Squalo", carcols, "0,0, 0,1, 1,5, 1,1", "squalo, 0,0,0,1, 1,5,1,1", nullptr, "car4"},
        {"an odd count", "Infernus", carcols, "1,1,3", "", "for data\\carcols.dat"},
        {"six numbers for a car4 vehicle", "Camper", carcols, "1,31,1,0,1,31", "", "for data\\carcols.dat"},
        {"a sign", "Infernus", carcols, "1,1,-3,3", "", "\"-3\""},
        // carmods.dat
        {"parts in upper case, no blanks", "Infernus", carmods, "NTO_B_L,nto_b_s", "infernus, nto_b_l, nto_b_s", nullptr, "mods"},
        {"wheels are no parts of this list", "Infernus", carmods, "nto_b_l, wheel_sr6", "", "\"wheel_sr6\""},
        {"nineteen parts", "Infernus", carmods,
         "nto_b_l nto_b_s nto_b_tw exh_b_l exh_b_t spl_b_bab_m lgt_b_rspt rf_b_sc_r bnt_b_sc_l bnt_b_sc_m bntl_b_ov "
         "bntl_b_sq wg_l_b_ssk wg_r_b_ssk fbb_b_a bbb_b_a misc_a_b misc_b_b misc_c_b",
         "", "for data\\carmods.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.text);
        auto line = mod_loader_vehicle_line(c.vehicle, c.kind, c.text);
        // The error field decides whether a refusal is expected. The message has to name the
        // offending value or the data file, and Mod Loader as well.
        if (c.error) {
            ASSERT_FALSE(line) << *line;
            EXPECT_NE(line.message().find(c.error), std::string::npos) << line.message();
            EXPECT_NE(line.message().find("Mod Loader"), std::string::npos) << line.message();
            continue;
        }
        ASSERT_TRUE(line) << line.message();
        // An accepted case may leave the line empty, as the PCJ-600 and the Squalo's handling do;
        // its exact text is then not compared, but it is still read back below.
        if (!c.line.empty()) {
            EXPECT_EQ(*line, c.line);
        }
        ModLoaderLineRead read = mod_loader_read_line(*line);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.section, c.section);
        const std::string key(*vehicle_key_for(c.vehicle, c.kind));
        // In vehicles.ide a line is known by its model number, 411 for the Infernus, so the
        // catalogue's number is expected there; in the other files it is the vehicle's key,
        // compared without case.
        EXPECT_EQ(lower(read.key), c.kind == vehicles ? std::to_string(kVehicleCatalogue[static_cast<std::size_t>(
                                                                      find_vehicle_index(c.vehicle))].model_id)
                                               : lower(key));
        // Every value the author wrote, after the key the installation puts first.
        std::vector<std::string> want = fields(key);
        // The author's text is split as written. same_values then accepts ".7" against the "0.7"
        // read back, so mended layout passes and a lost or changed value does not.
        for (const std::string& f : fields(c.text)) want.push_back(f);
        EXPECT_TRUE(same_values(read.values, want)) << *line;
    }
}

// The readers themselves on lines as the game's data files and authors lay them out.
TEST(ModLoaderReadme, TheReadersTakeWhatModLoaderTakesAndLeaveTheRest) {
    using enum DataFileKind;
    struct Case {
        const char* line;
        std::optional<DataFileKind> kind;  // none: no reader takes it
        const char* section;
        std::size_t values;
    } cases[] = {
        {"infernus, 1,1,3,3", carcols, "car4", 5},  // what the in-place layout writes: one quad, not two pairs
        {"infernus, 1,1, 3,3", carcols, "car", 5},
        {"infernus,\t1,1, 3,3", carcols, "car", 5},
        {"bravura, 34,34, 35,35, 37,37,39,39", std::nullopt, "", 0},
        {" infernus, 1,1, 3,3", std::nullopt, "", 0},           // a leading blank matches no pattern
        {"infernus, 1,1, 3,3 ; a comment", carcols, "car", 5},
        {"nocar, 1,1, 3,3", std::nullopt, "", 0},               // not a model of the game
        {"411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0, -1, .7, .7, 0", vehicles, "cars", 12},
        {"411, infernus, infernus, CAR, INFERNUS, INFERNU, null, executive, 5, 0, 0", std::nullopt, "", 0},
        {"411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0, 0.7", vehicles, "cars", 11},
        {"INFERNUS 1400.0 2725.3 1.5 0.0 0.0 -0.25 70 .70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0 1.2 0.19 "
         "0.0 0.25 -0.10 0.5 0.4 0.37 0.72 95000 40002004 C04000 1 1 1",
         std::nullopt, "", 0},
        {"infernus, nto_b_s, NTO_B_L", std::nullopt, "", 0},
        {"infernus nto_b_s nto_b_l", carmods, "mods", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ModLoaderLineRead r = mod_loader_read_line(c.line);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.section, c.section);
        EXPECT_EQ(r.values.size(), c.values);
    }
    // A comma and a tab each become one blank and runs are not merged, so the comma and tab after
    // "a" leave two blanks. The text from ";" on is cut.
    EXPECT_EQ(mod_loader_trim_line("a,\tb  c;d"), "a  b  c");
    // "#" cuts as well, and blanks before it go. Those at the start of the line stay, which is why
    // an indented line matches no reader's pattern.
    EXPECT_EQ(mod_loader_trim_line("  a # b"), "  a");
}

// Opened in binary mode and freed of its "\r" by hand, so the lines are the same on each platform.
// A file that cannot be opened gives an empty list and no error.
std::vector<std::string> stock_lines(const std::string& file) {
    std::ifstream in(test::reference_dir() + "/gta-sa-data/" + file, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The stock data files through the same readers, as they are (figures per file), and every stock
// line of every vehicle of the catalogue given to the installer as a package carries it (the
// settings part after the key) and written for Mod Loader: all taken, with the stock values.
TEST(ModLoaderReadme, EveryStockLineOfEveryVehicleIsTakenWithItsValues) {
    // Has to come before anything else, as the rest reads the stock files from the reference
    // folder.
    MV_REQUIRE_REFERENCE();
    // The sections of each file whose lines a reader takes, and the section a line of it is taken as.
    auto section_of = [](DataFileKind kind, const std::string& header, const std::string& line) -> std::string {
        // An empty result means that no reader is expected to take the line, and such lines are
        // left out of the counts.
        if (kind == DataFileKind::vehicles) return header == "cars" ? "cars" : "";
        // handling.cfg has no section headers; the first character tells the sort of line, and the
        // check for an empty line must come before it is looked at.
        if (kind == DataFileKind::handling) return line.empty() ? "" : line[0] == '%' ? "boat" : line[0] == '!' ? "bike" : line[0] == '$' ? "plane"
                                                : line[0] == '^' ? "anim" : "main";
        if (kind == DataFileKind::carcols) return header == "car" || header == "car4" ? header : "";
        return header == "mods" ? "mods" : "";
    };
    for (DataFileKind kind : kDataFileKinds) {
        const char* const file = kStockFiles[static_cast<int>(kind)];
        SCOPED_TRACE(file);
        // As they are.
        int lines = 0, taken = 0;
        // Carried from line to line: the section a data line belongs to is known only from the
        // header last seen.
        std::string header;
        std::vector<std::string> dropped;
        for (const std::string& raw : stock_lines(file)) {
            const std::string trimmed = mod_loader_trim_line(raw);
            const std::vector<std::string> f = fields(trimmed);
            if (f.empty()) continue;
            // A line of one field is a section's name or the "end" that closes it. handling.cfg is
            // left out, as it has no such headers.
            if (kind != DataFileKind::handling && f.size() == 1) {
                header = f[0] == "end" ? "" : f[0];
                continue;
            }
            const std::string section = section_of(kind, header, trimmed);
            if (section.empty()) continue;
            ++lines;
            // The reader is given the raw line, not the trimmed one, since this pass measures how
            // it copes with the file as it stands.
            ModLoaderLineRead r = mod_loader_read_line(raw);
            // The size test means that no more values were read than the line has, which keeps the
            // iterators below within f. Only the leading values are compared, so a line read in
            // part still counts as taken here. This pass prints figures and fails nothing.
            if (r.kind == kind && r.section == section && r.values.size() == std::min<std::size_t>(f.size(), r.values.size()) &&
                same_values(r.values, std::vector<std::string>(f.begin(), f.begin() + static_cast<long>(r.values.size()))))
                ++taken;
            else if (dropped.size() < 3)
                dropped.push_back(raw);
        }
        std::printf("stock %s as it is: %d of %d lines taken", file, taken, lines);
        // At most three lines are kept as examples, each cut to 48 characters.
        for (const std::string& d : dropped) std::printf("; e.g. \"%s\"", d.substr(0, 48).c_str());
        std::printf("\n");

        // As this installer writes them, for every vehicle.
        int vehicles = 0, written = 0;
        // The rows below kVehicleRowCount are the vehicles; the entry at that index is a weapon,
        // which the last test uses.
        for (int row = 0; row < kVehicleRowCount; ++row) {
            const std::string vehicle = kVehicleCatalogue[static_cast<std::size_t>(row)].display_name;
            const std::string key(*vehicle_key_for(vehicle, kind));
            // The file is searched from its top for each vehicle, so the section left over from
            // the search before must not carry on.
            header.clear();
            std::string stock, section;
            for (const std::string& line : stock_lines(file)) {
                const std::vector<std::string> f = fields(mod_loader_trim_line(line));
                if (kind != DataFileKind::handling && f.size() == 1) header = f[0] == "end" ? "" : f[0];
                // In vehicles.ide the key covers the first six fields, so a matching start is
                // enough. Elsewhere it is a single name, and the character after it must be a
                // separator, or a key that merely begins a longer name would find the wrong line.
                const bool match = kind == DataFileKind::vehicles ? line.rfind(key, 0) == 0
                                             : line.rfind(key, 0) == 0 && line.size() > key.size() &&
                                                   std::string(kind == DataFileKind::handling ? " \t" : ",").find(line[key.size()]) != std::string::npos;
                // The first matching line inside a section that counts is used, and the search
                // ends there.
                if (match && !section_of(kind, header, line).empty()) {
                    stock = line;
                    section = section_of(kind, header, line);
                    break;
                }
            }
            // Not each vehicle has a line in each file; those without one are left out of the
            // figures and are no failure.
            if (stock.empty()) continue;
            ++vehicles;
            SCOPED_TRACE(vehicle);
            // Cuts the key off, as a package carries only what follows it. The separators next to
            // it go as well, and for the two files whose keys are followed by a comma that
            // includes the comma.
            std::string text = stock.substr(key.size());
            text = text.substr(text.find_first_not_of(kind == DataFileKind::carcols || kind == DataFileKind::carmods ? ", \t" : " \t"));
            auto line = mod_loader_vehicle_line(vehicle, kind, text);
            if (!line) {
                // Recorded without stopping, so one run shows each vehicle whose line is refused.
                ADD_FAILURE() << line.message() << "\n" << stock;
                continue;
            }
            ModLoaderLineRead r = mod_loader_read_line(*line);
            // Stricter than the first pass: all the values of the stock line have to come back,
            // not just the leading ones.
            const bool ok = r.kind == kind && r.section == section && same_values(r.values, fields(mod_loader_trim_line(stock)));
            EXPECT_TRUE(ok) << stock << "\n" << *line;
            written += ok;
        }
        std::printf("stock %s written for Mod Loader: %d of %d vehicles' lines taken with their values\n",
                    file, written, vehicles);
    }
}

TEST(ModLoaderReadme, AWeaponHasNoLinesAndAnUnknownModelIsRefused) {
    PackageContents p;
    // There is a settings line, so an empty result below comes from the weapon and not from a
    // package with nothing to say.
    p.settings_lines = {{1, std::string("1.0 2.0") + '\0'}};
    auto weapon = mod_loader_readme(p, kVehicleCatalogue[kVehicleRowCount].display_name);
    ASSERT_TRUE(weapon) << weapon.message();
    // A weapon is a success with no text, while an unknown name is an error, so a misspelt model
    // cannot pass for one that needs no lines.
    EXPECT_EQ(*weapon, "");
    EXPECT_FALSE(mod_loader_readme(p, "No such car"));
}

}  // namespace
}  // namespace mv
