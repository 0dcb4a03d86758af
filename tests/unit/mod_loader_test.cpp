// Installing as a Mod Loader mod, the parts that decide and compose: whether a game folder runs
// Mod Loader, whether its modloader.ini would load a new mod, whether a package can be said as a
// Mod Loader mod at all, the mod folder's name, and the data lines its text file carries.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/vehicles.h"
#include "datafiles/vehicle_lines.h"
#include "install/mod_loader.h"
#include "language/language.h"
#include "marvenko/fake_game.h"
#include "platform/memory_settings.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

class ModLoaderTest : public ::testing::Test {
public:
    void SetUp() override {
        set_language_index(1);
        game = dir.file("game");
        tool::FakeGameOptions options;
        options.mod_loader = true;
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game, options));
    }
    void ini(const std::string& text) { test::write_file(game + "\\modloader\\modloader.ini", text); }

    TempDir dir;
    std::string game;
};

TEST_F(ModLoaderTest, ItIsFoundOnlyWithItsModuleItsFolderAndBothPlugins) {
    EXPECT_TRUE(detect_mod_loader(native_file_system(), game).installed);
    for (const char* marker : {kModLoaderAsi, kModLoaderStreamPlugin, kModLoaderDataPlugin, kModLoaderFolder}) {
        SCOPED_TRACE(marker);
        TempDir other;
        std::filesystem::copy(dir.native() / "game", other.native() / "game", std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(test::native_path(other.file("game") + "\\" + marker));
        ModLoaderPresence p = detect_mod_loader(native_file_system(), other.file("game"));
        EXPECT_FALSE(p.installed);
        // Without its folder the plugins are gone too; the folder is what is named.
        EXPECT_EQ(p.missing, std::string(marker));
    }
    TempDir plain;
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), plain.file("game")));
    EXPECT_FALSE(detect_mod_loader(native_file_system(), plain.file("game")).installed);
}

TEST_F(ModLoaderTest, TheIniKeepsOutANewFolderOnlyWhereItsProfileSaysSo) {
    const std::string name = "Sport Car";
    struct Case {
        const char* what;
        std::string text;
        bool ignored;
    } cases[] = {
        {"no settings at all", "", false},
        {"a profile that loads everything",
         "[Folder.Config]\r\nProfile = Default\r\n[Profiles.Default.Config]\r\nIgnoreAllMods = false\r\n"
         "ExcludeAllMods = false\r\n[Profiles.Default.IgnoreMods]\r\nold car\r\n",
         false},
        {"ignore all", "[Profiles.Default.Config]\nIgnoreAllMods = true\n", true},
        {"exclude all", "[Profiles.Default.Config]\nExcludeAllMods=TRUE\n", true},
        {"exclude all but this one by a wildcard",
         "[Profiles.Default.Config]\nExcludeAllMods = true\n[Profiles.Default.IncludeMods]\nsport*\n", false},
        {"ignored by a wildcard", "[Profiles.Default.IgnoreMods]\n*CAR\n", true},
        {"ignored by a ? wildcard", "[Profiles.Default.IgnoreMods]\nsport?car\n", true},
        {"priority 0", "[Profiles.Default.Priority]\nsport car = 0\n", true},
        {"another priority", "[Profiles.Default.Priority]\nSport Car = 50\n", false},
        {"another profile ignores all",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Default.Config]\nIgnoreAllMods = true\n"
         "[Profiles.Mine.Config]\nIgnoreAllMods = false\n",
         false},
        {"the profile in use ignores all",
         "[Folder.Config]\nProfile = Mine\n[Profiles.Mine.Config]\nIgnoreAllMods = true\n", true},
        {"no profile named: any one that ignores counts",
         "[Profiles.A.Config]\nIgnoreAllMods = false\n[Profiles.B.Config]\nIgnoreAllMods = 1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ini(c.text);
        auto why = mod_loader_ini_ignores(native_file_system(), game, name);
        EXPECT_EQ(why.has_value(), c.ignored) << why.value_or("");
    }
}

ImgImportRecord import(const std::string& archive, const std::string& name) {
    return {LengthText::composed(archive), fixed_entry_name(name), {0, 2048}};
}

TEST(ModLoaderEligibility, EachKindOfChangeIsEitherSaidAsAModOrKeptInTheGamesFiles) {
    set_language_index(1);
    struct Case {
        const char* what;
        std::function<void(PackageContents&)> add;
        const char* reason;  // a piece of the reason; nullptr: eligible
    } cases[] = {
        {"nothing", [](PackageContents&) {}, nullptr},
        {"entries into models\\gta3.img", [](PackageContents& p) { p.img_imports = {import("models\\gta3.img", "a.dff"), import("MODELS/GTA3.IMG", "a.txd")}; }, nullptr},
        {"settings lines", [](PackageContents& p) { p.settings_lines = {{0, "x"}, {1, "y"}, {2, "z"}, {3, "w"}}; }, nullptr},
        {"a loose model file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("models\\generic\\wheels.DFF"), {}, 1}}; }, nullptr},
        {"an entry into another archive", [](PackageContents& p) { p.img_imports = {import("models\\cutscene.img", "a.dff")}; }, "cutscene.img"},
        {"an entry removed", [](PackageContents& p) { p.img_removes = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("a.dff")}}; }, "removes entries"},
        {"a file deleted", [](PackageContents& p) { p.file_deletes = {{LengthText::composed("data\\x.dat")}}; }, "deletes files"},
        {"a text edit", [](PackageContents& p) { p.text_edits = {{LengthText::composed("data\\gta.dat"), {}}}; }, "edits text files"},
        {"a loose data file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("data\\handling.cfg"), {}, 1}}; }, "data\\handling.cfg"},
        {"a loose text file", [](PackageContents& p) { p.file_copies = {{LengthText::composed("readme.txt"), {}, 1}}; }, "readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackageContents p;
        c.add(p);
        auto why = mod_loader_ineligibility(p, 2);
        if (!c.reason) {
            EXPECT_FALSE(why) << *why;
        } else {
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
        }
    }
    EXPECT_TRUE(mod_loader_ineligibility(PackageContents{}, 1)) << "Mod Loader serves San Andreas here";
}

TEST_F(ModLoaderTest, TheModsFolderNameIsSafeAndNeverAnotherModsFolder) {
    FileSystem& fs = native_file_system();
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
    for (const auto& c : cases) EXPECT_EQ(mod_loader_folder_name(fs, game, c.mod_name), c.folder) << c.mod_name;

    // Folders of other mods (and a file) are taken, compared without case.
    std::filesystem::create_directories(test::native_path(game + "\\modloader\\sport car"));
    std::filesystem::create_directories(test::native_path(game + "\\modloader\\Sport Car (2)"));
    test::write_file(game + "\\modloader\\Sport Car (3)", std::string("a file"));
    EXPECT_EQ(mod_loader_folder_name(fs, game, "Sport Car"), "Sport Car (4)");
}

TEST_F(ModLoaderTest, TheQuestionIsOfferedOnlyWhereItCanBeKept) {
    FileSystem& fs = native_file_system();
    PackageContents eligible;
    eligible.header.mod_name.set("Sport Car");
    eligible.img_imports = {import("models\\gta3.img", "infernus.dff")};
    ModLoaderOffer offer = mod_loader_offer(fs, game, eligible, 2);
    EXPECT_TRUE(offer.found && offer.possible) << offer.reason;

    PackageContents removes = eligible;
    removes.img_removes = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("a.dff")}};
    offer = mod_loader_offer(fs, game, removes, 2);
    EXPECT_TRUE(offer.found);
    EXPECT_FALSE(offer.possible);
    EXPECT_EQ(offer.reason, "This game folder runs Mod Loader, but this mod is installed into the game's files: the "
                            "mod removes entries from the game's archive.");

    ini("[Profiles.Default.IgnoreMods]\nsport*\n");
    offer = mod_loader_offer(fs, game, eligible, 2);
    EXPECT_FALSE(offer.possible);
    EXPECT_NE(offer.reason.find("modloader.ini"), std::string::npos) << offer.reason;

    PackageContents uninstaller = eligible;
    uninstaller.header.install_mode = kUninstallerMode;
    EXPECT_FALSE(mod_loader_offer(fs, game, uninstaller, 2).found) << "an uninstaller asks nothing";

    MemorySettingsStore store;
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
    for (char c : line + ' ') {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            if (!field.empty()) out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return out;
}

std::vector<std::string> stock_lines(const std::string& file) {
    std::ifstream in(test::reference_dir() + "/gta-sa-data/" + file, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// For a car, a bike, a boat and a plane: the settings part of each stock line, given to the
// installer as a package carries it, comes back as the stock line itself, key first and in the
// stock layout, which is what Mod Loader reads out of a mod's text file.
TEST(ModLoaderReadme, TheLinesAreTheStockFilesOwnForTheChosenVehicle) {
    MV_REQUIRE_REFERENCE();
    const char* files[] = {"vehicles.ide", "handling.cfg", "carcols.dat", "carmods.dat"};
    for (const char* vehicle : {"Infernus", "PCJ-600", "Squalo", "Shamal"}) {
        SCOPED_TRACE(vehicle);
        PackageContents p;
        std::vector<std::string> want;
        for (int kind = 0; kind < 4; ++kind) {
            const std::string key(*vehicle_key_for(vehicle, kind));
            for (const std::string& line : stock_lines(files[kind])) {
                const bool match = kind == 0 ? line.rfind(key, 0) == 0
                                             : line.rfind(key, 0) == 0 && line.size() > key.size() &&
                                                   std::string(kind == 1 ? " \t" : ",").find(line[key.size()]) != std::string::npos;
                if (!match) continue;
                std::string text = line.substr(key.size());
                text = text.substr(text.find_first_not_of(kind >= 2 ? ", \t" : " \t"));
                p.settings_lines.push_back({static_cast<std::uint8_t>(kind), text + '\0'});
                want.push_back(line);
                break;
            }
        }
        ASSERT_GE(want.size(), 3u) << "vehicles.ide, handling.cfg and carcols.dat hold every vehicle";
        auto readme = mod_loader_readme(p, vehicle);
        ASSERT_TRUE(readme) << readme.message();
        std::vector<std::string> got;
        std::istringstream in(*readme);
        for (std::string line; std::getline(in, line);) {
            ASSERT_EQ(line.back(), '\r') << "CRLF after each line";
            line.pop_back();
            got.push_back(line);
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(files[p.settings_lines[i].file_type]);
            EXPECT_EQ(fields(got[i]), fields(want[i])) << got[i];
            const std::string key(*vehicle_key_for(vehicle, p.settings_lines[i].file_type));
            EXPECT_EQ(got[i].rfind(key, 0), 0u) << "key first, as the stock file spells it";
            if (p.settings_lines[i].file_type >= 2) {
                EXPECT_EQ(got[i].rfind(key + ", ", 0), 0u) << "the stock \"name, a,b\" layout";
            }
        }
    }
}

TEST(ModLoaderReadme, AWeaponHasNoLinesAndAnUnknownModelIsRefused) {
    PackageContents p;
    p.settings_lines = {{1, std::string("1.0 2.0") + '\0'}};
    auto weapon = mod_loader_readme(p, kVehicleCatalogue[kVehicleRowCount].display_name);
    ASSERT_TRUE(weapon) << weapon.message();
    EXPECT_EQ(*weapon, "");
    EXPECT_FALSE(mod_loader_readme(p, "No such car"));
}

}  // namespace
}  // namespace mv
