// The uninstaller as an installation writes it: the installer's own program, then the records of
// what to put back, derived from the run's change records (install/change_record.h) section by
// section, and last the header, whose counts are those of the records written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/img.h"
#include "base/codepage.h"
#include "base/result.h"
#include "datafiles/vehicle_lines.h"
#include "install/change_record.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv {

class UninstallerWriter {
public:
    // `fs` reads the files the installation replaces, before it does.
    UninstallerWriter(File& out, FileSystem& fs, std::uint64_t package_offset, const PackageHeader& installer_header,
                      const std::string& chosen_model, int game_index)
        : out_(out), fs_(fs), offset_(package_offset), header_(installer_header), writer_(out, package_offset, game_index) {
        header_.model_name.set(chosen_model);
        header_.install_mode = kUninstallerMode;
    }

    Status head(File& exe) {
        MV_TRY(copy_bytes(ByteSource::of(exe, 0, offset_), out_, 0, "the installer"));
        return writer_.header_for_records(header_);
    }
    PackageWriter& writer() { return writer_; }

    // The uninstaller's record of a change (install/change_record.h), in the section the table of
    // change kinds gives it: written at once, or held until no record of an earlier section can
    // come. Returns its index in its section; -1 for a change the uninstaller holds nothing of.
    Result<int> record(const ChangeRecord& r) {
        const ChangeKindInfo& info = change_kind_info(r.kind);
        if (!info.section) return -1;
        const CountField section = *info.section;
        MV_TRY(write_held_before(section));
        const int index = received_[static_cast<std::size_t>(section)]++;
        if (info.at_once) {
            MV_TRY(write(r));
        } else {
            MV_TRY(check_held(r));
            // What it names is kept, nothing that points into the game.
            held_.push_back(r);
            held_.back().archive = nullptr;
            held_.back().reversed = nullptr;
        }
        return index;
    }

    // The toolbar programs close the records; the header goes in last.
    Status finish(File& exe, const PackageContents& p) {
        MV_TRY(write_held_before(std::nullopt));
        MV_TRY(writer_.toolbar(data_in(exe, p.toolbar_a.data)));
        MV_TRY(writer_.toolbar(data_in(exe, p.toolbar_b.data)));
        return writer_.finish_header();
    }

private:
    // The held records of the sections before `section` (none: all), section by section, each in
    // the order it came.
    Status write_held_before(std::optional<CountField> section) {
        for (int s = 0; s < kCountFields && (!section || s < static_cast<int>(*section)); ++s)
            for (auto it = held_.begin(); it != held_.end();) {
                if (*change_kind_info(it->kind).section != static_cast<CountField>(s)) {
                    ++it;
                    continue;
                }
                MV_TRY(write(*it));
                it = held_.erase(it);
            }
        return {};
    }
    // A record held is refused as it comes, not when it is written.
    Status check_held(const ChangeRecord& r) {
        if (r.kind == ChangeKind::line_replaced && r.former.find('\0') != std::string::npos)
            return make_error("the former " + data_file_path(r.data_file) +
                              " line holds a zero byte, which the uninstaller could not restore");
        return {};
    }
    Status write(const ChangeRecord& r) {
        switch (r.kind) {
            case ChangeKind::entry_replaced: {
                ImgSession& img = *r.archive;
                const std::string key = entry_name_text(r.name);
                auto index = img.find(key);
                const std::uint64_t size = std::uint64_t(img.entries()[*index].size) * kImgSectorSize;
                auto pull = [&img, key](std::uint64_t at, std::uint8_t* out, std::size_t n) { return img.read(key, at, out, n); };
                return writer_.img_import(r.path, r.name, ByteSource::pulled(size, pull),
                                          "the saved archive entry \"" + cp1251_to_utf8(key) + "\"");
            }
            case ChangeKind::entry_added:
                return writer_.img_remove(r.path, r.name);
            case ChangeKind::file_replaced: {
                auto f = fs_.open(r.target, OpenMode::read);
                if (!f) return f.error();
                auto size = (*f)->size();
                if (!size) return size.error();
                if (*size > kMaxDataSize)
                    return make_error("\"" + r.target + "\" is too large to be saved for the uninstaller");
                auto pull = [&f](std::uint64_t at, std::uint8_t* out, std::size_t n) { return (*f)->read_at(at, out, n); };
                return writer_.file_copy(r.path, ByteSource::pulled(*size, pull), 1, "the saved file \"" + r.target + "\"");
            }
            case ChangeKind::file_added:
            case ChangeKind::mod_file_added:
                return writer_.file_delete(r.path);
            case ChangeKind::text_edited:
                return writer_.text_edit(*r.reversed);
            case ChangeKind::line_added: {
                TextEditRecord t;
                t.path = LengthText::composed(data_file_path(r.data_file));
                t.rules.push_back({MatchCode::equals, ActionCode::remove, r.line + '\0', ""});
                return writer_.text_edit(t);
            }
            case ChangeKind::line_replaced:
                return writer_.settings_line({data_file_number(r.data_file), r.former + '\0'});
            case ChangeKind::folder_made:
                break;
        }
        return {};
    }

    File& out_;
    FileSystem& fs_;
    std::uint64_t offset_;
    PackageHeader header_;
    PackageWriter writer_;
    // Records of each section received so far: the index of the next one.
    std::array<int, kCountFields> received_{};
    // Records written once no record of an earlier section can come.
    std::vector<ChangeRecord> held_;
};

}  // namespace mv
