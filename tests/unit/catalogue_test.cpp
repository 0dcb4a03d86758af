/*
 * Checks the built-in table of vehicles, weapons and items against the game's own data files and
 * against expected values written out here, then checks the code that reads it: the lookups by
 * name, the picker windows and the JSON listing. The helpers cut a data file into lines and a line
 * into fields for the comparison with the game's files. Rows below kVehicleRowCount are vehicles
 * and the rest up to kVehicleCount are weapons and items, and the two ranges follow different
 * rules throughout. The tests hand no state to each other; the one that alters rows does so in its
 * own copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/pickers.h"
#include "catalogue/vehicles.h"
#include "marvenko/commands.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

namespace mv {
namespace {

// Keeps the bytes as read_file returns them, line ends included, because lines_of splits on those.
std::string text_of(const std::string& path) {
    Bytes b = test::read_file(path);
    return std::string(b.begin(), b.end());
}

// Only a carriage return with a line feed ends a line. Empty lines are kept, and text behind the
// last line end is left out: "a\r\n\r\nb" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(text.substr(at, end - at));
    return out;
}

// Fields of an item definition line as the game reads them: separated by commas and blanks.
struct Field {
    std::string text;
    std::size_t end;  // offset just behind the field in the line
};
// A run of commas and blanks counts as one separator, so a missing comma does no harm but an empty
// field would vanish. In "445, \tadmiral" the second field starts at offset 6 and its end is 13.
std::vector<Field> fields_of(const std::string& line) {
    std::vector<Field> out;
    // Built once and shared by all calls, since the tests split a line and a prefix for every
    // vehicle row.
    static const std::regex token("[^ \t,]+");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), token); it != std::sregex_iterator(); ++it)
        out.push_back({it->str(), static_cast<std::size_t>(it->position() + it->length())});
    return out;
}

// Every row must find its own line in the game's unchanged files, or the data file editor and the
// model file naming work on the wrong model (or on none).
TEST(VehicleCatalogue, RowsMatchTheStockDataFiles) {
    MV_REQUIRE_REFERENCE();
    const std::string dir = test::reference_dir() + "/gta-sa-data/";
    auto ide = lines_of(text_of(dir + "vehicles.ide"));
    auto weapons = lines_of(text_of(dir + "default.ide"));
    auto handling = lines_of(text_of(dir + "handling.cfg"));

    std::set<int> ids;
    for (int i = 0; i < kVehicleRowCount; ++i) {
        const VehicleRecord& r = kVehicleCatalogue[i];
        SCOPED_TRACE(r.display_name);
        const std::string prefix = r.ide_prefix;
        // The pointers lead into ide, which must stay unchanged while they are in use.
        std::vector<const std::string*> found;
        for (const auto& line : ide)
            if (line.starts_with(prefix)) found.push_back(&line);
        // None would leave a row without its line, and two would make the match ambiguous. The
        // assertion also guards found[0] below.
        ASSERT_EQ(found.size(), 1u) << "lines of vehicles.ide that begin with the prefix";
        const std::string& line = *found[0];

        // The prefix ends with the comma that closes the sixth field (the Utility Van's the
        // seventh), wherever the line leaves out a comma.
        auto f = fields_of(line);
        std::size_t count = std::string(r.display_name) == "Utility Van" ? 7 : 6;
        // At least one field must follow the prefix, so it ends inside the line; this also makes
        // the fixed indexes into f below valid.
        ASSERT_GE(f.size(), count + 1);
        EXPECT_EQ(fields_of(prefix).size(), count);
        // For the Admiral the sixth field ends at offset 50, where its comma stands, and 50 + 1 is
        // the prefix's length of 51. With no comma behind the field, find returns npos, the sum
        // wraps to 0 and the check fails.
        EXPECT_EQ(line.find(',', f[count - 1].end) + 1, prefix.size());

        EXPECT_EQ(r.model_id, std::stoi(f[0].text));
        EXPECT_EQ(f[1].text, r.model_name);
        // Index 4 holds for the Dodo as well, whose line lacks a comma between its second and
        // third field: splitting on commas alone would move the handling name to index 3.
        EXPECT_EQ(f[4].text, r.handling_name);
        EXPECT_TRUE(ids.insert(r.model_id).second) << "model number used twice";

        // The handling editor matches the name followed by a blank and the first number.
        bool in_handling = false;
        // The blank or tab behind the name is part of the match, because one name can begin
        // another: POLICE would otherwise be found in a line for POLICE_LA.
        for (const auto& h : handling)
            in_handling |= h.starts_with(std::string(r.handling_name) + " ") ||
                           h.starts_with(std::string(r.handling_name) + "\t");
        EXPECT_TRUE(in_handling) << "no line of handling.cfg for " << r.handling_name;
    }
    // Together with the uniqueness check above, these three lines prove that the vehicles use
    // every number from 400 to 611 exactly once, since 611 - 400 + 1 is 212.
    EXPECT_EQ(ids.size(), 212u);
    EXPECT_EQ(*ids.begin(), 400);
    EXPECT_EQ(*ids.rbegin(), 611);

    for (int i = kVehicleRowCount; i < kVehicleCount; ++i) {
        const VehicleRecord& r = kVehicleCatalogue[i];
        SCOPED_TRACE(r.display_name);
        int matches = 0;
        // An item's prefix is stored without its closing comma, unlike a vehicle's. The comma is
        // added here so that the last name has to match whole and not just as the start of a
        // longer one.
        for (const auto& line : weapons)
            if (line.starts_with(std::string(r.ide_prefix) + ",")) ++matches;
        EXPECT_EQ(matches, 1) << r.ide_prefix;
        // Items carry no number, handling name or model name of their own; 0 and empty texts stand
        // in those fields, and vehicle_key_for passes the empty text on.
        EXPECT_EQ(r.model_id, 0);
        EXPECT_STREQ(r.handling_name, "");
        EXPECT_STREQ(r.model_name, "");
    }
}

// The categories with their rows in catalogue order, as the picker choice and the car picker's tabs
// expect them.
const std::map<int, std::vector<std::string>> kCategories = {
    {0, {"Admiral", "Alpha", "Baggage Handler", "Bandito", "Banshee", "BF injection", "Blade",
             "Blista Compact", "Bloodring", "Bravura", "Broadway", "Buccaneer", "Buffalo", "Bullet",
             "Cabbie", "Cadrona", "Cheetah", "Clover", "Club", "Comet", "Elegant", "Elegy", "Emperor",
             "Esperanto", "Euros", "Feltzer", "Flash", "Fortune", "Glendale", "Glenshit", "Greenwood",
             "Hermes", "Hotknife", "Hotring Racer", "Hotring Racer A", "Hotring Racer B", "Hustler",
             "Infernus", "Jester", "Majestic", "Manana", "Merit", "Nebula", "Oceanic", "Perennial",
             "Phoenix", "Picador", "Police LS", "Police SF", "Police LV", "Premier", "Previon", "Primo",
             "Regina", "Remington", "Romero", "Sabre", "Savanna", "Sentinel", "Slamvan", "Solair",
             "Stafford", "Stallion", "Stratum", "Stretch", "Sultan", "Sunrise", "Super GT", "Sweeper",
             "Tahoma", "Tampa", "Taxi", "Tornado", "Towtruck", "Tug", "Turismo", "Uranus", "Utility Van",
             "Vincent", "Virgo", "Voodoo", "Washington", "Willard", "Windsor", "ZR-350", "Intruder"}},
    {1, {"Ambulance", "Barracks", "Benson", "Boxburg", "Boxville", "Burrito", "Camper", "Cement", "DFT-30",
             "Dune", "Enforcer", "Flatbed", "Journey", "Linerunner", "Moonbeam", "Mr Whoopee", "Mule",
             "News Van", "Packer", "Petrol", "Pony", "Roadtrain", "Rumpo", "Securicar", "Topfun",
             "Trashmaster", "Walton", "Yankee"}},
    {2, {"Bobcat", "FBI Rancher", "Huntley", "Landstalker", "Mesa", "Monster", "Monster A", "Monster B",
             "Patriot", "Police Ranger", "Rancher", "Rnchlure", "Sadler", "Sadlshit", "Sandking",
             "Yosemite"}},
    {3, {"Bus", "Caddy", "Coach", "Combine Harvester", "Dozer", "Dumper", "FBI Truck", "Firetruck",
             "Firetruck LA", "Forklift", "HotDog Van", "Kart", "Mower", "Quad", "SWAT", "Tractor"}},
    {4, {"BF-400", "Faggio", "FCR-900", "Freeway", "NRG-500", "PCJ-600", "Pizzaboy", "Police Bike",
             "Sanchez", "Wayfarer"}},
    {5, {"Bike", "BMX", "Mountain Bike"}},
    {6, {"Andromada", "AT-400", "Beagle", "Crop Duster", "Dodo", "Hydra", "Nevada", "Rustler", "Shamal",
             "Skimmer", "Stuntplane"}},
    {7, {"Cargobob", "Hunter", "Leviathan", "Maverick", "News Maverick", "Police Maverick", "Raindance",
             "Sea Sparrow", "Sparrow"}},
    {8, {"Coastguard", "Dinghy", "Jetmax", "Launch", "Marquis", "Predator", "Reefer", "Speeder", "Squalo",
             "Tropic", "Vortex"}},
    {9, {"Brown Streak", "Freight"}},
    {10, {"Freibox", "Freiflat", "StreakC"}},
    {11, {"Artict1", "Artict2", "Artict3", "Bagbox A", "Bagbox B", "Farm Trailer", "Petro Trailer",
             "Tugstair", "Utility Trailer"}},
    {12, {"Rhino"}},
    {13, {"Tram"}},
    {14, {"RC Goblin", "RC Raider"}},
    {15, {"RC Bandit"}},
    {16, {"RC Tiger"}},
    {17, {"RC Baron"}},
    {18, {"RC Cam"}},
    {19, {"Brass Knuckles", "Baseball Bat", "Nightstick", "Pool Cue", "Golf Club", "Shovel", "Knife",
             "Katana", "Chainsaw", "9mm", "Silenced 9mm", "Desert Eagle", "Tec9", "Micro SMG", "MP5",
             "Shotgun", "Sawnoff Shotgun", "Combat Shotgun", "M4", "AK47", "Rifle", "Sniper Rifle",
             "Flame Thrower", "Minigun", "Rocket Launcher", "Stinger", "Molotov Cocktail", "Grenade",
             "Tear Gas", "Remote Explosives", "Spraycan", "Camera", "Fire Extinguisher", "Thermal Goggles",
             "NV Goggles", "Remote Detonator", "Cane", "Flowers", "Dildo 1", "Dildo 2", "Vibrator 1",
             "Vibrator 2", "Cell Phone"}},
    {20, {"Missile"}},
    {21, {"Box Big"}},
    {22, {"Box Small"}},
    {23, {"Armour"}},
    {24, {"Parachute"}},
    {25, {"Jetpack"}},
    {26, {"Flare"}},
};

TEST(VehicleCatalogue, CategoriesRowsAndOrder) {
    std::map<int, std::vector<std::string>> got;
    std::set<std::string> names;
    for (const auto& r : kVehicleCatalogue) {
        // Rows are appended in table order, so the comparison with kCategories below checks the
        // order within each category as well as its members. That is why Intruder, at row 211,
        // stands last among the cars there.
        got[static_cast<int>(r.category)].push_back(r.display_name);
        // Lookups go by display name, so two rows with the same one could not be told apart.
        EXPECT_TRUE(names.insert(r.display_name).second) << "display name twice: " << r.display_name;
        // A model's UTF-8 text looks its row up as it is: the names are the same in Windows-1251.
        for (const char* c = r.display_name; *c; ++c)
            EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << "not ASCII: " << r.display_name;
        // The loop variable is a reference, so its distance from the table's start is the row
        // number. The category must say "vehicle" for rows 0 to 211 and for none from 212 on.
        EXPECT_EQ(is_vehicle_category(r.category), &r - kVehicleCatalogue.data() < kVehicleRowCount)
            << r.display_name;
    }
    EXPECT_EQ(got, kCategories);

    // Rows whose number other parts of the program rely on, with their full contents where the
    // number alone does not show a quirk (missing comma, one field more, tabs between fields).
    struct Row {
        int index;
        const char* name;
        int category;
        int model_id;
        const char* ide_prefix;
        const char* handling_name;
        const char* model_name;
    };
    const Row rows[] = {
        {0, "Admiral", 0, 445, "445, \tadmiral, \tadmiral, \tcar, \t\tADMIRAL, \tADMIRAL,", "ADMIRAL", "admiral"},
        {13, "Barracks", 1, 433, "433, \tbarracks, \tbarracks, \tcar, \t\tBARRACKS, \tBARRCKS,", "BARRACKS",
         "barracks"},
        {18, "Bike", 5, 509, "509,\tbike,\t\tbike,\t\tbmx, \t\tCHOPPERB, \tBIKE,", "CHOPPERB", "bike"},
        {50, "Dodo", 6, 593, "593,\tdodo\t\tdodo, \t\tplane, \t\tDODO,\t \tDODO,", "DODO", "dodo"},
        {128, "Police LS", 0, 596, "596, \tcopcarla, \tcopcarla, \tcar, \t\tPOLICE_LA, \tPOLICAR,", "POLICE_LA",
         "copcarla"},
        {141, "RC Bandit", 15, 441, "441, \trcbandit, \trcbandit, \tcar, \t\tRCBANDIT, \tRCBANDT,", "RCBANDIT",
         "rcbandit"},
        {198, "Utility Van", 0, 552, "552, \tutility,\tutility,\tcar, \t\tUTILITY, \tUTILITY, \tvan,", "UTILITY",
         "utility"},
        {211, "Intruder", 0, 546, nullptr, nullptr, nullptr},
        {212, "Brass Knuckles", 19, 0, "331, brassknuckle, brassknuckle", "", ""},
        {245, "Parachute", 24, 0, "371, gun_para, gun_para", "", ""},
        {248, "Jetpack", 25, 0, "370, jetpack, jetpack", "", ""},
        {256, "Cell Phone", 19, 0, nullptr, nullptr, nullptr},
        {257, "Box Big", 21, 0, nullptr, nullptr, nullptr},
        {258, "Box Small", 22, 0, nullptr, nullptr, nullptr},
        {259, "Flare", 26, 0, nullptr, nullptr, nullptr},
        {260, "Missile", 20, 0, nullptr, nullptr, nullptr},
        {261, "Armour", 23, 0, nullptr, nullptr, nullptr},
    };
    for (const Row& want : rows) {
        const VehicleRecord& r = kVehicleCatalogue[want.index];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(r.display_name, want.name);
        EXPECT_EQ(static_cast<int>(r.category), want.category);
        EXPECT_EQ(r.model_id, want.model_id);
        // A null prefix in the list above means that only the number, name, category and model
        // number of that row are pinned.
        if (want.ide_prefix) {
            EXPECT_STREQ(r.ide_prefix, want.ide_prefix);
            EXPECT_STREQ(r.handling_name, want.handling_name);
            EXPECT_STREQ(r.model_name, want.model_name);
        }
    }
}

TEST(VehicleCatalogue, Lookups) {
    struct Case {
        const char* name;
        int index;
    };
    // A name has to match exactly: other case, a trailing blank, an empty text and a shortened
    // name all give -1. "Banshe" is the caption the picker shows for the Banshee, so a caption
    // does not serve as a lookup name.
    for (const Case& c : {Case{"Admiral", 0}, Case{"Armour", 261}, Case{"NV Goggles", 247},
                          Case{"admiral", -1}, Case{"Admiral ", -1}, Case{"", -1}, Case{"Banshe", -1}})
        EXPECT_EQ(find_vehicle_index(c.name), c.index) << c.name;

    using enum DataFileKind;
    // The data file decides which field is the key: the model name for carcols and carmods, the
    // handling name for handling, and the line prefix for vehicles.
    EXPECT_EQ(vehicle_key_for("Squalo", carcols), "squalo");
    EXPECT_EQ(vehicle_key_for("Squalo", carmods), "squalo");
    EXPECT_EQ(vehicle_key_for("Squalo", handling), "SQUALO");
    EXPECT_EQ(vehicle_key_for("Admiral", vehicles), "445, \tadmiral, \tadmiral, \tcar, \t\tADMIRAL, \tADMIRAL,");
    // A known row without such a key gives an empty text, while an unknown name, as with the
    // Hovercraft below, gives nullopt. Callers have to tell the two apart.
    EXPECT_EQ(vehicle_key_for("Brass Knuckles", handling), "");
    EXPECT_EQ(vehicle_key_for("Katana", vehicles), "339, katana, katana");
    EXPECT_EQ(vehicle_key_for("Hovercraft", vehicles), std::nullopt);
    // A stored number outside 0 to 3 names no data file, so no key is asked for.
    EXPECT_EQ(data_file_kind(2), carcols);
    EXPECT_EQ(data_file_kind(4), std::nullopt);
    EXPECT_EQ(data_file_kind(-1), std::nullopt);

    // A window's own copy is searched by the same rules and never read past a field's width.
    VehicleCatalogue rows;
    fill_vehicle_catalogue(rows);
    // Comparing raw memory covers the bytes behind each text's terminator too, so the copy must be
    // exact and not merely hold equal strings.
    EXPECT_EQ(0, std::memcmp(&rows, &kVehicleCatalogue, sizeof rows));
    // Filling the whole field leaves no terminating zero, so only the field's width can stop a
    // reader from running on into the next one.
    std::memset(rows[5].display_name, 'x', sizeof rows[5].display_name);
    std::memset(rows[5].model_name, 'y', sizeof rows[5].model_name);
    // The field is 52 bytes wide: a name that fills it is still found, and one of 53 is not cut
    // down to fit. The model name read below ends at its own width of 40 in the same way.
    EXPECT_EQ(find_vehicle_index(rows, std::string(52, 'x')), 5);
    EXPECT_EQ(find_vehicle_index(rows, std::string(53, 'x')), -1);
    EXPECT_EQ(vehicle_key_for(rows, std::string(52, 'x'), carcols), std::string(40, 'y'));
}

TEST(ModelPickers, OfferCatalogueModels) {
    auto windows = picker_windows();
    ASSERT_EQ(windows.size(), 24u);
    std::map<std::string, int> shown;  // catalogue rows that receive a picture
    for (std::size_t w = 0; w < windows.size(); ++w) {
        // Forms are numbered from 5 on, so window 0 is TForm5 and window 23 is TForm28.
        EXPECT_EQ(windows[w].form, "TForm" + std::to_string(w + 5));
        for (std::size_t p = 0; p < windows[w].pages.size(); ++p) {
            for (const PickerEntry& e : windows[w].pages[p].entries) {
                const int row = find_vehicle_index(e.display_name);
                EXPECT_GE(row, 0) << windows[w].form << ": " << e.display_name;
                // EXPECT_GE does not end the test, so without this check a name that is not found
                // would index the table with -1.
                if (row >= 0) {
                    const auto category = kVehicleCatalogue[row].category;
                    EXPECT_GE(category, windows[w].first_category) << e.display_name;
                    EXPECT_LE(category, windows[w].last_category) << e.display_name;
                }
                // Only a window's first page is counted. The car window's other four pages hold 88
                // + 28 + 16 + 16 entries that show rows of its first page again.
                if (p == 0) ++shown[std::string(e.display_name)];
                // The caption is the text on show and the display name is the lookup key. They
                // differ for these two entries alone.
                if (e.display_name == "Banshee") EXPECT_EQ(e.caption, "Banshe");
                else if (e.display_name == "HotDog Van") EXPECT_EQ(e.caption, "Hotdog Van");
                else EXPECT_EQ(e.caption, e.display_name);
            }
        }
    }
    // Every row gets exactly one picture, weapons and items included.
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kVehicleCount));
    // shown has one entry per name and display names are unique, so its size above proves that no
    // row is missing and this loop that none is pictured twice.
    for (const auto& [name, count] : shown) EXPECT_EQ(count, 1) << name;

    const auto& car_pages = windows[0].pages;
    ASSERT_EQ(car_pages.size(), 5u);
    const std::size_t car_counts[] = {146, 88, 28, 16, 16};
    // The tab sheets are numbered in page order but the scroll boxes are not: page 3 has TabSheet4
    // with ScrollBox5, and page 4 has TabSheet5 with ScrollBox4.
    const char* boxes[] = {"ScrollBox1", "ScrollBox2", "ScrollBox3", "ScrollBox5", "ScrollBox4"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(car_pages[i].entries.size(), car_counts[i]);
        EXPECT_EQ(car_pages[i].tab_sheet, "TabSheet" + std::to_string(i + 1));
        EXPECT_EQ(car_pages[i].scroll_box, boxes[i]);
    }
    // The page departs from the catalogue here, where Mr Whoopee comes before Mule.
    EXPECT_EQ(car_pages[2].entries[15].display_name, "Mule");
    EXPECT_EQ(car_pages[2].entries[16].display_name, "Mr Whoopee");

    struct Case {
        VehicleCategory category;
        const char* form;
        int page;
    };
    for (const Case& c : {Case{VehicleCategory::cars, "TForm5", 1}, Case{VehicleCategory::jeeps, "TForm5", 3},
                          Case{VehicleCategory::other_vehicles, "TForm5", 4},
                          Case{VehicleCategory::boats, "TForm10", 0}, Case{VehicleCategory::weapons, "TForm21", 0},
                          Case{VehicleCategory::flare, "TForm28", 0}}) {
        PickerChoice choice = picker_for_category(c.category);
        // The window is an index into windows, with -1 for none, so it has to be checked before it
        // is used below.
        ASSERT_GE(choice.window, 0);
        EXPECT_EQ(windows[choice.window].form, c.form);
        // In the car window the cars open on page 1, because page 0 is the list of everything
        // there. Boats, weapons and the flare open on page 0.
        EXPECT_EQ(choice.page, c.page);
    }
    // 27 is one past the flare's 26, the highest category in use.
    EXPECT_EQ(picker_for_category(static_cast<VehicleCategory>(27)).window, -1);
}

TEST(CatalogueCommand, ListsEveryRowAsJson) {
    // The capture has to start before the command runs, and fetching the text ends it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(tool::cmd_catalogue({"--json"}), 0);
    auto rows = nlohmann::ordered_json::parse(testing::internal::GetCapturedStdout());
    // 212 vehicles and 50 weapons and items.
    ASSERT_EQ(rows.size(), 262u);
    // ordered_json keeps the keys as the command wrote them, so their order is checked too. In the
    // raw string \t is a backslash and a letter, which is how dump writes a tab.
    EXPECT_EQ(rows[0].dump(), R"({"display_name":"Admiral","category":0,"model_id":445,)"
                              R"("ide_prefix":"445, \tadmiral, \tadmiral, \tcar, \t\tADMIRAL, \tADMIRAL,",)"
                              R"("handling_name":"ADMIRAL","model_name":"admiral"})");
    EXPECT_EQ(rows[261]["display_name"], "Armour");
    EXPECT_EQ(rows[261]["category"], 23);

    testing::internal::CaptureStderr();
    EXPECT_NE(tool::cmd_catalogue({"--xml"}), 0);
    // The message has to name the switch that was refused, not only report a failure.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--xml"), std::string::npos);
}

}  // namespace
}  // namespace mv
