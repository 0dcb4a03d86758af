// The batch session against the one-shot operations, and interruptions of every operation at every
// write: failed writes, a killed process, and power cuts that lose any part of what was not synced.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "archive/img.h"
#include "faulty_fs.h"
#include "img_archives.h"

namespace mv {
namespace {

using namespace mv::test;

const std::string kPackage = "mod.exe";

void expect_same_directory(const std::vector<ImgDirectoryEntry>& memory, const Bytes& file) {
    auto dir = directory_of(file);
    ASSERT_EQ(memory.size(), dir.size());
    for (std::size_t i = 0; i < dir.size(); ++i) {
        EXPECT_EQ(memory[i].offset, dir[i].offset) << i;
        EXPECT_EQ(memory[i].size, dir[i].size) << i;
        EXPECT_EQ(memory[i].name, dir[i].name) << i;
    }
}

// 63 entries fill the directory up to sector 1, where a block of 700 sectors (more than one copy
// chunk) lies: the next add moves it.
std::vector<Spec> tight() {
    std::vector<Spec> v = {{1, 700, "big.dff"}};
    for (std::uint32_t i = 1; i < 63; ++i) v.push_back({700 + i, 1, "e" + std::to_string(i) + ".dff"});
    return v;
}

TEST(ImgSession, MatchesTheOneShotOperationsByteForByte) {
    const std::vector<std::pair<const char*, Bytes>> starts = {
        {"empty", make_archive({})},
        {"directory full", make_archive(row_of(63, 1))},
        {"length not whole sectors", make_archive(row_of(3, 1), 4 * kSector + 777)},
        {"duplicates and shared blocks",
         make_archive(
             {{1, 1, "a.dff"}, {2, 2, "A.DFF"}, {1, 1, "alias.dff"}, {4, 0, "empty.txd"}, {4, 1, "b.dff"}})},
        {"lowest block cut short by the end of the file",
         [] {
             std::vector<Spec> v(62, Spec{0, 0, "z.txd"});
             v.push_back({1, 2, "cut.dff"});
             Bytes b = make_archive(v);
             b.resize(2 * kSector + 100);
             return b;
         }()},
    };
    const std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 4096, 6000};
    for (unsigned seed : {1u, 2u, 3u}) {
        for (ImgReplace policy : {ImgReplace::relocate, ImgReplace::in_place}) {
            for (const auto& [what, start] : starts) {
                SCOPED_TRACE(std::string(what) + ", seed " + std::to_string(seed) +
                             (policy == ImgReplace::in_place ? ", in place" : ", relocate"));
                MemoryFileSystem a, b;
                a.bytes(kArc) = start;
                b.bytes(kArc) = start;
                ImgOptions o;
                o.replace = policy;
                auto opened = ImgSession::open(a, kArc, ImgSession::Access::write, o);
                ASSERT_TRUE(opened) << opened.message();
                ImgSession& s = **opened;
                std::mt19937 rng(seed);
                for (int step = 0; step < 300; ++step) {
                    SCOPED_TRACE("step " + std::to_string(step));
                    std::string name = rng() % 4 ? "m" + std::to_string(rng() % 8) + ".dff" : "a.dff";
                    if (rng() % 3 == 0) name[0] = static_cast<char>(name[0] - 'a' + 'A');
                    unsigned kind = rng() % 10;
                    if (kind < 6) {
                        std::size_t n = rng() % 4 ? sizes[rng() % std::size(sizes)] : rng() % 9000;
                        Bytes data = pattern(n, rng());
                        ASSERT_TRUE(s.put(name, ImgData::of(data)));
                        ASSERT_TRUE(img_put_file(b, kArc, name, ImgData::of(data), o));
                    } else if (kind < 9) {
                        ASSERT_TRUE(s.remove(name));
                        ASSERT_TRUE(img_delete_file(b, kArc, name, o));
                    } else {
                        auto x = s.get(name);
                        auto y = img_get_file(b, kArc, name, o);
                        ASSERT_TRUE(x && y);
                        ASSERT_EQ(*x, *y);
                    }
                    ASSERT_EQ(a.bytes(kArc), b.bytes(kArc));
                    ASSERT_EQ(problems(a.bytes(kArc)), "");
                    expect_same_directory(s.entries(), a.bytes(kArc));
                }
                EXPECT_TRUE(s.close());
            }
        }
    }
}

TEST(ImgSession, AfterAFailedOperationTheNextOneWorksFromTheFile) {
    // A torn write grows the file without the session knowing how far: it must look again.
    const Bytes big = pattern(1500000, 11), small = pattern(3000, 12);
    for (std::uint64_t k = 1;; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails half written");
        MemoryFileSystem mem;
        mem.bytes(kArc) = make_archive(tight());
        FaultyFileSystem f(mem);
        auto opened = ImgSession::open(f, kArc, ImgSession::Access::write);
        ASSERT_TRUE(opened);
        ImgSession& s = **opened;
        f.fail_write_at(k, true);
        if (s.put("new.dff", ImgData::of(big))) break;  // k is past the last write
        const Bytes after_fault = mem.bytes(kArc);
        f.fail_write_at(0);
        ASSERT_TRUE(s.put("next.dff", ImgData::of(small)));

        MemoryFileSystem ref;
        ref.bytes(kArc) = after_fault;
        ASSERT_TRUE(img_put_file(ref, kArc, "next.dff", ImgData::of(small)));
        EXPECT_EQ(mem.bytes(kArc), ref.bytes(kArc));
        expect_same_directory(s.entries(), mem.bytes(kArc));
    }
}

TEST(ImgSession, ABatchLeavesTheBytesOfItsPutsOneAfterAnotherWithThreeSyncs) {
    const std::vector<std::pair<const char*, Bytes>> starts = {
        {"empty", make_archive({})},
        {"directory full", make_archive(row_of(63, 1))},
        {"shared blocks", make_archive({{1, 1, "a.dff"}, {1, 1, "alias.dff"}, {2, 3, "m1.dff"}})},
    };
    for (unsigned seed : {1u, 2u}) {
        for (ImgReplace policy : {ImgReplace::relocate, ImgReplace::in_place}) {
            for (const auto& [what, start] : starts) {
                SCOPED_TRACE(std::string(what) + ", seed " + std::to_string(seed));
                MemoryFileSystem a, b;
                a.bytes(kArc) = start;
                b.bytes(kArc) = start;
                ImgOptions o;
                o.replace = policy;
                auto opened = ImgSession::open(a, kArc, ImgSession::Access::write, o);
                ASSERT_TRUE(opened);
                ImgSession& s = **opened;
                std::mt19937 rng(seed);
                for (int round = 0; round < 8; ++round) {
                    std::vector<Bytes> data;
                    std::vector<ImgPut> batch;
                    std::size_t n = 1 + rng() % 40;
                    for (std::size_t i = 0; i < n; ++i) data.push_back(pattern(rng() % 7000, rng()));
                    for (std::size_t i = 0; i < n; ++i)
                        batch.push_back({"m" + std::to_string(rng() % 50) + ".dff", ImgData::of(data[i])});
                    const std::uint64_t syncs = s.stats().syncs;
                    ASSERT_TRUE(s.put_all(batch));
                    EXPECT_LE(s.stats().syncs - syncs, 3u);
                    for (const auto& p : batch) ASSERT_TRUE(img_put_file(b, kArc, p.name, p.data, o));
                    ASSERT_EQ(a.bytes(kArc), b.bytes(kArc)) << "round " << round;
                    expect_same_directory(s.entries(), a.bytes(kArc));
                    // Operations after a batch go on from the same state.
                    const std::string gone = "m" + std::to_string(rng() % 50) + ".dff";
                    ASSERT_TRUE(s.remove(gone));
                    ASSERT_TRUE(img_delete_file(b, kArc, gone, o));
                }
            }
        }
    }
}

// In an archive that ends with its directory, a batch's first new entry carries no data, so the
// file does not grow; its slot, written at the end of the batch, reaches into sector 1. Data the
// batch puts later must not go there.
TEST(ImgSession, ABatchNeverPutsDataWhereItsNewSlotsWillGo) {
    const Bytes nothing, data = pattern(6000, 7);
    const std::vector<std::pair<const char*, std::vector<ImgPut>>> batches = {
        {"same name twice", {{"x.dff", ImgData::of(nothing)}, {"x.dff", ImgData::of(data)}}},
        {"an old entry replaced", {{"new.txd", ImgData::of(nothing)}, {"z0.txd", ImgData::of(data)}}},
    };
    for (ImgReplace policy : {ImgReplace::relocate, ImgReplace::in_place}) {
        for (const auto& [what, batch] : batches) {
            SCOPED_TRACE(what);
            std::vector<Spec> entries;
            for (int i = 0; i < 63; ++i) entries.push_back({0, 0, "z" + std::to_string(i) + ".txd"});
            MemoryFileSystem fs;
            fs.bytes(kArc) = make_archive(entries);
            ImgOptions o;
            o.replace = policy;
            auto opened = ImgSession::open(fs, kArc, ImgSession::Access::write, o);
            ASSERT_TRUE(opened);
            ASSERT_TRUE((*opened)->put_all(batch));
            auto got = img_get_file(fs, kArc, batch.back().name, o);
            ASSERT_TRUE(got && *got);
            EXPECT_EQ(**got, padded(data));
        }
    }
}

TEST(ImgSession, ReadingNeedsNoWriteAccessAndRefusesChanges) {
    MemoryFileSystem mem;
    mem.bytes(kArc) = make_archive(row_of(2, 1));
    auto opened = ImgSession::open(mem, kArc, ImgSession::Access::read);
    ASSERT_TRUE(opened);
    EXPECT_FALSE((*opened)->put("x.dff", ImgData::of(pattern(1, 1))));
    EXPECT_FALSE((*opened)->remove("e0.dff"));
    ASSERT_TRUE((*opened)->close());
    EXPECT_FALSE((*opened)->get("e0.dff"));
}

TEST(ImgSession, AnEntryReadInPiecesIsItsWholeSectorsWithZerosPastTheFilesEnd) {
    MemoryFileSystem mem;
    Bytes arc = make_archive(tight());
    arc.resize(arc.size() - 1000);  // the last entry's last sector lies partly past the end
    mem.bytes(kArc) = arc;
    auto opened = ImgSession::open(mem, kArc, ImgSession::Access::read);
    ASSERT_TRUE(opened) << opened.message();
    ImgSession& s = **opened;
    const auto dir = directory_of(arc);
    for (std::size_t i : {std::size_t{0}, dir.size() - 1}) {  // 700 sectors, and the one cut short
        SCOPED_TRACE(dir[i].name_text());
        const Bytes want = block_of(arc, dir[i]);
        const std::size_t sizes[] = {1, 2047, 5000, std::size_t{1} << 20};
        Bytes got;
        for (std::size_t k = 0;; ++k) {
            Bytes piece(sizes[k % 4], 0xEE);
            auto n = s.read(dir[i].name_text(), got.size(), piece.data(), piece.size());
            ASSERT_TRUE(n) << n.message();
            if (*n == 0) break;
            EXPECT_TRUE(*n == piece.size() || got.size() + *n == want.size()) << "short only at the end";
            got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*n));
        }
        EXPECT_TRUE(got == want);
    }
    std::uint8_t b;
    auto missing = s.read("none.dff", 0, &b, 1);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("none.dff"), std::string::npos) << missing.message();
}

// ---- interruptions ----

struct Target {
    std::string name;
    std::optional<Bytes> before, after;  // the entry's data; nothing when absent
};

struct Scenario {
    const char* what;
    std::function<Status(FileSystem&)> op;
    std::vector<Target> targets;
};

Status put_from_package(FileSystem& fs, const std::string& name, std::uint64_t size) {
    auto pkg = fs.open(kPackage, OpenMode::read);
    if (!pkg) return pkg.error();
    return img_put_file(fs, kArc, name, ImgData::of(**pkg, 100, size));
}

class ImgInterruption : public ::testing::Test {
protected:
    void SetUp() override {
        start = make_archive(tight());
        package = pattern(1600000, 21);
    }

    Bytes new_data(std::uint64_t n) const {
        return Bytes(package.begin() + 100, package.begin() + 100 + static_cast<std::ptrdiff_t>(n));
    }
    Bytes old_data(const std::string& name) const { return *entry_data(start, name); }

    std::vector<Scenario> scenarios() const {
        auto put = [](std::string name, std::uint64_t n) {
            return [name, n](FileSystem& fs) { return put_from_package(fs, name, n); };
        };
        // A batch that adds past the directory's room (moving the big block), replaces an old
        // entry and one it added itself.
        auto batch = [](FileSystem& fs) -> Status {
            auto pkg = fs.open(kPackage, OpenMode::read);
            if (!pkg) return pkg.error();
            auto s = ImgSession::open(fs, kArc, ImgSession::Access::write);
            if (!s) return s.error();
            MV_TRY((*s)->put_all({{"a.dff", ImgData::of(**pkg, 100, 5000)},
                                  {"e9.dff", ImgData::of(**pkg, 100, 70000)},
                                  {"b.dff", ImgData::of(**pkg, 100, 1200000)},
                                  {"A.DFF", ImgData::of(**pkg, 100, 9000)}}));
            return (*s)->close();
        };
        return {
            {"add with a block move",
             put("new.dff", 1500000),
             {{"new.dff", std::nullopt, new_data(1500000)}}},
            {"replace with more sectors",
             put("E5.DFF", 1500000),
             {{"e5.dff", old_data("e5.dff"), new_data(1500000)}}},
            {"replace with the same sectors",
             put("e5.dff", 1000),
             {{"e5.dff", old_data("e5.dff"), new_data(1000)}}},
            {"replace with fewer sectors",
             put("big.dff", 3000),
             {{"big.dff", old_data("big.dff"), new_data(3000)}}},
            {"delete",
             [](FileSystem& fs) { return img_delete_file(fs, kArc, "e7.dff"); },
             {{"e7.dff", old_data("e7.dff"), std::nullopt}}},
            {"batch",
             batch,
             {{"a.dff", std::nullopt, new_data(9000)},
              {"e9.dff", old_data("e9.dff"), new_data(70000)},
              {"b.dff", std::nullopt, new_data(1200000)}}},
        };
    }

    // The archive is one the game loads, every other entry is intact, and each target is either
    // what it was or what it was to become. (In a batch, an entry put twice may also show its
    // first data: that too is a state the puts one after another pass through.)
    void check(const Bytes& result, const Scenario& sc, bool finished) const {
        ASSERT_EQ(problems(result), "");
        for (const auto& t : sc.targets) {
            auto got = entry_data(result, t.name);
            bool old = t.before ? got && *got == *t.before : !got;
            bool now = t.after ? got && *got == padded(*t.after) : !got;
            bool first = t.name == "a.dff" && got && *got == padded(new_data(5000));
            EXPECT_TRUE(old || now || first) << t.name << " is broken";
            if (finished) {
                EXPECT_TRUE(now) << "the operation did not take effect on " << t.name;
            }
        }
        for (const auto& e : directory_of(start)) {
            bool target = false;
            for (const auto& t : sc.targets)
                target |= img_name_key(std::string_view(e.name.data(), 24)) == t.name;
            if (target) continue;
            auto other = entry_data(result, e.name_text());
            ASSERT_TRUE(other) << e.name_text() << " is gone";
            EXPECT_EQ(*other, block_of(start, e)) << e.name_text() << " changed";
        }
    }

    // A fresh copy of the starting files seen through a fault injector.
    struct Run {
        MemoryFileSystem mem;
        FaultyFileSystem faulty{mem};
    };
    std::unique_ptr<Run> fresh() const {
        auto r = std::make_unique<Run>();
        r->mem.bytes(kArc) = start;
        r->mem.bytes(kPackage) = package;
        return r;
    }

    Bytes start, package;
};

TEST_F(ImgInterruption, EveryFailedWriteReadOrSyncLeavesAValidArchive) {
    for (const auto& sc : scenarios()) {
        SCOPED_TRACE(sc.what);
        auto clean = fresh();
        ASSERT_TRUE(sc.op(clean->faulty));
        check(clean->mem.bytes(kArc), sc, true);
        const std::uint64_t writes = clean->faulty.writes(), reads = clean->faulty.reads(),
                            syncs = clean->faulty.syncs();
        ASSERT_GT(syncs, 0u);

        struct Fault {
            const char* kind;
            std::uint64_t count;
            std::function<void(FaultyFileSystem&, std::uint64_t)> arm;
        };
        const Fault faults[] = {
            {"write", writes, [](FaultyFileSystem& f, std::uint64_t k) { f.fail_write_at(k); }},
            {"read", reads, [](FaultyFileSystem& f, std::uint64_t k) { f.fail_read_at(k); }},
            {"sync", syncs, [](FaultyFileSystem& f, std::uint64_t k) { f.fail_sync_at(k); }},
        };
        for (const auto& fault : faults) {
            for (std::uint64_t k = 1; k <= fault.count; ++k) {
                SCOPED_TRACE(std::string(fault.kind) + " " + std::to_string(k) + " fails");
                auto run = fresh();
                fault.arm(run->faulty, k);
                Status s = sc.op(run->faulty);
                EXPECT_FALSE(s) << "the failure was not reported";
                EXPECT_EQ(run->faulty.writes_after_failure(), 0u) << "it went on writing after the failure";
                check(run->mem.bytes(kArc), sc, false);
            }
        }
    }
}

TEST_F(ImgInterruption, AKilledProcessOrAPowerCutLeavesAValidArchive) {
    for (const auto& sc : scenarios()) {
        SCOPED_TRACE(sc.what);
        auto clean = fresh();
        ASSERT_TRUE(sc.op(clean->faulty));
        const std::vector<FileEvent> log = clean->faulty.log();

        for (std::uint64_t k = 1; k <= clean->faulty.writes(); ++k) {
            SCOPED_TRACE("killed at write " + std::to_string(k));
            auto run = fresh();
            run->faulty.lose_writes_from(k);
            ASSERT_TRUE(sc.op(run->faulty));
            check(run->mem.bytes(kArc), sc, false);
        }
        // A power cut after any event, where any of the writes since the last sync may be lost.
        for (std::size_t cut = 0; cut <= log.size(); ++cut) {
            std::size_t open = unsynced_writes(log, kArc, cut);
            ASSERT_LE(open, 10u);
            for (std::uint64_t keep = 0; keep < (std::uint64_t{1} << open); ++keep) {
                SCOPED_TRACE("cut after event " + std::to_string(cut) + ", kept " + std::to_string(keep));
                check(replay_writes(start, log, kArc, cut, keep), sc, false);
            }
        }
        check(replay_writes(start, log, kArc, log.size(), ~std::uint64_t{0}), sc, true);
    }
}

TEST_F(ImgInterruption, ReadFailuresReachTheReader) {
    const ImgSink discard = [](const std::uint8_t*, std::size_t) -> Status { return {}; };
    for (std::uint64_t k = 1; k <= 3; ++k) {  // the header, the directory, the data
        SCOPED_TRACE("read " + std::to_string(k) + " fails");
        auto run = fresh();
        run->faulty.fail_read_at(k);
        EXPECT_FALSE(img_get_file(run->faulty, kArc, "big.dff"));
        run->faulty.fail_read_at(0);
        auto again = fresh();
        again->faulty.fail_read_at(k);
        EXPECT_FALSE(img_copy_file(again->faulty, kArc, "big.dff", discard));
    }
    auto run = fresh();
    auto copied = img_copy_file(run->faulty, kArc, "big.dff", [](const std::uint8_t*, std::size_t) -> Status {
        return make_error("disk full");
    });
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.message().find("disk full"), std::string::npos);
}

}  // namespace
}  // namespace mv
