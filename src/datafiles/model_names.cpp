/*
 * Works out which name an archive entry from a package takes for the vehicle the player chose. Two
 * sources feed this: model and texture names are built from the catalogue row's ide_prefix, and
 * tuning parts are looked up in constant tables where a column stands for one kind of part.
 * rename_entry joins them, first swapping the package model's names for the chosen model's, then,
 * on request, passing the result through map_tuning_part. There is no state beyond the constant
 * tables, so calls are independent of each other.
 */
#include "datafiles/model_names.h"

#include <array>

#include "catalogue/vehicles.h"
#include "games/games.h"

namespace mv {
namespace {

// ---- file names ----

// The first three pieces of an ide_prefix: separators are blank, comma, TAB, CR and LF, and a run
// of them counts as one.
std::array<std::string, 3> prefix_tokens(std::string_view prefix) {
    // TAB, CR and LF count like blank and comma, so the pieces come out without stray white space
    // that would end up inside a file name.
    auto is_separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; };
    std::array<std::string, 3> tokens;
    std::size_t i = 0;
    // The position i carries on from one token to the next. "7, abc,\tabcx" gives "7", "abc" and
    // "abcx"; a fourth piece would be ignored. A prefix with fewer pieces leaves the remaining
    // tokens empty rather than failing, so callers must test the ones they use.
    for (auto& token : tokens) {
        while (i < prefix.size() && is_separator(prefix[i])) ++i;
        std::size_t start = i;
        while (i < prefix.size() && !is_separator(prefix[i])) ++i;
        // With the prefix used up, start equals its size; substr accepts that position and yields
        // an empty token.
        token = std::string(prefix.substr(start, i - start));
    }
    return tokens;
}

// ---- tuning parts ----

constexpr int kTuningVehicles = 12;
// Columns 0 to 13 are filled by the first six vehicles only and columns 14 to 30 by the last six
// only, so a part never moves between the two groups. Rows may list fewer entries than this; the
// rest are empty views, which mean "no such part".
constexpr int kTuningSlots = 31;

// The position in this list is also the row in kTuningSlotTable, so both must keep the same order.
// A new vehicle needs an entry in each and a higher kTuningVehicles.
constexpr std::array<std::string_view, kTuningVehicles> kTuningVehicleNames = {
    "Elegy", "Flash",    "Jester",    "Stratum", "Sultan",  "Uranus",
    "Blade", "Broadway", "Remington", "Savanna", "Slamvan", "Tornado",
};

// One column holds the same kind of part for every vehicle that has one. The names are written as
// the game's archive and its veh_mods.ide have them ("exh_a_l.dff", no "mod_" in front), in this
// table and in the shared list alike, so that a package's part is found in its slot and can move
// to the chosen vehicle's part of the same kind.
// clang-format off
constexpr std::string_view kTuningSlotTable[kTuningVehicles][kTuningSlots] = {
    // Elegy
    {"exh_a_l.dff", "exh_c_l.dff", "fbmp_a_l.dff", "fbmp_c_l.dff", "rbmp_a_l.dff", "rbmp_c_l.dff",
     "rf_a_l.dff", "rf_c_l.dff", "spl_a_l_b.dff", "spl_c_l_b.dff", {}, {}, "wg_l_a_l.dff", "wg_l_c_l.dff"},
    // Flash
    {"exh_a_f.dff", "exh_c_f.dff", "fbmp_a_f.dff", "fbmp_c_f.dff", "rbmp_a_f.dff", "rbmp_c_f.dff",
     "rf_a_f.dff", "rf_c_f.dff", {}, {}, "spl_a_f_r.dff", "spl_c_f_r.dff", "wg_l_a_f.dff", "wg_l_c_f.dff"},
    // Jester
    {"exh_a_j.dff", "exh_c_j.dff", "fbmp_a_j.dff", "fbmp_c_j.dff", "rbmp_a_j.dff", "rbmp_c_j.dff",
     "rf_a_j.dff", "rf_c_j.dff", "spl_a_j_b.dff", "spl_c_j_b.dff", {}, {}, "wg_l_a_j.dff", "wg_l_c_j.dff"},
    // Stratum
    {"exh_a_st.dff", "exh_c_st.dff", "fbmp_a_st.dff", "fbmp_c_st.dff", "rbmp_a_st.dff", "rbmp_c_st.dff",
     "rf_a_st.dff", "rf_c_st.dff", {}, {}, "spl_a_st_r.dff", "spl_c_st_r.dff", "wg_l_a_st.dff",
     "wg_l_c_st.dff"},
    // Sultan
    {"exh_a_s.dff", "exh_c_s.dff", "fbmp_a_s.dff", "fbmp_c_s.dff", "rbmp_a_s.dff", "rbmp_c_s.dff",
     "rf_a_s.dff", "rf_c_s.dff", "spl_a_s_b.dff", "spl_c_s_b.dff", {}, {}, "wg_l_a_s.dff", "wg_l_c_s.dff"},
    // Uranus
    {"exh_a_u.dff", "exh_c_u.dff", "fbmp_a_u.dff", "fbmp_c_u.dff", "rbmp_a_u.dff", "rbmp_c_u.dff",
     "rf_a_u.dff", "rf_c_u.dff", "spl_a_u_b.dff", "spl_c_u_b.dff", {}, {}, "wg_l_a_u.dff", "wg_l_c_u.dff"},
    // Blade
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_bl1.dff", "exh_lr_bl2.dff",
     "fbmp_lr_bl1.dff", "fbmp_lr_bl2.dff", "rbmp_lr_bl1.dff", "rbmp_lr_bl2.dff", "rf_lr_bl1.dff",
     "rf_lr_bl2.dff", "wg_l_lr_bl1.dff"},
    // Broadway
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_br1.dff", "exh_lr_br2.dff",
     "fbmp_lr_br1.dff", "fbmp_lr_br2.dff", "rbmp_lr_br1.dff", "rbmp_lr_br2.dff", {}, {}, "wg_l_lr_br1.dff"},
    // Remington
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_rem1.dff", "exh_lr_rem2.dff",
     "fbmp_lr_rem1.dff", "fbmp_lr_rem2.dff", "rbmp_lr_rem1.dff", "rbmp_lr_rem2.dff", {}, {},
     "wg_l_lr_rem1.dff", "wg_l_lr_rem2.dff", "misc_c_lr_rem1.dff", "misc_c_lr_rem2.dff",
     "misc_c_lr_rem3.dff"},
    // Savanna
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_sv1.dff", "exh_lr_sv2.dff",
     "fbmp_lr_sv1.dff", "fbmp_lr_sv2.dff", "rbmp_lr_sv1.dff", "rbmp_lr_sv2.dff", "rf_lr_sv1.dff",
     "rf_lr_sv2.dff", "wg_l_lr_sv.dff"},
    // Slamvan
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_slv1.dff", "exh_lr_slv2.dff",
     "fbmp_lr_slv1.dff", {}, {}, {}, {}, {}, "wg_l_lr_slv1.dff", "wg_l_lr_slv2.dff", {}, {}, {},
     "bbb_lr_slv1.dff", "bbb_lr_slv2.dff", "fbb_lr_slv1.dff", "fbb_lr_slv2.dff"},
    // Tornado
    {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "exh_lr_t1.dff", "exh_lr_t2.dff",
     "fbmp_lr_t1.dff", "fbmp_lr_t2.dff", "rbmp_lr_t1.dff", "rbmp_lr_t2.dff", {}, {}, "wg_l_lr_t1.dff"},
};

// Parts that fit every vehicle: nitro, bonnet scoops, roof scoop, exhausts, spoilers, side skirts,
// bonnet vents and lamps.
constexpr std::array<std::string_view, 27> kSharedParts = {
    "nto_b_s.dff", "nto_b_l.dff", "nto_b_tw.dff", "bnt_b_sc_l.dff", "bnt_b_sc_m.dff", "bnt_b_sc_p_l.dff",
    "bnt_b_sc_p_m.dff", "rf_b_sc_r.dff", "exh_b_l.dff", "exh_b_m.dff", "exh_b_s.dff", "exh_b_t.dff",
    "exh_b_ts.dff", "spl_b_bab_m.dff", "spl_b_bar_l.dff", "spl_b_bar_m.dff", "spl_b_bbb_m.dff",
    "spl_b_bbr_l.dff", "spl_b_bbr_m.dff", "spl_b_mab_m.dff", "spl_b_mar_m.dff", "wg_l_b_ssk.dff",
    "wg_r_b_ssk.dff", "bntl_b_ov.dff", "bntl_b_sq.dff", "lgt_b_rspt.dff", "lgt_b_sspt.dff",
};
// clang-format on

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only, whatever the locale; other bytes must be identical. The size test
// comes first because the loop indexes b by a's length.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace

// Gives nothing unless both names can be built, so a caller never sees a pair with one half
// missing.
std::optional<ModelFileNames> model_file_names(std::string_view display_name, int index, int game_index) {
    if (display_name.empty() || index < 0 || index > 4) return std::nullopt;
    int row = find_vehicle_index(display_name);
    // A negative row means the name is not in the catalogue; it must be turned away before the
    // cast below makes it a huge index.
    if (row < 0) return std::nullopt;
    const VehicleRecord& r = kVehicleCatalogue[static_cast<std::size_t>(row)];
    auto tokens = prefix_tokens(r.ide_prefix);
    ModelFileNames names;
    const ModelFileForm form = game_traits(game_index).model_files;
    if (form == ModelFileForm::wtd_wft) {
        // Only the pieces this form uses are required: number and model name here, model name and
        // dictionary in the other form.
        if (tokens[0].empty() || tokens[1].empty()) return std::nullopt;
        names.first = tokens[0] + (r.category == VehicleCategory::trains ? ".wdr" : ".wtd");
        // The index plays no part in this form: 0 to 4 all give the same two names.
        names.second = tokens[1] + ".wft";
    } else if (form == ModelFileForm::dff_txd) {
        if (tokens[1].empty() || tokens[2].empty()) return std::nullopt;
        names.first = tokens[1] + ".dff";
        // Index 0 stands for the plain dictionary and adds no digit: "admiral" gives "admiral.txd"
        // for 0 and "admiral2.txd" for 2.
        names.second = tokens[2] + (index ? std::to_string(index) : std::string()) + ".txd";
    } else {
        return std::nullopt;
    }
    return names;
}

// Finds the column that holds the entry's name, then reads the chosen vehicle's row at that
// column. "exh_lr_sv2.dff" sits in column 15, so for Tornado it becomes "exh_lr_t2.dff";
// "rf_lr_sv1.dff" sits in column 20, which Tornado leaves empty, so it is left out.
bool map_tuning_part(std::string& entry_name, std::string_view chosen_display_name) {
    // Stays -1 when the chosen vehicle cannot be tuned. The display name is compared with case
    // here, unlike the part names.
    int chosen = -1;
    for (int t = 0; t < kTuningVehicles; ++t)
        if (kTuningVehicleNames[static_cast<std::size_t>(t)] == chosen_display_name) chosen = t;

    for (const auto& row : kTuningSlotTable) {
        for (int c = 0; c < kTuningSlots; ++c) {
            // The test for an empty slot keeps an empty entry name from matching one of the
            // table's gaps.
            if (row[c].empty() || !same_name(row[c], entry_name)) continue;
            // Another vehicle's upgrade must not overwrite that vehicle's own part in the archive.
            if (chosen < 0) return false;
            std::string_view target = kTuningSlotTable[chosen][c];
            if (target.empty()) return false;
            // This also happens when the part already belongs to the chosen vehicle: "EXH_A_L.DFF"
            // for Elegy is then only respelled as "exh_a_l.dff".
            entry_name = std::string(target);
            return true;
        }
    }
    for (std::string_view shared : kSharedParts)
        if (same_name(shared, entry_name)) return chosen < 0;
    // Neither table knows the name, so it is no tuning part and goes in as it is.
    return true;
}

// Searches the same tables as map_tuning_part but decides nothing about the import. The views
// returned point into the constant tables, not into file_name, so they stay valid after the
// caller's string is gone.
TuningPart tuning_part_of(std::string_view file_name) {
    for (int t = 0; t < kTuningVehicles; ++t)
        for (std::string_view part : kTuningSlotTable[t])
            if (!part.empty() && same_name(part, file_name))
                return {TuningPart::own, kTuningVehicleNames[static_cast<std::size_t>(t)], part};
    for (std::string_view shared : kSharedParts)
        if (same_name(shared, file_name)) return {TuningPart::shared, {}, shared};
    return {};
}

RenamedEntry rename_entry(std::string name, std::string_view package_model, std::string_view chosen_model,
                          int game_index, bool tuning_parts) {
    // Both models' names are built for the same n, so a numbered dictionary keeps its number: the
    // package model's dictionary 2 becomes the chosen model's dictionary 2.
    for (int n = 0; n <= 4; ++n) {
        auto from = model_file_names(package_model, n, game_index);
        auto to = model_file_names(chosen_model, n, game_index);
        if (!from || !to) {
            // Without names for index 0 one of the models is unknown or the game row has no such
            // files; the higher indexes would fail for the same reason, so nothing is renamed.
            if (n == 0) break;
            continue;
        }
        // The model file's name does not depend on n, so one test is enough. The tests work on the
        // current name, which makes their order part of the result.
        if (n == 0 && name == from->first) name = to->first;
        if (name == from->second) name = to->second;
    }
    RenamedEntry out{std::move(name), true};
    if (tuning_parts) {
        // Runs after the model renaming, so the tables are searched for the new name. A part that
        // is left out keeps the name it had before this step.
        std::string mapped = out.name;
        out.import = map_tuning_part(mapped, chosen_model);
        if (out.import) out.name = std::move(mapped);
    }
    return out;
}

}  // namespace mv
