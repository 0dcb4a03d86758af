// The batch session against the one-shot operations, and interruptions of every operation at every
// write: failed writes, a killed process, and power cuts that lose any part of what was not synced.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "archive/img.h"
#include "base/diagnostics.h"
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
    MV_IGNORE_WRESTRICT_BEGIN
    for (std::uint32_t i = 1; i < 63; ++i) v.push_back({700 + i, 1, "e" + std::to_string(i) + ".dff"});
    MV_IGNORE_WRESTRICT_END
    return v;
}

// The archive as the placement rule leaves it, worked out sector by sector apart from the
// session's own bookkeeping: a name means its first entry in directory order; every sector an
// entry covered when a session began or that the session has written stays taken until it ends;
// new data goes into the smallest run of free sectors past the directory's reach that holds it
// (the lowest of equal runs), else after the last taken sector; a session that wrote anything cuts
// the end off when it closes.
class Model {
public:
    explicit Model(Bytes b) : b_(std::move(b)) { begin(); }
    const Bytes& bytes() const { return b_; }

    void begin() {
        taken_.assign(0, false);
        changed_ = false;
        floor_ = sectors(8 + 32 * count());
        for (const auto& e : directory_of(b_))
            if (e.size) take_at(e.offset, e.size);
    }

    void end() {
        if (!changed_) return;
        std::uint64_t keep = sectors(8 + 32 * count());
        for (const auto& e : directory_of(b_))
            if (e.size) keep = std::max<std::uint64_t>(keep, std::uint64_t{e.offset} + e.size);
        if (keep * kSector < b_.size()) b_.resize(static_cast<std::size_t>(keep * kSector));
    }

    void put(const std::string& name, const Bytes& data, ImgReplace policy) {
        auto dir = directory_of(b_);
        const std::size_t n = dir.size();
        std::optional<std::size_t> m;
        for (std::size_t i = 0; i < n; ++i)
            if (!m && img_name_key(std::string_view(dir[i].name.data(), 24)) == img_name_key(name)) m = i;
        const std::uint32_t size = static_cast<std::uint32_t>(sectors(data.size()));
        if (m && policy == ImgReplace::in_place && size <= dir[*m].size) {
            if (size == dir[*m].size) {
                write(dir[*m].offset * kSector, data);  // the last sector's old tail stays
                return;
            }
            write(dir[*m].offset * kSector, padded(data));
            dir[*m].size = size;
            set_slot(*m, dir[*m]);
            return;
        }
        if (m) {
            dir[*m].offset = static_cast<std::uint32_t>(take(size));
            dir[*m].size = size;
            write(dir[*m].offset * kSector, padded(data));
            set_slot(*m, dir[*m]);
            return;
        }
        floor_ = std::max(floor_, sectors(8 + 32 * (n + 1)));
        std::vector<std::size_t> moves;
        for (std::size_t i = 0; i < n; ++i)
            if (dir[i].size && dir[i].offset < floor_) moves.push_back(i);
        std::stable_sort(moves.begin(), moves.end(),
                         [&](std::size_t a, std::size_t b) { return dir[a].offset < dir[b].offset; });
        for (std::size_t i : moves) {
            const Bytes block = block_of(b_, dir[i]);
            dir[i].offset = static_cast<std::uint32_t>(take(dir[i].size));
            write(dir[i].offset * kSector, block);
            set_slot(i, dir[i]);
        }
        ImgDirectoryEntry added{static_cast<std::uint32_t>(take(size)), size, {}};
        std::memcpy(added.name.data(), name.data(), std::min<std::size_t>(24, name.size()));
        write(added.offset * kSector, padded(data));
        set_slot(n, added);
        store_u32(&b_[4], static_cast<std::uint32_t>(n + 1));
    }

    void remove(const std::string& name) {
        auto dir = directory_of(b_);
        std::optional<std::size_t> m;
        for (std::size_t i = 0; i < dir.size(); ++i)
            if (!m && img_name_key(std::string_view(dir[i].name.data(), 24)) == img_name_key(name)) m = i;
        if (!m) return;
        for (std::size_t i = *m; i + 1 < dir.size(); ++i) set_slot(i, dir[i + 1]);
        store_u32(&b_[4], static_cast<std::uint32_t>(dir.size() - 1));
        write(8 + 32 * (dir.size() - 1), Bytes(32, 0));
    }

private:
    static std::uint64_t sectors(std::uint64_t bytes) { return (bytes + kSector - 1) / kSector; }
    std::uint64_t count() const { return load_u32(&b_[4]); }

    void write(std::uint64_t at, const Bytes& data) {
        if (data.empty()) return;
        if (b_.size() < at + data.size()) b_.resize(static_cast<std::size_t>(at + data.size()), 0);
        std::copy(data.begin(), data.end(), b_.begin() + static_cast<std::ptrdiff_t>(at));
        changed_ = true;
    }
    void set_slot(std::size_t i, const ImgDirectoryEntry& e) {
        Bytes slot(32);
        e.encode(slot.data());
        write(8 + 32 * i, slot);
    }
    void take_at(std::uint64_t first, std::uint64_t n) {
        if (taken_.size() < first + n) taken_.resize(static_cast<std::size_t>(first + n), false);
        std::fill(taken_.begin() + static_cast<std::ptrdiff_t>(first),
                  taken_.begin() + static_cast<std::ptrdiff_t>(first + n), true);
    }
    std::uint64_t take(std::uint64_t n) {
        std::uint64_t last = taken_.size();
        while (last > 0 && !taken_[last - 1]) --last;
        last = std::max(last, floor_);
        if (n == 0) return last;
        std::optional<std::uint64_t> best;
        std::uint64_t best_length = 0;
        for (std::uint64_t s = floor_; s < last;) {
            if (taken_[s]) {
                ++s;
                continue;
            }
            std::uint64_t e = s;
            while (e < last && !taken_[e]) ++e;
            if (e - s >= n && (!best || e - s < best_length)) {
                best = s;
                best_length = e - s;
            }
            s = e;
        }
        const std::uint64_t at = best ? *best : last;
        take_at(at, n);
        return at;
    }

    Bytes b_;
    std::vector<bool> taken_;
    std::uint64_t floor_ = 0;
    bool changed_ = false;
};

// Random puts, deletes and reads, through one session or through the one-shot operations (a session
// each), against the model. Archives with gaps of every kind come about on the way.
TEST(ImgSession, EveryOperationLeavesTheBytesThePlacementRuleGives) {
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
        {"gaps and a block inside another",
         make_archive({{1, 1, "m0.dff"}, {4, 6, "m1.dff"}, {5, 1, "m2.dff"}, {14, 2, "m3.dff"}},
                      20 * kSector)},
        {"blocks out of directory order (moved to the end, into a gap, one before the first)",
         make_archive({{3, 1, "m0.dff"}, {17, 2, "m1.dff"}, {5, 1, "m2.dff"}, {1, 1, "m3.dff"}, {8, 3, "m4.dff"},
                       {6, 1, "m5.dff"}, {12, 1, "m6.dff"}},
                      20 * kSector)},
    };
    const std::size_t sizes[] = {0, 1, 2047, 2048, 2049, 4096, 6000};
    for (bool one_shot : {false, true}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            for (ImgReplace policy : {ImgReplace::relocate, ImgReplace::in_place}) {
                for (const auto& [what, start] : starts) {
                    SCOPED_TRACE(std::string(what) + ", seed " + std::to_string(seed) +
                                 (policy == ImgReplace::in_place ? ", in place" : ", relocate") +
                                 (one_shot ? ", one-shot operations" : ", one session"));
                    MemoryFileSystem fs;
                    fs.bytes(kArc) = start;
                    Model model(start);
                    ImgOptions o;
                    o.replace = policy;
                    std::unique_ptr<ImgSession> session;
                    if (!one_shot) {
                        auto opened = ImgSession::open(fs, kArc, ImgSession::Access::write, o);
                        ASSERT_TRUE(opened) << opened.message();
                        session = std::move(*opened);
                    }
                    std::mt19937 rng(seed);
                    for (int step = 0; step < 300; ++step) {
                        SCOPED_TRACE("step " + std::to_string(step));
                        std::string name = rng() % 4 ? "m" + std::to_string(rng() % 8) + ".dff" : "a.dff";
                        if (rng() % 3 == 0) name[0] = static_cast<char>(name[0] - 'a' + 'A');
                        unsigned kind = rng() % 10;
                        if (one_shot) model.begin();
                        if (kind < 6) {
                            std::size_t n = rng() % 4 ? sizes[rng() % std::size(sizes)] : rng() % 9000;
                            Bytes data = pattern(n, rng());
                            ASSERT_TRUE(one_shot ? img_put_file(fs, kArc, name, ByteSource::of(data), o)
                                                 : session->put(name, ByteSource::of(data)));
                            model.put(name, data, policy);
                        } else if (kind < 9) {
                            ASSERT_TRUE(one_shot ? img_delete_file(fs, kArc, name, o)
                                                 : session->remove(name));
                            model.remove(name);
                        } else {
                            auto got = one_shot ? img_get_file(fs, kArc, name, o) : session->get(name);
                            ASSERT_TRUE(got);
                            EXPECT_EQ(*got, entry_data(model.bytes(), name));
                        }
                        if (one_shot) model.end();
                        ASSERT_EQ(fs.bytes(kArc), model.bytes());
                        ASSERT_EQ(problems(fs.bytes(kArc)), "");
                        if (session) expect_same_directory(session->entries(), fs.bytes(kArc));
                    }
                    if (!session) continue;
                    EXPECT_TRUE(session->close());
                    model.end();
                    EXPECT_EQ(fs.bytes(kArc), model.bytes()) << "after the session closed";
                }
            }
        }
    }
}

TEST(ImgSession, AfterAFailedOperationTheNextOneWorksFromTheFile) {
    // A torn write grows the file without the session knowing how far: it must look again, and
    // then place data as a session opened afresh would.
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
        if (s.put("new.dff", ByteSource::of(big))) break;  // k is past the last write
        const Bytes after_fault = mem.bytes(kArc);
        f.fail_write_at(0);
        ASSERT_TRUE(s.put("next.dff", ByteSource::of(small)));
        expect_same_directory(s.entries(), mem.bytes(kArc));
        ASSERT_TRUE(s.close());

        MemoryFileSystem ref;
        ref.bytes(kArc) = after_fault;
        ASSERT_TRUE(img_put_file(ref, kArc, "next.dff", ByteSource::of(small)));
        EXPECT_EQ(mem.bytes(kArc), ref.bytes(kArc));
    }
}

TEST(ImgSession, ABatchLeavesTheBytesOfItsPutsOneAfterAnotherWithThreeSyncs) {
    const std::vector<std::pair<const char*, Bytes>> starts = {
        {"empty", make_archive({})},
        {"directory full", make_archive(row_of(63, 1))},
        {"shared blocks", make_archive({{1, 1, "a.dff"}, {1, 1, "alias.dff"}, {2, 3, "m1.dff"}})},
        {"gaps", make_archive({{1, 1, "m0.dff"}, {5, 2, "m1.dff"}, {9, 1, "m2.dff"}}, 12 * kSector)},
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
                auto batched = ImgSession::open(a, kArc, ImgSession::Access::write, o);
                auto single = ImgSession::open(b, kArc, ImgSession::Access::write, o);
                ASSERT_TRUE(batched && single);
                std::mt19937 rng(seed);
                for (int round = 0; round < 8; ++round) {
                    std::vector<Bytes> data;
                    std::vector<ImgPut> batch;
                    std::size_t n = 1 + rng() % 40;
                    for (std::size_t i = 0; i < n; ++i) data.push_back(pattern(rng() % 7000, rng()));
                    MV_IGNORE_WRESTRICT_BEGIN
                    for (std::size_t i = 0; i < n; ++i)
                        batch.push_back({"m" + std::to_string(rng() % 50) + ".dff", ByteSource::of(data[i])});
                    MV_IGNORE_WRESTRICT_END
                    const std::uint64_t syncs = (*batched)->stats().syncs;
                    ASSERT_TRUE((*batched)->put_all(batch));
                    EXPECT_LE((*batched)->stats().syncs - syncs, round == 0 ? 4u : 3u);
                    for (const auto& p : batch) ASSERT_TRUE((*single)->put(p.name, p.data));
                    ASSERT_EQ(a.bytes(kArc), b.bytes(kArc)) << "round " << round;
                    expect_same_directory((*batched)->entries(), a.bytes(kArc));
                    // Operations after a batch go on from the same state.
                    const std::string gone = "m" + std::to_string(rng() % 50) + ".dff";
                    ASSERT_TRUE((*batched)->remove(gone));
                    ASSERT_TRUE((*single)->remove(gone));
                }
                ASSERT_TRUE((*batched)->close());
                ASSERT_TRUE((*single)->close());
                EXPECT_EQ(a.bytes(kArc), b.bytes(kArc));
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
        {"same name twice", {{"x.dff", ByteSource::of(nothing)}, {"x.dff", ByteSource::of(data)}}},
        {"an old entry replaced", {{"new.txd", ByteSource::of(nothing)}, {"z0.txd", ByteSource::of(data)}}},
    };
    for (ImgReplace policy : {ImgReplace::relocate, ImgReplace::in_place}) {
        for (const auto& [what, batch] : batches) {
            SCOPED_TRACE(what);
            std::vector<Spec> entries;
            MV_IGNORE_WRESTRICT_BEGIN
            for (int i = 0; i < 63; ++i) entries.push_back({0, 0, "z" + std::to_string(i) + ".txd"});
            MV_IGNORE_WRESTRICT_END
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

// Held puts are one batch: the bytes of put_all with the same puts, whenever they are carried out
// (at the close; before a removal; when a held name is looked up or read, which then sees the new
// data). Names not held are looked up and read without carrying anything out.
TEST(ImgSession, HeldPutsGoInAsOneBatchWhenSomethingNeedsThem) {
    const Bytes start = make_archive(tight());
    const Bytes d1 = pattern(5000, 1), d2 = pattern(100, 2), d3 = pattern(3000, 3);
    const std::vector<ImgPut> puts = {{"e1.dff", ByteSource::of(d1)}, {"new.txd", ByteSource::of(d2)},
                                      {"e2.dff", ByteSource::of(d3)}};
    // What needs the held puts, done after them in both sessions.
    const std::vector<std::pair<const char*, std::function<void(ImgSession&)>>> needs = {
        {"close", [](ImgSession&) {}},
        {"removal", [](ImgSession& s) { ASSERT_TRUE(s.remove("e5.dff")); }},
        {"look-up of a held name", [&](ImgSession& s) {
             auto m = s.find("NEW.TXD");
             ASSERT_TRUE(m);
             EXPECT_EQ(s.entries()[*m].name_text(), "new.txd");
         }},
        {"read of a held name", [&](ImgSession& s) {
             auto got = s.get("e1.dff");
             ASSERT_TRUE(got && *got);
             EXPECT_EQ(**got, padded(d1));
         }},
    };
    for (const auto& [what, need] : needs) {
        SCOPED_TRACE(what);
        MemoryFileSystem held_fs, batch_fs;
        held_fs.bytes(kArc) = start;
        batch_fs.bytes(kArc) = start;
        ImgOptions hold;
        hold.hold_puts = true;
        auto held = ImgSession::open(held_fs, kArc, ImgSession::Access::write, hold);
        auto batch = ImgSession::open(batch_fs, kArc, ImgSession::Access::write);
        ASSERT_TRUE(held && batch);
        for (const auto& p : puts) ASSERT_TRUE((*held)->put(p.name, p.data));
        // Not held: answered from the directory as read, nothing carried out yet.
        ASSERT_TRUE((*held)->find("e7.dff"));
        ASSERT_TRUE((*held)->get("e7.dff"));
        EXPECT_EQ(held_fs.bytes(kArc), start);
        need(**held);
        ASSERT_TRUE((*batch)->put_all(puts));
        need(**batch);
        if (std::string(what) != "close") {
            EXPECT_EQ(held_fs.bytes(kArc), batch_fs.bytes(kArc));
        }
        ASSERT_TRUE((*held)->close());
        ASSERT_TRUE((*batch)->close());
        EXPECT_EQ(held_fs.bytes(kArc), batch_fs.bytes(kArc));
    }
}

// A run of several parts (a removal, then an installation) keeps one session: renewed between the
// parts, it leaves the bytes a close and a new session would (the first part's end cut, the space
// it gave up free to the second), without reading the directory again.
TEST(ImgSession, ARenewedSessionGoesOnAsOneOpenedAnew) {
    const Bytes start = make_archive(tight());
    const Bytes big = pattern(900 * 2048, 5), small = pattern(3000, 6), other = pattern(5000, 7);
    // First part: big.dff's block given up for one at the end, e3 removed; second: puts that fit
    // into the space the first gave up.
    auto first = [&](ImgSession& s) {
        ASSERT_TRUE(s.put("big.dff", ByteSource::of(big)));
        ASSERT_TRUE(s.remove("e3.dff"));
        ASSERT_TRUE(s.put("big.dff", ByteSource::of(small)));
    };
    auto second = [&](ImgSession& s) {
        ASSERT_TRUE(s.put("new.dff", ByteSource::of(other)));
        ASSERT_TRUE(s.put("e4.dff", ByteSource::of(small)));
    };
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held puts" : "puts one by one");
        ImgOptions options;
        options.hold_puts = hold;
        MemoryFileSystem anew_fs, renewed_fs;
        anew_fs.bytes(kArc) = start;
        renewed_fs.bytes(kArc) = start;
        Bytes after_first;
        {
            auto s = ImgSession::open(anew_fs, kArc, ImgSession::Access::write, options);
            ASSERT_TRUE(s);
            first(**s);
            ASSERT_TRUE((*s)->close());
            after_first = anew_fs.bytes(kArc);
            s = ImgSession::open(anew_fs, kArc, ImgSession::Access::write, options);
            ASSERT_TRUE(s);
            second(**s);
            ASSERT_TRUE((*s)->close());
        }
        auto s = ImgSession::open(renewed_fs, kArc, ImgSession::Access::write, options);
        ASSERT_TRUE(s);
        first(**s);
        const std::uint64_t reads = img_directories_read();
        ASSERT_TRUE((*s)->renew());
        EXPECT_EQ(renewed_fs.bytes(kArc), after_first) << "the first part's puts made and its end cut";
        second(**s);
        ASSERT_TRUE((*s)->close());
        EXPECT_EQ(img_directories_read(), reads) << "the directory is not read again";
        EXPECT_EQ(renewed_fs.bytes(kArc), anew_fs.bytes(kArc));
    }
}

// A held put whose data cannot be read fails the batch where it is carried out: each entry stays as
// it was, and the session refuses everything after, its close included.
TEST(ImgSession, AFailedHeldBatchLeavesEveryEntryAndFailsTheSession) {
    MemoryFileSystem mem;
    const Bytes start = make_archive(row_of(4, 1));
    mem.bytes(kArc) = start;
    ImgOptions hold;
    hold.hold_puts = true;
    auto s = ImgSession::open(mem, kArc, ImgSession::Access::write, hold);
    ASSERT_TRUE(s);
    const Bytes good = pattern(3000, 4);
    auto broken = ByteSource::pulled(4000, [](std::uint64_t, std::uint8_t*, std::size_t) -> Result<std::size_t> {
        return make_error("the disk went away");
    });
    ASSERT_TRUE((*s)->put("e0.dff", ByteSource::of(good)));
    ASSERT_TRUE((*s)->put("e1.dff", broken));
    EXPECT_FALSE((*s)->find("e1.dff")) << "the look-up carries the batch out, which fails";
    Status later = (*s)->put("e2.dff", ByteSource::of(good));
    ASSERT_FALSE(later);
    EXPECT_NE(later.message().find("the disk went away"), std::string::npos) << later.message();
    EXPECT_FALSE((*s)->close());
    expect_same_directory(directory_of(start), mem.bytes(kArc));
}

TEST(ImgSession, ReadingNeedsNoWriteAccessAndRefusesChanges) {
    MemoryFileSystem mem;
    mem.bytes(kArc) = make_archive(row_of(2, 1));
    auto opened = ImgSession::open(mem, kArc, ImgSession::Access::read);
    ASSERT_TRUE(opened);
    EXPECT_FALSE((*opened)->put("x.dff", ByteSource::of(pattern(1, 1))));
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
    Bytes start;
    std::function<Status(FileSystem&)> op;
    std::vector<Target> targets;
};

Status put_from_package(FileSystem& fs, const std::string& name, std::uint64_t size) {
    auto pkg = fs.open(kPackage, OpenMode::read);
    if (!pkg) return pkg.error();
    return img_put_file(fs, kArc, name, ByteSource::of(**pkg, 100, size));
}

// Gaps of 8 and 700 sectors between the blocks, and a block of 700 sectors at the end.
std::vector<Spec> gapped() {
    return {{1, 3, "g0.dff"}, {12, 2, "g1.dff"}, {714, 1, "g2.dff"}, {715, 700, "tail.dff"}};
}

class ImgInterruption : public ::testing::Test {
protected:
    void SetUp() override {
        start = make_archive(tight());
        with_gaps = make_archive(gapped());
        package = pattern(1600000, 21);
    }

    Bytes new_data(std::uint64_t n) const {
        return Bytes(package.begin() + 100, package.begin() + 100 + static_cast<std::ptrdiff_t>(n));
    }
    Bytes old_data(const std::string& name) const {
        auto in_tight = entry_data(start, name);
        return in_tight ? *in_tight : *entry_data(with_gaps, name);
    }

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
            MV_TRY((*s)->put_all({{"a.dff", ByteSource::of(**pkg, 100, 5000)},
                                  {"e9.dff", ByteSource::of(**pkg, 100, 70000)},
                                  {"b.dff", ByteSource::of(**pkg, 100, 1200000)},
                                  {"A.DFF", ByteSource::of(**pkg, 100, 9000)}}));
            return (*s)->close();
        };
        // What an uninstaller does: the entry at the end goes back into a gap, an added entry is
        // removed, and the end of the file, no longer used, is cut when the session closes.
        auto uninstall = [](FileSystem& fs) -> Status {
            auto pkg = fs.open(kPackage, OpenMode::read);
            if (!pkg) return pkg.error();
            auto s = ImgSession::open(fs, kArc, ImgSession::Access::write);
            if (!s) return s.error();
            MV_TRY((*s)->put("tail.dff", ByteSource::of(**pkg, 100, 1400000)));
            MV_TRY((*s)->remove("g2.dff"));
            return (*s)->close();
        };
        return {
            {"add with a block move",
             start,
             put("new.dff", 1500000),
             {{"new.dff", std::nullopt, new_data(1500000)}}},
            {"replace with more sectors",
             start,
             put("E5.DFF", 1500000),
             {{"e5.dff", old_data("e5.dff"), new_data(1500000)}}},
            {"replace with the same sectors",
             start,
             put("e5.dff", 1000),
             {{"e5.dff", old_data("e5.dff"), new_data(1000)}}},
            {"replace with fewer sectors",
             start,
             put("big.dff", 3000),
             {{"big.dff", old_data("big.dff"), new_data(3000)}}},
            {"delete",
             start,
             [](FileSystem& fs) { return img_delete_file(fs, kArc, "e7.dff"); },
             {{"e7.dff", old_data("e7.dff"), std::nullopt}}},
            {"batch",
             start,
             batch,
             {{"a.dff", std::nullopt, new_data(9000)},
              {"e9.dff", old_data("e9.dff"), new_data(70000)},
              {"b.dff", std::nullopt, new_data(1200000)}}},
            {"replace into a gap",
             with_gaps,
             put("g2.dff", 15000),
             {{"g2.dff", old_data("g2.dff"), new_data(15000)}}},
            {"add into a gap, in two chunks",
             with_gaps,
             put("new.dff", 1400000),
             {{"new.dff", std::nullopt, new_data(1400000)}}},
            // The first put's last change, its directory write, is not yet on the disk when the
            // second session writes where that change freed space.
            {"a later session writes where an earlier one freed space",
             start,
             [](FileSystem& fs) -> Status {
                 MV_TRY(put_from_package(fs, "e5.dff", 1500000));
                 return put_from_package(fs, "e6.dff", 2000);
             },
             {{"e5.dff", old_data("e5.dff"), new_data(1500000)},
              {"e6.dff", old_data("e6.dff"), new_data(2000)}}},
            {"the entry at the end moved into a gap, the end cut",
             with_gaps,
             put("tail.dff", 1400000),
             {{"tail.dff", old_data("tail.dff"), new_data(1400000)}}},
            {"put back into a gap, remove, cut the end",
             with_gaps,
             uninstall,
             {{"tail.dff", old_data("tail.dff"), new_data(1400000)},
              {"g2.dff", old_data("g2.dff"), std::nullopt}}},
        };
    }

    // The archive is one the game loads, every other entry is intact, and each target is either
    // what it was or what it was to become. (In a batch, an entry put twice may also show its
    // first data: that too is a state the puts one after another pass through.)
    void check(const Bytes& result, const Scenario& sc, bool finished) const {
        ASSERT_EQ(problems(result), "");
        for (const auto& e : directory_of(result))
            ASSERT_NE(e.name_text(), "") << "a slot the count takes in is empty";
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
        for (const auto& e : directory_of(sc.start)) {
            bool target = false;
            for (const auto& t : sc.targets)
                target |= img_name_key(std::string_view(e.name.data(), 24)) == t.name;
            if (target) continue;
            auto other = entry_data(result, e.name_text());
            ASSERT_TRUE(other) << e.name_text() << " is gone";
            EXPECT_EQ(*other, block_of(sc.start, e)) << e.name_text() << " changed";
        }
    }

    // A fresh copy of the starting files seen through a fault injector.
    struct Run {
        MemoryFileSystem mem;
        FaultyFileSystem faulty{mem};
    };
    std::unique_ptr<Run> fresh(const Bytes& archive) const {
        auto r = std::make_unique<Run>();
        r->mem.bytes(kArc) = archive;
        r->mem.bytes(kPackage) = package;
        return r;
    }

    Bytes start, with_gaps, package;
};

TEST_F(ImgInterruption, EveryFailedWriteReadOrSyncLeavesAValidArchive) {
    for (const auto& sc : scenarios()) {
        SCOPED_TRACE(sc.what);
        auto clean = fresh(sc.start);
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
                auto run = fresh(sc.start);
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
        auto clean = fresh(sc.start);
        ASSERT_TRUE(sc.op(clean->faulty));
        const std::vector<FileEvent> log = clean->faulty.log();

        for (std::uint64_t k = 1; k <= clean->faulty.writes(); ++k) {
            SCOPED_TRACE("killed at write " + std::to_string(k));
            auto run = fresh(sc.start);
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
                check(replay_writes(sc.start, log, kArc, cut, keep), sc, false);
            }
        }
        check(replay_writes(sc.start, log, kArc, log.size(), ~std::uint64_t{0}), sc, true);
    }
}

TEST_F(ImgInterruption, ReadFailuresReachTheReader) {
    const ImgSink discard = [](const std::uint8_t*, std::size_t) -> Status { return {}; };
    for (std::uint64_t k = 1; k <= 3; ++k) {  // the header, the directory, the data
        SCOPED_TRACE("read " + std::to_string(k) + " fails");
        auto run = fresh(start);
        run->faulty.fail_read_at(k);
        EXPECT_FALSE(img_get_file(run->faulty, kArc, "big.dff"));
        run->faulty.fail_read_at(0);
        auto again = fresh(start);
        again->faulty.fail_read_at(k);
        EXPECT_FALSE(img_copy_file(again->faulty, kArc, "big.dff", discard));
    }
    auto run = fresh(start);
    auto copied = img_copy_file(run->faulty, kArc, "big.dff", [](const std::uint8_t*, std::size_t) -> Status {
        return make_error("disk full");
    });
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.message().find("disk full"), std::string::npos);
}

}  // namespace
}  // namespace mv
