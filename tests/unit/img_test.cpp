#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "archive/img.h"
#include "faulty_fs.h"
#include "test_support.h"

namespace mv {
namespace {

using test::FaultyFileSystem;
using test::FileEvent;
using test::MemoryFileSystem;

constexpr std::uint64_t S = kImgSectorSize;
const std::string kArc = "game\\models\\gta3.img";

struct Spec {
    std::uint32_t offset, size;
    std::string name;  // up to 24 bytes, may hold bytes after a NUL
};

std::uint8_t fill_byte(std::size_t entry, std::uint64_t at) { return static_cast<std::uint8_t>(entry * 37 + at / 7 + 1); }

// A VER2 archive with these entries, each block filled with bytes of its own, at least `length` long.
Bytes make_archive(const std::vector<Spec>& entries, std::uint64_t length = 0) {
    std::uint64_t end = kImgDirectoryStart + kImgEntrySize * entries.size();
    for (const auto& e : entries) end = std::max<std::uint64_t>(end, (std::uint64_t{e.offset} + e.size) * S);
    Bytes b(static_cast<std::size_t>(std::max(end, length)), 0);
    std::memcpy(b.data(), "VER2", 4);
    store_u32(&b[4], static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* p = &b[8 + 32 * i];
        store_u32(p, entries[i].offset);
        store_u32(p + 4, entries[i].size);
        std::memcpy(p + 8, entries[i].name.data(), std::min<std::size_t>(24, entries[i].name.size()));
        for (std::uint64_t k = 0; k < std::uint64_t{entries[i].size} * S; ++k)
            b[static_cast<std::size_t>(entries[i].offset * S + k)] = fill_byte(i, k);
    }
    return b;
}

// n entries of one sector each from sector `first` on, named e0.dff, e1.dff, ...
std::vector<Spec> row_of(std::size_t n, std::uint32_t first) {
    std::vector<Spec> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back({first + static_cast<std::uint32_t>(i), 1, "e" + std::to_string(i) + ".dff"});
    return v;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& c : b) c = static_cast<std::uint8_t>(rng() | 1);  // never zero, so padding shows
    return b;
}

Bytes padded(Bytes b) {
    b.resize(static_cast<std::size_t>((b.size() + S - 1) / S * S), 0);
    return b;
}

std::vector<ImgDirectoryEntry> directory_of(const Bytes& b) {
    std::vector<ImgDirectoryEntry> v;
    for (std::uint32_t i = 0; i < load_u32(&b[4]); ++i) v.push_back(ImgDirectoryEntry::decode(&b[8 + 32 * i]));
    return v;
}

Bytes block_of(const Bytes& b, const ImgDirectoryEntry& e) {
    Bytes out(static_cast<std::size_t>(std::uint64_t{e.size} * S), 0);
    for (std::size_t k = 0; k < out.size(); ++k) {
        std::uint64_t at = e.offset * S + k;
        if (at < b.size()) out[k] = b[static_cast<std::size_t>(at)];
    }
    return out;
}

// The block of the last entry of that name (compared without case), or nothing.
std::optional<Bytes> entry_data(const Bytes& b, const std::string& name) {
    std::optional<Bytes> found;
    for (const auto& e : directory_of(b))
        if (img_name_key(std::string_view(e.name.data(), 24)) == img_name_key(name)) found = block_of(b, e);
    return found;
}

// What the game needs of an archive: the directory inside the file, every block after it and inside
// the file. Empty when all holds.
std::string problems(const Bytes& b) {
    if (b.size() < 8 || std::memcmp(b.data(), "VER2", 4) != 0) return "no VER2 header";
    std::uint64_t end = 8 + 32 * std::uint64_t{load_u32(&b[4])};
    if (end > b.size()) return "directory beyond the end of the file";
    std::uint64_t sectors = (b.size() + S - 1) / S;
    auto dir = directory_of(b);
    for (std::size_t i = 0; i < dir.size(); ++i) {
        if (dir[i].size == 0) continue;
        if (dir[i].offset * S < end) return "entry " + std::to_string(i) + " overlaps the directory";
        if (std::uint64_t{dir[i].offset} + dir[i].size > sectors) return "entry " + std::to_string(i) + " beyond the end";
    }
    return {};
}

ImgOptions in_place() {
    ImgOptions o;
    o.replace = ImgReplace::in_place;
    return o;
}

class ImgTest : public ::testing::Test {
protected:
    Bytes& arc() { return fs.bytes(kArc); }
    void put(const std::string& name, const Bytes& data, const ImgOptions& o = {}) {
        Status s = img_put_file(fs, kArc, name, ImgData::of(data), o);
        ASSERT_TRUE(s) << s.message();
    }
    MemoryFileSystem fs;
};

// ---- the operations' effects on the bytes ----

TEST_F(ImgTest, AddMovesTheLowestBlockOutOfTheGrowingDirectory) {
    // 63 entries fill the directory up to sector 1; the block there belongs to entry 5, not entry 0.
    auto specs = row_of(63, 2);
    specs[5].offset = 1;
    arc() = make_archive(specs);
    const Bytes before = arc();
    const std::uint64_t e = before.size() / S;
    const Bytes data = pattern(100, 1);
    put("new.dff", data);

    Bytes want = before;
    want.resize(static_cast<std::size_t>((e + 2) * S), 0);
    std::copy(before.begin() + S, before.begin() + 2 * S, want.begin() + static_cast<std::ptrdiff_t>(e * S));
    store_u32(&want[8 + 32 * 5], static_cast<std::uint32_t>(e));
    store_u32(&want[4], 64);
    std::copy(data.begin(), data.end(), want.begin() + static_cast<std::ptrdiff_t>((e + 1) * S));
    ImgDirectoryEntry added{static_cast<std::uint32_t>(e + 1), 1, {}};
    std::memcpy(added.name.data(), "new.dff", 7);
    added.encode(&want[8 + 32 * 63]);  // where the moved block began
    EXPECT_EQ(arc(), want);
    EXPECT_EQ(problems(arc()), "");
}

TEST_F(ImgTest, AddPlacesDataAtTheEndSectorWithPadding) {
    struct Case {
        const char* what;
        std::uint64_t length;    // of the archive before
        std::size_t data;        // bytes put
        std::uint64_t sector;    // where the entry must point
        std::uint32_t sectors;   // its size
        std::uint64_t new_length;
    };
    // Three entries at sectors 1-3; the directory has room, so nothing moves.
    const Case cases[] = {
        {"room left", 4 * S, 100, 4, 1, 5 * S},
        {"empty data: no data, no padding", 4 * S, 0, 4, 0, 4 * S},
        {"2049 bytes: two sectors", 4 * S, 2049, 4, 2, 6 * S},
        {"whole sectors: no padding", 4 * S, 4096, 4, 2, 6 * S},
        {"length not whole sectors: the entry and the data agree", 4 * S + 100, 10, 5, 1, 6 * S},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arc() = make_archive(row_of(3, 1), c.length);
        const Bytes before = arc();
        const Bytes data = pattern(c.data, 2);
        put("Add.DFF", data);
        ASSERT_EQ(arc().size(), c.new_length);
        auto dir = directory_of(arc());
        ASSERT_EQ(dir.size(), 4u);
        EXPECT_EQ(dir[3].offset, c.sector);
        EXPECT_EQ(dir[3].size, c.sectors);
        EXPECT_EQ(dir[3].name_text(), "Add.DFF");
        EXPECT_EQ(*entry_data(arc(), "add.dff"), padded(data));
        // Everything before the new slot and the new data is as it was.
        for (std::size_t k = 8 + 32 * 4; k < before.size(); ++k) ASSERT_EQ(arc()[k], before[k]) << k;
    }
}

TEST_F(ImgTest, ReplaceFollowsTheChosenPolicy) {
    // Entry 1 ("b.dff") holds sectors 2-3; the archive ends at sector 5.
    const std::vector<Spec> specs = {{1, 1, "a.dff"}, {2, 2, "b.dff"}, {4, 1, "c.dff"}};
    struct Case {
        const char* what;
        ImgReplace policy;
        std::size_t data;
        bool stays;  // the entry keeps its offset (in-place writes)
    };
    const Case cases[] = {
        {"in place, same sectors", ImgReplace::in_place, 3000, true},
        {"in place, fewer sectors", ImgReplace::in_place, 100, true},
        {"in place, more sectors", ImgReplace::in_place, 5000, false},
        {"relocate, same sectors", ImgReplace::relocate, 3000, false},
        {"relocate, fewer sectors", ImgReplace::relocate, 100, false},
        {"relocate, more sectors", ImgReplace::relocate, 5000, false},
        {"relocate, empty", ImgReplace::relocate, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arc() = make_archive(specs);
        const Bytes before = arc();
        const Bytes data = pattern(c.data, 3);
        ImgOptions o;
        o.replace = c.policy;
        put("B.DFF", data, o);

        Bytes want = before;
        const std::uint32_t sectors = static_cast<std::uint32_t>((c.data + S - 1) / S);
        std::uint64_t at = c.stays ? 2 * S : 5 * S;
        if (!c.stays) want.resize(static_cast<std::size_t>(5 * S + sectors * S), 0);
        std::copy(data.begin(), data.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
        // Same sectors in place: the rest of the last sector keeps its old bytes. Otherwise zeros.
        if (!(c.stays && sectors == 2))
            std::fill(want.begin() + static_cast<std::ptrdiff_t>(at + c.data),
                      want.begin() + static_cast<std::ptrdiff_t>(at + sectors * S), 0);
        store_u32(&want[8 + 32], static_cast<std::uint32_t>(at / S));
        store_u32(&want[12 + 32], sectors);
        EXPECT_EQ(arc(), want);
    }
}

TEST_F(ImgTest, NamesMatchWithoutCaseAndTheLastDuplicateWins) {
    arc() = make_archive({{1, 2, "Admiral.dff"}, {3, 1, "other.txd"}, {4, 3, std::string("admiral.DFF\0junk", 16)}});
    auto got = img_get_file(fs, kArc, "ADMIRAL.DFF");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, block_of(arc(), directory_of(arc())[2]));
    EXPECT_EQ((*got)->size(), 3 * S);  // whole sectors, whatever was once put there

    put("ADMIRAL.dff", pattern(10, 4), in_place());
    EXPECT_EQ(directory_of(arc())[0].size, 2u);
    EXPECT_EQ(directory_of(arc())[2].size, 1u);
    ASSERT_TRUE(img_delete_file(fs, kArc, "admiral.dff"));
    auto dir = directory_of(arc());
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0].name_text(), "Admiral.dff");

    auto missing = img_get_file(fs, kArc, "admiral.txd");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
}

TEST_F(ImgTest, NamesAreComparedWithinTheirTwentyFourBytes) {
    const std::string field = "abcdefghijklmnopqrstuvwx";  // 24 characters, no NUL
    arc() = make_archive({{1, 1, field}});
    auto got = img_find_file(fs, kArc, field + "yz");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->name_text(), field);
}

TEST_F(ImgTest, DeleteShiftsTheRestAndLeavesTheOldLastSlot) {
    // Stray bytes after a NUL are common in real archives; the rewritten entries lose them.
    arc() = make_archive({{1, 1, std::string("a.dff\0\xad\xae", 8)},
                          {2, 1, "b.dff"},
                          {3, 1, std::string("c.dff\0\x01", 7)},
                          {4, 1, "d.dff"}});
    const Bytes before = arc();
    ASSERT_TRUE(img_delete_file(fs, kArc, "B.dff"));

    Bytes want = before;
    store_u32(&want[4], 3);
    ImgDirectoryEntry slots[3] = {{1, 1, {}}, {3, 1, {}}, {4, 1, {}}};
    std::memcpy(slots[0].name.data(), "a.dff", 5);
    std::memcpy(slots[1].name.data(), "c.dff", 5);
    std::memcpy(slots[2].name.data(), "d.dff", 5);
    for (int i = 0; i < 3; ++i) slots[i].encode(&want[8 + 32 * i]);
    EXPECT_EQ(arc(), want);  // slot 3 still holds d.dff beyond the count; b.dff's block stays

    for (const char* name : {"b.dff", "zzz.dff"}) {
        const Bytes now = arc();
        ASSERT_TRUE(img_delete_file(fs, kArc, name));
        EXPECT_EQ(arc(), now) << name;
    }
    arc() = make_archive({});
    ASSERT_TRUE(img_delete_file(fs, kArc, "a.dff"));
    EXPECT_EQ(arc(), make_archive({}));
}

TEST_F(ImgTest, EntriesSharingTheLowestBlockAllMoveOutOfTheDirectory) {
    // Two entries share the block at sector 1: moving only one would let the directory grow over
    // the other's data.
    auto specs = row_of(61, 2);
    specs[3].offset = 1;
    specs.push_back({1, 1, "alias.dff"});
    specs.push_back({63, 1, "tail.dff"});
    arc() = make_archive(specs);
    const Bytes before = arc();
    put("new.dff", pattern(10, 5));
    EXPECT_EQ(problems(arc()), "");
    for (std::size_t i = 0; i < specs.size(); ++i)
        EXPECT_EQ(*entry_data(arc(), specs[i].name), block_of(before, directory_of(before)[i])) << i;
    EXPECT_EQ(*entry_data(arc(), "new.dff"), padded(pattern(10, 5)));
}

// ---- refusals ----

TEST_F(ImgTest, DamagedOrForeignArchivesAreRefusedAndLeftAlone) {
    Bytes not_ver2 = make_archive(row_of(2, 1));
    std::memcpy(not_ver2.data(), "VER1", 4);
    Bytes huge_count = make_archive(row_of(2, 1));
    store_u32(&huge_count[4], 1000);
    Bytes beyond = make_archive(row_of(2, 1));
    store_u32(&beyond[8 + 32], 9);
    Bytes over_directory = make_archive(row_of(70, 3));
    store_u32(&over_directory[8 + 32 * 69], 1);
    Bytes size_in_high_half = make_archive(row_of(2, 1));  // a tool's second u16 size field, set
    store_u32(&size_in_high_half[12], 0x00010001);
    struct Case {
        const char* what;
        Bytes archive;
        int game;
        const char* message;
    };
    const Case cases[] = {
        {"another signature", not_ver2, 2, "does not begin with \"VER2\""},
        {"too short", bytes_of("VER2\1"), 2, "too short"},
        {"directory longer than the file", huge_count, 2, "directory of 1000 entries"},
        {"entry beyond the end", beyond, 2, "entry 1 (\"e1.dff\") takes sectors 9 to 10"},
        {"entry over the directory", over_directory, 2, "entry 69 (\"e69.dff\") at sector 1 overlaps"},
        {"size field beyond the file", size_in_high_half, 2, "entry 0"},
        {"structure checked for every game row", huge_count, 1, "directory of 1000 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arc() = c.archive;
        ImgOptions o;
        o.game_index = c.game;
        Status put = img_put_file(fs, kArc, "x.dff", ImgData::of(pattern(10, 6)), o);
        Status del = img_delete_file(fs, kArc, "e0.dff", o);
        auto get = img_get_file(fs, kArc, "e0.dff", o);
        ASSERT_FALSE(put);
        ASSERT_FALSE(del);
        ASSERT_FALSE(get);
        EXPECT_NE(put.message().find(c.message), std::string::npos) << put.message();
        EXPECT_NE(put.message().find(kArc), std::string::npos) << put.message();
        EXPECT_EQ(arc(), c.archive);
    }

    // Other game rows have no signature to check; the same layout is used all the same.
    arc() = not_ver2;
    ImgOptions vice_city;
    vice_city.game_index = 1;
    EXPECT_TRUE(img_put_file(fs, kArc, "x.dff", ImgData::of(pattern(10, 6)), vice_city));
}

TEST_F(ImgTest, BadRequestsAreErrors) {
    EXPECT_FALSE(img_put_file(fs, kArc, "x.dff", ImgData::of(pattern(1, 7))));  // no archive
    EXPECT_FALSE(img_get_file(fs, kArc, "x.dff"));
    arc() = make_archive(row_of(2, 1));
    const Bytes before = arc();
    Status nameless = img_put_file(fs, kArc, std::string(24, '\0'), ImgData::of(pattern(1, 7)));
    EXPECT_FALSE(nameless);
    EXPECT_NE(nameless.message().find("no name"), std::string::npos);
    EXPECT_EQ(arc(), before);
}

TEST_F(ImgTest, ReadOnlyArchivesAreMadeWritableForChangesButNotForReading) {
    arc() = make_archive(row_of(2, 1));
    fs.set_read_only(kArc, true);
    ASSERT_TRUE(img_get_file(fs, kArc, "e0.dff"));
    EXPECT_TRUE(fs.read_only(kArc));
    put("x.dff", pattern(5, 8));
    EXPECT_FALSE(fs.read_only(kArc));
}

// ---- positions past 2 GiB and 4 GiB ----

TEST(ImgLarge, ArchivesBeyondFourGibWork) {
    test::TempDir dir;
    const std::string path = dir.file("big.img");
    const std::uint32_t far = static_cast<std::uint32_t>((std::uint64_t{5} << 30) / S);  // 5 GiB
    {
        Bytes head = make_archive({});
        store_u32(&head[4], 1);
        head.resize(40, 0);
        store_u32(&head[8], far);
        store_u32(&head[12], 1);
        std::memcpy(&head[16], "far.dff", 7);
        auto f = native_file_system().open(path, OpenMode::create_truncate);
        ASSERT_TRUE(f);
        ASSERT_TRUE((*f)->write_at(0, head.data(), head.size()));
        const Bytes tail = pattern(S, 9);  // the rest of the file stays a hole where it can
        ASSERT_TRUE((*f)->write_at(far * S, tail.data(), tail.size()));
        ASSERT_TRUE((*f)->close());
    }
    auto& fs = native_file_system();
    const Bytes data = pattern(3000, 10);
    ASSERT_TRUE(img_put_file(fs, path, "near.dff", ImgData::of(data)));
    auto entry = img_find_file(fs, path, "near.dff");
    ASSERT_TRUE(entry && *entry);
    EXPECT_EQ((*entry)->offset, far + 1);
    auto got = img_get_file(fs, path, "near.dff");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, padded(data));
    auto old = img_get_file(fs, path, "far.dff");
    ASSERT_TRUE(old && *old);
    EXPECT_EQ(**old, pattern(S, 9));
    EXPECT_EQ(*fs.size_of(path), (std::uint64_t{far} + 3) * S);
}

TEST_F(ImgTest, NothingIsPutBeyondTheLastSectorTheFormatCanName) {
    const Bytes one(1, 0);
    struct Case {
        const char* what;
        std::uint64_t bytes;
        const char* message;
    };
    const Case cases[] = {
        {"more sectors than a size field holds", (kImgMaxSector + 1) * S, "larger than an archive can hold"},
        {"an end beyond the last sector", (kImgMaxSector - 1) * S, "beyond the largest size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arc() = make_archive(row_of(2, 1));
        const Bytes before = arc();
        // The length is checked before a byte is read, so the data need not exist.
        Status s = img_put_file(fs, kArc, "b.dff", ImgData{one.data(), nullptr, 0, c.bytes});
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
        EXPECT_EQ(arc(), before);
    }
}

}  // namespace
}  // namespace mv
