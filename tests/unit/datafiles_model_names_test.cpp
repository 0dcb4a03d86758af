// Model file names derived from the catalogue, and the tuning parts moved between vehicles.
#include <gtest/gtest.h>

#include <set>

#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "test_support.h"

namespace mv {
namespace {

TEST(ModelFileNames, DerivedFromTheIdePrefix) {
    struct Case {
        const char* vehicle;
        int index, game;
        const char* first;  // null: no names
        const char* second;
    } cases[] = {
        {"Admiral", 0, 2, "admiral.dff", "admiral.txd"},
        {"Admiral", 1, 2, "admiral.dff", "admiral1.txd"},
        {"Admiral", 4, 1, "admiral.dff", "admiral4.txd"},
        {"Infernus", 0, 2, "infernus.dff", "infernus.txd"},
        {"Brass Knuckles", 0, 2, "brassknuckle.dff", "brassknuckle.txd"},
        {"Katana", 0, 2, "katana.dff", "katana.txd"},
        {"Golf Club", 0, 2, "golfclub.dff", "golfclub.txd"},
        {"Police LS", 0, 2, "copcarla.dff", "copcarla.txd"},
        {"Dodo", 0, 2, "dodo.dff", "dodo.txd"},  // no comma after the model name
        {"Emperor", 2, 2, "emperor.dff", "emperor2.txd"},
        {"Bike", 0, 2, "bike.dff", "bike.txd"},
        {"Freight", 0, 3, "537.wdr", "freight.wft"},      // a train
        {"Brown Streak", 3, 3, "538.wdr", "streak.wft"},  // the index plays no part
        {"Admiral", 0, 3, "445.wtd", "admiral.wft"},
        {"Admiral", 0, 4, nullptr, nullptr},
        {"Admiral", 5, 2, nullptr, nullptr},
        {"", 0, 2, nullptr, nullptr},
        {"admiral", 0, 2, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " index " + std::to_string(c.index) + " game " +
                     std::to_string(c.game));
        auto names = model_file_names(c.vehicle, c.index, c.game);
        if (!c.first) {
            EXPECT_FALSE(names);
            continue;
        }
        ASSERT_TRUE(names);
        EXPECT_EQ(names->first, c.first);
        EXPECT_EQ(names->second, c.second);
    }
    // The installer's own game row is San Andreas.
    EXPECT_EQ(model_file_names("Admiral", 0)->first, "admiral.dff");
}

TEST(TuningParts, MovedToTheSameSlotOfTheChosenVehicle) {
    struct Case {
        const char* entry;
        const char* chosen;
        bool imported;
        const char* name;  // after the call
    } cases[] = {
        {"admiral.dff", "Admiral", true, "admiral.dff"},
        {"admiral.dff", "Elegy", true, "admiral.dff"},
        {"wheel_or1.dff", "Sultan", true, "wheel_or1.dff"},
        {"exh_a_l.dff", "Elegy", true, "exh_a_l.dff"},
        {"exh_a_l.dff", "Sultan", true, "exh_a_s.dff"},
        {"spl_a_l_b.dff", "Uranus", true, "spl_a_u_b.dff"},
        {"wg_l_a_st.dff", "Jester", true, "wg_l_a_j.dff"},
        {"exh_lr_bl1.dff", "Slamvan", true, "exh_lr_slv1.dff"},
        {"misc_c_lr_rem3.dff", "Remington", true, "misc_c_lr_rem3.dff"},
        {"wg_l_lr_sv.dff", "Tornado", true, "wg_l_lr_t1.dff"},
        {"EXH_A_L.DFF", "Sultan", true, "exh_a_s.dff"},  // the archive knows no case
        // The chosen vehicle has no such slot, or cannot be tuned: the part would land on another car.
        {"spl_a_l_b.dff", "Flash", false, "spl_a_l_b.dff"},
        {"rf_lr_bl1.dff", "Slamvan", false, "rf_lr_bl1.dff"},
        {"exh_a_l.dff", "Admiral", false, "exh_a_l.dff"},
        {"exh_a_l.dff", "Blade", false, "exh_a_l.dff"},
        {"EXH_A_L.DFF", "Admiral", false, "EXH_A_L.DFF"},
        // Parts for every vehicle go in unless the chosen vehicle is a tuning vehicle.
        {"nto_b_s.dff", "Admiral", true, "nto_b_s.dff"},
        {"nto_b_s.dff", "Elegy", false, "nto_b_s.dff"},
        {"Lgt_b_sspt.dff", "Katana", true, "Lgt_b_sspt.dff"},
        {"lgt_b_sspt.dff", "Tornado", false, "lgt_b_sspt.dff"},
        // Not a name of the game's archive.
        {"mod_exh_a_l.dff", "Sultan", true, "mod_exh_a_l.dff"},
        {"exh_a_l.txd", "Sultan", true, "exh_a_l.txd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " for " + c.chosen);
        std::string name = c.entry;
        EXPECT_EQ(map_tuning_part(name, c.chosen), c.imported);
        EXPECT_EQ(name, c.name);
    }
}

// The part names are those of the game's own list of upgrade models: every one of the 151 parts is
// there, and a part that a tuning vehicle cannot take is never passed through to the archive.
// Both engines rename a package's entries one way: the model, its dictionary and its numbered
// dictionaries become the chosen vehicle's; only the automatic installation moves tuning parts.
TEST(EntryRenaming, TheSameRuleWithTuningPartsForTheAutomaticInstallationOnly) {
    struct Case {
        const char* name;
        const char* package_model;
        const char* chosen;
        bool tuning_parts;
        const char* want;
        bool imported;
    } cases[] = {
        {"admiral.dff", "Admiral", "Infernus", true, "infernus.dff", true},
        {"admiral.txd", "Admiral", "Infernus", false, "infernus.txd", true},
        {"ADMIRAL.DFF", "Admiral", "Infernus", true, "ADMIRAL.DFF", true},  // whole names, with case
        {"readme.txt", "Admiral", "Infernus", true, "readme.txt", true},
        {"admiral.dff", "Batmobile", "Infernus", true, "admiral.dff", true},  // no catalogue model: no names
        {"exh_a_l.dff", "Elegy", "Sultan", true, "exh_a_s.dff", true},
        {"exh_a_l.dff", "Elegy", "Sultan", false, "exh_a_l.dff", true},
        {"exh_a_l.dff", "Elegy", "Admiral", true, "exh_a_l.dff", false},
        {"exh_a_l.dff", "Elegy", "Admiral", false, "exh_a_l.dff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.package_model + " -> " + c.chosen);
        mv::RenamedEntry r = mv::rename_entry(c.name, c.package_model, c.chosen, mv::kSanAndreas, c.tuning_parts);
        EXPECT_EQ(r.name, c.want);
        EXPECT_EQ(r.import, c.imported);
    }
    // A numbered dictionary ("<dictionary>1.txd" to "4") follows, where the vehicle has one.
    auto from = mv::model_file_names("Admiral", 2, mv::kSanAndreas);
    auto to = mv::model_file_names("Infernus", 2, mv::kSanAndreas);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(mv::rename_entry(from->second, "Admiral", "Infernus", mv::kSanAndreas, false).name, to->second);
}

TEST(TuningParts, NamesAreTheGamesUpgradeModels) {
    MV_REQUIRE_REFERENCE();
    Bytes ide = test::read_file(test::reference_dir() + "/gta-sa-data/veh_mods.ide");
    std::set<std::string> models;
    for (const auto& line : split_lines(std::string(ide.begin(), ide.end()))) {
        auto comma = line.find(", ");
        if (line.empty() || line[0] < '0' || line[0] > '9' || comma == std::string::npos) continue;
        auto end = line.find(',', comma + 2);
        models.insert(line.substr(comma + 2, end - comma - 2) + ".dff");
    }
    ASSERT_EQ(models.size(), 194u);

    int parts = 0, slot_parts = 0, moved_to_sultan = 0;
    for (const auto& model : models) {
        std::string for_elegy = model, for_admiral = model, for_sultan = model;
        bool elegy = map_tuning_part(for_elegy, "Elegy");
        bool admiral = map_tuning_part(for_admiral, "Admiral");
        if (!elegy || for_elegy != model) ++parts;  // a tuning vehicle takes only its own slots
        if (!admiral) ++slot_parts;                 // another vehicle takes no slot part
        if (map_tuning_part(for_sultan, "Sultan") && for_sultan != model) {
            ++moved_to_sultan;
            EXPECT_TRUE(models.count(for_sultan)) << for_sultan;
        }
    }
    EXPECT_EQ(parts, 151 - 12);  // Elegy's own twelve parts stay where they are
    EXPECT_EQ(slot_parts, 124);
    // Elegy, Jester and Uranus fill all twelve of the Sultan's slots; the spoilers of Flash and Stratum
    // sit in columns the Sultan leaves empty.
    EXPECT_EQ(moved_to_sultan, 12 + 10 + 12 + 10 + 12);
}

}  // namespace
}  // namespace mv
