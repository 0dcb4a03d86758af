// What the authoring kit's checks tell an author: a finding carries its severity, its place (the
// JSON path of the value it is about), a code and the code's arguments, never a finished text. Its
// text is rendered in a language when it is shown, from one table of the findings' texts in the
// four languages (finding_texts.cpp), so the tool prints it in the language asked for and the
// studio in the window's, again when the language is switched.
//
// A model file's verdict (src/models) is a finding of the code model_file that carries the
// verdict's Problem: its text is the row of that Problem, with the file's name and the verdict's
// own words (in English, the reader's details) as arguments; a Problem without a row yet reads as
// the file's name and those words.
#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "language/language.h"
#include "models/model_file.h"
#include "package/paths.h"

namespace mv::authoring {

enum class Severity { warning, error };

enum class FindingCode {
    // The manifest as a whole.
    cannot_read,           // {0}: why (the file system's words)
    not_json,              // {0}: where and what the parser found
    not_object,
    unknown_field,         // {0}: the field
    package_refused,       // {0}: what the package writer refused
    // A field or record the installer package cannot be built from.
    too_many_bytes,        // {0}: the field, {1}: its length, {2}: the most that fits
    no_extension,          // {0}: the file
    extension_length,      // {0}: the extension
    delete_on_uninstall_value,
    rules_not_list,
    too_many_rules,
    text_too_long,         // {0}: the field
    too_many_records,      // {0}: the list
    not_list,              // {0}: the list
    not_an_object,
    field_missing,         // {0}: the field
    not_text,              // {0}: the field
    not_encodable,         // {0}: the field
    zero_character,        // {0}: the field
    path_not_encodable,    // {0}: the path
    bad_path,              // {0}: the path, {1}: why (path_fault_words)
    path_too_long,
    name_empty,
    name_too_long,
    entry_name_too_long,   // {0}: the name, {1}: the field's size
    unknown_code,          // {0}: the field, {1}: the value given, {2}: the known codes
    cannot_read_file,      // {0}: the file
    file_size_unknown,     // {0}: the file system's words
    larger_than_4gib,      // {0}: the file
    // The checks beyond what the package holds.
    unknown_model,         // {0}: the name
    unknown_model_near,    // {0}: the name, {1}: the catalogue's name it is nearly
    placeholder,           // {0}: the example text marvenko new wrote
    nothing_to_install,
    generic_line,          // {0}: the file, {1}: the model, {2}: the game's line for it
    generic_line_unknown,  // the same without stock data: {2}: the kit's layout of the model's line
    other_models_line,     // {0}: the file, {1}: the model whose stock line it is, {2}: the model, {3}: its line
    outside_game_folder,   // {0}: the path, {1}: why (path_fault_words)
    not_named_after_model, // {0}: the name, {1}: the model, {2}: its files
    looks_like_part,       // {0}: the name
    not_a_part,            // {0}: the part
    vehicles_fields,       // {0}: fields given, {1}: the model, {2}: fields of its line
    vehicles_fields_any,   // {0}: fields given, {1}: fields of a car's line, {2}: a boat's
    handling_fields,       // {0}: fields given, {1}: fields of the line
    carcols_pairs,         // {0}: numbers given, {1}: the model or "a vehicle"
    carcols_fours,         // {0}: numbers given, {1}: the model or "a vehicle"
    a_vehicle,             // the words for no model in particular, an argument of the two above
    path_is_folder,
    empty_pattern,
    matches_no_line,       // {0}: the stock file
    deleted_file_stays_gone,
    removed_entry_stays_gone,
    picture_extension,     // {0}: the extension
    not_a_picture,         // {0}: the file, {1}: the kind its extension names, {2}: its first bytes
    picture_other_kind,    // {0}: the file, {1}: the kind it holds, {2}: the kind its extension names
    picture_too_large,     // {0}: the file, {1}x{2}: its size, {3}x{4}: the preview's
    model_file,            // a model file's verdict: {0}: the file's name, {1}: the verdict's words
    long_loose_name,       // {0}: the name, {1}: its length, {2}: the most an entry name holds
    missing_texture,       // {0}: the model, {1}: the texture, {2}: the dictionary
    mod_loader_not_offered,  // {0}: the installer's reason, in each language
    // Why a path leaves the game folder, an argument of the two above: PathFault's values in order.
    path_empty,
    path_absolute,
    path_drive,
    path_climbs,
    path_colon,
    path_device,
    path_control_character,
    // Beside the manifest's own (the tool's --game): a text already in the language asked for.
    as_told,               // {0}
};

// An argument: words that stay as they are (a name, a number, a path), or a text in each of the
// four languages.
using LocalText = std::array<std::string, kLanguageCount>;
using FindingArg = std::variant<std::string, LocalText>;

struct Finding {
    Severity severity;
    std::string where;  // JSON path of the value: "img_imports[1].name"; empty for the whole file
    FindingCode code;
    std::vector<FindingArg> args;
    models::Problem problem{};  // the verdict's, for model_file

    // What is wrong and what it means for the player, in `language` (another value: English).
    std::string text(int language = kEnglish) const;
};

// The row's text in each language, an argument for another finding.
LocalText local_text(FindingCode code);
// Why a path leaves the game folder, in each language; `fault` is not none.
LocalText path_fault_words(PathFault fault);

// "error: img_imports[1].name: message", the severity word and the message in `language`.
std::string format_finding(const Finding& f, int language = kEnglish);

bool has_errors(const std::vector<Finding>& findings);

}  // namespace mv::authoring
