// Where new data goes in an archive: gaps before the end, space a session gives up kept for later
// sessions, the end cut when it is no longer used, the 4 GiB the game can read, and install and
// uninstall cycles that leave the archive as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "archive/img.h"
#include "faulty_fs.h"
#include "img_archives.h"
#include "test_support.h"

namespace mv {
namespace {

using namespace mv::test;

std::optional<ImgDirectoryEntry> entry_named(const Bytes& archive, const std::string& name) {
    for (const auto& e : directory_of(archive))
        if (img_name_key(std::string_view(e.name.data(), 24)) == img_name_key(name)) return e;
    return std::nullopt;
}

// Every entry of `before` but `except` holds the same data in `after`.
void expect_others_kept(const Bytes& before, const Bytes& after, const std::string& except) {
    for (const auto& e : directory_of(before)) {
        if (img_name_key(e.name_text()) == img_name_key(except)) continue;
        auto got = entry_data(after, e.name_text());
        ASSERT_TRUE(got) << e.name_text() << " is gone";
        EXPECT_EQ(*got, block_of(before, e)) << e.name_text() << " changed";
    }
}

// Blocks of 1 sector with gaps of 5, 3, 3 and 8 sectors between them.
std::vector<Spec> with_gaps() {
    return {{1, 1, "a.dff"}, {7, 1, "b.dff"}, {11, 1, "c.dff"}, {15, 1, "d.dff"}, {24, 1, "e.dff"}};
}

// 63 entries fill the directory's first sector; the sector after it is free.
std::vector<Spec> directory_full_then_gap() {
    std::vector<Spec> v(62, Spec{0, 0, "z.txd"});
    v.push_back({2, 1, "a.dff"});
    return v;
}

TEST(ImgSpace, NewDataTakesTheSmallestGapThatHoldsIt) {
    struct Case {
        const char* what;
        std::vector<Spec> specs;
        std::string name;
        std::size_t bytes;
        std::uint32_t sector;    // where the entry must point
        std::uint64_t sectors;  // the file's length afterwards
    };
    const Case cases[] = {
        {"the lowest of the two smallest gaps", with_gaps(), "x.dff", 3 * kSector, 8, 25},
        {"the only gap large enough", with_gaps(), "x.dff", 4 * kSector, 2, 25},
        {"the largest gap", with_gaps(), "x.dff", 6 * kSector, 16, 25},
        {"no gap large enough: the end", with_gaps(), "x.dff", 8 * kSector + 1, 25, 34},
        // e.dff's old block was the last: the end is cut after d.dff when the session closes.
        {"a replaced entry's data too", with_gaps(), "E.DFF", 2 * kSector, 8, 16},
        {"no gap behind a block that lies inside another",
         {{1, 4, "big.dff"}, {2, 1, "alias.dff"}, {5, 2, "c.dff"}},
         "x.dff",
         100,
         7,
         8},
        {"an entry without data takes no space",
         {{1, 1, "a.dff"}, {3, 0, "none.dff"}, {5, 1, "b.dff"}},
         "x.dff",
         3 * kSector,
         2,
         6},
        {"not where the grown directory will be", directory_full_then_gap(), "x.dff", 100, 3, 4},
        {"an old entry's data where the directory does not grow", directory_full_then_gap(), "a.dff", 100, 1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem fs;
        fs.bytes(kArc) = make_archive(c.specs);
        const Bytes before = fs.bytes(kArc);
        const Bytes data = pattern(c.bytes, 3);
        ASSERT_TRUE(img_put_file(fs, kArc, c.name, ByteSource::of(data)));
        const Bytes& after = fs.bytes(kArc);
        EXPECT_EQ(problems(after), "");
        auto e = entry_named(after, c.name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->offset, c.sector);
        EXPECT_EQ(block_of(after, *e), padded(data));
        EXPECT_EQ(after.size(), c.sectors * kSector);
        expect_others_kept(before, after, c.name);
    }
}

// What a session gives up it keeps to itself: an installation's session leaves the gaps of the
// entries it replaces for their saved data to come back to, and no write of the session can reach
// the disk ahead of the directory change that freed the space it goes to.
TEST(ImgSpace, SpaceASessionGivesUpIsTakenOnlyByALaterOne) {
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch" : "one put after another");
        MemoryFileSystem fs;
        fs.bytes(kArc) = make_archive({{1, 2, "a.dff"}, {3, 1, "b.dff"}});
        const Bytes larger = pattern(3 * kSector, 1), two = pattern(2 * kSector, 2);
        auto s = ImgSession::open(fs, kArc, ImgSession::Access::write);
        ASSERT_TRUE(s);
        if (batch) {
            ASSERT_TRUE((*s)->put_all({{"a.dff", ByteSource::of(larger)}, {"x.dff", ByteSource::of(two)}}));
        } else {
            ASSERT_TRUE((*s)->put("a.dff", ByteSource::of(larger)));
            ASSERT_TRUE((*s)->put("x.dff", ByteSource::of(two)));
        }
        EXPECT_EQ(entry_named(fs.bytes(kArc), "a.dff")->offset, 4u);
        EXPECT_EQ(entry_named(fs.bytes(kArc), "x.dff")->offset, 7u);
        ASSERT_TRUE((*s)->close());

        auto later = ImgSession::open(fs, kArc, ImgSession::Access::write);
        ASSERT_TRUE(later);
        ASSERT_TRUE((*later)->put("y.dff", ByteSource::of(two)));
        EXPECT_EQ(entry_named(fs.bytes(kArc), "y.dff")->offset, 1u);
    }
}

TEST(ImgSpace, TheEndIsCutWhenASessionThatChangedTheArchiveCloses) {
    using Op = std::function<Status(ImgSession&)>;
    const Op remove_last = [](ImgSession& s) { return s.remove("e2.dff"); };
    const Op put_small = [](ImgSession& s) { return s.put("x.dff", ByteSource::of(pattern(100, 4))); };
    Bytes cut_short = make_archive(row_of(3, 1));
    cut_short.resize(3 * kSector + 100);
    struct Case {
        const char* what;
        Bytes start;
        Op op;
        std::uint64_t length;
    };
    const Case cases[] = {
        {"the last block given up", make_archive(row_of(3, 1)), remove_last, 3 * kSector},
        {"every entry removed: the directory's sector stays", make_archive(row_of(1, 1)),
         [](ImgSession& s) { return s.remove("e0.dff"); }, kSector},
        {"a last sector cut short is not lengthened", cut_short,
         [](ImgSession& s) { return s.remove("e0.dff"); }, 3 * kSector + 100},
        {"space at the end from before goes once the archive changes",
         make_archive(row_of(2, 1), 10 * kSector), put_small, 4 * kSector},
        {"nothing changed, nothing cut", make_archive(row_of(2, 1), 10 * kSector),
         [](ImgSession& s) { return s.remove("none.dff"); }, 10 * kSector},
        {"the entry at the end moved into a gap", make_archive({{1, 1, "a.dff"}, {3, 2, "b.dff"}}),
         [](ImgSession& s) { return s.put("b.dff", ByteSource::of(pattern(kSector, 5))); }, 3 * kSector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem fs;
        fs.bytes(kArc) = c.start;
        auto s = ImgSession::open(fs, kArc, ImgSession::Access::write);
        ASSERT_TRUE(s);
        ASSERT_TRUE(c.op(**s));
        EXPECT_GE(fs.bytes(kArc).size(), c.start.size()) << "cut before the session closed";
        ASSERT_TRUE((*s)->close());
        EXPECT_EQ(fs.bytes(kArc).size(), c.length);
        EXPECT_EQ(problems(fs.bytes(kArc)), "");
    }
}

// ---- install and uninstall ----

struct Mod {
    std::string a, b;  // entries the mod replaces
    Bytes new_a, new_b;
    std::string c;  // the entry it adds
    Bytes new_c;
};

// An installation saves the entries it replaces, then puts the mod's; its removal puts the saved
// ones back and removes the added one. A session each, as the installer and its uninstaller run.
Status install_and_remove(FileSystem& fs, const std::string& path, const Mod& mod) {
    Bytes saved_a, saved_b;
    {
        auto s = ImgSession::open(fs, path, ImgSession::Access::write);
        if (!s) return s.error();
        auto a = (*s)->get(mod.a);
        auto b = (*s)->get(mod.b);
        if (!a || !*a || !b || !*b) return make_error("an entry to replace is missing");
        saved_a = std::move(**a);
        saved_b = std::move(**b);
        MV_TRY((*s)->put(mod.a, ByteSource::of(mod.new_a)));
        MV_TRY((*s)->put(mod.b, ByteSource::of(mod.new_b)));
        MV_TRY((*s)->put(mod.c, ByteSource::of(mod.new_c)));
        MV_TRY((*s)->close());
    }
    auto s = ImgSession::open(fs, path, ImgSession::Access::write);
    if (!s) return s.error();
    MV_TRY((*s)->put(mod.a, ByteSource::of(saved_a)));
    MV_TRY((*s)->put(mod.b, ByteSource::of(saved_b)));
    MV_TRY((*s)->remove(mod.c));
    return (*s)->close();
}

// 20 blocks of 1 to 5 sectors one after another from sector 1, and `gap` free sectors after the 11th.
std::vector<Spec> packed(std::uint32_t gap = 0) {
    std::vector<Spec> v;
    std::uint32_t at = 1;
    for (std::uint32_t i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02u.dff", i);
        v.push_back({at, 1 + i * 7 % 5, name});
        at += v.back().size + (i == 10 ? gap : 0);
    }
    return v;
}

TEST(ImgSpace, AnInstallAndItsRemovalGiveTheArchiveBack) {
    enum Expect {
        same_bytes,
        // Each entry's data and the length come back; the blocks may trade places, and a gap that
        // was free before may hold other bytes.
        same_entries,
        // The added entry's slot moves the first block out of the directory's way for good: the
        // archive grows by the first cycle, not by later ones.
        grows_once,
    };
    struct Case {
        const char* what;
        std::vector<Spec> specs;
        std::string a, b;
        std::size_t new_a, new_b, new_c;
        Expect expect;
    };
    const Case cases[] = {
        {"more data; the added entry would fit where the first replaced one was", packed(), "m03.dff",
         "m04.dff", 5 * kSector + 1, 9 * kSector, 100, same_bytes},
        {"less data", packed(), "m02.dff", "m09.dff", 100, 3000, 5000, same_bytes},
        {"the second replaced entry lies first, next to the first", packed(), "m05.dff", "m04.dff", 7000,
         9000, 100, same_entries},
        {"a gap before the installation takes the new data", packed(12), "m03.dff", "m04.dff",
         5 * kSector + 1, 9 * kSector, 100, same_entries},
        {"a full directory", row_of(63, 1), "e3.dff", "e4.dff", 5000, 7000, 100, grows_once},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem fs;
        fs.bytes(kArc) = make_archive(c.specs);
        const Bytes original = fs.bytes(kArc);
        const Mod mod{c.a, c.b, pattern(c.new_a, 1), pattern(c.new_b, 2), "added.txd", pattern(c.new_c, 3)};
        Bytes first;
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            ASSERT_TRUE(install_and_remove(fs, kArc, mod));
            const Bytes& now = fs.bytes(kArc);
            ASSERT_EQ(problems(now), "");
            ASSERT_EQ(directory_of(now).size(), directory_of(original).size());
            expect_others_kept(original, now, "");
            if (cycle == 1) first = now;
            switch (c.expect) {
                case same_bytes: EXPECT_TRUE(now == original); break;
                case same_entries: EXPECT_EQ(now.size(), original.size()); break;
                case grows_once:
                    EXPECT_GT(first.size(), original.size());
                    EXPECT_TRUE(now == first);
                    break;
            }
        }
    }
}

// The same on real archives: the game's carrec.img, and two written by mod tools whose slack after
// the directory holds a tool's text or a stale entry where the added entry's slot goes. That slot
// comes back zeroed; every other byte as it was.
TEST(ImgSamples, AnInstallAndItsRemovalGiveTheRealArchivesBack) {
    MV_REQUIRE_REFERENCE();
    for (const char* file : {"carrec.img", "veh_mods.img", "Paths.img"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        const Bytes original = read_file(join_path(reference_dir(), std::string("img-samples\\") + file));
        ASSERT_FALSE(original.empty());
        const auto entries = directory_of(original);
        const std::string path = dir.file("copy.img");
        write_file(path, original);
        const Mod mod{entries[2].name_text(), entries[3].name_text(), pattern(5000, 1), pattern(70000, 2),
                      "added.txd",           pattern(3000, 3)};
        Bytes want = original;
        std::fill(want.begin() + 8 + 32 * static_cast<std::ptrdiff_t>(entries.size()),
                  want.begin() + 8 + 32 * static_cast<std::ptrdiff_t>(entries.size() + 1), 0);
        for (int cycle = 1; cycle <= 2; ++cycle) {
            ASSERT_TRUE(install_and_remove(native_file_system(), path, mod));
            EXPECT_TRUE(read_file(path) == want) << "cycle " << cycle;
        }
    }
}

// ---- 4 GiB ----

// A sparse archive on the disk: the directory, the small blocks' data, the rest a hole.
void write_sparse(const std::string& path, const std::vector<Spec>& specs, std::uint64_t sectors) {
    Bytes head = make_archive({});
    store_u32(&head[4], static_cast<std::uint32_t>(specs.size()));
    head.resize(8 + 32 * specs.size(), 0);
    auto f = native_file_system().open(path, OpenMode::create_truncate);
    ASSERT_TRUE(f);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        ImgDirectoryEntry e{specs[i].offset, specs[i].size, {}};
        std::memcpy(e.name.data(), specs[i].name.data(), std::min<std::size_t>(24, specs[i].name.size()));
        e.encode(&head[8 + 32 * i]);
        if (e.size <= 2 && e.size > 0) {
            const Bytes block = pattern(e.size * kSector, static_cast<unsigned>(i));
            ASSERT_TRUE((*f)->write_at(e.offset * kSector, block.data(), block.size()));
        }
    }
    ASSERT_TRUE((*f)->write_at(0, head.data(), head.size()));
    ASSERT_TRUE((*f)->resize(sectors * kSector));
    ASSERT_TRUE((*f)->close());
}

constexpr std::uint32_t kLastReadable = static_cast<std::uint32_t>(kImgReadableSectors) - 1;

// 63 entries fill the directory's first sector; e0.dff (2 sectors) lies right after it, and a
// large block takes everything up to the last sector below 4 GiB.
std::vector<Spec> near_four_gib() {
    std::vector<Spec> v(61, Spec{0, 0, "z.txd"});
    v.push_back({1, 2, "e0.dff"});
    v.push_back({3, kLastReadable - 3, "large.dat"});
    return v;
}

TEST(ImgLarge, SanAndreasPlacesNothingBeyondFourGib) {
    struct Case {
        const char* what;
        int game;
        std::string name;
        std::size_t bytes;
        bool placed;
        std::uint32_t e0_at;  // where e0.dff's data is afterwards
    };
    const Case cases[] = {
        {"a block that ends at 4 GiB", 2, "e0.dff", kSector, true, kLastReadable},
        {"a block that would end beyond", 2, "e0.dff", kSector + 1, false, 1},
        {"another game row: beyond", 1, "e0.dff", kSector + 1, true, kLastReadable},
        {"a block moved out of the directory's way that would end beyond", 2, "new.dff", 0, false, 1},
        {"another game row: the block moved beyond", 1, "new.dff", 0, true, kLastReadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("gta3.img");
        ASSERT_NO_FATAL_FAILURE(write_sparse(path, near_four_gib(), kLastReadable));
        FaultyFileSystem fs(native_file_system());
        ImgOptions o;
        o.game_index = c.game;
        const Bytes data = pattern(c.bytes, 5);
        const Bytes old_e0 = pattern(2 * kSector, 61);
        Status s = img_put_file(fs, path, c.name, ByteSource::of(data), o);
        ASSERT_EQ(s.is_ok(), c.placed) << (s ? "" : s.message());
        auto e0 = img_find_file(fs, path, "e0.dff", o);
        ASSERT_TRUE(e0 && *e0);
        EXPECT_EQ((*e0)->offset, c.e0_at);
        auto got = img_get_file(fs, path, "e0.dff", o);
        ASSERT_TRUE(got && *got);
        EXPECT_EQ(**got, c.placed && c.name == "e0.dff" ? padded(data) : old_e0);
        if (!c.placed) {
            EXPECT_EQ(s.error().code, ErrorCode::no_room) << s.message();
            EXPECT_NE(s.message().find(c.name), std::string::npos) << s.message();
            EXPECT_EQ(fs.writes(), 0u) << "a refused put wrote";
        }
    }
}

TEST(ImgLarge, ABatchOrAPlanThatWouldPassFourGibIsRefusedBeforeAByteIsWritten) {
    TempDir dir;
    const std::string path = dir.file("gta3.img");
    // e0.dff (2 sectors) right after the directory, then a large block up to the last sector
    // below 4 GiB.
    ASSERT_NO_FATAL_FAILURE(
        write_sparse(path, {{1, 2, "e0.dff"}, {3, kLastReadable - 3, "large.dat"}}, kLastReadable));
    FaultyFileSystem fs(native_file_system());
    const Bytes one = pattern(kSector, 1), two = pattern(2 * kSector, 2);
    {
        auto s = ImgSession::open(fs, path, ImgSession::Access::write);
        ASSERT_TRUE(s);
        EXPECT_TRUE((*s)->check_room({{"e0.dff", one.size()}}));
        // The plan frees e0.dff's two sectors, but does not count on them for c.dff.
        Status planned = (*s)->check_room({{"e0.dff", one.size()}, {"c.dff", two.size()}});
        ASSERT_FALSE(planned);
        EXPECT_NE(planned.message().find("\"c.dff\""), std::string::npos) << planned.message();
        EXPECT_EQ(planned.error().code, ErrorCode::no_room) << planned.message();
        Status batch = (*s)->put_all({{"e0.dff", ByteSource::of(one)}, {"c.dff", ByteSource::of(two)}});
        ASSERT_FALSE(batch);
        EXPECT_EQ(batch.message(), planned.message());
        EXPECT_EQ(fs.writes(), 0u) << "a refused batch wrote";
        ASSERT_TRUE((*s)->put("e0.dff", ByteSource::of(one)));
        ASSERT_TRUE((*s)->close());
    }
    // A later session has e0.dff's old sectors for c.dff.
    auto s = ImgSession::open(fs, path, ImgSession::Access::write);
    ASSERT_TRUE(s);
    EXPECT_TRUE((*s)->check_room({{"c.dff", two.size()}}));
    ASSERT_TRUE((*s)->put("c.dff", ByteSource::of(two)));
    EXPECT_EQ((*s)->entries()[*(*s)->find("c.dff")].offset, 1u);
}

}  // namespace
}  // namespace mv
