// The uninstaller as an installation writes it: the installer's own program, then the records of
// what to put back, section by section as the run comes to them, and last the header, whose
// counts are those of the records written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/img.h"
#include "base/codepage.h"
#include "base/result.h"
#include "datafiles/vehicle_lines.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

class UninstallerWriter {
public:
    UninstallerWriter(File& out, std::uint64_t package_offset, const PackageHeader& installer_header,
                      const std::string& chosen_model, int game_index)
        : out_(out), offset_(package_offset), header_(installer_header), writer_(out, package_offset, game_index) {
        header_.model_name.set(chosen_model);
        header_.install_mode = kUninstallerMode;
    }

    Status head(File& exe) {
        MV_TRY(copy_bytes(ByteSource::of(exe, 0, offset_), out_, 0, "the installer"));
        return writer_.header_for_records(header_);
    }
    PackageWriter& writer() { return writer_; }
    // How many records of each kind are written so far: the index of the next one.
    int entries_saved() const { return writer_.written(CountField::img_import); }
    int files_saved() const { return writer_.written(CountField::file_copy); }

    Status saved_entry(const LengthText& archive, const std::string& name, ImgSession& img) {
        const std::string key = entry_name_text(name);
        auto index = img.find(key);
        const std::uint64_t size = std::uint64_t(img.entries()[*index].size) * kImgSectorSize;
        auto pull = [&img, key](std::uint64_t at, std::uint8_t* out, std::size_t n) { return img.read(key, at, out, n); };
        return writer_.img_import(archive, name, ByteSource::pulled(size, pull),
                                  "the saved archive entry \"" + cp1251_to_utf8(key) + "\"");
    }
    void added_entry(const LengthText& archive, const std::string& name) {
        added_entries_.push_back({archive, name});
    }
    Status finish_entries() {
        for (const auto& r : added_entries_) MV_TRY(writer_.img_remove(r.archive_path, r.entry_name));
        added_entries_.clear();
        return {};
    }

    Status saved_file(const LengthText& path, FileSystem& fs, const std::string& target) {
        auto f = fs.open(target, OpenMode::read);
        if (!f) return f.error();
        auto size = (*f)->size();
        if (!size) return size.error();
        if (*size > kMaxDataSize) return make_error("\"" + target + "\" is too large to be saved for the uninstaller");
        auto pull = [&f](std::uint64_t at, std::uint8_t* out, std::size_t n) { return (*f)->read_at(at, out, n); };
        return writer_.file_copy(path, ByteSource::pulled(*size, pull), 1, "the saved file \"" + target + "\"");
    }
    void added_file(const LengthText& path) { added_files_.push_back({path}); }
    Status finish_files() {
        for (const auto& r : added_files_) MV_TRY(writer_.file_delete(r.path));
        added_files_.clear();
        return {};
    }

    Status added_line(DataFileKind kind, const std::string& line) {
        TextEditRecord r;
        r.path = LengthText::composed(data_file_path(kind));
        r.rules.push_back({MatchCode::equals, ActionCode::remove, line + '\0', ""});
        return writer_.text_edit(r);
    }
    Status replaced_line(DataFileKind kind, const std::string& line) {
        return writer_.settings_line({data_file_number(kind), line + '\0'});
    }

    // The toolbar programs close the records; the header goes in last.
    Status finish(File& exe, const PackageContents& p) {
        MV_TRY(writer_.toolbar(data_in(exe, p.toolbar_a.data)));
        MV_TRY(writer_.toolbar(data_in(exe, p.toolbar_b.data)));
        return writer_.finish_header();
    }

private:
    File& out_;
    std::uint64_t offset_;
    PackageHeader header_;
    PackageWriter writer_;
    // Entries and files the installation adds: listed after what it saved, once that is known.
    std::vector<ImgRemoveRecord> added_entries_;
    std::vector<FileDeleteRecord> added_files_;
};

}  // namespace mv
