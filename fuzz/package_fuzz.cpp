// The package reader over arbitrary bytes, for both forms of entry names. A package that reads must
// write back through PackageWriter into the same records, and the copy must end where its last
// record does.
#include <cstdint>

#include "package/package.h"
#include "platform/memory_file.h"
#include "fuzz_check.h"

namespace {

mv::DataSource from(mv::File& f, const mv::DataRef& r) { return mv::DataSource::of(f, r); }

void round_trip(mv::MemoryFile& in, const mv::PackageContents& p, int game_index) {
    mv::MemoryFile out;
    mv::PackageWriter w(out, 0, game_index);
    check(w.header(p.header).is_ok());
    for (const auto& t : p.thumbnails) check(w.thumbnail(t.extension, from(in, t.data)).is_ok());
    for (const auto& r : p.img_imports) check(w.img_import(r.archive_path, r.entry_name, from(in, r.data)).is_ok());
    for (const auto& r : p.img_removes) check(w.img_remove(r.archive_path, r.entry_name).is_ok());
    for (const auto& r : p.file_copies) check(w.file_copy(r.path, from(in, r.data), r.delete_on_uninstall).is_ok());
    for (const auto& r : p.file_deletes) check(w.file_delete(r.path).is_ok());
    for (const auto& r : p.text_edits) check(w.text_edit(r).is_ok());
    for (const auto& r : p.settings_lines) check(w.settings_line(r).is_ok());
    check(w.toolbar(from(in, p.toolbar_a.data)).is_ok());
    check(w.toolbar(from(in, p.toolbar_b.data)).is_ok());

    auto again = mv::read_package(out, 0, game_index);
    check(static_cast<bool>(again));
    check(again->header == p.header);
    check(again->end_offset == out.data().size());
    check(again->img_imports.size() == p.img_imports.size());
    for (std::size_t i = 0; i < p.img_imports.size(); ++i) {
        check(again->img_imports[i].archive_path == p.img_imports[i].archive_path);
        check(again->img_imports[i].entry_name == p.img_imports[i].entry_name);
        check(again->img_imports[i].data.size == p.img_imports[i].data.size);
    }
    check(again->text_edits.size() == p.text_edits.size());
    for (std::size_t i = 0; i < p.text_edits.size(); ++i) check(again->text_edits[i].rules == p.text_edits[i].rules);
    check(again->settings_lines.size() == p.settings_lines.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the package offset (a stub of 0 to 3 bytes) so that positions other
    // than 0 are exercised too; the rest is the file.
    if (size == 0) return 0;
    std::uint64_t offset = data[0] & 3;
    mv::MemoryFile file(mv::Bytes(data + 1, data + size));
    for (int game_index : {2, 3}) {
        auto p = mv::read_package(file, offset, game_index);
        if (!p) {
            check(!p.message().empty());
            continue;
        }
        check(p->end_offset <= file.data().size());
        // Every data block lies inside the file.
        for (const auto& t : p->thumbnails) check(t.data.offset + t.data.size <= file.data().size());
        for (const auto& r : p->img_imports) check(r.data.offset + r.data.size <= file.data().size());
        for (const auto& r : p->file_copies) check(r.data.offset + r.data.size <= file.data().size());
        // Read from the stub-less copy, the package starts at 0.
        mv::MemoryFile bare(mv::Bytes(file.data().begin() + static_cast<std::ptrdiff_t>(offset), file.data().end()));
        auto q = mv::read_package(bare, 0, game_index);
        check(static_cast<bool>(q));
        round_trip(bare, *q, game_index);
    }
    return 0;
}
