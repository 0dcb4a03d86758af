// The package's text-file edit rules (section 5): each record names one file relative to the game
// folder and a list of rules; each rule finds the first line that matches and replaces it, deletes
// it, or inserts a line before or after it. Applying a record also yields the reversed record that
// the uninstaller applies to undo it.
//
//   MatchCode (stored number)                                ActionCode (stored number)
//   begins (0)    begins with (empty pattern: every non-empty line)   replace (0)
//   equals (1)    equals                                              remove (1): delete
//   contains (2)  contains (empty pattern: every non-empty line)      insert_before (2)
//                                                                     insert_after (3)
//
// Comparisons are byte-wise and case-sensitive, empty lines never match, and later lines that also
// match stay as they are. Each rule sees the file as the rules before it left it, exactly as if
// the file had been written back and read again in between (a new text holding a line break thus
// becomes two lines before the next rule looks); the file itself is replaced once per record.
#pragma once

#include <string>

#include "base/result.h"
#include "datafiles/line_file.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

// Whether a rule's match finds `line`. With `word_boundary` (begins, in a handling file) the
// pattern must be followed by neither an ASCII letter nor a digit.
bool line_matches(std::string_view line, std::string_view pattern, MatchCode match, bool word_boundary);

// Applies the rules to `lines` in order and returns the reversed record: the same path, one
// reversed rule per rule, in the same order.
//
// Reversed rule: match equals, action replace when the rule replaced and remove otherwise, the
// rule's new text (stored bytes) as the pattern, and as new text:
//   - replace that found its line: the former line and a zero byte, so undoing puts it back;
//   - replace that found nothing: the rule's own new text (undoing replaces a line by itself);
//   - insert that found its line: none, so undoing deletes the line equal to the inserted text.
// A rule that changed nothing (delete, an insert whose line was not found, an unknown action) gets
// an empty pattern as well: equal to the empty text, it matches no line, so undoing cannot take a
// line the installation never touched. A delete is never undone; the line is gone.
TextEditRecord apply_text_edit_rules(Lines& lines, const TextEditRecord& record);

// Fails when a reversed record holds a text the uninstaller could not give back whole: a former
// line of 1000 characters or more, or one holding a zero byte (rule texts end at the first one).
// Names the file and the rule.
Status check_reversed_record(const TextEditRecord& reversed, const std::string& path);

// Whether handling-file rules of match 0 need a word boundary after the pattern: the handling
// file's path in any game row ("data\handling.cfg", "common\data\handling.dat"), compared
// without regard to case.
bool is_handling_file_path(std::string_view relative_path);

// Applies one record to its file under the game folder and returns the reversed record. When a
// rule changed the file, its read-only attribute is cleared and it is replaced through a scratch
// file; a file no rule changed is not written. Refuses a path that leaves the game folder, and with
// `for_uninstaller` an edit whose reversed record could not be stored. On any failure the file is
// as it was.
Result<TextEditRecord> apply_text_edit(FileSystem& fs, const std::string& game_folder,
                                       const TextEditRecord& record, bool for_uninstaller);

// Reads record `index` of section 5 from the package, applies it, and when `uninstaller` is given
// (an installer package being installed) writes the reversed record there once the file is
// rewritten, so the uninstaller holds undo records only for edits that took place.
Status apply_text_edit_record(FileSystem& fs, const std::string& game_folder, PackageReader& package,
                              unsigned index, PackageWriter* uninstaller);

// Full path of a record's file: the game folder, a backslash and the record's path.
std::string text_edit_path(const std::string& game_folder, const TextEditRecord& record);

}  // namespace mv
