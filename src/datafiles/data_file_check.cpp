/*
 * Rehearses a package's text edits in memory and reports the first that would fail.
 * check_package_text_files goes through the text edits and then the settings lines, and takes
 * every file from one DryRun, so that a later edit sees the result of the earlier ones. A problem
 * carries no_access when the file itself cannot be used, and failed when the package's request is
 * turned down.
 */
#include "datafiles/data_file_check.h"

#include <map>

#include "base/diagnostics.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "package/paths.h"

namespace mv {
namespace {

// The files as the edits so far have left them, by full path; two spellings of a path that differ
// only in case are one file on Windows.
class DryRun {
public:
    explicit DryRun(FileSystem& fs) : fs_(fs) {}

    Result<Lines*> lines(const std::string& path) {
        std::string key = path;
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto it = files_.find(key);
        if (it != files_.end()) return &it->second;
        // Only the first request for a file tests and reads it; later ones get the stored copy,
        // since reading again would lose the edits made so far.
        MV_TRY(check_text_file(fs_, path));
        auto read = read_text_file(fs_, path);
        if (!read) return read.error();
        // A std::map never moves its elements, so the pointer handed out stays good when further
        // files are added.
        return &files_.emplace(key, std::move(*read)).first->second;
    }

private:
    FileSystem& fs_;
    std::map<std::string, Lines> files_;
};

TextFileProblem refused(std::string path, std::string reason) {
    return {std::move(path), std::move(reason), ErrorCode::failed};
}
TextFileProblem no_access(std::string path, std::string reason) {
    return {std::move(path), std::move(reason), ErrorCode::no_access};
}

}  // namespace

std::optional<TextFileProblem> check_package_text_files(FileSystem& fs, const std::string& game_folder,
                                                        const PackageContents& package,
                                                        std::string_view chosen_display_name) {
    // False for an uninstaller's package, whose edits are still rehearsed but not tested for being
    // reversible.
    const bool installing = package.header.install_mode != kUninstallerMode;
    DryRun run(fs);

    for (std::size_t i = 0; i < package.text_edits.size(); ++i) {
        const TextEditRecord& record = package.text_edits[i];
        std::string what = record_name(CountField::text_edit, i) + ": path";
        // Comes before the path is joined to the game folder, so that a path that fails the check
        // is never opened.
        if (Status s = check_relative_path(record.path.text(), what); !s)
            return refused(record.path.text(), s.message());
        std::string path = text_edit_path(game_folder, record);
        auto lines = run.lines(path);
        if (!lines) return no_access(path, lines.message());
        // Changes the stored copy in place and returns the reversed record, which is tested next
        // when installing.
        TextEditRecord reversed = apply_text_edit_rules(**lines, record);
        if (installing)
            if (Status s = check_reversed_record(reversed, path); !s) return refused(path, s.message());
    }

    for (std::size_t i = 0; i < package.settings_lines.size(); ++i) {
        const SettingsLineRecord& record = package.settings_lines[i];
        std::string what = record_name(CountField::settings_line, i);
        const std::optional<DataFileKind> known = data_file_kind(record.file_type);
        // An unknown type leads to no file, so the record's name stands where the path would be.
        if (!known)
            return refused(what, what + ": unknown data file type " + std::to_string(record.file_type));
        const DataFileKind kind = *known;
        std::string path = join_path(game_folder, data_file_path(kind));
        auto key = vehicle_key_for(chosen_display_name, kind);
        MV_IGNORE_WRESTRICT_BEGIN
        if (!key)
            return refused(path,
                           "\"" + std::string(chosen_display_name) + "\" is not in the vehicle catalogue");
        MV_IGNORE_WRESTRICT_END
        if (key->empty()) continue;  // a weapon or item: the file is not touched
        // An uninstaller's record is used as the line itself, up to its first zero byte; when
        // installing, the line is composed for the chosen vehicle instead.
        std::string new_line = until_nul(record.text);
        if (installing) {
            auto composed = compose_vehicle_line(chosen_display_name, kind, record.text);
            if (!composed) return refused(path, composed.message());
            new_line = std::move(*composed);
        }
        auto lines = run.lines(path);
        if (!lines) return no_access(path, lines.message());
        // Besides changing the copy, the replacement returns the former line, which the zero byte
        // test below needs.
        std::string old_line =
            replace_vehicle_line(**lines, kind, *key, new_line, section_header(chosen_display_name, kind));
        // The uninstaller keeps the former line as a text that ends at its first zero byte.
        if (installing && old_line.find('\0') != std::string::npos)
            return refused(path, "\"" + path + "\": the line of \"" + std::string(chosen_display_name) +
                                     "\" holds a zero byte, which the uninstaller could not restore");
    }
    return std::nullopt;
}

}  // namespace mv
