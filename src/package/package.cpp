/*
 * Reads a package into records, checks the records' paths and names, and writes a package back
 * from them. The reader moves one cursor through the file from header to sections to two toolbar
 * programs, holding each claimed length against the bytes left; large data blocks stay in the file
 * and are kept as offset and size. One table of sections drives both directions, so reading and
 * writing go in the same order. The reader must be opened before anything is read, because that is
 * where it learns the file's size. The writer counts the records it appends, and a header can be
 * written at once or left as a gap and filled in when the counts are known.
 */
#include "package/package.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "base/codepage.h"
#include "games/games.h"
#include "package/paths.h"

namespace mv {

// The index counts from zero and the text from one: index 0 of "thumbnail" gives "thumbnail record
// 1".
std::string record_name(const char* section, std::size_t index) {
    return std::string(section) + " record " + std::to_string(index + 1);
}

// The search starts at 1 because entry 0 is the thumbnails, whose count field is negative and has
// no CountField value. Their key therefore gives nullopt, as an unknown key does.
std::optional<CountField> section_keyed(std::string_view key) {
    for (std::size_t i = 1; i < kSections.size(); ++i)
        if (key == kSections[i].key) return static_cast<CountField>(kSections[i].count_field);
    return std::nullopt;
}

namespace {

// The records of each section: where PackageContents keeps them, how they are read, and how one is
// written with its data blocks taken from the file the records point into. In the order of
// kSections; read_sections and write_package walk this table.
template <class Record>
struct Section {
    // Pointers to members let one generic loop reach a differently typed list and reader in each
    // section.
    std::vector<Record> PackageContents::*records;
    Result<Record> (PackageReader::*read)(unsigned index);
    // `blocks` is the file the records were read from. Sections without data blocks ignore it.
    Status (*write)(PackageWriter& w, const Record& r, File& blocks);
};

// The position in this tuple is the index handed to announced() and kSections, so a new section
// has to go in at the same place in both.
const auto kSectionTable = std::make_tuple(
    Section<ThumbnailRecord>{&PackageContents::thumbnails, &PackageReader::read_thumbnail,
                             [](PackageWriter& w, const ThumbnailRecord& r, File& f) {
                                 // The picture is not held in memory: the DataRef is turned into a
                                 // source over the file, and the writer copies from that.
                                 return w.thumbnail(r.extension, data_in(f, r.data));
                             }},
    Section<ImgImportRecord>{&PackageContents::img_imports, &PackageReader::read_img_import,
                             [](PackageWriter& w, const ImgImportRecord& r, File& f) {
                                 return w.img_import(r.archive_path, r.entry_name, data_in(f, r.data));
                             }},
    Section<ImgRemoveRecord>{&PackageContents::img_removes, &PackageReader::read_img_remove,
                             [](PackageWriter& w, const ImgRemoveRecord& r, File&) {
                                 return w.img_remove(r.archive_path, r.entry_name);
                             }},
    Section<FileCopyRecord>{&PackageContents::file_copies, &PackageReader::read_file_copy,
                            [](PackageWriter& w, const FileCopyRecord& r, File& f) {
                                return w.file_copy(r.path, data_in(f, r.data), r.delete_on_uninstall);
                            }},
    Section<FileDeleteRecord>{&PackageContents::file_deletes, &PackageReader::read_file_delete,
                              [](PackageWriter& w, const FileDeleteRecord& r, File&) { return w.file_delete(r.path); }},
    Section<TextEditRecord>{&PackageContents::text_edits, &PackageReader::read_text_edit,
                            [](PackageWriter& w, const TextEditRecord& r, File&) { return w.text_edit(r); }},
    Section<SettingsLineRecord>{&PackageContents::settings_lines, &PackageReader::read_settings_line,
                                [](PackageWriter& w, const SettingsLineRecord& r, File&) {
                                    return w.settings_line(r);
                                }});
// This compares only the number of sections. Two entries swapped here would still compile, and
// each would then be read with the other's count.
static_assert(std::tuple_size_v<std::remove_const_t<decltype(kSectionTable)>> == kSections.size());

// The number of records the header announces for section i of kSections.
std::uint16_t announced(const PackageHeader& h, std::size_t i) {
    // The header keeps the thumbnail count apart from the array of the other counts, and a
    // negative count_field marks that case.
    return kSections[i].count_field < 0 ? h.thumbnail_count : h.counts[static_cast<std::size_t>(kSections[i].count_field)];
}

// Calls f(index, section) for every section of the table, in file order; the first failure ends it.
template <class F>
Status each_section(F&& f) {
    // The fold visits the sections from left to right. Once `s` holds a failure the conditional
    // hands it on without calling `f`: if the third section fails, the remaining four are passed
    // over and the third's error is returned.
    Status s;
    std::apply([&](const auto&... section) {
        std::size_t i = 0;
        ((s = s ? f(i++, section) : s), ...);
    }, kSectionTable);
    return s;
}

}  // namespace

HeaderTexts PackageHeader::decoded() const {
    return decoded_with([](const std::string& bytes) { return cp1251_to_utf8(bytes); });
}

// The values are matched to HeaderTexts by position alone, so the order here has to follow the
// order of its members.
HeaderTexts PackageHeader::decoded_with(const std::function<std::string(const std::string&)>& d) const {
    return {d(mod_name.text()), d(description_text()), d(model_name.text()), d(author.text()),
            d(email.text()),    d(site.text()),        d(converter.text()),  d(uploader.text())};
}

// Shorter names are padded with zeros and longer ones cut at the field's size. A name that fills
// the field has no zero after it, so readers must not count on a terminator.
std::string fixed_entry_name(std::string_view name) {
    std::string out(kEntryNameFieldSize, '\0');
    std::memcpy(out.data(), name.data(), std::min(name.size(), kEntryNameFieldSize));
    return out;
}

PackageReader::PackageReader(File& file, std::uint64_t package_offset, int game_index)
    : file_(file), start_(package_offset), pos_(package_offset), game_index_(game_index) {}

// Call this before any read: the bounds checks compare with the size taken here. Calling it again
// puts the cursor back at the package's start.
Status PackageReader::open() {
    auto size = file_.size();
    if (!size) return size.error();
    size_ = *size;
    // A start exactly at the end of the file is refused too, since no byte of a header could
    // follow.
    if (start_ >= size_)
        return make_error("no package: the package should begin at offset " + std::to_string(start_) +
                          ", but the file is only " + std::to_string(size_) + " bytes long");
    pos_ = start_;
    return {};
}

// The small fields all pass through here. The cursor moves only after a whole read, so after a
// failure it still stands at the field that failed, which is the offset the messages give.
Status PackageReader::take(void* out, std::size_t n, const std::string& field) {
    // The comparison keeps the unsigned subtraction from wrapping to a huge remainder if the
    // cursor were past the end.
    std::uint64_t left = pos_ <= size_ ? size_ - pos_ : 0;
    if (n > left)
        return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) + " needs " +
                          std::to_string(n) + " bytes, but only " + std::to_string(left) + " remain");
    if (n > 0) {
        auto got = file_.read_at(pos_, out, n);
        if (!got) return got.error();
        // The bounds were checked against the size seen in open(), but a read can still come back
        // short, for instance when the file has shrunk since.
        if (*got != n)
            return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) +
                              " could not be read whole");
    }
    pos_ += n;
    return {};
}

Result<std::uint16_t> PackageReader::u16(const std::string& field) {
    std::uint8_t b[2];
    MV_TRY(take(b, 2, field));
    return load_u16(b);
}

Result<std::uint32_t> PackageReader::u32(const std::string& field) {
    std::uint8_t b[4];
    MV_TRY(take(b, 4, field));
    return load_u32(b);
}

// Any byte may occur in the result, zeros included; nothing is decoded or trimmed here.
Result<std::string> PackageReader::bytes(std::size_t n, const std::string& field) {
    std::uint64_t left = pos_ <= size_ ? size_ - pos_ : 0;
    if (n > left)  // checked before allocating
        return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) + " needs " +
                          std::to_string(n) + " bytes, but only " + std::to_string(left) + " remain");
    std::string s(n, '\0');
    MV_TRY(take(s.data(), n, field));
    return s;
}

// Only notes where the block lies and steps over it. With the cursor at 1000 and a size of 4096
// the result is {1000, 4096} and the next field is read at 5096. The file has to stay available
// and unchanged for as long as the DataRef is to be used.
Result<DataRef> PackageReader::data(std::uint32_t size, const std::string& field) {
    std::uint64_t left = pos_ <= size_ ? size_ - pos_ : 0;
    if (size > left)
        return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) +
                          " claims " + std::to_string(size) + " bytes, but only " + std::to_string(left) +
                          " remain");
    DataRef r{pos_, size};
    pos_ += size;
    return r;
}

// The length is a 16-bit number, so a text has at most 65535 bytes, and bytes() still holds it
// against what remains. A length of zero gives an empty text.
Result<LengthText> PackageReader::length_text(const std::string& field) {
    auto n = u16(field + " length");
    if (!n) return n.error();
    auto s = bytes(*n, field);
    if (!s) return s.error();
    return LengthText{std::move(*s)};
}

// The game decides the form: a field of fixed size without a length, or a 16-bit length followed
// by that many bytes. Reading with the wrong game index shifts every field after the name.
Result<std::string> PackageReader::entry_name(const std::string& field) {
    if (game_traits(game_index_).entry_names == EntryNameForm::padded_field) return bytes(kEntryNameFieldSize, field);
    auto n = u16(field + " length");
    if (!n) return n.error();
    return bytes(*n, field);
}

// The fields have no tags or separators, so the order and widths of these reads are the format.
// header_bytes() writes the same sequence, and the two must change together.
Result<PackageHeader> PackageReader::read_header() {
    PackageHeader h;
    MV_TRY(take(h.mod_name.raw.data(), 255, "header: mod name"));
    auto l = u16("header: description length");
    if (!l) return l.error();
    // The cursor already stands behind the two length bytes, hence the `- 2` that makes the
    // message point at the length itself.
    if (*l > kMaxDescriptionLength)
        return make_error("damaged package: header: description length " + std::to_string(*l) +
                          " at offset " + std::to_string(pos_ - 2) + " is larger than " +
                          std::to_string(kMaxDescriptionLength));
    auto d = bytes(*l, "header: description");
    if (!d) return d.error();
    h.description = std::move(*d);
    MV_TRY(take(h.model_name.raw.data(), 24, "header: model name"));
    MV_TRY(take(h.author.raw.data(), 100, "header: author"));
    MV_TRY(take(h.email.raw.data(), 100, "header: e-mail"));
    MV_TRY(take(h.site.raw.data(), 255, "header: site"));
    MV_TRY(take(h.converter.raw.data(), 100, "header: converter"));
    MV_TRY(take(h.uploader.raw.data(), 100, "header: uploader"));
    std::uint8_t mode;
    MV_TRY(take(&mode, 1, "header: install mode"));
    // The byte is taken as signed: 0xFF becomes -1.
    h.install_mode = static_cast<std::int8_t>(mode);
    auto tc = u16("header: thumbnail count");
    if (!tc) return tc.error();
    h.thumbnail_count = *tc;
    for (int i = 0; i < kCountFields; ++i) {
        // Entry 0 of kSections is the thumbnails, counted just above, so count field i belongs to
        // entry i + 1.
        auto c = u16(std::string("header: ") + kSections[static_cast<std::size_t>(i) + 1].name + " count");
        if (!c) return c.error();
        h.counts[i] = *c;
    }
    return h;
}

Result<ThumbnailRecord> PackageReader::read_thumbnail(unsigned index) {
    std::string rec = record_name("thumbnail", index);
    ThumbnailRecord r;
    MV_TRY(take(r.extension.raw.data(), 4, rec + ": extension"));
    auto size = u32(rec + ": size");
    if (!size) return size.error();
    // Steps the cursor over the picture, which leaves it at the next record.
    auto d = data(*size, rec + ": picture");
    if (!d) return d.error();
    r.data = *d;
    return r;
}

Result<ImgImportRecord> PackageReader::read_img_import(unsigned index) {
    std::string rec = record_name(CountField::img_import, index);
    ImgImportRecord r;
    auto path = length_text(rec + ": archive path");
    if (!path) return path.error();
    r.archive_path = std::move(*path);
    // The size stands before the entry name but the data after it, so the size is held until the
    // name has been read.
    auto size = u32(rec + ": size");
    if (!size) return size.error();
    auto name = entry_name(rec + ": entry name");
    if (!name) return name.error();
    r.entry_name = std::move(*name);
    auto d = data(*size, rec + ": data");
    if (!d) return d.error();
    r.data = *d;
    return r;
}

Result<ImgRemoveRecord> PackageReader::read_img_remove(unsigned index) {
    std::string rec = record_name(CountField::img_remove, index);
    ImgRemoveRecord r;
    auto path = length_text(rec + ": archive path");
    if (!path) return path.error();
    r.archive_path = std::move(*path);
    auto name = entry_name(rec + ": entry name");
    if (!name) return name.error();
    r.entry_name = std::move(*name);
    return r;
}

Result<FileCopyRecord> PackageReader::read_file_copy(unsigned index) {
    std::string rec = record_name(CountField::file_copy, index);
    FileCopyRecord r;
    auto path = length_text(rec + ": path");
    if (!path) return path.error();
    r.path = std::move(*path);
    auto size = u32(rec + ": size");
    if (!size) return size.error();
    auto d = data(*size, rec + ": data");
    if (!d) return d.error();
    r.data = *d;
    // This byte lies behind the data block, so it can be read only once data() has moved the
    // cursor past the block.
    MV_TRY(take(&r.delete_on_uninstall, 1, rec + ": delete-on-uninstall byte"));
    return r;
}

Result<FileDeleteRecord> PackageReader::read_file_delete(unsigned index) {
    auto path = length_text(record_name(CountField::file_delete, index) + ": path");
    if (!path) return path.error();
    return FileDeleteRecord{std::move(*path)};
}

Result<TextEditRecord> PackageReader::read_text_edit(unsigned index) {
    std::string rec = record_name(CountField::text_edit, index);
    TextEditRecord r;
    auto path = length_text(rec + ": path");
    if (!path) return path.error();
    r.path = std::move(*path);
    auto count = u16(rec + ": rule count");
    // A rule with two empty texts is four 16-bit numbers, which makes the eight bytes used below.
    // A count of 65535 with 80 bytes left reserves room for 10 rules, and the loop then fails at
    // the first rule that does not fit.
    if (!count) return count.error();
    // Each rule takes at least 8 bytes; reserve no more than the file can hold.
    r.rules.reserve(std::min<std::uint64_t>(*count, (size_ - std::min(pos_, size_)) / 8));
    for (unsigned i = 0; i < *count; ++i) {
        std::string rule = rec + " rule " + std::to_string(i + 1);
        TextEditRule t;
        auto match = u16(rule + ": match");
        if (!match) return match.error();
        auto action = u16(rule + ": action");
        if (!action) return action.error();
        // Kept whatever the number: a rule of an unnamed code is no damage (see MatchCode).
        t.match = static_cast<MatchCode>(*match);
        t.action = static_cast<ActionCode>(*action);
        // Both texts have the same layout and limit, so one loop reads them, pattern first. The
        // pointer comparison only picks the word for the messages.
        for (std::string* text : {&t.pattern, &t.new_text}) {
            std::string what = rule + (text == &t.pattern ? ": pattern" : ": new text");
            auto n = u16(what + " length");
            if (!n) return n.error();
            if (*n > kMaxRuleTextLength)
                return make_error("damaged package: " + what + " length " + std::to_string(*n) + " at offset " +
                                  std::to_string(pos_ - 2) + " is larger than " +
                                  std::to_string(kMaxRuleTextLength));
            auto s = bytes(*n, what);
            if (!s) return s.error();
            *text = std::move(*s);
        }
        r.rules.push_back(std::move(t));
    }
    return r;
}

Result<SettingsLineRecord> PackageReader::read_settings_line(unsigned index) {
    std::string rec = record_name(CountField::settings_line, index);
    SettingsLineRecord r;
    // The type is stored as found, even when unknown; validate_package() is where an unknown one
    // is refused.
    MV_TRY(take(&r.file_type, 1, rec + ": file type"));
    auto n = u16(rec + ": text length");
    if (!n) return n.error();
    auto s = bytes(*n, rec + ": text");
    if (!s) return s.error();
    r.text = std::move(*s);
    return r;
}

// `which` only names the program in messages. The file has no such mark: program A is simply the
// first of the two blocks after the sections.
Result<ToolbarProgram> PackageReader::read_toolbar(char which) {
    std::string what = std::string("toolbar program ") + which;
    auto size = u32(what + ": size");
    if (!size) return size.error();
    auto d = data(*size, what);
    if (!d) return d.error();
    return ToolbarProgram{*d};
}

// Needs `c.header` filled in, since its counts say how many records to take. Records are appended,
// so the lists should be empty at the start; after a failure those read so far remain in them.
Status read_sections(PackageReader& r, PackageContents& c) {
    return each_section([&](std::size_t i, const auto& section) -> Status {
        auto& list = c.*section.records;
        for (unsigned k = 0; k < announced(c.header, i); ++k) {
            auto rec = (r.*section.read)(k);
            if (!rec) return rec.error();
            list.push_back(std::move(*rec));
        }
        return {};
    });
}

// A success means the layout could be followed to its end, not that the paths in it are
// acceptable: that is validate_package()'s part.
Result<PackageContents> read_package(File& file, std::uint64_t package_offset, int game_index) {
    PackageReader r(file, package_offset, game_index);
    MV_TRY(r.open());
    PackageContents c;
    auto h = r.read_header();
    if (!h) return h.error();
    c.header = std::move(*h);
    MV_TRY(read_sections(r, c));
    auto a = r.read_toolbar('A');
    if (!a) return a.error();
    c.toolbar_a = *a;
    auto b = r.read_toolbar('B');
    if (!b) return b.error();
    c.toolbar_b = *b;
    // The position just behind program B. Bytes after it are not looked at here.
    c.end_offset = r.position();
    return c;
}

// Works on the records alone, without the file, and stops at the first one refused. Paths are
// brought into relative form before they are checked, so the check sees the converted path, not
// the stored bytes.
Status validate_package(const PackageContents& p) {
    auto path = [](const LengthText& t, CountField section, std::size_t i, const char* field) {
        return check_relative_path(package_relative_path(t.text()), record_name(section, i) + ": " + field);
    };
    for (std::size_t i = 0; i < p.img_imports.size(); ++i) {
        MV_TRY(path(p.img_imports[i].archive_path, CountField::img_import, i, "archive path"));
        const std::string name = entry_name_text(p.img_imports[i].entry_name);
        // A name stored with a length can be up to 65535 bytes long in the package, so the bound
        // of the fixed name field has to be applied here.
        if (name.empty() || name.size() > kEntryNameFieldSize)
            return make_error(record_name(CountField::img_import, i) + " has no usable entry name");
    }
    for (std::size_t i = 0; i < p.img_removes.size(); ++i)
        MV_TRY(path(p.img_removes[i].archive_path, CountField::img_remove, i, "archive path"));
    for (std::size_t i = 0; i < p.file_copies.size(); ++i) MV_TRY(path(p.file_copies[i].path, CountField::file_copy, i, "path"));
    for (std::size_t i = 0; i < p.file_deletes.size(); ++i)
        MV_TRY(path(p.file_deletes[i].path, CountField::file_delete, i, "path"));
    for (std::size_t i = 0; i < p.text_edits.size(); ++i) MV_TRY(path(p.text_edits[i].path, CountField::text_edit, i, "path"));
    // These records carry no path, only a type number. The kind itself is dropped; just whether
    // there is one matters.
    for (std::size_t i = 0; i < p.settings_lines.size(); ++i)
        MV_TRY(settings_line_kind(p.settings_lines[i], i).status());
    return {};
}

// `index` serves only the message, which counts from one as the other record messages do.
Result<DataFileKind> settings_line_kind(const SettingsLineRecord& record, std::size_t index) {
    if (auto kind = data_file_kind(record.file_type)) return *kind;
    return make_error(record_name(CountField::settings_line, index) + " names the unknown data file type " +
                      std::to_string(record.file_type));
}

// ---- writing ----

namespace {

Status too_long(const std::string& field, std::uint64_t n, std::uint64_t limit) {
    return make_error("cannot write the package: " + field + " is " + std::to_string(n) +
                      " bytes long, more than the " + std::to_string(limit) + " a package may hold");
}

// The limit itself is still allowed. The writers call this before narrowing a size to 16 or 32
// bits, so that a size too large gives an error instead of a wrong, smaller number in the file.
Status check_length(const std::string& field, std::uint64_t n, std::uint64_t limit = kMaxLength16) {
    return n > limit ? too_long(field, n, limit) : Status{};
}

Status put_length_text(ByteWriter& w, const LengthText& t, const std::string& field) {
    MV_TRY(check_length(field, t.raw.size()));
    w.u16(static_cast<std::uint16_t>(t.raw.size()));
    w.raw(t.raw);
    return {};
}

// Mirrors PackageReader::entry_name(). In the fixed form the name must already have the field's
// full size, because nothing is padded here; fixed_entry_name() makes such a name.
Status put_entry_name(ByteWriter& w, const std::string& name, int game_index, const std::string& field) {
    if (game_traits(game_index).entry_names == EntryNameForm::nul_terminated) {
        MV_TRY(check_length(field, name.size()));
        w.u16(static_cast<std::uint16_t>(name.size()));
        w.raw(name);
        return {};
    }
    if (name.size() != kEntryNameFieldSize)
        return make_error("cannot write the package: " + field + " is " + std::to_string(name.size()) +
                          " bytes long, but the field holds exactly " + std::to_string(kEntryNameFieldSize));
    w.raw(name);
    return {};
}

// The size goes out ahead of the data, so a source has to know its full size before the first byte
// is copied.
Status put_size(ByteWriter& w, const ByteSource& data, const std::string& field) {
    MV_TRY(check_length(field, data.size, kMaxDataSize));
    w.u32(static_cast<std::uint32_t>(data.size));
    return {};
}

}  // namespace

// Appends a finished buffer at the cursor. The cast is there only to reach bytes() through the
// const reference; the buffer is not changed. A failed write leaves the cursor where it was.
Status PackageWriter::put(const ByteWriter& w) {
    const Bytes& b = const_cast<ByteWriter&>(w).bytes();
    MV_TRY(out_.write_at(pos_, b.data(), b.size()));
    pos_ += b.size();
    return {};
}

// Copies straight from source to file without passing through a ByteWriter, so the fields that
// precede the data must have been put first.
Status PackageWriter::block(const ByteSource& data, const std::string& what) {
    MV_TRY(copy_bytes(data, out_, pos_, what));
    pos_ += data.size;
    return {};
}

namespace {

// The length depends on the description alone: 951 bytes of fixed fields and counts plus the text,
// so 1051 with a description of 100 bytes. finish_header() relies on this, since other counts do
// not change the length.
Result<ByteWriter> header_bytes(const PackageHeader& h) {
    if (h.description.size() > kMaxDescriptionLength)
        return too_long("the description", h.description.size(), kMaxDescriptionLength).error();
    ByteWriter w;
    w.raw(h.mod_name.raw.data(), 255);
    w.u16(h.description_length());
    w.raw(h.description);
    w.raw(h.model_name.raw.data(), 24);
    w.raw(h.author.raw.data(), 100);
    w.raw(h.email.raw.data(), 100);
    w.raw(h.site.raw.data(), 255);
    w.raw(h.converter.raw.data(), 100);
    w.raw(h.uploader.raw.data(), 100);
    w.u8(static_cast<std::uint8_t>(h.install_mode));
    w.u16(h.thumbnail_count);
    for (auto c : h.counts) w.u16(c);
    return w;
}

}  // namespace

// Writes the counts as given. The caller has to supply exactly as many records afterwards;
// write_package() makes sure of that beforehand.
Status PackageWriter::header(const PackageHeader& h) {
    auto w = header_bytes(h);
    if (!w) return w.error();
    return put(*w);
}

// For callers who do not know the counts yet. The header is built only to find errors and its
// length; the cursor then skips that many bytes, and nothing is written into the gap until
// finish_header().
Status PackageWriter::header_for_records(const PackageHeader& h) {
    auto w = header_bytes(h);
    if (!w) return w.error();
    pending_header_ = h;
    header_at_ = pos_;
    pos_ += w->bytes().size();
    return {};
}

// To be called once the last record is written. It writes at the remembered place and leaves the
// cursor alone, so it may come before or after the toolbar programs.
Status PackageWriter::finish_header() {
    if (!pending_header_) return make_error("cannot write the package: no header waits for its counts");
    pending_header_->thumbnail_count = thumbnails_;
    pending_header_->counts = counts_;
    auto w = header_bytes(*pending_header_);
    if (!w) return w.error();
    const Bytes& b = w->bytes();
    MV_TRY(out_.write_at(header_at_, b.data(), b.size()));
    // Cleared only after a successful write, so a second call reports that no header is waiting.
    pending_header_.reset();
    return {};
}

// Sections are numbered -1 for thumbnails and 0 to 5 for the rest, so `section + 1` is the place
// in kSections. Each record method calls this first, which refuses a record out of order before
// any of its bytes go out.
Status PackageWriter::count(int section) {
    // Sections may be left empty, and the same one may go on, but there is no way back: after a
    // file copy (2) an IMG import (0) is refused, as the reader would take it for a file copy.
    if (section < last_section_)
        return make_error(std::string("cannot write the package: a ") + kSections[section + 1].name +
                          " record after the " + kSections[last_section_ + 1].name + " records");
    std::uint16_t& n = section < 0 ? thumbnails_ : counts_[static_cast<std::size_t>(section)];
    // Refused at 65535, because one more would wrap the 16-bit count to 0 and the reader would
    // skip the whole section.
    if (n == 0xFFFF)
        return make_error(std::string("cannot write the package: more ") + kSections[section + 1].name +
                          " records than a count holds (65535)");
    ++n;
    last_section_ = section;
    return {};
}

Status PackageWriter::thumbnail(const FixedText<4>& extension, const ByteSource& data) {
    MV_TRY(count(-1));
    ByteWriter w;
    w.raw(extension.raw.data(), 4);
    MV_TRY(put_size(w, data, "a thumbnail"));
    MV_TRY(put(w));
    return block(data, "a thumbnail");
}

Status PackageWriter::img_import(const LengthText& archive_path, const std::string& entry_name,
                                 const ByteSource& data, const std::string& what) {
    MV_TRY(count(0));
    ByteWriter w;
    MV_TRY(put_length_text(w, archive_path, "an IMG import's archive path"));
    MV_TRY(put_size(w, data, "an IMG import's data"));
    // The name goes between the size and the data, as read_img_import() expects it.
    MV_TRY(put_entry_name(w, entry_name, game_index_, "an IMG import's entry name"));
    MV_TRY(put(w));
    return block(data, what.empty() ? "the entry \"" + entry_name_text(entry_name) + "\"" : what);
}

Status PackageWriter::img_remove(const LengthText& archive_path, const std::string& entry_name) {
    MV_TRY(count(1));
    ByteWriter w;
    MV_TRY(put_length_text(w, archive_path, "an IMG removal's archive path"));
    MV_TRY(put_entry_name(w, entry_name, game_index_, "an IMG removal's entry name"));
    return put(w);
}

Status PackageWriter::file_copy(const LengthText& path, const ByteSource& data, std::uint8_t delete_on_uninstall,
                                const std::string& what) {
    MV_TRY(count(2));
    ByteWriter w;
    MV_TRY(put_length_text(w, path, "a file copy's path"));
    MV_TRY(put_size(w, data, "a file copy's data"));
    MV_TRY(put(w));
    MV_TRY(block(data, what.empty() ? "the file \"" + path.text() + "\"" : what));
    // The byte follows the data, which went directly to the file, so it needs a buffer of its own
    // instead of a place in `w`.
    ByteWriter tail;
    tail.u8(delete_on_uninstall);
    return put(tail);
}

Status PackageWriter::file_delete(const LengthText& path) {
    MV_TRY(count(3));
    ByteWriter w;
    MV_TRY(put_length_text(w, path, "a file deletion's path"));
    return put(w);
}

// The whole record is gathered in memory first, so a rule that is too long is reported before any
// byte of the record reaches the file.
Status PackageWriter::text_edit(const TextEditRecord& record) {
    MV_TRY(count(4));
    ByteWriter w;
    MV_TRY(put_length_text(w, record.path, "a text edit's path"));
    MV_TRY(check_length("a text edit's list of rules", record.rules.size()));
    w.u16(static_cast<std::uint16_t>(record.rules.size()));
    for (const auto& r : record.rules) {
        MV_TRY(check_length("a rule's pattern", r.pattern.size(), kMaxRuleTextLength));
        MV_TRY(check_length("a rule's new text", r.new_text.size(), kMaxRuleTextLength));
        w.u16(code_number(r.match));
        w.u16(code_number(r.action));
        w.u16(static_cast<std::uint16_t>(r.pattern.size()));
        w.raw(r.pattern);
        w.u16(static_cast<std::uint16_t>(r.new_text.size()));
        w.raw(r.new_text);
    }
    return put(w);
}

Status PackageWriter::settings_line(const SettingsLineRecord& record) {
    MV_TRY(count(5));
    ByteWriter w;
    MV_TRY(check_length("a settings line", record.text.size()));
    w.u8(record.file_type);
    w.u16(static_cast<std::uint16_t>(record.text.size()));
    w.raw(record.text);
    return put(w);
}

// No count covers the toolbar programs and their order is not tracked: the caller writes A and
// then B, after the last record. The reader expects both, so an absent program is still written,
// as a size of 0.
Status PackageWriter::toolbar(const ByteSource& data) {
    ByteWriter w;
    MV_TRY(put_size(w, data, "a toolbar program"));
    MV_TRY(put(w));
    return block(data, "a toolbar program");
}

// `blocks` must be the file that the DataRefs in `p` point into, since their offsets mean nothing
// in another one.
Status write_package(File& out, std::uint64_t position, int game_index, const PackageContents& p, File& blocks) {
    // All counts are compared before the writer starts, so a header that does not match its
    // records leaves `out` untouched.
    MV_TRY(each_section([&](std::size_t i, const auto& section) -> Status {
        const std::size_t n = (p.*section.records).size();
        if (n != announced(p.header, i))
            return make_error(std::string("cannot write the package: the header announces ") +
                              std::to_string(announced(p.header, i)) + " " + kSections[i].name + " records, but " +
                              std::to_string(n) + " are given");
        return {};
    }));
    PackageWriter w(out, position, game_index);
    MV_TRY(w.header(p.header));
    MV_TRY(each_section([&](std::size_t, const auto& section) -> Status {
        // Goes through the writer's public record methods, so the length limits, the section order
        // and the counting apply here as for any other caller.
        for (const auto& r : p.*section.records) MV_TRY(section.write(w, r, blocks));
        return {};
    }));
    MV_TRY(w.toolbar(data_in(blocks, p.toolbar_a.data)));
    return w.toolbar(data_in(blocks, p.toolbar_b.data));
}

}  // namespace mv
