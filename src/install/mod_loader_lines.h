// The vehicle data lines of a Mod Loader mod's text file, as Mod Loader's data plugin reads them and
// as this installer writes them.
//
// The plugin reads every line of a mod's .txt file (up to 60000 bytes) the way the game reads its
// own data files: cut at ';' or '#', every byte up to 0x20 and every ',' turned into a blank, the
// end trimmed (the start is not, so a line that starts with a blank matches no pattern). Each of its
// readers then takes the line or leaves it, the first taker wins:
//
//   vehicles.ide  11 to 15 fields: number, model, texture, a type word, three names, a class word,
//                 two whole numbers, a hexadecimal one, then optionally a whole number, two reals
//                 and a whole number; type and class words in lower case only
//   handling.cfg  by its first character (main line, '%' boat, '!' bike, '$' plane, '^' animation),
//                 each field read as its type: a real needs a digit before its point, a whole number
//                 has no point, a letter field is one character
//   carcols.dat   a model name, then pairs ("car") or quads ("car4") of numbers, each pair or quad
//                 after two blanks and its numbers one blank apart: the spacing alone says which
//   carmods.dat   a model name, then up to 18 upgrade part names, in lower case
//
// A line needs no stock key of its own: it replaces the same key or adds one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "games/data_files.h"

namespace mv {

// A line of a mod's text file as the readers see it.
std::string mod_loader_trim_line(std::string_view line);

// What the readers take out of one line of a mod's text file.
struct ModLoaderLineRead {
    // The data file the line is taken for; none when no reader takes it.
    std::optional<DataFileKind> kind;
    // The part of the file: "cars"; "main", "boat", "bike", "plane", "anim"; "car", "car4"; "mods".
    std::string section;
    // What the line replaces or adds: the model number (vehicles.ide), the handling name (or the
    // animation group's number), the model name (carcols.dat, carmods.dat).
    std::string key;
    // Every field taken, in order, the key's included; fields after the first one a reader cannot
    // read are not taken.
    std::vector<std::string> values;
};

// `is_model` says whether a name is a model the game has loaded (carcols.dat and carmods.dat
// lines of other names are dropped); without it every vehicle model of the catalogue counts.
ModLoaderLineRead mod_loader_read_line(std::string_view line, bool (*is_model)(std::string_view) = nullptr);

// The chosen vehicle's line for a package's settings text, laid out so that Mod Loader's reader
// takes it with the package's values: the fields the installation into the game's files writes,
// reals given a digit before their point, type, class and part words in lower case, colours grouped
// in pairs or quads as the vehicle's section of carcols.dat wants them (in their order), then read
// back through the readers above. Fails, with a text for the player (current language) that names
// the file and the value or layout it cannot say, when no such line exists.
Result<std::string> mod_loader_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text);
// The same with the reason in `language` (0 to 3), whatever is current.
Result<std::string> mod_loader_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text,
                                            int language);

}  // namespace mv
