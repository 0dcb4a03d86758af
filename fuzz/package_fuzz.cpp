// The package reader over arbitrary bytes, for both forms of entry names. A package that reads must
// write back through write_package into the same records, and the copy must end where its last
// record does.
#include <cstdint>

#include "package/package.h"
#include "platform/memory_file.h"
#include "fuzz_check.h"

namespace {

void round_trip(mv::MemoryFile& in, const mv::PackageContents& p, int game_index) {
    mv::MemoryFile out;
    check(mv::write_package(out, 0, game_index, p, in).is_ok());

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
