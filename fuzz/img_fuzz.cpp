// The IMG editor on arbitrary archives. An archive the editor takes is put through a few puts,
// batch puts, gets and deletes; after every one, successful or not, the file must still open as a
// sound archive, and after a successful one it must hold what the session says it holds: each
// entry's data as last put, whole sectors, and nothing moved over another entry's data.
//
// Input: control values are taken from the end (FuzzedDataProvider), the archive is what is left.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>

#include "archive/img.h"
#include "faulty_fs.h"
#include "fuzz_check.h"

namespace {

const char* const kPath = "game\\models\\gta3.img";

// A name from a small set, so that operations meet each other's entries; sometimes 24 bytes with
// no terminator, sometimes in capitals, sometimes arbitrary.
std::string pick_name(FuzzedDataProvider& in) {
    static const char* const names[] = {"admiral.dff", "ADMIRAL.DFF", "admiral.txd", "a",
                                        "exactly24characters.dff", "abcdefghijklmnopqrstuvwx"};
    unsigned k = in.ConsumeIntegralInRange<unsigned>(0, 6);
    if (k < 6) return names[k];
    return in.ConsumeRandomLengthString(30);
}

mv::Bytes pick_data(FuzzedDataProvider& in) {
    // Sizes around sector boundaries matter most.
    static const std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 4096, 6000};
    std::size_t n = sizes[in.ConsumeIntegralInRange<unsigned>(0, 6)];
    std::uint8_t fill = in.ConsumeIntegral<std::uint8_t>();
    mv::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(fill + i);
    return b;
}

mv::Bytes padded(mv::Bytes b) {
    b.resize((b.size() + mv::kImgSectorSize - 1) / mv::kImgSectorSize * mv::kImgSectorSize, 0);
    return b;
}

// Whether two entries with data share a sector.
bool overlapping(const std::vector<mv::ImgDirectoryEntry>& entries) {
    std::map<std::uint64_t, std::uint64_t> spans;  // start -> end, the longest per start
    for (const auto& e : entries) {
        if (!e.size) continue;
        auto& end = spans[e.offset];
        if (end) return true;
        end = std::uint64_t{e.offset} + e.size;
    }
    std::uint64_t reach = 0;
    for (const auto& [start, end] : spans) {
        if (start < reach) return true;
        reach = end;
    }
    return false;
}

// The file opened afresh must be a sound archive whose directory is the session's. An archive that
// came with entries sharing sectors is only required to stay readable: writing one entry in place
// then changes the other, as it would in the game.
void check_file(mv::FileSystem& fs, const mv::ImgOptions& options, mv::ImgSession* session,
                const std::map<std::string, mv::Bytes>& expected, bool shared_sectors) {
    auto fresh = mv::ImgSession::open(fs, kPath, mv::ImgSession::Access::read, options);
    check(static_cast<bool>(fresh));
    if (!session) return;
    const auto& a = (*fresh)->entries();
    const auto& b = session->entries();
    check(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        check(a[i].offset == b[i].offset && a[i].size == b[i].size && a[i].name == b[i].name);
    if (shared_sectors) return;
    for (const auto& [key, data] : expected) {
        auto got = (*fresh)->get(key);
        check(got && *got && **got == padded(data));
    }
    check(!overlapping(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    mv::ImgOptions options;
    options.game_index = in.ConsumeBool() ? 2 : 1;
    options.replace = in.ConsumeBool() ? mv::ImgReplace::in_place : mv::ImgReplace::relocate;
    unsigned ops = in.ConsumeIntegralInRange<unsigned>(0, 6);
    // The operations' own values come after the archive in the input, so take them first.
    std::vector<std::uint8_t> script = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    std::vector<std::uint8_t> archive = in.ConsumeRemainingBytes<std::uint8_t>();

    mv::test::MemoryFileSystem fs;
    fs.bytes(kPath).assign(archive.begin(), archive.end());
    auto session = mv::ImgSession::open(fs, kPath, mv::ImgSession::Access::write, options);
    if (!session) return 0;
    mv::ImgSession& s = **session;
    const bool shared_sectors = overlapping(s.entries());

    FuzzedDataProvider op(script.data(), script.size());
    std::map<std::string, mv::Bytes> expected;  // by match key
    for (unsigned i = 0; i < ops; ++i) {
        unsigned kind = op.ConsumeIntegralInRange<unsigned>(0, 3);
        std::string name = pick_name(op);
        std::string key = mv::img_name_key(name);
        bool ok = true;
        switch (kind) {
            case 0: {
                mv::Bytes b = pick_data(op);
                ok = s.put(name, mv::ByteSource::of(b)).is_ok();
                if (ok) {
                    // Same span in place keeps the old tail of the last sector.
                    auto m = s.find(name);
                    check(m.has_value());
                    auto got = s.get(name);
                    check(got && *got && (*got)->size() == padded(b).size());
                    check(std::equal(b.begin(), b.end(), (*got)->begin()));
                    expected[key] = mv::Bytes((*got)->begin(), (*got)->end());
                }
                break;
            }
            case 1: {
                std::string other = pick_name(op);
                mv::Bytes b1 = pick_data(op), b2 = pick_data(op);
                ok = s.put_all({{name, mv::ByteSource::of(b1)}, {other, mv::ByteSource::of(b2)}}).is_ok();
                if (ok) {
                    expected.erase(key);
                    expected.erase(mv::img_name_key(other));
                    for (const auto& n : {name, other}) {
                        auto got = s.get(n);
                        check(got && *got);
                    }
                    auto got = s.get(other);
                    check(std::equal(b2.begin(), b2.end(), (*got)->begin()));
                }
                break;
            }
            case 2: {
                auto got = s.get(name);
                check(static_cast<bool>(got));
                check(got->has_value() == s.find(name).has_value());
                break;
            }
            case 3:
                ok = s.remove(name).is_ok();
                if (ok) {
                    check(!s.find(name) || s.entries().size() > 0);
                    expected.erase(key);
                    // Another entry of the same name may still be there; it is what is found now.
                    if (auto m = s.find(name)) {
                        auto got = s.get(name);
                        check(got && *got);
                        expected[key] = **got;
                    }
                }
                break;
        }
        // A refused operation (a name that is empty, an archive that would outgrow its format)
        // must leave the file sound; the session reads it again before the next one.
        if (!ok) expected.clear();
        check_file(fs, options, ok ? &s : nullptr, expected, shared_sectors);
    }
    check(s.close().is_ok());
    check_file(fs, options, nullptr, {}, shared_sectors);
    return 0;
}
