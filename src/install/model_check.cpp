/*
 * Finds the first model file of an installer package that the game could not load and returns the
 * message for the player. Archive entries are looked at before loose files; each is read out of
 * the executable and judged for the chosen game, and the first error ends the search. Packages of
 * another mode and games with another form of model files yield nothing.
 */
#include "install/model_check.h"

#include "base/codepage.h"
#include "games/games.h"
#include "language/extra_texts.h"
#include "models/model_file.h"

namespace mv {
namespace {

ExtraText text_for(models::Problem p) {
    switch (p) {
        case models::Problem::cut_short: return ExtraText::model_cut_short;
        case models::Problem::damaged: return ExtraText::model_damaged;
        case models::Problem::console_textures: return ExtraText::model_console_textures;
        case models::Problem::geometry_for_later_version:
        case models::Problem::geometry_for_earlier_version: return ExtraText::model_wrong_version;
        case models::Problem::not_renderware:
        case models::Problem::wrong_kind: return ExtraText::model_unreadable;
        // Warnings: only errors are told to a player.
        case models::Problem::other_game_stamp:
        case models::Problem::vehicle_without_collision:
        case models::Problem::long_name:
        case models::Problem::trailing_bytes:
        case models::Problem::root_size: break;
    }
    // Reached by the warnings, which unloadable does not pass in, and by a value without a case.
    return ExtraText::model_unreadable;
}

// The player's message for the first error of one file; nothing when it loads.
std::optional<std::string> unloadable(const ByteSource& data, const std::string& name, int game_index) {
    const models::FileKind kind = models::kind_of_name(name);
    // The name alone decides the kind, so a file of unknown kind is passed over before its data is
    // read.
    if (kind == models::FileKind::unknown) return std::nullopt;
    const models::Report report = models::read_model(data);
    // Warnings may stand among the verdicts, so the search goes on to the first that is an error.
    for (const models::Verdict& v : models::judge(report, kind, game_index == kSanAndreas))
        if (v.error) {
            std::string quoted = cp1251_to_utf8(name);
            quoted.insert(quoted.begin(), '"');
            quoted += '"';
            return extra_text(text_for(v.problem), quoted);
        }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> unloadable_model_file(File& executable, const PackageContents& p, int game_index) {
    if (p.header.install_mode != kInstallerMode) return std::nullopt;
    if (game_traits(game_index).model_files != ModelFileForm::dff_txd) return std::nullopt;
    for (const auto& r : p.img_imports)
        if (auto why = unloadable(data_in(executable, r.data), entry_name_text(r.entry_name), game_index)) return why;
    for (const auto& r : p.file_copies) {
        const std::string path = r.path.text();
        // Cut after the last slash of either sort: "models\x.dff" gives "x.dff", and the message
        // names the file without its folder.
        const std::size_t cut = path.find_last_of("\\/");
        if (auto why = unloadable(data_in(executable, r.data), cut == std::string::npos ? path : path.substr(cut + 1),
                                  game_index))
            return why;
    }
    return std::nullopt;
}

}  // namespace mv
