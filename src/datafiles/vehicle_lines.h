// The replaced vehicle's lines in the game's four vehicle data files (section 6 of a package). The
// package carries only the settings part of each line; it is joined to the chosen vehicle's key,
// swapped for that vehicle's line, and the old line is handed back for the uninstaller, which later
// puts it back through the same operation.
//
//   kind      file                 key (catalogue)   line composed at install
//   vehicles  data\vehicles.ide    ide_prefix        prefix TAB text
//   handling  data\handling.cfg    handling_name     name TAB text
//   carcols   data\carcols.dat     model_name        name "," TAB text
//   carmods   data\carmods.dat     model_name        name "," TAB text
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "datafiles/line_file.h"
#include "games/data_files.h"
#include "platform/files.h"

namespace mv {

// The file of a kind that the installation edits, relative to the game folder: San Andreas's
// ("data\\vehicles.ide" ...), whatever the game row.
std::string data_file_path(DataFileKind kind);

// The line after which a vehicle without a line of its own gets one: "car4" in carcols.dat for the
// Camper, Squalo and Cement, "car" for every other vehicle, "mods" in carmods.dat; empty for
// vehicles.ide and handling.cfg, where such a vehicle gets no line.
std::string_view section_header(std::string_view display_name, DataFileKind kind);

// The line an installation writes for the vehicle. Fails for a name outside the catalogue and a
// line longer than 999 characters (the uninstaller could not name it).
Result<std::string> compose_vehicle_line(std::string_view display_name, DataFileKind kind, std::string_view text);

// Does the editing on a file's lines: the first non-empty line that begins with `key` becomes
// `new_line`, and later lines that match are dropped. In the files keyed by a bare name (all but
// vehicles.ide) a match also needs the key to be followed by neither a letter nor a digit. With no
// match, `new_line` goes right after every line equal to `header` (nothing happens when the header
// is empty or absent). Returns the line replaced, or empty.
std::string replace_vehicle_line(Lines& lines, DataFileKind kind, std::string_view key, std::string_view new_line,
                                 std::string_view header);

// The line `replace_vehicle_line` would replace: the first non-empty line that begins with `key`
// (in all but vehicles.ide followed by neither a letter nor a digit); none when there is none.
std::optional<std::string> find_vehicle_line(const Lines& lines, DataFileKind kind, std::string_view key);

// Puts the chosen vehicle's line into the data file of `kind` under the game folder and returns the
// line it replaced (empty when it replaced none). `text` is the package's settings text when
// installing (install_mode 1), and a complete line saved by the installation when uninstalling
// (install_mode 2). A weapon or item has a key in vehicles.ide only: another file is left alone and
// the result is empty. The file is rewritten through a scratch file, and only when its lines change.
//
// Fails, with the file unchanged, when the file cannot be read or replaced, the name is not in the
// catalogue, or the composed line is too long.
Result<std::string> apply_vehicle_line(FileSystem& fs, const std::string& game_folder,
                                       std::string_view display_name, DataFileKind kind, std::string_view text,
                                       std::int8_t install_mode);

}  // namespace mv
