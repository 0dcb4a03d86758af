#include "package/package.h"

#include <algorithm>
#include <cstring>

#include "games/games.h"

namespace mv {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

std::string record_name(const char* section, unsigned index) {
    return std::string(section) + " record " + std::to_string(index + 1);
}

}  // namespace

std::string fixed_entry_name(std::string_view name) {
    std::string out(kEntryNameFieldSize, '\0');
    std::memcpy(out.data(), name.data(), std::min(name.size(), kEntryNameFieldSize));
    return out;
}

PackageReader::PackageReader(File& file, std::uint64_t package_offset, int game_index)
    : file_(file), start_(package_offset), pos_(package_offset), game_index_(game_index) {}

Status PackageReader::open() {
    auto size = file_.size();
    if (!size) return size.error();
    size_ = *size;
    if (start_ >= size_)
        return make_error("no package: the package should begin at offset " + std::to_string(start_) +
                          ", but the file is only " + std::to_string(size_) + " bytes long");
    pos_ = start_;
    return {};
}

Status PackageReader::take(void* out, std::size_t n, const std::string& field) {
    std::uint64_t left = pos_ <= size_ ? size_ - pos_ : 0;
    if (n > left)
        return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) + " needs " +
                          std::to_string(n) + " bytes, but only " + std::to_string(left) + " remain");
    if (n > 0) {
        auto got = file_.read_at(pos_, out, n);
        if (!got) return got.error();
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

Result<std::string> PackageReader::bytes(std::size_t n, const std::string& field) {
    std::uint64_t left = pos_ <= size_ ? size_ - pos_ : 0;
    if (n > left)  // checked before allocating
        return make_error("damaged package: " + field + " at offset " + std::to_string(pos_) + " needs " +
                          std::to_string(n) + " bytes, but only " + std::to_string(left) + " remain");
    std::string s(n, '\0');
    MV_TRY(take(s.data(), n, field));
    return s;
}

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

Result<LengthText> PackageReader::length_text(const std::string& field) {
    auto n = u16(field + " length");
    if (!n) return n.error();
    auto s = bytes(*n, field);
    if (!s) return s.error();
    return LengthText{std::move(*s)};
}

Result<std::string> PackageReader::entry_name(const std::string& field) {
    if (game_index_ != 3) return bytes(kEntryNameFieldSize, field);
    auto n = u16(field + " length");
    if (!n) return n.error();
    return bytes(*n, field);
}

Result<PackageHeader> PackageReader::read_header() {
    PackageHeader h;
    MV_TRY(take(h.mod_name.raw.data(), 255, "header: mod name"));
    auto l = u16("header: description length");
    if (!l) return l.error();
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
    h.install_mode = static_cast<std::int8_t>(mode);
    auto tc = u16("header: thumbnail count");
    if (!tc) return tc.error();
    h.thumbnail_count = *tc;
    static const char* names[kCountFields] = {"header: IMG import count", "header: IMG remove count",
                                              "header: file copy count",  "header: file delete count",
                                              "header: text edit count",  "header: settings line count"};
    for (int i = 0; i < kCountFields; ++i) {
        auto c = u16(names[i]);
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
    auto d = data(*size, rec + ": picture");
    if (!d) return d.error();
    r.data = *d;
    return r;
}

Result<ImgImportRecord> PackageReader::read_img_import(unsigned index) {
    std::string rec = record_name("IMG import", index);
    ImgImportRecord r;
    auto path = length_text(rec + ": archive path");
    if (!path) return path.error();
    r.archive_path = std::move(*path);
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
    std::string rec = record_name("IMG remove", index);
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
    std::string rec = record_name("file copy", index);
    FileCopyRecord r;
    auto path = length_text(rec + ": path");
    if (!path) return path.error();
    r.path = std::move(*path);
    auto size = u32(rec + ": size");
    if (!size) return size.error();
    auto d = data(*size, rec + ": data");
    if (!d) return d.error();
    r.data = *d;
    MV_TRY(take(&r.delete_on_uninstall, 1, rec + ": delete-on-uninstall byte"));
    return r;
}

Result<FileDeleteRecord> PackageReader::read_file_delete(unsigned index) {
    auto path = length_text(record_name("file delete", index) + ": path");
    if (!path) return path.error();
    return FileDeleteRecord{std::move(*path)};
}

Result<TextEditRecord> PackageReader::read_text_edit(unsigned index) {
    std::string rec = record_name("text edit", index);
    TextEditRecord r;
    auto path = length_text(rec + ": path");
    if (!path) return path.error();
    r.path = std::move(*path);
    auto count = u16(rec + ": rule count");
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
        t.match = *match;
        t.action = *action;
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
    std::string rec = record_name("settings line", index);
    SettingsLineRecord r;
    MV_TRY(take(&r.file_type, 1, rec + ": file type"));
    auto n = u16(rec + ": text length");
    if (!n) return n.error();
    auto s = bytes(*n, rec + ": text");
    if (!s) return s.error();
    r.text = std::move(*s);
    return r;
}

Result<ToolbarProgram> PackageReader::read_toolbar(char which) {
    std::string what = std::string("toolbar program ") + which;
    auto size = u32(what + ": size");
    if (!size) return size.error();
    auto d = data(*size, what);
    if (!d) return d.error();
    return ToolbarProgram{*d};
}

Result<PackageContents> read_package(File& file, std::uint64_t package_offset, int game_index) {
    PackageReader r(file, package_offset, game_index);
    MV_TRY(r.open());
    PackageContents c;
    auto h = r.read_header();
    if (!h) return h.error();
    c.header = std::move(*h);
    auto each = [&](auto& list, unsigned count, auto read) -> Status {
        for (unsigned i = 0; i < count; ++i) {
            auto rec = (r.*read)(i);
            if (!rec) return rec.error();
            list.push_back(std::move(*rec));
        }
        return {};
    };
    const auto& k = c.header;
    MV_TRY(each(c.thumbnails, k.thumbnail_count, &PackageReader::read_thumbnail));
    MV_TRY(each(c.img_imports, k.count(CountField::img_import), &PackageReader::read_img_import));
    MV_TRY(each(c.img_removes, k.count(CountField::img_remove), &PackageReader::read_img_remove));
    MV_TRY(each(c.file_copies, k.count(CountField::file_copy), &PackageReader::read_file_copy));
    MV_TRY(each(c.file_deletes, k.count(CountField::file_delete), &PackageReader::read_file_delete));
    MV_TRY(each(c.text_edits, k.count(CountField::text_edit), &PackageReader::read_text_edit));
    MV_TRY(each(c.settings_lines, k.count(CountField::settings_line), &PackageReader::read_settings_line));
    auto a = r.read_toolbar('A');
    if (!a) return a.error();
    c.toolbar_a = *a;
    auto b = r.read_toolbar('B');
    if (!b) return b.error();
    c.toolbar_b = *b;
    c.end_offset = r.position();
    return c;
}

// ---- writing ----

namespace {

void put_length_text(ByteWriter& w, const LengthText& t) {
    w.u16(static_cast<std::uint16_t>(t.raw.size()));
    w.raw(t.raw);
}

void put_entry_name(ByteWriter& w, const std::string& name, int game_index) {
    if (game_index == kGtaIV) {
        w.u16(static_cast<std::uint16_t>(name.size()));
        w.raw(name);
    } else {
        w.fixed(name, kEntryNameFieldSize);
    }
}

}  // namespace

Status PackageWriter::put(const ByteWriter& w) {
    auto& b = const_cast<ByteWriter&>(w).bytes();
    return raw(b.data(), b.size());
}

Status PackageWriter::raw(const void* p, std::size_t n) {
    MV_TRY(out_.write_at(pos_, p, n));
    pos_ += n;
    return {};
}

Status PackageWriter::block(std::uint64_t size, const BlockReader& read, const std::string& what) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyChunk)));
    for (std::uint64_t done = 0; done < size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - done));
        auto got = read(done, buf.data(), n);
        if (!got) return got.error();
        if (*got < n)
            return make_error(what + ": " + std::to_string(size) + " bytes were to be copied, but the data " +
                              "ended after " + std::to_string(done + *got));
        MV_TRY(raw(buf.data(), n));
        done += n;
    }
    return {};
}

Status PackageWriter::copy(DataSource d) {
    if (d.bytes || d.size == 0) return raw(d.bytes, d.size);
    auto read = [&](std::uint64_t at, std::uint8_t* out, std::size_t n) {
        return d.file->read_at(d.offset + at, out, n);
    };
    return block(d.size, read, "the package data at offset " + std::to_string(d.offset));
}

Status PackageWriter::header(const PackageHeader& h) {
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
    return put(w);
}

Status PackageWriter::thumbnail(const FixedText<4>& extension, DataSource data) {
    ByteWriter w;
    w.raw(extension.raw.data(), 4);
    w.u32(data.size);
    MV_TRY(put(w));
    return copy(data);
}

Status PackageWriter::img_import(const LengthText& archive_path, const std::string& entry_name, DataSource data) {
    ByteWriter w;
    put_length_text(w, archive_path);
    w.u32(data.size);
    put_entry_name(w, entry_name, game_index_);
    MV_TRY(put(w));
    return copy(data);
}

Status PackageWriter::img_remove(const LengthText& archive_path, const std::string& entry_name) {
    Bytes b = encode_img_remove(archive_path, entry_name, game_index_);
    return raw(b.data(), b.size());
}

Status PackageWriter::file_copy(const LengthText& path, DataSource data, std::uint8_t delete_on_uninstall) {
    ByteWriter w;
    put_length_text(w, path);
    w.u32(data.size);
    MV_TRY(put(w));
    MV_TRY(copy(data));
    return raw(&delete_on_uninstall, 1);
}

Status PackageWriter::file_delete(const LengthText& path) {
    Bytes b = encode_file_delete(path);
    return raw(b.data(), b.size());
}

Status PackageWriter::text_edit(const TextEditRecord& record) {
    Bytes b = encode_text_edit(record);
    return raw(b.data(), b.size());
}

Status PackageWriter::settings_line(const SettingsLineRecord& record) {
    ByteWriter w;
    w.u8(record.file_type);
    w.u16(static_cast<std::uint16_t>(record.text.size()));
    w.raw(record.text);
    return put(w);
}

Status PackageWriter::toolbar(DataSource data) {
    ByteWriter w;
    w.u32(data.size);
    MV_TRY(put(w));
    return copy(data);
}

Bytes encode_img_remove(const LengthText& archive_path, const std::string& entry_name, int game_index) {
    ByteWriter w;
    put_length_text(w, archive_path);
    put_entry_name(w, entry_name, game_index);
    return w.take();
}

Bytes encode_file_delete(const LengthText& path) {
    ByteWriter w;
    put_length_text(w, path);
    return w.take();
}

Bytes encode_text_edit(const TextEditRecord& record) {
    ByteWriter w;
    put_length_text(w, record.path);
    w.u16(static_cast<std::uint16_t>(record.rules.size()));
    for (const auto& r : record.rules) {
        w.u16(r.match);
        w.u16(r.action);
        w.u16(static_cast<std::uint16_t>(r.pattern.size()));
        w.raw(r.pattern);
        w.u16(static_cast<std::uint16_t>(r.new_text.size()));
        w.raw(r.new_text);
    }
    return w.take();
}

Status rewrite_count(File& file, std::uint64_t package_offset, std::uint16_t description_length,
                     CountField field, std::uint16_t value) {
    std::uint8_t b[2];
    store_u16(b, value);
    return file.write_at(package_offset + count_field_offset(description_length, field), b, 2);
}

}  // namespace mv
