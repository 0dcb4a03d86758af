// The file names of a model in the game's archive, and the tuning parts (upgrade models) that
// belong to one of the twelve tunable vehicles. A package stores its files under the names of the
// vehicle its author replaced; the engines rename them for the vehicle the player chose.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "package/stub.h"

namespace mv {

struct ModelFileNames {
    std::string first;   // the model: "admiral.dff" (game rows 1, 2); ".wdr"/".wtd" for game row 3
    std::string second;  // the texture dictionary: "admiral.txd", "admiral2.txd"; ".wft" for game row 3
};

// The names derived from the catalogue row of `display_name`, from the pieces of its ide_prefix
// (model number, model name, texture dictionary):
//   game rows 1, 2: model name ".dff"; dictionary ".txd" for index 0, dictionary, index, ".txd" for 1 to 4
//   game row 3:     number ".wdr" for trains (category 9), else number ".wtd"; model name ".wft"
// Nothing for an empty or unknown name, another game row, or an index outside 0 to 4, so that an
// engine renames nothing then.
std::optional<ModelFileNames> model_file_names(std::string_view display_name, int index,
                                               int game_index = kBuiltGameIndex);

// Decides whether an archive entry is imported for the chosen vehicle, and under which name.
// Entries that are not tuning parts go in unchanged. A tuning part that belongs to one vehicle's
// slot moves to the same slot of the chosen vehicle when that is a tuning vehicle with the slot
// filled, and is left out when the chosen vehicle has no such slot or cannot be tuned at all (so a
// part is never put where another vehicle's upgrade lives). A part shared by all vehicles goes in
// unchanged unless the chosen vehicle is a tuning vehicle. Names are those of the game's archive
// ("exh_a_l.dff"), compared without regard to case as the archive compares them; a moved part takes
// the slot's name as the archive has it.
//
// Returns false when the entry is to be left out; on true `entry_name` holds the name to use.
bool map_tuning_part(std::string& entry_name, std::string_view chosen_display_name);

// What the installer takes a file name for among the tuning parts (any case): a part of one tuning
// vehicle's slots (`vehicle` is that vehicle's display name), a part shared by all vehicles, or
// none. `name` is the part's name as the game's archive has it.
struct TuningPart {
    enum Kind { none, own, shared } kind = none;
    std::string_view vehicle;
    std::string_view name;
};
TuningPart tuning_part_of(std::string_view file_name);

// The name a package's archive entry (`name`, up to its first NUL) takes for the vehicle the player
// chose, as both engines rename it: the package model's model file, texture dictionary and numbered
// dictionaries become the chosen model's (whole names, compared with case, one test after another
// on the current name). The automatic installation also moves a tuning part to the chosen
// vehicle's slot (`tuning_parts`, see map_tuning_part; `import` is then false for a part the chosen
// vehicle has no slot for); the manual one lists parts as the package names them.
struct RenamedEntry {
    std::string name;
    bool import = true;
};
RenamedEntry rename_entry(std::string name, std::string_view package_model, std::string_view chosen_model,
                          int game_index, bool tuning_parts);

}  // namespace mv
