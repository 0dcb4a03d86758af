// The manifest reader on arbitrary text. The data files a manifest may name exist in a memory file
// system. A manifest that is taken must describe a package the installer would take too: counts
// equal to the lists, paths that stay inside the game folder, names that fit their fields, and rule
// and settings texts that the package reader accepts; written into a package, it reads back.
#include <cstdint>
#include <string>

#include "faulty_fs.h"
#include "authoring/manifest.h"
#include "package/paths.h"
#include "platform/memory_file.h"
#include "fuzz_check.h"

namespace {

void check_path(const mv::LengthText& t) {
    check(!t.raw.empty() && t.raw.back() == '\0');
    check(mv::check_relative_path(t.text(), "path").is_ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mv::test::MemoryFileSystem* fs = [] {
        auto* f = new mv::test::MemoryFileSystem;
        f->bytes("mod\\model.dff") = mv::Bytes(100, 'm');
        f->bytes("mod\\pic.jpg") = mv::Bytes(10, 'p');
        f->bytes("mod\\empty.txt");
        return f;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int game_index : {2, 3}) {
        auto m = mv::authoring::parse_manifest(*fs, text, "mod", game_index);
        if (!m) {
            check(!m.message().empty());
            continue;
        }
        const auto& h = m->header;
        check(h.install_mode == mv::kInstallerMode);
        check(h.thumbnail_count == m->thumbnails.size());
        check(h.count(mv::CountField::img_import) == m->img_imports.size());
        check(h.count(mv::CountField::img_remove) == m->img_removes.size());
        check(h.count(mv::CountField::file_copy) == m->file_copies.size());
        check(h.count(mv::CountField::file_delete) == m->file_deletes.size());
        check(h.count(mv::CountField::text_edit) == m->text_edits.size());
        check(h.count(mv::CountField::settings_line) == m->settings_lines.size());
        check(h.description_length() >= 1 && h.description_length() <= mv::kMaxDescriptionLength);
        check(h.description.back() == '\0');
        for (const auto& r : m->img_imports) {
            check_path(r.archive_path);
            if (mv::game_traits(game_index).entry_names == mv::EntryNameForm::padded_field) check(r.entry_name.size() == mv::kEntryNameFieldSize);
            check(!mv::entry_name_text(r.entry_name).empty());
        }
        for (const auto& r : m->img_removes) check_path(r.archive_path);
        for (const auto& r : m->file_copies) check_path(r.path);
        for (const auto& r : m->file_deletes) check_path(r.path);
        for (const auto& r : m->text_edits) {
            check_path(r.path);
            for (const auto& rule : r.rules) {
                check(!mv::code_name(rule.match).empty() && !mv::code_name(rule.action).empty());
                check(rule.pattern.size() <= mv::kMaxRuleTextLength && rule.new_text.size() <= mv::kMaxRuleTextLength);
            }
        }
        for (const auto& r : m->settings_lines) check(mv::data_file_kind(r.file_type) && !r.text.empty() && r.text.back() == '\0');

        // Written as a package (data blocks of the right sizes, no stub), it reads back.
        mv::MemoryFile out;
        mv::PackageWriter w(out, 0, game_index);
        check(w.header(h).is_ok());
        auto block = [](std::uint32_t n) { return mv::Bytes(n, 'd'); };
        std::vector<mv::Bytes> keep;
        auto src = [&](std::uint32_t n) {
            keep.push_back(block(n));
            return mv::ByteSource::of(keep.back());
        };
        for (const auto& [ext, b] : m->thumbnails) check(w.thumbnail(ext, src(b.size)).is_ok());
        for (const auto& r : m->img_imports) check(w.img_import(r.archive_path, r.entry_name, src(r.data.size)).is_ok());
        for (const auto& r : m->img_removes) check(w.img_remove(r.archive_path, r.entry_name).is_ok());
        for (const auto& r : m->file_copies) check(w.file_copy(r.path, src(r.data.size), r.delete_on_uninstall).is_ok());
        for (const auto& r : m->file_deletes) check(w.file_delete(r.path).is_ok());
        for (const auto& r : m->text_edits) check(w.text_edit(r).is_ok());
        for (const auto& r : m->settings_lines) check(w.settings_line(r).is_ok());
        check(w.toolbar(src(m->toolbar_a.size)).is_ok());
        check(w.toolbar(src(m->toolbar_b.size)).is_ok());
        auto back = mv::read_package(out, 0, game_index);
        check(static_cast<bool>(back));
        check(back->header == h);
        check(back->end_offset == out.data().size());
    }
    return 0;
}
