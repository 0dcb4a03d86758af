#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "archive/img.h"
#include "faulty_fs.h"
#include "img_archives.h"
#include "test_support.h"

namespace mv {
namespace {

using namespace mv::test;

ImgOptions in_place() {
    ImgOptions o;
    o.replace = ImgReplace::in_place;
    return o;
}

class ImgTest : public ::testing::Test {
protected:
    Bytes& arc() { return fs.bytes(kArc); }
    void put(const std::string& name, const Bytes& data, const ImgOptions& o = {}) {
        Status s = img_put_file(fs, kArc, name, ByteSource::of(data), o);
        ASSERT_TRUE(s) << s.message();
    }
    MemoryFileSystem fs;
};

// ---- the operations' effects on the bytes ----

TEST_F(ImgTest, AddMovesTheLowestBlockOutOfTheGrowingDirectory) {
    // 63 entries fill the directory up to sector 1; the block there belongs to entry 5, not entry 0.
    // Entry 5's place in the row, sector 7, is a gap of one sector: the block moves there.
    auto specs = row_of(63, 2);
    specs[5].offset = 1;
    arc() = make_archive(specs);
    const Bytes before = arc();
    const std::uint64_t e = before.size() / kSector;
    const Bytes data = pattern(100, 1);
    put("new.dff", data);

    Bytes want = before;
    want.resize(static_cast<std::size_t>((e + 1) * kSector), 0);
    std::copy(before.begin() + kSector, before.begin() + 2 * kSector, want.begin() + 7 * kSector);
    store_u32(&want[8 + 32 * 5], 7);
    store_u32(&want[4], 64);
    std::copy(data.begin(), data.end(), want.begin() + static_cast<std::ptrdiff_t>(e * kSector));
    ImgDirectoryEntry added{static_cast<std::uint32_t>(e), 1, {}};
    std::memcpy(added.name.data(), "new.dff", 7);
    added.encode(&want[8 + 32 * 63]);  // where the moved block began
    EXPECT_EQ(arc(), want);
    EXPECT_EQ(problems(arc()), "");
}

TEST_F(ImgTest, AddPlacesDataAtTheEndWithPadding) {
    struct Case {
        const char* what;
        std::uint64_t length;   // of the archive before
        std::size_t data;       // bytes put
        std::uint64_t sector;   // where the entry must point
        std::uint32_t sectors;  // its size
        std::uint64_t new_length;
    };
    // Three entries at sectors 1-3; the directory has room, so nothing moves.
    const Case cases[] = {
        {"room left", 4 * kSector, 100, 4, 1, 5 * kSector},
        {"empty data: no data, no padding", 4 * kSector, 0, 4, 0, 4 * kSector},
        {"2049 bytes: two sectors", 4 * kSector, 2049, 4, 2, 6 * kSector},
        {"whole sectors: no padding", 4 * kSector, 4096, 4, 2, 6 * kSector},
        // The short sector at the end is no entry's: the data goes over it.
        {"length not whole sectors: the entry and the data agree", 4 * kSector + 100, 10, 4, 1, 5 * kSector},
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
        // Everything between the new slot and the new data is as it was.
        for (std::size_t k = 8 + 32 * 4; k < std::min<std::uint64_t>(before.size(), c.sector * kSector); ++k)
            ASSERT_EQ(arc()[k], before[k]) << k;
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
        const std::uint32_t sectors = static_cast<std::uint32_t>((c.data + kSector - 1) / kSector);
        std::uint64_t at = c.stays ? 2 * kSector : 5 * kSector;
        if (!c.stays) want.resize(static_cast<std::size_t>(5 * kSector + sectors * kSector), 0);
        std::copy(data.begin(), data.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
        // Same sectors in place: the rest of the last sector keeps its old bytes. Otherwise zeros.
        if (!(c.stays && sectors == 2))
            std::fill(want.begin() + static_cast<std::ptrdiff_t>(at + c.data),
                      want.begin() + static_cast<std::ptrdiff_t>(at + sectors * kSector), 0);
        store_u32(&want[8 + 32], static_cast<std::uint32_t>(at / kSector));
        store_u32(&want[12 + 32], sectors);
        EXPECT_EQ(arc(), want);
    }
}

// The game keeps the first entry of a name in directory order: reads, puts and deletes act on that
// one, matched without case, and leave every later duplicate as it was.
TEST_F(ImgTest, NamesMatchWithoutCaseAndTheFirstDuplicateIsTheOneActedOn) {
    arc() = make_archive(
        {{1, 2, "Admiral.dff"}, {3, 1, "other.txd"}, {4, 3, std::string("admiral.DFF\0junk", 16)}});
    const Bytes before = arc();
    auto got = img_get_file(fs, kArc, "ADMIRAL.DFF");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, block_of(arc(), directory_of(arc())[0]));
    EXPECT_EQ((*got)->size(), 2 * kSector);  // whole sectors, whatever was once put there

    put("ADMIRAL.dff", pattern(10, 4), in_place());
    EXPECT_EQ(directory_of(arc())[0].size, 1u);
    EXPECT_EQ(block_of(arc(), directory_of(arc())[0]), padded(pattern(10, 4)));
    EXPECT_EQ(block_of(arc(), directory_of(arc())[2]), block_of(before, directory_of(before)[2]));
    ASSERT_TRUE(img_delete_file(fs, kArc, "admiral.dff"));
    auto dir = directory_of(arc());
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(std::string(dir[1].name.data(), 16), std::string("admiral.DFF\0junk", 16));
    EXPECT_EQ(block_of(arc(), dir[1]), block_of(before, directory_of(before)[2]));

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

TEST_F(ImgTest, DeleteShiftsTheLaterSlotsUpAndZerosTheOldLastOne) {
    // Stray bytes after a NUL are common in real archives: the shifted entries keep them, so that
    // removing an added entry again gives back the directory's bytes.
    arc() = make_archive({{1, 1, std::string("a.dff\0\xad\xae", 8)},
                          {2, 1, "b.dff"},
                          {3, 1, std::string("c.dff\0\x01", 7)},
                          {4, 1, "d.dff"}});
    const Bytes before = arc();
    ASSERT_TRUE(img_delete_file(fs, kArc, "B.dff"));

    Bytes want = before;
    store_u32(&want[4], 3);
    std::copy(before.begin() + 8 + 64, before.begin() + 8 + 128, want.begin() + 8 + 32);
    std::fill(want.begin() + 8 + 96, want.begin() + 8 + 128, 0);
    EXPECT_EQ(arc(), want);  // b.dff's block stays, as free space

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

TEST_F(ImgTest, ABlockCutShortByTheEndOfTheFileMovesWithZerosBehind) {
    std::vector<Spec> v(62, Spec{0, 0, "z.txd"});
    v.push_back({1, 700, "cut.dff"});
    arc() = make_archive(v);
    arc().resize(700 * kSector + 100);
    const Bytes before = arc();
    put("new.dff", pattern(10, 14));
    Bytes want = block_of(before, directory_of(before)[62]);
    EXPECT_EQ(*entry_data(arc(), "cut.dff"), want);
    EXPECT_EQ(std::count(want.end() - 1948, want.end(), 0), 1948);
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
        Status put = img_put_file(fs, kArc, "x.dff", ByteSource::of(pattern(10, 6)), o);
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
    EXPECT_TRUE(img_put_file(fs, kArc, "x.dff", ByteSource::of(pattern(10, 6)), vice_city));
}

TEST_F(ImgTest, BadRequestsAreErrors) {
    EXPECT_FALSE(img_put_file(fs, kArc, "x.dff", ByteSource::of(pattern(1, 7))));  // no archive
    EXPECT_FALSE(img_get_file(fs, kArc, "x.dff"));
    arc() = make_archive(row_of(2, 1));
    const Bytes before = arc();
    Status nameless = img_put_file(fs, kArc, std::string(24, '\0'), ByteSource::of(pattern(1, 7)));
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

// Entry data at 5 GiB, and nothing free below it: positions are 64-bit everywhere. San Andreas
// reads no further than 4 GiB, so for that game row the put is refused.
TEST(ImgLarge, ArchivesBeyondFourGibWork) {
    test::TempDir dir;
    const std::string path = dir.file("big.img");
    const std::uint32_t far = static_cast<std::uint32_t>((std::uint64_t{5} << 30) / kSector);  // 5 GiB
    {
        Bytes head = make_archive({});
        store_u32(&head[4], 2);
        head.resize(72, 0);
        ImgDirectoryEntry filler{1, far - 1, {}}, at_far{far, 1, {}};
        std::memcpy(filler.name.data(), "filler.dat", 10);
        std::memcpy(at_far.name.data(), "far.dff", 7);
        filler.encode(&head[8]);
        at_far.encode(&head[40]);
        auto f = native_file_system().open(path, OpenMode::create_truncate);
        ASSERT_TRUE(f);
        ASSERT_TRUE((*f)->write_at(0, head.data(), head.size()));
        const Bytes tail = pattern(kSector, 9);  // the rest of the file stays a hole where it can
        ASSERT_TRUE((*f)->write_at(far * kSector, tail.data(), tail.size()));
        ASSERT_TRUE((*f)->close());
    }
    auto& fs = native_file_system();
    const Bytes data = pattern(3000, 10);
    ImgOptions vice_city, san_andreas;
    vice_city.game_index = 1;
    Status refused = img_put_file(fs, path, "near.dff", ByteSource::of(data), san_andreas);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::no_room) << refused.message();
    EXPECT_EQ(*fs.size_of(path), (std::uint64_t{far} + 1) * kSector);

    ASSERT_TRUE(img_put_file(fs, path, "near.dff", ByteSource::of(data), vice_city));
    auto entry = img_find_file(fs, path, "near.dff", vice_city);
    ASSERT_TRUE(entry && *entry);
    EXPECT_EQ((*entry)->offset, far + 1);
    auto got = img_get_file(fs, path, "near.dff", vice_city);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, padded(data));
    auto old = img_get_file(fs, path, "far.dff", vice_city);
    ASSERT_TRUE(old && *old);
    EXPECT_EQ(**old, pattern(kSector, 9));
    EXPECT_EQ(*fs.size_of(path), (std::uint64_t{far} + 3) * kSector);
}

TEST_F(ImgTest, NothingIsPutBeyondTheLastSectorTheFormatCanName) {
    const Bytes one(1, 0);
    struct Case {
        const char* what;
        int game;
        std::uint64_t bytes;
        const char* message;
    };
    const Case cases[] = {
        {"more sectors than a size field holds", 1, (kImgMaxSector + 1) * kSector,
         "larger than an archive can hold"},
        {"an end beyond the last sector", 1, (kImgMaxSector - 1) * kSector, "beyond the largest size"},
        {"San Andreas: an end beyond 4 GiB", 2, (kImgReadableSectors - 2) * kSector, "first 4 GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arc() = make_archive(row_of(2, 1));
        const Bytes before = arc();
        ImgOptions o;
        o.game_index = c.game;
        // The length is checked before a byte is read, so the data need not exist.
        Status s = img_put_file(fs, kArc, "b.dff", ByteSource{one.data(), nullptr, 0, c.bytes}, o);
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
        EXPECT_EQ(arc(), before);
    }
}

// ---- real archives ----

// The game's own carrec.img (stray bytes after every name's NUL) and two archives written by mod
// tools: veh_mods.img (a tool's text right after the directory) and Paths.img (data in another
// order than the directory, stale bytes after the directory).
TEST(ImgSamples, RealArchivesKeepEveryEntryThroughAddsMovesReplacesAndDeletes) {
    MV_REQUIRE_REFERENCE();
    struct Case {
        const char* file;
        std::size_t entries;
        std::size_t lowest;  // index of the entry whose block comes first
    };
    const Case cases[] = {{"carrec.img", 426, 0}, {"veh_mods.img", 195, 0}, {"Paths.img", 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const Bytes orig = read_file(join_path(reference_dir(), std::string("img-samples\\") + c.file));
        ASSERT_FALSE(orig.empty());
        const std::string a = dir.file("a.img"), b = dir.file("b.img");
        write_file(a, orig);
        write_file(b, orig);
        auto& fs = native_file_system();

        auto listed = img_list(fs, a);
        ASSERT_TRUE(listed) << listed.message();
        const auto before = directory_of(orig);
        ASSERT_EQ(listed->size(), c.entries);
        for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(listed->at(i).name, before[i].name);

        auto session = ImgSession::open(fs, a, ImgSession::Access::write);
        ASSERT_TRUE(session) << session.message();
        ImgSession& s = **session;
        for (const auto& e : before) {
            auto got = s.get(std::string(e.name.data(), 24));
            ASSERT_TRUE(got && *got);
            ASSERT_EQ(**got, block_of(orig, e)) << e.name_text();
        }

        // Fill the room after the directory and one more: the first block moves to the end.
        const std::uint64_t end_sector = orig.size() / kSector;
        const std::uint64_t room = (before[c.lowest].offset * kSector - (8 + 32 * before.size())) / 32;
        std::vector<std::pair<std::string, Bytes>> added;
        for (std::uint64_t k = 0; k <= room; ++k)
            added.push_back({"new" + std::to_string(k) + ".dat",
                             pattern(static_cast<std::size_t>(k * 531 % 5000), unsigned(k))});
        const std::string replaced = img_name_key(std::string(before[2].name.data(), 24));
        std::string upper = replaced;
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const Bytes replacement = pattern(3000, 99);
        const std::string deleted = before[3].name_text();

        auto run = [&](auto&& put, auto&& del) {
            for (const auto& [name, data] : added) ASSERT_TRUE(put(name, data));
            ASSERT_TRUE(put(upper, replacement));
            ASSERT_TRUE(del(deleted));
        };
        run([&](const std::string& n, const Bytes& d) { return s.put(n, ByteSource::of(d)); },
            [&](const std::string& n) { return s.remove(n); });
        ASSERT_TRUE(s.close());
        run([&](const std::string& n, const Bytes& d) { return img_put_file(fs, b, n, ByteSource::of(d)); },
            [&](const std::string& n) { return img_delete_file(fs, b, n); });

        // The one-shot operations may put data into space an earlier one gave up, which the
        // session keeps until it closes: the files differ, the entries do not.
        const Bytes after = read_file(a), one_shot = read_file(b);
        EXPECT_EQ(problems(after), "");
        EXPECT_EQ(problems(one_shot), "");
        const auto dir_one_shot = directory_of(one_shot);
        ASSERT_EQ(dir_one_shot.size(), directory_of(after).size());
        for (const auto& e : dir_one_shot)
            EXPECT_EQ(block_of(one_shot, e), *entry_data(after, e.name_text())) << e.name_text();
        const auto dir_after = directory_of(after);
        ASSERT_EQ(dir_after.size(), before.size() - 1 + added.size());
        // The moved block went to the end as it was when the directory reached it.
        std::uint64_t move_to = end_sector;
        for (std::uint64_t k = 0; k < room; ++k) move_to += (added[k].second.size() + kSector - 1) / kSector;
        std::size_t moved = c.lowest < 3 ? c.lowest : c.lowest - 1;
        EXPECT_EQ(dir_after[moved].offset, move_to);
        for (std::size_t i = 0, j = 0; i < before.size(); ++i) {
            if (i == 3) continue;
            const auto& e = dir_after[j++];
            EXPECT_EQ(e.name_text(), before[i].name_text());  // bytes after the NUL are gone
            EXPECT_EQ(block_of(after, e), i == 2 ? padded(replacement) : block_of(orig, before[i])) << i;
        }
        for (const auto& [name, data] : added) EXPECT_EQ(*entry_data(after, name), padded(data)) << name;
        EXPECT_FALSE(entry_data(after, deleted));
    }
}

}  // namespace
}  // namespace mv
