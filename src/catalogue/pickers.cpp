/*
 * Constant tables that say which pictures each picker window shows, and the lookup from a category
 * to the window and page to open. They are built from the bottom up: pages refer to entry arrays
 * and windows to pages through spans, so an array must be declared ahead of the table that uses
 * it. Position carries meaning, since picker_for_category returns plain indexes into the window
 * table and its pages. Display names are the link to the catalogue, where find_vehicle_index
 * compares them exactly, so a name has to match its row letter for letter.
 */
#include "catalogue/pickers.h"

namespace mv {
namespace {

using C = VehicleCategory;

// clang-format off
constexpr PickerEntry kCarTab0[] = {
    {"Admiral"}, {"Alpha"}, {"Ambulance"}, {"Baggage Handler"}, {"Bandito"}, {"Banshee", "Banshe"},
    {"Barracks"}, {"Benson"}, {"BF injection"}, {"Blade"}, {"Blista Compact"}, {"Bloodring"}, {"Bobcat"},
    {"Boxburg"}, {"Boxville"}, {"Bravura"}, {"Broadway"}, {"Buccaneer"}, {"Buffalo"}, {"Bullet"}, {"Burrito"},
    {"Bus"}, {"Cabbie"}, {"Caddy"}, {"Cadrona"}, {"Camper"}, {"Cement"}, {"Cheetah"}, {"Clover"}, {"Club"},
    {"Coach"}, {"Combine Harvester"}, {"Comet"}, {"DFT-30"}, {"Dozer"}, {"Dumper"}, {"Dune"}, {"Elegant"},
    {"Elegy"}, {"Emperor"}, {"Enforcer"}, {"Esperanto"}, {"Euros"}, {"FBI Rancher"}, {"FBI Truck"},
    {"Feltzer"}, {"Firetruck"}, {"Firetruck LA"}, {"Flash"}, {"Flatbed"}, {"Forklift"}, {"Fortune"},
    {"Glendale"}, {"Glenshit"}, {"Greenwood"}, {"Hermes"}, {"HotDog Van", "Hotdog Van"}, {"Hotknife"},
    {"Hotring Racer"}, {"Hotring Racer A"}, {"Hotring Racer B"}, {"Huntley"}, {"Hustler"}, {"Infernus"},
    {"Intruder"}, {"Jester"}, {"Journey"}, {"Kart"}, {"Landstalker"}, {"Linerunner"}, {"Majestic"},
    {"Manana"}, {"Merit"}, {"Mesa"}, {"Monster"}, {"Monster A"}, {"Monster B"}, {"Moonbeam"}, {"Mower"},
    {"Mr Whoopee"}, {"Mule"}, {"Nebula"}, {"News Van"}, {"Oceanic"}, {"Packer"}, {"Patriot"}, {"Perennial"},
    {"Petrol"}, {"Phoenix"}, {"Picador"}, {"Police LS"}, {"Police SF"}, {"Police LV"}, {"Police Ranger"},
    {"Pony"}, {"Premier"}, {"Previon"}, {"Primo"}, {"Quad"}, {"Rancher"}, {"Regina"}, {"Remington"},
    {"Rnchlure"}, {"Roadtrain"}, {"Romero"}, {"Rumpo"}, {"Sabre"}, {"Sadler"}, {"Sadlshit"}, {"Sandking"},
    {"Savanna"}, {"Securicar"}, {"Sentinel"}, {"Slamvan"}, {"Solair"}, {"Stafford"}, {"Stallion"},
    {"Stratum"}, {"Stretch"}, {"Sultan"}, {"Sunrise"}, {"Super GT"}, {"SWAT"}, {"Sweeper"}, {"Tahoma"},
    {"Tampa"}, {"Taxi"}, {"Topfun"}, {"Tornado"}, {"Towtruck"}, {"Tractor"}, {"Trashmaster"}, {"Tug"},
    {"Turismo"}, {"Uranus"}, {"Utility Van"}, {"Vincent"}, {"Virgo"}, {"Voodoo"}, {"Walton"}, {"Washington"},
    {"Willard"}, {"Windsor"}, {"Yankee"}, {"Yosemite"}, {"ZR-350"},
};
// Tab 1, the cars. Tabs 1 to 4 together hold what tab 0 holds: 88 + 28 + 16 + 16 is 148 pictures
// for 146 models, because Sadler and Sadlshit stand here and again on tab 3. A model added to tab
// 0 therefore needs an entry on one of these tabs too, or it is missing when the picker opens on
// its category.
constexpr PickerEntry kCarTab1[] = {
    {"Admiral"}, {"Alpha"}, {"Baggage Handler"}, {"Bandito"}, {"Banshee", "Banshe"}, {"BF injection"},
    {"Blade"}, {"Blista Compact"}, {"Bloodring"}, {"Bravura"}, {"Broadway"}, {"Buccaneer"}, {"Buffalo"},
    {"Bullet"}, {"Cabbie"}, {"Cadrona"}, {"Cheetah"}, {"Clover"}, {"Club"}, {"Comet"}, {"Elegant"}, {"Elegy"},
    {"Emperor"}, {"Esperanto"}, {"Euros"}, {"Feltzer"}, {"Flash"}, {"Fortune"}, {"Glendale"}, {"Glenshit"},
    {"Greenwood"}, {"Hermes"}, {"Hotknife"}, {"Hotring Racer"}, {"Hotring Racer A"}, {"Hotring Racer B"},
    {"Hustler"}, {"Infernus"}, {"Intruder"}, {"Jester"}, {"Majestic"}, {"Manana"}, {"Merit"}, {"Nebula"},
    {"Oceanic"}, {"Perennial"}, {"Phoenix"}, {"Picador"}, {"Police LS"}, {"Police SF"}, {"Police LV"},
    {"Premier"}, {"Previon"}, {"Primo"}, {"Regina"}, {"Remington"}, {"Romero"}, {"Sabre"}, {"Sadler"},
    {"Sadlshit"}, {"Savanna"}, {"Sentinel"}, {"Slamvan"}, {"Solair"}, {"Stafford"}, {"Stallion"}, {"Stratum"},
    {"Stretch"}, {"Sultan"}, {"Sunrise"}, {"Super GT"}, {"Sweeper"}, {"Tahoma"}, {"Tampa"}, {"Taxi"},
    {"Tornado"}, {"Towtruck"}, {"Tug"}, {"Turismo"}, {"Uranus"}, {"Utility Van"}, {"Vincent"}, {"Virgo"},
    {"Voodoo"}, {"Washington"}, {"Willard"}, {"Windsor"}, {"ZR-350"},
};
// Tab 2, trucks and minivans. The order is this tab's own and not simply tab 0 filtered: Mule
// comes before Mr Whoopee here and after it there.
constexpr PickerEntry kCarTab2[] = {
    {"Ambulance"}, {"Barracks"}, {"Benson"}, {"Boxburg"}, {"Boxville"}, {"Burrito"}, {"Camper"}, {"Cement"},
    {"DFT-30"}, {"Dune"}, {"Enforcer"}, {"Flatbed"}, {"Journey"}, {"Linerunner"}, {"Moonbeam"}, {"Mule"},
    {"Mr Whoopee"}, {"News Van"}, {"Packer"}, {"Petrol"}, {"Pony"}, {"Roadtrain"}, {"Rumpo"}, {"Securicar"},
    {"Topfun"}, {"Trashmaster"}, {"Walton"}, {"Yankee"},
};
// Tab 3, the jeeps. A model shown on two tabs is still one catalogue row: Sadler passes on the
// same name here as on tab 1.
constexpr PickerEntry kCarTab3[] = {
    {"Bobcat"}, {"FBI Rancher"}, {"Huntley"}, {"Landstalker"}, {"Mesa"}, {"Monster"}, {"Monster A"},
    {"Monster B"}, {"Patriot"}, {"Police Ranger"}, {"Rancher"}, {"Rnchlure"}, {"Sadler"}, {"Sadlshit"},
    {"Sandking"}, {"Yosemite"},
};
// Tab 4, other vehicles. HotDog Van gives its caption separately, as on tab 0, because the label
// has a small d while the catalogue lookup is case-sensitive.
constexpr PickerEntry kCarTab4[] = {
    {"Bus"}, {"Caddy"}, {"Coach"}, {"Combine Harvester"}, {"Dozer"}, {"Dumper"}, {"FBI Truck"}, {"Firetruck"},
    {"Firetruck LA"}, {"Forklift"}, {"HotDog Van", "Hotdog Van"}, {"Kart"}, {"Mower"}, {"Quad"}, {"SWAT"},
    {"Tractor"},
};
// The lists from here to kForm28 belong to windows of a single page, and the number in the name is
// that of the form. With tab 0 of the car picker they come to 262 pictures, the same count as
// kVehicleCount.
constexpr PickerEntry kForm6[] = {
    {"BF-400"}, {"Faggio"}, {"FCR-900"}, {"Freeway"}, {"NRG-500"}, {"PCJ-600"}, {"Pizzaboy"}, {"Police Bike"},
    {"Sanchez"}, {"Wayfarer"},
};
constexpr PickerEntry kForm7[] = {
    {"Bike"}, {"BMX"}, {"Mountain Bike"},
};
constexpr PickerEntry kForm8[] = {
    {"Andromada"}, {"AT-400"}, {"Beagle"}, {"Crop Duster"}, {"Dodo"}, {"Hydra"}, {"Nevada"}, {"Rustler"},
    {"Shamal"}, {"Skimmer"}, {"Stuntplane"},
};
constexpr PickerEntry kForm9[] = {
    {"Cargobob"}, {"Hunter"}, {"Leviathan"}, {"Maverick"}, {"News Maverick"}, {"Police Maverick"},
    {"Raindance"}, {"Sea Sparrow"}, {"Sparrow"},
};
constexpr PickerEntry kForm10[] = {
    {"Coastguard"}, {"Dinghy"}, {"Jetmax"}, {"Launch"}, {"Marquis"}, {"Predator"}, {"Reefer"}, {"Speeder"},
    {"Squalo"}, {"Tropic"}, {"Vortex"},
};
constexpr PickerEntry kForm11[] = {
    {"Brown Streak"}, {"Freight"},
};
constexpr PickerEntry kForm12[] = {
    {"Freibox"}, {"Freiflat"}, {"StreakC"},
};
constexpr PickerEntry kForm13[] = {
    {"Artict1"}, {"Artict2"}, {"Artict3"}, {"Bagbox A"}, {"Bagbox B"}, {"Farm Trailer"}, {"Petro Trailer"},
    {"Tugstair"}, {"Utility Trailer"},
};
constexpr PickerEntry kForm14[] = {
    {"Rhino"},
};
constexpr PickerEntry kForm15[] = {
    {"Tram"},
};
// Both models share the category rc_goblin_raider and so share a window; the other RC models have
// a category and a window each.
constexpr PickerEntry kForm16[] = {
    {"RC Goblin"}, {"RC Raider"},
};
constexpr PickerEntry kForm17[] = {
    {"RC Bandit"},
};
constexpr PickerEntry kForm18[] = {
    {"RC Tiger"},
};
constexpr PickerEntry kForm19[] = {
    {"RC Baron"},
};
constexpr PickerEntry kForm20[] = {
    {"RC Cam"},
};
// These 43 entries and the seven windows of one item after them make 50, the number of catalogue
// rows that follow the 212 vehicles.
constexpr PickerEntry kForm21[] = {
    {"Brass Knuckles"}, {"Baseball Bat"}, {"Nightstick"}, {"Pool Cue"}, {"Golf Club"}, {"Shovel"}, {"Knife"},
    {"Katana"}, {"Chainsaw"}, {"9mm"}, {"Silenced 9mm"}, {"Desert Eagle"}, {"Tec9"}, {"Micro SMG"}, {"MP5"},
    {"Shotgun"}, {"Sawnoff Shotgun"}, {"Combat Shotgun"}, {"M4"}, {"AK47"}, {"Rifle"}, {"Sniper Rifle"},
    {"Flame Thrower"}, {"Minigun"}, {"Rocket Launcher"}, {"Stinger"}, {"Molotov Cocktail"}, {"Grenade"},
    {"Tear Gas"}, {"Remote Explosives"}, {"Spraycan"}, {"Camera"}, {"Fire Extinguisher"}, {"Thermal Goggles"},
    {"NV Goggles"}, {"Remote Detonator"}, {"Cane"}, {"Flowers"}, {"Dildo 1"}, {"Dildo 2"}, {"Vibrator 1"},
    {"Vibrator 2"}, {"Cell Phone"},
};
constexpr PickerEntry kForm22[] = {
    {"Missile"},
};
constexpr PickerEntry kForm23[] = {
    {"Box Big"},
};
constexpr PickerEntry kForm24[] = {
    {"Box Small"},
};
constexpr PickerEntry kForm25[] = {
    {"Armour"},
};
constexpr PickerEntry kForm26[] = {
    {"Parachute"},
};
constexpr PickerEntry kForm27[] = {
    {"Jetpack"},
};
constexpr PickerEntry kForm28[] = {
    {"Flare"},
};

// The index in this array is the page number that picker_for_category returns: 0 for all models,
// then one page for each category from cars to other_vehicles in enum order. Reordering the pages
// would open the wrong tab. TabSheet4 goes with ScrollBox5 and TabSheet5 with ScrollBox4, so a box
// name cannot be worked out from the page number.
constexpr PickerPage kCarPages[] = {
    {"TabSheet1", "ScrollBox1", kCarTab0},
    {"TabSheet2", "ScrollBox2", kCarTab1},
    {"TabSheet3", "ScrollBox3", kCarTab2},
    {"TabSheet4", "ScrollBox5", kCarTab3},
    {"TabSheet5", "ScrollBox4", kCarTab4},
};
// One page each, which is what makes picker_for_category answer page 0 for these windows. The name
// ScrollBox1 repeats in every form, so it identifies a box only together with the form's class
// name.
constexpr PickerPage kForm6Pages[] = {{"", "ScrollBox1", kForm6}};
constexpr PickerPage kForm7Pages[] = {{"", "ScrollBox1", kForm7}};
constexpr PickerPage kForm8Pages[] = {{"", "ScrollBox1", kForm8}};
constexpr PickerPage kForm9Pages[] = {{"", "ScrollBox1", kForm9}};
constexpr PickerPage kForm10Pages[] = {{"", "ScrollBox1", kForm10}};
constexpr PickerPage kForm11Pages[] = {{"", "ScrollBox1", kForm11}};
constexpr PickerPage kForm12Pages[] = {{"", "ScrollBox1", kForm12}};
constexpr PickerPage kForm13Pages[] = {{"", "ScrollBox1", kForm13}};
constexpr PickerPage kForm14Pages[] = {{"", "ScrollBox1", kForm14}};
constexpr PickerPage kForm15Pages[] = {{"", "ScrollBox1", kForm15}};
constexpr PickerPage kForm16Pages[] = {{"", "ScrollBox1", kForm16}};
constexpr PickerPage kForm17Pages[] = {{"", "ScrollBox1", kForm17}};
constexpr PickerPage kForm18Pages[] = {{"", "ScrollBox1", kForm18}};
constexpr PickerPage kForm19Pages[] = {{"", "ScrollBox1", kForm19}};
constexpr PickerPage kForm20Pages[] = {{"", "ScrollBox1", kForm20}};
constexpr PickerPage kForm21Pages[] = {{"", "ScrollBox1", kForm21}};
constexpr PickerPage kForm22Pages[] = {{"", "ScrollBox1", kForm22}};
constexpr PickerPage kForm23Pages[] = {{"", "ScrollBox1", kForm23}};
constexpr PickerPage kForm24Pages[] = {{"", "ScrollBox1", kForm24}};
constexpr PickerPage kForm25Pages[] = {{"", "ScrollBox1", kForm25}};
constexpr PickerPage kForm26Pages[] = {{"", "ScrollBox1", kForm26}};
constexpr PickerPage kForm27Pages[] = {{"", "ScrollBox1", kForm27}};
constexpr PickerPage kForm28Pages[] = {{"", "ScrollBox1", kForm28}};

// Category ranges include both ends, do not overlap and leave no gap from cars to flare, so each
// enumerator finds exactly one window. From TForm6 on, the index is the form number less 5 and the
// category is the form number less 2: TForm10 is at index 5 and offers boats, category 8. A row
// added here needs kPickerWindowCount raised with it, or the assertion below stops the build.
constexpr PickerWindow kPickerWindows[] = {
    {"TForm5", C::cars, C::other_vehicles, kCarPages},
    {"TForm6", C::motorbikes, C::motorbikes, kForm6Pages},
    {"TForm7", C::bicycles, C::bicycles, kForm7Pages},
    {"TForm8", C::planes, C::planes, kForm8Pages},
    {"TForm9", C::helicopters, C::helicopters, kForm9Pages},
    {"TForm10", C::boats, C::boats, kForm10Pages},
    {"TForm11", C::trains, C::trains, kForm11Pages},
    {"TForm12", C::train_trailers, C::train_trailers, kForm12Pages},
    {"TForm13", C::trailers, C::trailers, kForm13Pages},
    {"TForm14", C::rhino, C::rhino, kForm14Pages},
    {"TForm15", C::tram, C::tram, kForm15Pages},
    {"TForm16", C::rc_goblin_raider, C::rc_goblin_raider, kForm16Pages},
    {"TForm17", C::rc_bandit, C::rc_bandit, kForm17Pages},
    {"TForm18", C::rc_tiger, C::rc_tiger, kForm18Pages},
    {"TForm19", C::rc_baron, C::rc_baron, kForm19Pages},
    {"TForm20", C::rc_cam, C::rc_cam, kForm20Pages},
    {"TForm21", C::weapons, C::weapons, kForm21Pages},
    {"TForm22", C::missile, C::missile, kForm22Pages},
    {"TForm23", C::box_big, C::box_big, kForm23Pages},
    {"TForm24", C::box_small, C::box_small, kForm24Pages},
    {"TForm25", C::armour, C::armour, kForm25Pages},
    {"TForm26", C::parachute, C::parachute, kForm26Pages},
    {"TForm27", C::jetpack, C::jetpack, kForm27Pages},
    {"TForm28", C::flare, C::flare, kForm28Pages},
};
// clang-format on

static_assert(std::size(kPickerWindows) == kPickerWindowCount);

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run and callers need
// no copy.
std::span<const PickerWindow> picker_windows() { return kPickerWindows; }

// Scans the table for the window whose range holds the category. For jeeps (2) it stops at index 0
// and returns page 2 - 0 + 1 = 3; for boats (8) it passes five rows and returns window 5, page 0.
PickerChoice picker_for_category(VehicleCategory category) {
    for (int i = 0; i < kPickerWindowCount; ++i) {
        const PickerWindow& w = kPickerWindows[i];
        if (category < w.first_category || category > w.last_category) continue;
        // The + 1 steps over the page of all models, so this lookup never opens the car picker on
        // page 0. The result stays within the pages only while a window of several pages has one
        // page more than it has categories, as TForm5 has with 5 pages for 4.
        int page = w.pages.size() > 1 ? static_cast<int>(category) - static_cast<int>(w.first_category) + 1 : 0;
        return {i, page};
    }
    // Reached only by a value outside the enumerators, such as 27 cast to the type; window is then
    // -1 and must be tested before it is used as an index.
    return {};
}

}  // namespace mv
