// The model reader on arbitrary bytes: it must end with a report, whatever the sizes claim, and
// the report must hold together: a file cut short ends where the file does, trouble lies inside
// the file, the kept tree stays within its limit and inside the file, and a complete file stays
// complete behind an archive sector's zero padding and stops being complete when its first chunk
// (or, where the root's size is wrong, the chunks inside it) loses its last byte.
//
// Input: the first byte picks the file's kind for the verdicts and whether the bytes are pulled
// piece by piece (as from an archive entry) or read from memory; the rest is the file.
#include <cstdint>
#include <vector>

#include "models/model_file.h"
#include "fuzz_check.h"

namespace {

using namespace mv;
using namespace mv::models;

Report read(const std::vector<std::uint8_t>& b, bool pulled, const Limits& limits) {
    if (!pulled) return read_model(ByteSource::of(b.data(), b.size()), limits);
    return read_model(ByteSource::pulled(b.size(), [&b](std::uint64_t at, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
                          std::size_t k = at >= b.size() ? 0 : std::min<std::size_t>(n, b.size() - static_cast<std::size_t>(at));
                          std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), k, out);
                          return k;
                      }),
                      limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const FileKind kinds[] = {FileKind::model, FileKind::texture_dictionary, FileKind::collision, FileKind::unknown};
    const FileKind kind = kinds[control & 3];
    const bool pulled = control & 4;
    Limits limits;
    limits.tree_nodes = 64;
    limits.names = 16;
    std::vector<std::uint8_t> file(data + 1, data + size);

    const Report r = read(file, pulled, limits);
    check(r.file_size == file.size());
    check(r.tree.size() <= limits.tree_nodes);
    check(r.frame_names.size() <= limits.names && r.texture_names.size() <= limits.names);
    check(r.textures.size() <= limits.names && r.col_models.size() <= limits.names);
    if (r.state == State::cut_short) check(r.where == file.size());
    if (r.state == State::damaged) check(r.where < file.size());
    for (const Node& n : r.tree) check(n.offset < file.size() && n.depth <= limits.depth);
    const auto verdicts = judge(r, kind, true);
    if (r.state != State::complete && kind != FileKind::unknown) {
        bool error = false;
        for (const Verdict& v : verdicts) error = error || v.error;
        check(error);
    }
    if (r.state == State::complete && !r.tree.empty() && r.kind() != FileKind::collision) {
        std::vector<std::uint8_t> padded = file;
        padded.resize(padded.size() + 2048, 0);
        check(read(padded, pulled, limits).state == State::complete);
        const Node& root = r.tree.front();
        const std::uint64_t end = root.offset + 12 + root.size;
        if (!r.root_size_wrong && end <= file.size() && end > 12) {
            std::vector<std::uint8_t> short_file(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end - 1));
            const Report s = read(short_file, pulled, limits);
            check(s.state == State::cut_short && s.where == end - 1);
        }
        // A root whose size is wrong ends where its chunks do (where it is the first chunk, with no
        // animation dictionary before it).
        const std::uint64_t filled = 12 + r.root_filled;
        if (r.root_size_wrong && root.type == r.root_type && filled <= file.size()) {
            std::vector<std::uint8_t> short_file(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(filled - 1));
            check(read(short_file, pulled, limits).state != State::complete);
        }
    }
    return 0;
}
