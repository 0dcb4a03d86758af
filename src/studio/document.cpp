/*
 * Keeps a mod's manifest as ordered JSON that a window can read, edit, check and save with the
 * author's own keys, order and spellings left in place where nothing changed. Readers turn the
 * JSON into plain values and take a missing or mistyped one as empty; the setters mostly go
 * through put, which writes only real differences. Files picked outside the mod's folder are
 * merely noted in added_ by bring_in, and save or save_into copies them beside the manifest; until
 * then reads are pointed at their sources. saved_json_ and saved_text_ hold the state last read or
 * written, against which modified() and text() compare.
 */
#include "studio/document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

#include "authoring/manifest.h"
#include "authoring/manifest_layout.h"
#include "base/codepage.h"
#include "base/text.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/model_names.h"
#include "datafiles/vehicle_lines.h"
#include "platform/byte_source.h"

namespace mv::studio {
namespace {

using Json = nlohmann::ordered_json;
using Order = std::span<const std::string_view>;

// The manifest's fields in the order docs/manifest.md lists them and new_manifest_text writes them;
// a field the window adds goes to its place in this order.
constexpr std::array<std::string_view, 17> kFieldOrder = {
    "mod_name",   "description",  "model_name",   "author",       "email",      "site",
    "converter",  "uploader",     "thumbnails",   "img_imports",  "img_removes", "file_copies",
    "file_deletes", "text_edits", "settings_lines", "toolbar_a",  "toolbar_b"};

// The value of a TextField is the index into this table, in field_key and back in field_named, so
// its order must follow the enumerators.
constexpr std::array<std::string_view, 8> kTextKeys = {"mod_name", "description", "model_name", "author",
                                                       "email",    "site",        "converter",  "uploader"};
// Indexed by the value of a Section in the same way; a section added to the enumeration needs its
// key at the matching place here.
constexpr std::array<std::string_view, 7> kSectionKeys = {"thumbnails",   "img_imports", "img_removes",
                                                          "file_copies",  "file_deletes", "text_edits",
                                                          "settings_lines"};

// The keys of the lists' items, in the order the document writes them.
constexpr std::array<std::string_view, 2> kPictureOrder = {"file", "extension"};
// add_model_file writes a new item's keys in this same order, so a key that set_model_file adds to
// an incomplete item lands where a new item would have it.
constexpr std::array<std::string_view, 3> kImportOrder = {"archive", "name", "file"};
constexpr std::array<std::string_view, 2> kRemoveOrder = {"archive", "name"};
constexpr std::array<std::string_view, 3> kCopyOrder = {"path", "file", "delete_on_uninstall"};
constexpr std::array<std::string_view, 1> kDeleteOrder = {"path"};
constexpr std::array<std::string_view, 2> kEditOrder = {"path", "rules"};
constexpr std::array<std::string_view, 4> kRuleOrder = {"match", "action", "pattern", "new_text"};
constexpr std::array<std::string_view, 2> kLineOrder = {"file_type", "text"};

// The archive a newly added model file is entered for; set_model_file can change it afterwards.
constexpr char kModelArchive[] = "models\\gta3.img";

// Invalid UTF-8 from the window is written as U+FFFD rather than refused.
std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The kit's layout of a manifest (authoring/manifest_layout.h): a field a line, a list item a line.
std::string format(const Json& j) { return authoring::manifest_layout(j); }

// What put leaves out when the key is absent: an empty text, an empty list and false. Numbers,
// null and objects do not count as empty, not even 0 or {}.
bool is_empty(const Json& v) {
    return (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty()) ||
           (v.is_boolean() && !v.get<bool>());
}

// A key that is not in the order gets order.size(), one past the last valid rank. put uses that to
// recognise foreign keys, and field_named and section_named use it as "not found".
std::size_t rank(Order order, std::string_view key) {
    auto it = std::find(order.begin(), order.end(), key);
    return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
}

// Sets obj[key], changing nothing when it holds the value already. An absent key stays absent while
// the value is empty (unless `even_empty`); one that is added goes after the keys that come before
// it in `order`.
void put(Json& obj, std::string_view key, Json value, Order order, bool even_empty = false) {
    // A value that is no object is replaced by an empty one, so callers may index the result by
    // key afterwards; set_text_edit depends on this.
    if (!obj.is_object()) obj = Json::object();
    const std::string k(key);
    if (obj.contains(k)) {
        // A key that is present takes an empty value too: clearing a text leaves "" in the
        // manifest rather than removing the key.
        if (obj[k] != value) obj[k] = std::move(value);
        return;
    }
    if (is_empty(value) && !even_empty) return;
    // Finds how many existing members stay in front of the new one. With mod_name, author and
    // toolbar_a present, adding site (rank 5) gives at = 2, because mod_name and author rank lower
    // and toolbar_a higher: site goes between author and toolbar_a. Keys unknown to the order do
    // not move the point.
    const std::size_t r = rank(order, key);
    std::size_t at = 0, n = 0;
    for (const auto& [existing, v] : obj.items()) {
        ++n;
        if (std::size_t e = rank(order, existing); e < order.size() && e < r) at = n;
    }
    // The object is rebuilt because assigning a new key to an ordered object would put it at the
    // end. References into the old object's members are invalid after this.
    Json out = Json::object();
    n = 0;
    for (auto& [existing, v] : obj.items()) {
        if (n++ == at) out[k] = value;
        out[existing] = std::move(v);
    }
    // The loop inserts only in front of an existing member, so a key that belongs last, or the
    // first key of an empty object, is added here.
    if (at == obj.size()) out[k] = std::move(value);
    obj = std::move(out);
}

// Absent key, value of another type and non-object all read as an empty text, so a hand-written
// manifest with odd values can still be shown.
std::string str(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(std::string(key));
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A code given by its number or its word (`words` in the order of the numbers).
std::optional<std::size_t> code_of(const Json& v, std::span<const std::string_view> words) {
    // The range is tested before the narrowing cast, so a result is an index into words. Negative
    // and fractional numbers are not unsigned integers and name no code; words are compared with
    // their exact case.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() < words.size()) return static_cast<std::size_t>(v.get<std::uint64_t>());
    if (v.is_string())
        for (std::size_t i = 0; i < words.size(); ++i)
            if (v.get_ref<const std::string&>() == words[i]) return i;
    return std::nullopt;
}

// Sets a code, keeping the author's number or word when it names the same one.
void put_code(Json& obj, std::string_view key, std::size_t code, std::span<const std::string_view> words, Order order) {
    // A missing or unknown value gives no code and so never equals the wanted one: it is replaced
    // by the word. A manifest with the number 1 keeps it when code is 1 and gets words[2] when
    // code is 2. The code must be below words.size().
    auto it = obj.is_object() ? obj.find(std::string(key)) : obj.end();
    if (it != obj.end() && code_of(*it, words) == code) return;
    put(obj, key, std::string(words[code]), order);
}

std::span<const std::string_view> kind_words() { return authoring::data_file_words(); }

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-ASCII characters would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The result includes the dot and is lower case: "Door.DFF" gives ".dff". A name without a dot
// gives an empty text.
std::string extension_of(const std::string& name) {
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : lower(name.substr(dot));
}

// The pieces of a path between its separators, without empty ones and ".".
std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound includes path.size() so that the piece after the last separator is taken; start
    // then becomes size + 1 and ends the loop. "C:\Games//x\.\y" gives "C:", "Games", "x" and "y",
    // which makes differently written paths comparable piece by piece.
    while (start <= path.size()) {
        auto end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        if (std::string p = path.substr(start, end - start); !p.empty() && p != ".") out.push_back(std::move(p));
        start = end + 1;
    }
    return out;
}

// Whether two files hold the same bytes, read a chunk at a time.
Result<bool> same_bytes(FileSystem& fs, const std::string& a, const std::string& b) {
    auto fa = fs.open(a, OpenMode::read);
    if (!fa) return fa.error();
    auto fb = fs.open(b, OpenMode::read);
    if (!fb) return fb.error();
    auto sa = (*fa)->size();
    if (!sa) return sa.error();
    auto sb = (*fb)->size();
    if (!sb) return sb.error();
    // Different lengths settle the answer without reading any content, and the chunks below can
    // then use one offset and one length for both files.
    if (*sa != *sb) return false;
    std::vector<std::uint8_t> ba, bb;
    bool same = true;
    MV_TRY(for_each_chunk(*sa, [&](std::uint64_t done, std::size_t n) -> Status {
        // After the first difference the remaining chunks are passed over without reading. A
        // difference is an answer and not an error, hence the successful status.
        if (!same) return {};
        ba.resize(n);
        bb.resize(n);
        MV_TRY((*fa)->read_exact(done, ba.data(), n, a));
        MV_TRY((*fb)->read_exact(done, bb.data(), n, b));
        same = ba == bb;
        return {};
    }));
    return same;
}

// Copies a file whole; no half copy is left under either name.
Status copy_file(FileSystem& fs, const std::string& from, const std::string& to) {
    auto in = fs.open(from, OpenMode::read);
    // The source is opened and measured before anything is written, so an unreadable source fails
    // without touching the target.
    if (!in) return in.error();
    auto size = (*in)->size();
    if (!size) return size.error();
    return write_through_part(fs, to, [&](File& out) { return copy_bytes(ByteSource::of(**in, 0, *size), out, 0, from); });
}

// A manifest's path ("files/x.dff") inside a folder.
std::string path_in(const std::string& folder, std::string relative) {
    // Manifests use "/", while the code here that cuts a path at its last "\" (copy_added, for the
    // target's folder) needs backslashes throughout.
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return join_path(folder, relative);
}

// An entry name cut to the archive's field: the stem shortened at a whole character, the extension
// kept, and "~2", "~3" ... put at its end while the name is taken.
std::string fitting_entry_name(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    // Only a name that both fits and is free comes back as it is; a short name that is taken goes
    // through the loop and gets a mark.
    if (name.size() <= kEntryNameFieldSize && !taken(name)) return name;
    const auto dot = name.find_last_of('.');
    // A dot counts as the start of an extension only when at most 8 bytes remain from it on, the
    // dot included. A longer tail is treated as part of the stem, so it can be shortened like the
    // rest.
    const std::string ext = dot == std::string::npos || name.size() - dot > 8 ? std::string() : name.substr(dot);
    const std::string stem = name.substr(0, name.size() - ext.size());
    // The first round has no mark and tries the shortened name alone; a taken "door.dff" then
    // becomes "door~2.dff" if that fits and is free. After 999 rounds without a free name the
    // original comes back unchanged.
    for (int n = 1; n < 1000; ++n) {
        std::string mark;
        if (n > 1) mark.append(1, '~').append(std::to_string(n));
        // The extension and the mark are taken off the room first, so only the stem loses bytes
        // and the whole candidate stays within the field.
        std::size_t room = kEntryNameFieldSize - ext.size() - mark.size();
        std::size_t cut = std::min(room, stem.size());
        // Never inside a UTF-8 sequence.
        while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        const std::string candidate = stem.substr(0, cut) + mark + ext;
        if (!taken(candidate)) return candidate;
    }
    return name;
}

// The file system as the checks see a document with files added and not yet saved: the files of
// the manifest's paths read from where they lie. Everything else passes through.
class WithAddedFiles final : public FileSystem {
public:
    WithAddedFiles(FileSystem& fs, const std::string& folder, const std::map<std::string, std::string>& added) : fs_(fs) {
        // The keys are full paths in the mod's folder, passed through file_key like the lookups in
        // source(), so both sides are compared in one form.
        for (const auto& [relative, source] : added) sources_[file_key(path_in(folder, relative))] = source;
    }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        // Only reading is redirected. A write goes to the path that was asked for, so the author's
        // source file is not opened for writing through this redirection.
        return fs_.open(mode == OpenMode::read ? source(path) : path, mode);
    }
    bool file_exists(const std::string& path) override { return fs_.file_exists(source(path)); }
    bool folder_exists(const std::string& path) override { return fs_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return fs_.size_of(source(path)); }
    Status create_folders(const std::string& path) override { return fs_.create_folders(path); }
    Status remove_file(const std::string& path) override { return fs_.remove_file(path); }
    Status replace_file(const std::string& from, const std::string& to) override { return fs_.replace_file(from, to); }
    Status set_normal_attributes(const std::string& path) override { return fs_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override { return fs_.remove_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override { return fs_.list_folder(path); }
    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        // An added file has no place below the root yet, so the question is answered with an empty
        // text instead of being put to the real file system.
        if (sources_.count(file_key(path))) return std::string();
        return fs_.link_below(root, path);
    }
    bool regular_file(const std::string& path) override { return fs_.regular_file(source(path)); }

private:
    std::string source(const std::string& path) const {
        auto it = sources_.find(file_key(path));
        return it == sources_.end() ? path : it->second;
    }
    // Held by reference: the wrapped file system has to outlive this object, which findings()
    // builds for a single check.
    FileSystem& fs_;
    std::map<std::string, std::string> sources_;
};

// The settings part of a stock line, as the package carries it: the line without its key, and in
// carcols.dat and carmods.dat without the comma after the name (compose_vehicle_line puts them back).
std::string settings_part(std::string_view line, std::string_view key, DataFileKind kind) {
    // The line is expected to start with the key, since the key is removed by length alone. For
    // carcols, "admiral, 34,34, 35,35" with key "admiral" leaves ", 34,34, 35,35", and dropping
    // the comma and trimming gives "34,34, 35,35". A line shorter than the key gives an empty
    // text.
    std::string rest = trim(line.substr(std::min(key.size(), line.size())));
    if ((kind == DataFileKind::carcols || kind == DataFileKind::carmods) && rest.starts_with(',')) rest = trim(rest.substr(1));
    return rest;
}

}  // namespace

std::string_view field_key(TextField f) { return kTextKeys[static_cast<std::size_t>(f)]; }
std::string_view section_key(Section s) { return kSectionKeys[static_cast<std::size_t>(s)]; }

std::optional<TextField> field_named(std::string_view key) {
    std::size_t i = rank(kTextKeys, key);
    return i < kTextKeys.size() ? std::optional(static_cast<TextField>(i)) : std::nullopt;
}

std::optional<Section> section_named(std::string_view key) {
    std::size_t i = rank(kSectionKeys, key);
    return i < kSectionKeys.size() ? std::optional(static_cast<Section>(i)) : std::nullopt;
}

// ---- the document ----

Result<ModDocument> ModDocument::create(FileSystem& fs, const std::string& folder, const std::string& display_name,
                                        const std::string& reference_data) {
    if (fs.file_exists(folder)) return make_error("\"" + folder + "\" is a file; a mod needs a folder of its own");
    ModDocument d;
    d.path_ = join_path(folder, "mod.json");
    // An existing manifest is refused here because the first save of a new document would write
    // over it.
    if (fs.file_exists(d.path_))
        return make_error("\"" + folder + "\" holds a mod.json already: open it instead of starting a new mod there");
    auto text = authoring::new_manifest_text(fs, display_name, reference_data);
    if (!text) return text.error();
    d.json_ = Json::parse(*text);
    // The example's files that are not there would be errors at once.
    for (Section s : {Section::thumbnails, Section::img_imports}) {
        Json& list = d.json_[std::string(section_key(s))];
        Json kept = Json::array();
        for (auto& e : list) {
            // A thumbnail may be a bare string or an object with "file"; both forms are looked up.
            // An item that names no file is dropped like one whose file is missing.
            std::string file = e.is_string() ? e.get<std::string>() : str(e, "file");
            if (!file.empty() && fs.file_exists(join_path(folder, file))) kept.push_back(std::move(e));
        }
        list = std::move(kept);
    }
    // The folders come last, after the refusals above, so a refused new mod leaves nothing on
    // disk. mod.json itself is not written here: saved_json_ stays null, which makes modified()
    // true until the first save.
    MV_TRY(fs.create_folders(join_path(folder, "files")));
    MV_TRY(fs.create_folders(join_path(folder, "pictures")));
    return d;
}

Result<ModDocument> ModDocument::open(FileSystem& fs, const std::string& manifest_path) {
    auto bytes = read_whole_file(fs, manifest_path);
    if (!bytes) return make_error("cannot read the manifest \"" + manifest_path + "\": " + bytes.message(), bytes.error().code);
    ModDocument d;
    d.path_ = manifest_path;
    // The exact text is kept next to the parsed JSON, so an unchanged document gives back the
    // author's own spacing and line breaks through text().
    d.saved_text_.assign(bytes->begin(), bytes->end());
    try {
        d.json_ = Json::parse(d.saved_text_);
    } catch (const Json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without its tag.
        std::string what = e.what();
        if (auto tag = what.find("] "); what.starts_with("[") && tag != std::string::npos) what = what.substr(tag + 2);
        return make_error("\"" + manifest_path + "\" is not valid JSON: " + what);
    }
    // Valid JSON may also be a list or a single number, but the field functions look members up by
    // key and need an object at the top.
    if (!d.json_.is_object())
        return make_error("\"" + manifest_path + "\" holds no JSON object: a manifest is one object, {...}");
    d.saved_json_ = d.json_;
    return d;
}

std::string ModDocument::folder() const { return authoring::folder_of(path_); }

// A value that is changed and then set back compares equal again, and the saved text returns byte
// for byte. Any real difference gives the whole manifest in the kit's layout.
std::string ModDocument::text() const {
    if (!saved_json_.is_null() && json_ == saved_json_) return saved_text_;
    return format(json_);
}

// A document that was never written counts as modified even without an edit. Entries in added_ do
// not count by themselves; it is the manifest naming such a file that makes the difference.
bool ModDocument::modified() const { return saved_json_.is_null() || json_ != saved_json_; }

Status ModDocument::save(FileSystem& fs) {
    if (!modified()) {
        // Files added and taken out again before a save are no part of the mod.
        added_.clear();
        return {};
    }
    std::vector<std::string> made;
    // Files go first and the manifest last, so a manifest written here finds the files it names
    // already in place.
    Status done = copy_added(fs, folder(), made);
    const std::string t = format(json_);
    if (done) done = write_through_part(fs, path_, [&t](File& out) { return out.write_at(0, t.data(), t.size()); });
    if (!done) {
        // Takes back only what this call copied; files that were in the folder before are not in
        // the list. added_ and the saved state are left as they were, so the save can be tried
        // again.
        for (const std::string& f : made) (void)fs.remove_file(f);
        return done;
    }
    // From here on the files are read from the mod's folder, and the text just written becomes the
    // state that modified() compares with.
    added_.clear();
    saved_json_ = json_;
    saved_text_ = t;
    return {};
}

// An added file is read from its source until a save has copied it; anything else is looked for in
// the mod's folder.
std::string ModDocument::file_path(const std::string& relative) const {
    auto it = added_.find(relative);
    return it != added_.end() ? it->second : path_in(folder(), relative);
}

Status ModDocument::copy_added(FileSystem& fs, const std::string& into, std::vector<std::string>& made) const {
    // Collects what the manifest names now. An unset toolbar adds an empty text, which matches no
    // entry because the keys of added_ have the form "subfolder/name".
    std::vector<std::string> named = pictures();
    for (const ModelFile& f : model_files()) named.push_back(f.file);
    for (const LooseFile& f : loose_files()) named.push_back(f.file);
    named.push_back(toolbar(Toolbar::a));
    named.push_back(toolbar(Toolbar::b));
    for (const auto& [relative, source] : added_) {
        // A file that was added and whose item was then removed or renamed is still in added_; it
        // is no longer named and is not copied.
        if (std::find(named.begin(), named.end(), relative) == named.end()) continue;
        const std::string target = path_in(into, relative);
        if (fs.file_exists(target)) {
            // Put there since it was added: the same bytes are taken, others never written over.
            auto same = same_bytes(fs, source, target);
            if (!same) return same.error();
            if (!*same)
                return make_error("the mod's folder holds a different \"" + relative + "\" now: rename one of the two files");
            continue;
        }
        MV_TRY(fs.create_folders(target.substr(0, target.find_last_of('\\'))));
        MV_TRY(copy_file(fs, source, target));
        // Recorded only after the copy succeeded, so the caller's clean-up list holds finished
        // copies and none of the files found in place above.
        made.push_back(target);
    }
    return {};
}

namespace {

// Copies the files below `from` into `to` (made as needed), recording what it made so that a
// failure can take it back; `skip` is a name at the top that stays behind.
Status copy_tree(FileSystem& fs, const std::string& from, const std::string& to, const std::string& skip,
                 std::vector<std::string>& files_made, std::vector<std::string>& folders_made) {
    auto names = fs.list_folder(from);
    if (!names) return names.error();
    // A folder that exists already is not recorded, so taking back a failed copy does not try to
    // remove it.
    if (!fs.folder_exists(to)) {
        MV_TRY(fs.create_folders(to));
        folders_made.push_back(to);
    }
    for (const std::string& name : *names) {
        if (lower(name) == lower(skip)) continue;
        const std::string source = join_path(from, name), target = join_path(to, name);
        if (fs.folder_exists(source)) {
            // The empty skip name matches no entry, so the exception holds for the top folder
            // only: a file deeper down with the manifest's name is copied like any other.
            MV_TRY(copy_tree(fs, source, target, "", files_made, folders_made));
        } else {
            MV_TRY(copy_file(fs, source, target));
            files_made.push_back(target);
        }
    }
    return {};
}

}  // namespace

Status ModDocument::save_into(FileSystem& fs, const std::string& new_folder) {
    // A folder inside the one copied from would be copied into itself, again and again.
    auto key = [](const std::string& path) {
        // Trailing backslashes are removed so that "C:\mods\car\" and "C:\mods\car" give the same
        // key.
        std::string k = file_key(path);
        while (k.size() > 1 && k.back() == '\\') k.pop_back();
        return k;
    };
    const std::string from_key = key(folder()), to_key = key(new_folder);
    // The added backslash makes this a test for whole folder names: "C:\mods\car2" starts with
    // "C:\mods\car" but does not lie inside it.
    if (to_key == from_key || to_key.starts_with(from_key + "\\"))
        return make_error("\"" + new_folder + "\" lies in the mod's own folder \"" + folder() + "\"");
    if (fs.folder_exists(new_folder)) {
        // Because the target is new or empty, whatever the clean-up below removes was made by this
        // call.
        auto held = fs.list_folder(new_folder);
        if (!held) return held.error();
        if (!held->empty()) return make_error("\"" + new_folder + "\" is not empty: a mod is saved into a new or empty folder");
    }
    const std::string manifest_name = file_name_of(path_);
    const std::string manifest = join_path(new_folder, "mod.json");
    std::vector<std::string> files, folders;
    Status done = copy_tree(fs, folder(), new_folder, manifest_name, files, folders);
    // Runs after the tree copy, so an added file that has meanwhile turned up in the old folder is
    // found in the new one and compared, not written over.
    if (done) done = copy_added(fs, new_folder, files);
    // Unlike save, this takes text(), so an unchanged manifest arrives in the new folder with the
    // author's layout.
    const std::string t = text();
    if (done) done = write_through_part(fs, manifest, [&t](File& out) { return out.write_at(0, t.data(), t.size()); });
    if (!done) {
        for (const std::string& f : files) (void)fs.remove_file(f);
        // A folder's path is longer than its parent's, so the longest first means children before
        // parents: "D:\new\files\a", then "D:\new\files", then "D:\new". Each folder is already
        // emptied of the copies made here when its turn comes.
        std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& f : folders) (void)fs.remove_folder(f);
        return done;
    }
    // The document moves to the new folder only once everything is written; after a failure it
    // still belongs to the old one, with its added files remembered.
    path_ = manifest;
    added_.clear();
    saved_json_ = json_;
    saved_text_ = t;
    return {};
}

// ---- texts ----

std::string ModDocument::text_field(TextField f) const { return str(json_, field_key(f)); }

// Setting an empty text on an absent field adds no key, so a window may write back all its boxes
// without filling the manifest with empty fields.
void ModDocument::set_text_field(TextField f, const std::string& utf8) { put(json_, field_key(f), utf8, kFieldOrder); }

std::size_t ModDocument::max_bytes(TextField f) {
    // The header's fields hold a terminating zero; the description's length counts one too.
    static const PackageHeader h;
    auto room = [](const auto& field) { return field.raw.size() - 1; };
    switch (f) {
        case TextField::mod_name: return room(h.mod_name);
        case TextField::description: return kMaxDescriptionLength - 1;
        case TextField::model_name: return room(h.model_name);
        case TextField::author: return room(h.author);
        case TextField::email: return room(h.email);
        case TextField::site: return room(h.site);
        case TextField::converter: return room(h.converter);
        case TextField::uploader: return room(h.uploader);
    }
    // Reached only for a value outside the enumeration, since the switch returns for the listed
    // fields.
    return 0;
}

TextLimit ModDocument::limit(TextField f) const {
    const std::string text = text_field(f);
    // The limit counts bytes in code page 1251 and not in UTF-8: a Cyrillic word of five letters
    // is 10 bytes in the manifest and uses 5 here.
    const std::string bytes = utf8_to_cp1251(text);
    TextLimit l;
    l.used = bytes.size();
    l.max = max_bytes(f);
    l.fits = l.used <= l.max;
    // A character the code page lacks does not survive the way there and back, so the text differs
    // from the original.
    l.encodable = cp1251_to_utf8(bytes) == text;
    return l;
}

// ---- lists ----

const Json* ModDocument::list(Section s) const {
    // Null stands for an absent key and for a value that is no list. Readers treat both as no
    // items; check_list tells them apart before something is added.
    auto it = json_.find(std::string(section_key(s)));
    return it != json_.end() && it->is_array() ? &*it : nullptr;
}

Json* ModDocument::item(Section s, std::size_t i) {
    const Json* l = list(s);
    // The index is checked through list() first, because operator[] on the mutable object would
    // create a missing key just by looking. The pointer is good only until the list or the top
    // object changes.
    return l && i < l->size() ? &json_[std::string(section_key(s))][i] : nullptr;
}

// An absent list passes, since it can be created. Another type is refused so that adding an item
// does not throw away what the author wrote there.
Status ModDocument::check_list(Section s) const {
    auto it = json_.find(std::string(section_key(s)));
    if (it != json_.end() && !it->is_array())
        return make_error("\"" + std::string(section_key(s)) + "\" holds " + dump(*it).substr(0, 40) +
                          ", not a list: correct it in the file first");
    return {};
}

Json& ModDocument::list_for_adding(Section s) {
    const std::string key(section_key(s));
    // even_empty is needed here: put would otherwise leave out the empty list, and the line below
    // would create the key at the end instead of at its place in kFieldOrder. check_list must have
    // passed before.
    if (!json_.contains(key)) put(json_, key, Json::array(), kFieldOrder, true);
    return json_[key];
}

Result<std::size_t> ModDocument::append(Section s, Json value) {
    MV_TRY(check_list(s));
    Json& l = list_for_adding(s);
    l.push_back(std::move(value));
    return l.size() - 1;
}

std::size_t ModDocument::count(Section s) const {
    const Json* l = list(s);
    return l ? l->size() : 0;
}

void ModDocument::remove(Section s, std::size_t i) {
    // An index out of range is ignored. Removing the last item leaves the key with an empty list.
    if (i < count(s)) json_[std::string(section_key(s))].erase(i);
}

// `to` is the index the item has afterwards. In a, b, c, d, moving 0 to 2 first leaves b, c, d and
// then gives b, c, a, d. As `to` is below n, it is at most the length after the erase and so a
// valid place to insert.
void ModDocument::move(Section s, std::size_t from, std::size_t to) {
    const std::size_t n = count(s);
    if (from >= n || to >= n || from == to) return;
    Json& l = json_[std::string(section_key(s))];
    Json v = std::move(l[from]);
    l.erase(from);
    l.insert(l.begin() + static_cast<std::ptrdiff_t>(to), std::move(v));
}

// Returns the path the manifest should use for a file, with "/" between its pieces. A file in the
// mod's folder is named where it lies; one from elsewhere is remembered for the next save and not
// copied now.
Result<std::string> ModDocument::bring_in(FileSystem& fs, const std::string& source_path,
                                          const std::string& subfolder) {
    if (!fs.file_exists(source_path)) return make_error("cannot read \"" + source_path + "\"");
    const auto from = pieces(source_path), base = pieces(folder());
    // Pieces are compared without regard to case and must be more than the folder's own: with the
    // mod in "C:\Mods\Car", "c:\mods\car\files\Door.dff" is inside and becomes "files/Door.dff".
    const bool inside = from.size() > base.size() &&
                        std::equal(base.begin(), base.end(), from.begin(),
                                   [](const std::string& a, const std::string& b) { return lower(a) == lower(b); });
    if (inside) {
        std::string rel;
        for (std::size_t i = base.size(); i < from.size(); ++i) rel += (rel.empty() ? "" : "/") + from[i];
        return rel;
    }
    const std::string name = file_name_of(source_path);
    const std::string rel = subfolder + "/" + name;
    // The file the name stands for already: in the folder, or added before and not yet saved.
    const auto before = added_.find(rel);
    const std::string there = before != added_.end() ? before->second : join_path(folder(), subfolder + "\\" + name);
    if (fs.file_exists(there)) {
        // Picking the same source twice is recognised by its path and costs no reading. Another
        // file of the same name is accepted only with equal bytes, and the file known before is
        // kept.
        auto same = file_key(there) == file_key(source_path) ? Result<bool>(true) : same_bytes(fs, source_path, there);
        if (!same) return same.error();
        if (!*same)
            return make_error("the mod's folder holds a different \"" + rel + "\" already: rename one of the two files");
        return rel;
    }
    // Only the path is noted, so the source must still be there when the mod is saved. An earlier
    // source of that name that has vanished is replaced by this one.
    added_[rel] = source_path;
    return rel;
}

// thumbnails

std::vector<std::string> ModDocument::pictures() const {
    // An item without a usable file still gives an element, an empty text, so positions here match
    // those that set_picture, remove and move take. The other list readers do the same.
    std::vector<std::string> out;
    if (const Json* l = list(Section::thumbnails))
        for (const Json& e : *l) out.push_back(e.is_string() ? e.get<std::string>() : str(e, "file"));
    return out;
}

Result<std::size_t> ModDocument::add_picture(FileSystem& fs, const std::string& source_path) {
    // Checked before bring_in so that a refused addition leaves no entry in added_.
    MV_TRY(check_list(Section::thumbnails));
    auto file = bring_in(fs, source_path, "pictures");
    if (!file) return file.error();
    const std::vector<std::string> listed = pictures();
    // A picture that is listed already, in whatever case, is not listed twice; the caller gets the
    // index of the existing item.
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (lower(listed[i]) == lower(*file)) return i;
    return append(Section::thumbnails, *file);
}

void ModDocument::set_picture(std::size_t i, const std::string& file) {
    if (Json* e = item(Section::thumbnails, i)) {
        // Keeps the form the author chose: an object keeps its other keys, such as "extension",
        // and a bare string stays a string.
        if (e->is_object()) put(*e, "file", file, kPictureOrder);
        else *e = file;
    }
}

// img_imports

std::vector<ModelFile> ModDocument::model_files() const {
    std::vector<ModelFile> out;
    if (const Json* l = list(Section::img_imports))
        for (const Json& e : *l) out.push_back({str(e, "file"), str(e, "archive"), str(e, "name")});
    return out;
}

Result<std::size_t> ModDocument::add_model_file(FileSystem& fs, const std::string& source_path) {
    MV_TRY(check_list(Section::img_imports));
    auto file = bring_in(fs, source_path, "files");
    if (!file) return file.error();

    // The installer renames the model's own files for the vehicle the player chooses, so the
    // mod's model and dictionary go in under the model's names; a tuning part keeps its own.
    const std::string own = file_name_of(*file);
    std::string name = own;
    const std::string model = text_field(TextField::model_name);
    if (auto names = model_file_names(model, 0, kSanAndreas)) {
        // A file that already bears one of the model's names, for index 0 to 4, keeps it, so the
        // numbered variants are not all renamed to the main one.
        bool model_own = false;
        for (int index = 0; index <= 4; ++index)
            if (auto n = model_file_names(model, index, kSanAndreas))
                model_own = model_own || lower(own) == lower(n->first) || lower(own) == lower(n->second);
        // Two copies of the name, so that the second test starts from the same text whatever the
        // first does to its argument.
        std::string a = lower(own), b = a;
        const bool part = !map_tuning_part(a, "") || !map_tuning_part(b, "Elegy");
        const std::string ext = extension_of(own);
        // The extension decides which of the two names is proposed. If they are admiral.dff and
        // admiral.txd, mycar.dff is entered as admiral.dff; a second file, other.dff, finds that
        // name taken and keeps its own. Files with another extension get no proposal.
        const std::string proposed = ext == extension_of(names->first)    ? names->first
                                     : ext == extension_of(names->second) ? names->second
                                                                          : std::string();
        bool taken = false;
        for (const ModelFile& m : model_files()) taken = taken || lower(m.name) == lower(proposed);
        if (!model_own && !part && !proposed.empty() && !taken) name = proposed;
    }
    // Only a name too long for the archive's field is altered here, and the shortened one must
    // differ from the names already listed, ignoring case.
    if (name.size() > kEntryNameFieldSize) {
        const std::vector<ModelFile> listed = model_files();
        name = fitting_entry_name(name, [&listed](const std::string& n) {
            return std::any_of(listed.begin(), listed.end(), [&n](const ModelFile& m) { return lower(m.name) == lower(n); });
        });
    }
    Json e = Json::object();
    e["archive"] = kModelArchive;
    e["name"] = name;
    e["file"] = *file;
    return append(Section::img_imports, std::move(e));
}

void ModDocument::set_model_file(std::size_t i, const ModelFile& f) {
    if (Json* e = item(Section::img_imports, i)) {
        // put touches only the members that differ, so further keys the author added to the item
        // stay.
        put(*e, "archive", f.archive, kImportOrder);
        put(*e, "name", f.name, kImportOrder);
        put(*e, "file", f.file, kImportOrder);
    }
}

// img_removes

std::vector<ArchiveEntry> ModDocument::archive_removals() const {
    std::vector<ArchiveEntry> out;
    if (const Json* l = list(Section::img_removes))
        for (const Json& e : *l) out.push_back({str(e, "archive"), str(e, "name")});
    return out;
}

Result<std::size_t> ModDocument::add_archive_removal(const ArchiveEntry& r) {
    Json e = Json::object();
    e["archive"] = r.archive;
    e["name"] = r.name;
    return append(Section::img_removes, std::move(e));
}

void ModDocument::set_archive_removal(std::size_t i, const ArchiveEntry& r) {
    if (Json* e = item(Section::img_removes, i)) {
        put(*e, "archive", r.archive, kRemoveOrder);
        put(*e, "name", r.name, kRemoveOrder);
    }
}

// file_copies

namespace {
// true, false, or a byte value (docs/manifest.md); anything else is taken as false.
bool deletes_on_uninstall(const Json& e) {
    auto it = e.is_object() ? e.find("delete_on_uninstall") : e.end();
    if (it == e.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    // 0 reads as false and 1 or 255 as true; a negative number, a fraction or a text such as "yes"
    // is not an unsigned number and reads as false.
    return it->is_number_unsigned() && it->get<std::uint64_t>() != 0;
}
}  // namespace

std::vector<LooseFile> ModDocument::loose_files() const {
    std::vector<LooseFile> out;
    if (const Json* l = list(Section::file_copies))
        for (const Json& e : *l) out.push_back({str(e, "file"), str(e, "path"), deletes_on_uninstall(e)});
    return out;
}

Result<std::size_t> ModDocument::add_loose_file(FileSystem& fs, const std::string& source_path) {
    MV_TRY(check_list(Section::file_copies));
    auto file = bring_in(fs, source_path, "files");
    if (!file) return file.error();
    Json e = Json::object();
    // A first proposal for the place in the game: "files/handling.cfg" gets "data\handling.cfg".
    // The item also starts with removal on uninstall switched on; set_loose_file changes either.
    e["path"] = "data\\" + file_name_of(*file);
    e["file"] = *file;
    e["delete_on_uninstall"] = true;
    return append(Section::file_copies, std::move(e));
}

void ModDocument::set_loose_file(std::size_t i, const LooseFile& f) {
    if (Json* e = item(Section::file_copies, i)) {
        put(*e, "path", f.path, kCopyOrder);
        put(*e, "file", f.file, kCopyOrder);
        // A byte value the author gave stays while it means the same.
        if (deletes_on_uninstall(*e) != f.delete_on_uninstall) put(*e, "delete_on_uninstall", f.delete_on_uninstall, kCopyOrder);
    }
}

// file_deletes

std::vector<std::string> ModDocument::file_deletions() const {
    std::vector<std::string> out;
    if (const Json* l = list(Section::file_deletes))
        for (const Json& e : *l) out.push_back(e.is_string() ? e.get<std::string>() : str(e, "path"));
    return out;
}

Result<std::size_t> ModDocument::add_file_deletion(const std::string& game_path) {
    return append(Section::file_deletes, game_path);
}

void ModDocument::set_file_deletion(std::size_t i, const std::string& game_path) {
    if (Json* e = item(Section::file_deletes, i)) {
        if (e->is_object()) put(*e, "path", game_path, kDeleteOrder);
        else *e = game_path;
    }
}

// text_edits

namespace {
// Builds a new rule with both codes as words; the enumerators' values index the name tables. Empty
// texts are left out, which str reads back as empty.
Json rule_json(const EditRule& r) {
    Json j = Json::object();
    j["match"] = kMatchNames[static_cast<std::size_t>(r.match)];
    j["action"] = kActionNames[static_cast<std::size_t>(r.action)];
    if (!r.pattern.empty()) j["pattern"] = r.pattern;
    if (!r.new_text.empty()) j["new_text"] = r.new_text;
    return j;
}

// Edits an existing rule in place, so codes written as numbers and keys unknown here are kept
// where the meaning does not change.
void put_rule(Json& j, const EditRule& r) {
    put_code(j, "match", static_cast<std::size_t>(r.match), kMatchNames, kRuleOrder);
    put_code(j, "action", static_cast<std::size_t>(r.action), kActionNames, kRuleOrder);
    put(j, "pattern", r.pattern, kRuleOrder);
    put(j, "new_text", r.new_text, kRuleOrder);
}
}  // namespace

std::vector<TextEdit> ModDocument::text_edits() const {
    std::vector<TextEdit> out;
    if (const Json* l = list(Section::text_edits))
        for (const Json& e : *l) {
            TextEdit t{str(e, "path"), {}};
            if (e.is_object() && e.contains("rules") && e["rules"].is_array())
                for (const Json& r : e["rules"]) {
                    // A missing or unknown match or action is read as code 0. Writing such a rule
                    // back through put_rule then stores the word for 0, because the unknown value
                    // names no code.
                    EditRule rule;
                    if (r.is_object() && r.contains("match"))
                        rule.match = static_cast<MatchCode>(code_of(r["match"], kMatchNames).value_or(0));
                    if (r.is_object() && r.contains("action"))
                        rule.action = static_cast<ActionCode>(code_of(r["action"], kActionNames).value_or(0));
                    rule.pattern = str(r, "pattern");
                    rule.new_text = str(r, "new_text");
                    t.rules.push_back(std::move(rule));
                }
            out.push_back(std::move(t));
        }
    return out;
}

Result<std::size_t> ModDocument::add_text_edit(const TextEdit& t) {
    Json e = Json::object();
    e["path"] = t.path;
    // The list is written even when there are no rules, so later edits of the item find an array
    // to work on.
    e["rules"] = Json::array();
    for (const EditRule& r : t.rules) e["rules"].push_back(rule_json(r));
    return append(Section::text_edits, std::move(e));
}

void ModDocument::set_text_edit(std::size_t i, const TextEdit& t) {
    Json* e = item(Section::text_edits, i);
    if (!e) return;
    // Must come first: put turns an item that is no object into one, and the lines below look up
    // "rules" by key.
    put(*e, "path", t.path, kEditOrder);
    if (!e->contains("rules") || !(*e)["rules"].is_array()) {
        Json rules = Json::array();
        for (const EditRule& r : t.rules) rules.push_back(rule_json(r));
        put(*e, "rules", std::move(rules), kEditOrder);
        return;
    }
    Json& rules = (*e)["rules"];
    // Rules are matched by position. With three stored and two given, the first two are updated
    // and the third is erased; with four given, the fourth is appended. If a rule in the middle
    // was dropped, the later ones are written over their predecessors, and foreign keys stay with
    // the position.
    for (std::size_t k = 0; k < t.rules.size(); ++k) {
        if (k < rules.size() && rules[k].is_object()) put_rule(rules[k], t.rules[k]);
        else if (k < rules.size()) rules[k] = rule_json(t.rules[k]);
        else rules.push_back(rule_json(t.rules[k]));
    }
    while (rules.size() > t.rules.size()) rules.erase(rules.size() - 1);
}

// settings_lines

std::vector<SettingsLine> ModDocument::settings_lines() const {
    std::vector<SettingsLine> out;
    if (const Json* l = list(Section::settings_lines))
        for (const Json& e : *l) {
            // An absent or unknown file type is read as code 0. The code comes from kind_words(),
            // so kDataFileKinds must have an entry for each word, in the same order.
            std::size_t code = e.is_object() && e.contains("file_type") ? code_of(e["file_type"], kind_words()).value_or(0) : 0;
            out.push_back({kDataFileKinds[code], str(e, "text")});
        }
    return out;
}

Result<std::size_t> ModDocument::add_settings_line(const SettingsLine& l) {
    Json e = Json::object();
    e["file_type"] = authoring::data_file_word(l.kind);
    e["text"] = l.text;
    return append(Section::settings_lines, std::move(e));
}

void ModDocument::set_settings_line(std::size_t i, const SettingsLine& l) {
    if (Json* e = item(Section::settings_lines, i)) {
        // The file's number serves as the index into kind_words(), and a number the author wrote
        // stays while it names the same file.
        put_code(*e, "file_type", data_file_number(l.kind), kind_words(), kLineOrder);
        put(*e, "text", l.text, kLineOrder);
    }
}

Status ModDocument::prefill_settings_lines(FileSystem& fs, const std::string& game_folder) {
    const std::string model = text_field(TextField::model_name);
    const int row = find_vehicle_index(model);
    if (row < 0) return make_error("the mod names no model of the catalogue (model_name), whose lines could be taken");
    if (!is_vehicle_category(kVehicleCatalogue[static_cast<std::size_t>(row)].category))
        return make_error(model + " is no vehicle: the vehicle data files hold no lines of it");
    // Refuses before the game's files are read. The document is not changed until the end, so a
    // failure on the way leaves the existing lines as they were.
    MV_TRY(check_list(Section::settings_lines));

    std::vector<SettingsLine> found;
    for (DataFileKind kind : {DataFileKind::vehicles, DataFileKind::handling, DataFileKind::carcols}) {
        auto lines = read_text_file(fs, join_path(game_folder, data_file_path(kind)));
        // An unreadable data file fails the whole call, whereas a kind without a key or without a
        // line for the model is passed over, as long as another kind yields one.
        if (!lines) return lines.error();
        auto key = vehicle_key_for(model, kind);
        if (!key || key->empty()) continue;
        // The game's text is converted from code page 1251, since the manifest holds UTF-8.
        if (auto line = find_vehicle_line(*lines, kind, *key))
            found.push_back({kind, cp1251_to_utf8(settings_part(*line, *key, kind))});
    }
    if (found.empty())
        return make_error("the data files of \"" + game_folder + "\" hold no line of " + model);

    // The game's lines go where the first line they replace was, or at the end.
    Json out = Json::array();
    bool placed = false;
    // Only kinds for which a line was found are replaced. A carmods line, or a handling line when
    // the game has none for the model, stays as the author wrote it, as does an item whose type is
    // unknown.
    auto replaced = [&](const Json& e) {
        if (!e.is_object() || !e.contains("file_type")) return false;
        auto code = code_of(e["file_type"], kind_words());
        return code && std::any_of(found.begin(), found.end(), [&](const SettingsLine& l) { return data_file_number(l.kind) == *code; });
    };
    auto place = [&] {
        for (const SettingsLine& l : found) {
            Json e = Json::object();
            e["file_type"] = authoring::data_file_word(l.kind);
            e["text"] = l.text;
            out.push_back(std::move(e));
        }
        placed = true;
    };
    // With old vehicles, carmods and old handling lines and all three kinds found, the first item
    // brings in the new vehicles, handling and carcols lines, carmods is copied after them, and
    // the old handling line is dropped because the new ones are placed.
    if (const Json* l = list(Section::settings_lines))
        for (const Json& e : *l) {
            if (!replaced(e)) out.push_back(e);
            else if (!placed) place();
        }
    if (!placed) place();
    // The items were copied into out, so the old list can be replaced whole; an absent key is
    // created at its place first.
    list_for_adding(Section::settings_lines) = std::move(out);
    return {};
}

// toolbars

std::string ModDocument::toolbar(Toolbar t) const { return str(json_, t == Toolbar::a ? "toolbar_a" : "toolbar_b"); }

Status ModDocument::set_toolbar(FileSystem& fs, Toolbar t, const std::string& source_path) {
    // An empty source path clears the toolbar: a present key becomes "" and an absent one stays
    // absent. If bring_in fails, the field keeps its old file.
    std::string file;
    if (!source_path.empty()) {
        auto f = bring_in(fs, source_path, "files");
        if (!f) return f.error();
        file = *f;
    }
    put(json_, t == Toolbar::a ? "toolbar_a" : "toolbar_b", file, kFieldOrder);
    return {};
}

// ---- checks ----

std::vector<authoring::Finding> ModDocument::findings(FileSystem& fs, const std::string& reference_data) const {
    // The check sees the document as it stands in the window: the unsaved text from text(), with
    // added files read from their sources as if they were already in the folder.
    WithAddedFiles seen(fs, folder(), added_);
    return authoring::check_manifest(seen, text(), folder(), reference_data);
}

// Splits the place a finding names. "settings_lines[2].text" gives section "settings_lines", index
// 2 and key "text"; "text_edits[1].rules[0].pattern" gives index 1 and key "rules[0].pattern", as
// only the first bracket is taken apart. A plain "author" sets the section alone.
FieldPlace place_of(const std::string& where) {
    FieldPlace p;
    const auto end = where.find_first_of("[.");
    p.section = where.substr(0, end);
    if (end == std::string::npos) return p;
    std::size_t rest = end;
    if (where[end] == '[') {
        const auto close = where.find(']', end);
        if (close == std::string::npos) return p;
        int index = -1;
        auto [ptr, ec] = std::from_chars(where.data() + end + 1, where.data() + close, index);
        // The number must fill the brackets: "[2x]" parses as 2 but stops before the bracket, so
        // the index keeps its default while the key after it is still read.
        if (ec == std::errc() && ptr == where.data() + close) p.index = index;
        rest = close + 1;
    }
    if (rest < where.size()) p.key = where.substr(where[rest] == '.' ? rest + 1 : rest);
    return p;
}

}  // namespace mv::studio
