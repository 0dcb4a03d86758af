/*
 * Unpacks a mod package held in an installer executable into a folder for installing by hand, with
 * a ReadMe that says what to do with each piece. The package is read and checked whole first, so a
 * refused one leaves nothing on disk. One writer object then goes through the imports, copies,
 * text edits and settings in that order, putting data blocks into subfolders and wording into a
 * buffered ReadMe stream. A block that can't be written is noted as a problem and the run goes on,
 * while failing to create the target folder or the ReadMe ends it with an error. The game's own
 * files are only named in the ReadMe, not changed here.
 */
#include "install/manual.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "datafiles/model_names.h"
#include "extras/site_shortcut.h"
#include "games/data_files.h"
#include "games/games.h"
#include "install/engine.h"
#include "language/extra_texts.h"
#include "install/model_check.h"
#include "language/language.h"
#include "package/package.h"
#include "package/paths.h"
#include "settings/settings.h"

namespace mv {
namespace {

// A threshold rather than a fixed block size: the buffer is written once it holds at least 65536
// bytes, so one long text can make a larger write.
constexpr std::size_t kReadmeChunk = 1 << 16;
// A message box lists this many problems and counts the rest.
constexpr std::size_t kListedProblems = 20;

// Written between the blocks of the ReadMe.
const std::string kSeparator = "\r\n" + std::string(50, '-') + "\r\n";

// Everything of the package that the manual installation uses, read and checked before anything is
// written. Data blocks stay in the executable and are copied from there.
struct ManualPackage {
    PackageHeader header;
    std::vector<ImgImportRecord> imports;
    std::vector<FileCopyRecord> copies;
    std::vector<TextEditRecord> edits;
    struct Setting {
        DataFileKind kind;
        std::string text;  // as stored, terminator included
    };
    std::vector<Setting> settings;
    // Positions in the executable, not the programs themselves; the run hands them on unchanged in
    // its outcome.
    ToolbarPositions toolbar;
};

// An entry becomes a file of its own in the import folder, so its name must be a plain file name.
Status check_entry_file_name(const std::string& name, const std::string& what) {
    // A relative path may hold folders, so check_relative_path alone is not enough here: "a\b.dff"
    // would land in a subfolder that write_imports does not create.
    if (name.find_first_of("\\/") != std::string::npos)
        return make_error(what + " \"" + name + "\" contains a path separator");
    // Refuses names made only of dots and spaces, such as ".." or ". .", which would name a folder
    // or nothing. An empty name passes this test and is left to check_relative_path.
    if (!name.empty() && name.find_first_not_of(". ") == std::string::npos)
        return make_error(what + " \"" + name + "\" is not a file name");
    return check_relative_path(name, what);
}

// Reads in the order the package is laid out, as the reader moves forward through it: header,
// sections, then the toolbar programs. The first failure is returned, and nothing is written here.
Result<ManualPackage> read_manual_package(File& exe, std::uint64_t offset, int game_index) {
    PackageReader r(exe, offset, game_index);
    MV_TRY(r.open());
    auto header = r.read_header();
    if (!header) return header.error();
    // An uninstaller's records are the game's former files, not a mod: there is nothing to hand over.
    if (header->install_mode == kUninstallerMode)
        return make_error("this is an uninstaller: it carries no mod to install by hand");
    PackageContents c;
    c.header = std::move(*header);
    MV_TRY(read_sections(r, c));
    MV_TRY(validate_package(c));
    // The returned value is the reason for refusing, so an empty result means the models passed.
    // It needs the sections already read, as it looks up their data in the executable.
    if (auto model = unloadable_model_file(exe, c, game_index)) return make_error(*model);
    // Names are checked as the package stores them, before write_imports renames them for the
    // chosen model. The index goes into the message so the record can be found.
    for (std::size_t i = 0; i < c.img_imports.size(); ++i)
        MV_TRY(check_entry_file_name(entry_name_text(c.img_imports[i].entry_name),
                                     record_name(CountField::img_import, i) + ": entry name"));
    // The records are moved out only now, since the checks above still needed them in c; past this
    // point c must not be used for them.
    ManualPackage p;
    p.header = std::move(c.header);
    p.imports = std::move(c.img_imports);
    p.copies = std::move(c.file_copies);
    p.edits = std::move(c.text_edits);
    for (std::size_t i = 0; i < c.settings_lines.size(); ++i) {
        // Inside this loop r is the settings record and hides the package reader of the same name;
        // after the loop r is the reader again.
        SettingsLineRecord& r = c.settings_lines[i];
        // The kind has to be worked out before the text is moved out of the record.
        auto kind = settings_line_kind(r, i);  // validate_package took it already
        if (!kind) return kind.error();
        p.settings.push_back({*kind, std::move(r.text)});
    }
    // Only an installer package carries the toolbar programs; their places are kept for Finish.
    p.toolbar.a = r.position();
    // Reading program A is what brings the reader to the start of program B, so the position of B
    // is right only after this succeeds. For a package that is not an installer nothing is read
    // and both positions are equal.
    if (p.header.install_mode == kInstallerMode) MV_TRY(r.read_toolbar('A').status());
    p.toolbar.b = r.position();
    if (p.header.install_mode == kInstallerMode) MV_TRY(r.read_toolbar('B').status());
    return p;
}

// A folder and a path below it, as the ReadMe names them. A folder typed with its closing
// backslash gets no second one.
std::string quoted_path(const std::string& folder, std::string_view relative) {
    // With the path "data", the folder "C:\Game" gives "C:\Game\data" and "C:\" gives "C:\data".
    // An empty folder gives "\data". Nothing is encoded here, so both parts must already be in the
    // ReadMe's encoding.
    std::string s = folder;
    if (s.empty() || (s.back() != '\\' && s.back() != '/')) s += '\\';
    s += relative;
    return s;
}

// Compares bytes as unsigned. Where char is signed, Cyrillic letters in Windows-1251 (0x80 and up)
// would be negative and could sort before Latin ones; here they come after them on every compiler.
bool bytes_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// The ReadMe goes out in chunks as it is composed; the first failure sticks.
class ReadmeOut {
public:
    // Only a reference is kept, so the file must outlive this object and be closed by its owner,
    // after finish.
    explicit ReadmeOut(File& file) : file_(file) {}
    // Bytes as the ReadMe takes them: the package's own, the game folder encoded.
    void put(std::string_view bytes) {
        buf_ += bytes;
        if (buf_.size() >= kReadmeChunk) flush();
    }
    // A text of the program (UTF-8), encoded to Windows-1251 as it is written.
    void put_text(std::string_view text) { put(utf8_to_cp1251(text)); }
    // Must be called before the file is closed: there is no destructor that writes the rest, so
    // text below the chunk size would be lost. It also is the only place where an earlier write
    // failure comes out.
    Status finish() {
        flush();
        return status_;
    }

private:
    void flush() {
        // After a failure nothing more is written, but the buffer is still cleared below, so later
        // put calls stay harmless and memory does not grow.
        if (status_ && !buf_.empty()) {
            status_ = file_.write_at(pos_, buf_.data(), buf_.size());
            pos_ += buf_.size();
        }
        buf_.clear();
    }
    File& file_;
    std::string buf_;
    std::uint64_t pos_ = 0;
    Status status_;
};

// Writes a data block of the executable into a file of its own, created or truncated. A file that
// could not be written whole is removed again rather than left looking complete.
Status write_block(FileSystem& fs, File& exe, DataRef data, const std::string& path) {
    // An existing read-only file could not be truncated. The result is ignored because the open
    // that follows reports what still stands in the way.
    if (fs.file_exists(path)) (void)fs.set_normal_attributes(path);
    auto out = fs.open(path, OpenMode::create_truncate);
    if (!out) return out.error();
    Status s = copy_bytes(data_in(exe, data), **out, 0, "a data block of the package");
    // Closed even when the copy failed, and its status counts because a write error may show up
    // only at closing. The copy's error, being the earlier cause, wins over it.
    Status closed = (*out)->close();
    if (s) s = closed;
    // The handle is let go before the removal, since Windows does not normally delete a file that
    // is still open.
    out->reset();
    if (!s) (void)fs.remove_file(path);
    return s;
}

// An existing folder counts as success, so this can be called again for the same path, as
// write_copies does for files that share a folder.
Status ensure_folder(FileSystem& fs, const std::string& path) {
    if (fs.folder_exists(path)) return {};
    return fs.create_folders(path);
}

// Ends the progress display however the run ends.
struct ProgressEnd {
    // Must be declared after the Progress it refers to, so that it is destroyed first and end()
    // runs on a living object, on error returns too.
    Progress& progress;
    ~ProgressEnd() { progress.end(); }
};

// The ReadMe's words for a text edit's match kinds and actions; none for a code without a name.
std::optional<Text> readme_text(MatchCode match) {
    // No default case: a code outside the enumerators falls through to the empty result, and
    // write_rule then leaves the words out.
    switch (match) {
        case MatchCode::begins: return Text::readme_begins_with;
        case MatchCode::equals: return Text::readme_equals;
        case MatchCode::contains: return Text::readme_contains;
    }
    return std::nullopt;
}

std::optional<Text> readme_text(ActionCode action) {
    switch (action) {
        case ActionCode::replace: return Text::readme_replace_with;
        case ActionCode::remove: return Text::readme_remove_it;
        case ActionCode::insert_before: return Text::readme_insert_before;
        case ActionCode::insert_after: return Text::readme_insert_after;
    }
    return std::nullopt;
}

class ManualWriter {
public:
    // The request, choice, executable and package are held by reference and must outlive the
    // writer. The game folder is encoded once here because it is only quoted in the ReadMe; the
    // target stays UTF-8, as it is used to open files.
    ManualWriter(const EngineRequest& req, const ManualChoice& choice, File& exe, const ManualPackage& p,
                 std::string game_folder, std::string target)
        : req_(req), choice_(choice), fs_(*req.fs), exe_(exe), p_(p), game_folder_(utf8_to_cp1251(game_folder)),
          target_(std::move(target)) {}

    std::string_view text(Text t) const { return lang_text(choice_.language, t); }
    std::string folder_named(Text t) const { return target_ + "\\" + std::string(text(t)); }
    // Takes a failed status and keeps its message with the path; the list goes into the outcome
    // when the run ends.
    void problem(const std::string& path, const Status& s) { problems_.push_back(path + ": " + s.message()); }

    // Returns an error only when there is no usable ReadMe. Anything else that fails is listed in
    // the outcome's problems, so a successful result can still be incomplete.
    Result<ManualOutcome> run(std::uint64_t executable_size) {
        const PackageHeader& h = p_.header;
        const int c1 = static_cast<int>(p_.imports.size()), c3 = static_cast<int>(p_.copies.size());
        const int c5 = static_cast<int>(p_.edits.size()), c6 = static_cast<int>(p_.settings.size());

        if (Status s = ensure_folder(fs_, target_); !s)
            return make_error("cannot create the folder \"" + target_ + "\": " + s.message());

        // The ReadMe is opened first: without it the folder would be of no use to the player.
        ManualOutcome out;
        out.target_folder = target_;
        out.readme = target_ + "\\ReadMe.txt";
        out.install_mode = h.install_mode;
        out.toolbar = p_.toolbar;
        if (fs_.file_exists(out.readme)) {
            (void)fs_.set_normal_attributes(out.readme);
            (void)fs_.remove_file(out.readme);
        }
        auto readme_file = fs_.open(out.readme, OpenMode::create_truncate);
        if (!readme_file) return make_error("cannot create \"" + out.readme + "\": " + readme_file.message());
        ReadmeOut readme(**readme_file);

        Progress progress(req_.progress, executable_size);
        ProgressEnd progress_end{progress};
        // The total must match the advance calls in the write functions: 5 for each import, 3 for
        // each copy, 1 for each edit and settings line. Two imports, one copy, three edits and one
        // settings line make 10 + 3 + 3 + 1 = 17.
        progress.begin(std::string(text(Text::installing)), std::string(text(Text::importing)),
                       5 * c1 + 3 * c3 + c5 + c6);

        if (auto shortcut = write_site_shortcut(fs_, target_, choice_.language); !shortcut)
            problem(site_shortcut_path(target_, choice_.language), shortcut.status());

        readme.put(h.mod_name.text());
        // The stored description includes its terminator, so a size of 1 means an empty text and
        // gets no block. The last byte is left out, and the text also ends at any earlier zero
        // byte.
        if (h.description.size() > 1) {
            readme.put(kSeparator);
            readme.put(until_nul(h.description.data(), h.description.size() - 1));
        }
        readme.put(kSeparator);
        readme.put_text(text(Text::readme_instructions));
        readme.put(kSeparator);

        if (c1 > 0) write_imports(readme, progress);
        if (c3 > 0) write_copies(readme, progress);
        if (c5 > 0) write_edits(readme, progress);
        if (c6 > 0) write_settings(readme, progress);
        write_credits(readme);

        // Finish writes what is still buffered, so it comes before close. An error from either one
        // removes the ReadMe, since a cut-off one would mislead the player; the unpacked files
        // stay.
        Status s = readme.finish();
        Status closed = (*readme_file)->close();
        if (s) s = closed;
        readme_file->reset();
        if (!s) {
            (void)fs_.remove_file(out.readme);
            return make_error("cannot write \"" + out.readme + "\": " + s.message());
        }
        // Moved out last, as every step above may still add to the list.
        out.problems = std::move(problems_);
        return out;
    }

private:
    void write_imports(ReadmeOut& readme, Progress& progress) {
        const int c1 = static_cast<int>(p_.imports.size());
        const std::string folder = folder_named(Text::import_into_img);
        // If the folder can't be made, that is reported once and no entry is written, but the loop
        // still runs so that the ReadMe lists every entry and the progress adds up.
        Status folder_ok = ensure_folder(fs_, folder);
        if (!folder_ok) problem(folder, folder_ok);
        readme.put_text(text(Text::readme_import));

        std::vector<std::pair<std::string, std::string>> entries;  // archive path, entry name
        for (int i = 0; i < c1; ++i) {
            const ImgImportRecord& rec = p_.imports[static_cast<std::size_t>(i)];
            progress.item(text(Text::importing), i, c1);
            // The file on disk and the ReadMe line both use this renamed name, so the player finds
            // the files under the names the text gives.
            std::string name = rename_entry(entry_name_text(rec.entry_name), p_.header.model_name.text(),
                                            req_.chosen_model.bytes(), req_.game_index, false)
                                   .name;
            if (folder_ok) {
                // Entry names are Windows-1251 and file system paths UTF-8, so the name is
                // converted for the path only; the list for the ReadMe keeps the original bytes.
                std::string path = folder + "\\" + cp1251_to_utf8(name);
                if (Status s = write_block(fs_, exe_, rec.data, path); !s) problem(path, s);
            }
            // The name is moved away here, so it must come after the path is built.
            entries.emplace_back(rec.archive_path.text(), std::move(name));
            progress.advance(5);
        }

        // The loop below starts a new line whenever the archive differs from the next entry's, so
        // entries of one archive have to stand together. Comparing archive paths first does that;
        // names are then in order within each archive.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return bytes_less(a.first, b.first);
            return bytes_less(a.second, b.second);
        });
        // One line per archive: its entries, then the archive's full path.
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // For x.dff and x.txd in a.img and y.dff in b.img: x.dff is followed by a comma, x.txd
            // by the words for the archive and the path of a.img, then the words that open the
            // next line. y.dff closes the list, so no opening words follow it.
            readme.put(entries[k].second);
            const bool last = k + 1 == entries.size();
            if (last || entries[k + 1].first != entries[k].first) {
                readme.put_text(text(Text::readme_into_archive));
                readme.put(" ");
                readme.put(quoted_path(game_folder_, entries[k].first));
                readme.put(";\r\n");
                if (!last) readme.put_text(text(Text::readme_files));
            } else {
                readme.put(", ");
            }
        }
        readme.put_text(text(Text::readme_tool_pages));
    }

    void write_copies(ReadmeOut& readme, Progress& progress) {
        const int c3 = static_cast<int>(p_.copies.size());
        const std::string folder = folder_named(Text::copy_into_folder);
        Status folder_ok = ensure_folder(fs_, folder);
        if (!folder_ok) problem(folder, folder_ok);
        readme.put(kSeparator);
        readme.put_text(text(Text::readme_copy));
        for (int i = 0; i < c3; ++i) {
            const FileCopyRecord& rec = p_.copies[static_cast<std::size_t>(i)];
            progress.item(text(Text::copying), i, c3);
            if (folder_ok) {
                // The file keeps its relative path below the folder, so the player can copy the
                // whole tree over the game.
                const std::string path = folder + "\\" + package_relative_path(rec.path.text());
                // A separator is always found, because the path begins with the folder and a
                // backslash. The part before the last one is the parent, which must exist before
                // the file can be created.
                const std::size_t slash = path.find_last_of("\\/");
                Status s = ensure_folder(fs_, path.substr(0, slash));
                if (s) s = write_block(fs_, exe_, rec.data, path);
                // One report covers both steps: if the parent can't be made, the block is not
                // tried and the folder's error is shown against the file.
                if (!s) problem(path, s);
            }
            progress.advance(3);
        }
    }

    void write_edits(ReadmeOut& readme, Progress& progress) {
        const int c5 = static_cast<int>(p_.edits.size());
        readme.put(kSeparator);
        readme.put_text(text(Text::readme_change_text_files));
        for (int i = 0; i < c5; ++i) {
            const TextEditRecord& rec = p_.edits[static_cast<std::size_t>(i)];
            progress.item(text(Text::changing_text_files), i, c5);
            readme.put_text(text(Text::readme_in_file));
            readme.put(" ");
            readme.put(quoted_path(game_folder_, rec.path.text()));
            readme.put(" :\r\n");
            // The rules keep the package's order.
            for (const TextEditRule& rule : rec.rules) write_rule(readme, rule);
            progress.advance(1);
        }
    }

    // Composes one instruction from translated words and the package's own bytes: find a line, how
    // it matches, the pattern, then the action and its text. The pattern and new text go through
    // put, not put_text, since they must not be encoded a second time.
    void write_rule(ReadmeOut& readme, const TextEditRule& rule) {
        readme.put_text(text(Text::readme_find_line));
        if (auto words = readme_text(rule.match)) readme.put_text(text(*words));
        readme.put(until_nul(rule.pattern));
        // A whole line stands on its own line; a beginning or a part runs on into the action.
        if (rule.match == MatchCode::equals) readme.put("\r\n");
        readme.put_text(text(Text::readme_and));
        if (auto words = readme_text(rule.action)) readme.put_text(text(*words));
        readme.put(until_nul(rule.new_text));
        readme.put("\r\n");
    }

    void write_settings(ReadmeOut& readme, Progress& progress) {
        const int c6 = static_cast<int>(p_.settings.size());
        readme.put(kSeparator);
        readme.put_text(text(Text::readme_replace_settings));
        // Collects a name for each record in the loop, for the closing sentence that tells where
        // the files are. These are views, so the names must stay valid until that sentence is
        // written.
        std::vector<std::string_view> files;
        for (int i = 0; i < c6; ++i) {
            const ManualPackage::Setting& rec = p_.settings[static_cast<std::size_t>(i)];
            const DataFileKind kind = rec.kind;
            progress.item(text(Text::replacing_settings), i, c6);
            const std::string_view file = data_file_name(kind, req_.game_index);  // as the game names it
            readme.put("\r\n");
            readme.put(file);
            readme.put("\r\n");
            // A vehicle outside the catalogue has no key: the line then begins with the separator.
            const VehicleRecord* row = req_.chosen_model.record();
            readme.put(row ? vehicle_key_of(*row, kind) : std::string_view());
            // The key is joined to the stored text in the way the data file separates its fields:
            // a tab for the vehicles and handling kinds, a comma and a space for the others.
            readme.put(kind == DataFileKind::vehicles || kind == DataFileKind::handling ? "\t" : ", ");
            // The stored text includes its terminator, which must not get into the ReadMe.
            readme.put(until_nul(rec.text));
            readme.put("\r\n");
            files.push_back(file);
            progress.advance(1);
        }
        readme.put_text(text(Text::readme_files_line));
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (k > 0) readme.put(", ");
            readme.put(files[k]);
        }
        readme.put_text(text(Text::readme_are_in_folder));
        readme.put(quoted_path(game_folder_, game_traits(req_.game_index).data_folder));
    }

    void write_credits(ReadmeOut& readme) {
        const PackageHeader& h = p_.header;
        readme.put(kSeparator);
        const std::pair<Text, std::string> credits[] = {
            {Text::readme_author, h.author.text()},       {Text::readme_author_email, h.email.text()},
            {Text::readme_author_site, h.site.text()},    {Text::readme_converter, h.converter.text()},
            {Text::readme_uploader, h.uploader.text()},
        };
        for (const auto& [label, field] : credits) {
            // An empty field drops its label too, so the ReadMe has no label with nothing after
            // it.
            if (field.empty()) continue;
            readme.put_text(text(label));
            readme.put(field);
        }
        readme.put(kSeparator);
        readme.put_text(text(Text::readme_downloaded_from));
    }

    const EngineRequest& req_;
    const ManualChoice& choice_;
    FileSystem& fs_;
    File& exe_;
    const ManualPackage& p_;
    std::string game_folder_;  // Windows-1251, as the ReadMe quotes it
    std::string target_;
    std::vector<std::string> problems_;
};

}  // namespace

// "C:\Mods" and "C:\Mods\" give the same folder, named after the executable's stem. An empty text
// gets no separator, so the result is the bare stem, a relative path, and not a folder at the root
// of the drive.
std::string manual_target_folder(const std::string& target_text, const std::string& executable) {
    std::string t = target_text;
    // The separator goes in unless the text already ends with one (a drive's root, "C:\"); the
    // resulting folder is the same, without a doubled backslash.
    if (!t.empty() && t.back() != '\\' && t.back() != '/') t += '\\';
    return t + executable_stem(executable);
}

// Everything that can refuse the package comes before the writer is made. The executable stays
// open for the whole run, because the writer copies the data blocks straight from it.
Result<ManualOutcome> write_manual_package(const EngineRequest& req, const ManualChoice& choice,
                                           const std::string& target_folder) {
    const GameRecord* game = game_record(req.game_index);
    if (!game) return make_error("this installer serves no known game (game index " + std::to_string(req.game_index) + ")");
    auto exe = req.fs->open(req.executable, OpenMode::read);
    if (!exe) return make_error("cannot read the installer \"" + req.executable + "\": " + exe.message());
    // The size is used only for the progress display, yet failing to get it ends the run while
    // nothing has been written.
    auto size = (*exe)->size();
    if (!size) return size.error();
    auto package = read_manual_package(**exe, req.package_offset, req.game_index);
    if (!package) return package.error();
    // The game folder comes from the settings and serves only for the paths quoted in the ReadMe.
    ManualWriter writer(req, choice, **exe, *package, read_game_folder(*req.settings, *game), target_folder);
    return writer.run(*size);
}

Result<ManualOutcome> manual_install(const EngineRequest& req, const ManualChoice& choice) {
    return write_manual_package(req, choice, manual_target_folder(choice.target_text, req.executable));
}

std::string manual_failure_message(const std::string& detail) {
    return extra_text(ExtraText::manual_refused) + "\n\n" + detail;
}

// Meant for an outcome with problems: with none, only the heading is returned. With 25 problems
// the first 20 are listed and the last line reads "... (+5)"; with exactly 20 there is no such
// line.
std::string manual_report_message(const ManualOutcome& outcome) {
    std::string m = extra_text(ExtraText::manual_incomplete) + "\n\n";
    for (std::size_t i = 0; i < outcome.problems.size() && i < kListedProblems; ++i) m += outcome.problems[i] + "\n";
    if (outcome.problems.size() > kListedProblems)
        m += "... (+" + std::to_string(outcome.problems.size() - kListedProblems) + ")\n";
    return m;
}

}  // namespace mv
