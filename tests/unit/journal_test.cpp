#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "archive/img.h"
#include "base/crc32.h"
#include "base/diagnostics.h"
#include "faulty_fs.h"
#include "img_archives.h"
#include "install/engine.h"
#include "journal/journal.h"
#include "power_cut_fs.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

// Every file and folder below a root, with the files' bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string rel = e.path().lexically_relative(root).generic_string();
        if (e.is_directory()) {
            out[rel + "/"] = "";
        } else if (is_journal_name(e.path().filename().string())) {
            // Held open by a run (on Windows for that process alone); its bytes are not the point.
            out[rel] = "<journal>";
        } else {
            Bytes b = test::read_file(e.path().string());
            out[rel] = std::string(b.begin(), b.end());
        }
    }
    return out;
}

std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Random changes of every kind the engines make, one after another. Before each, `before_change`
// is told its number.
const char* const kNames[] = {"a.img", "data\\b.ide", "data\\c.dat", "d.txt", "new\\deep\\e.txt"};

void fill_game(TempDir& game, std::mt19937& rng) {
    for (int i = 0; i < 4; ++i) test::write_file(game.file(kNames[i]), random_bytes(rng, 100 + rng() % 5000));
}

void random_changes(FileSystem& fs, const TempDir& game, std::mt19937& rng, int count,
                    const std::function<void(int)>& before_change = {}) {
    for (int step = 0; step < count; ++step) {
        if (before_change) before_change(step);
        std::string path = game.file(kNames[rng() % 5]);
        switch (rng() % 8) {
            case 0:
            case 1: {  // overwrite or extend in place
                auto f = fs.open(path, OpenMode::read_write);
                if (!f) break;
                auto size = *(*f)->size();
                std::uint64_t pos = size ? rng() % (size + 100) : 0;
                ASSERT_TRUE((*f)->write_at(pos, random_bytes(rng, 1 + rng() % 3000).data(), 1 + rng() % 3000));
                break;
            }
            case 2: {  // rewrite whole
                ASSERT_TRUE(fs.create_folders(path.substr(0, path.find_last_of('\\'))));
                std::string data = random_bytes(rng, rng() % 4000);
                ASSERT_TRUE(write_whole_file(fs, path, data.data(), data.size()));
                break;
            }
            case 3: {  // replace through a temporary file
                if (!fs.folder_exists(path.substr(0, path.find_last_of('\\')))) break;
                std::string data = random_bytes(rng, rng() % 4000);
                ASSERT_TRUE(write_whole_file(fs, path + ".tmp", data.data(), data.size()));
                ASSERT_TRUE(fs.replace_file(path + ".tmp", path));
                break;
            }
            case 4:
                if (fs.file_exists(path)) {
                    ASSERT_TRUE(fs.remove_file(path));
                }
                break;
            case 5: {  // shorten
                auto f = fs.open(path, OpenMode::read_write);
                if (!f) break;
                ASSERT_TRUE((*f)->resize(*(*f)->size() / 2));
                break;
            }
            case 7: {  // the end from a third on dead, cut at the commit
                auto f = fs.open(path, OpenMode::read_write);
                if (!f) break;
                ASSERT_TRUE((*f)->cut_when_final(*(*f)->size() / 3));
                break;
            }
            case 6: {  // a folder made and taken away again
                std::string folder = game.file("made\\inner");
                if (fs.folder_exists(folder)) {
                    ASSERT_TRUE(fs.remove_folder(folder));
                } else {
                    ASSERT_TRUE(fs.create_folders(folder));
                }
                break;
            }
        }
    }
}

// A roll-back in the same process must give the folder back byte for byte, from the journal in
// memory or on the disk, which then goes with the Marvenko folder it made.
void run_random_changes(unsigned seed, bool on_disk) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (on_disk ? " on disk" : " in memory"));
    TempDir game;
    std::mt19937 rng(seed);
    fill_game(game, rng);
    auto before = snapshot(game.native());

    auto& real = native_file_system();
    std::unique_ptr<JournalFileSystem> fs = on_disk ? std::make_unique<JournalFileSystem>(real, game.path())
                                                    : std::make_unique<JournalFileSystem>(real);
    random_changes(*fs, game, rng, 60);
    auto changed = snapshot(game.native());
    for (auto it = changed.begin(); it != changed.end();)
        it = it->first.rfind("Marvenko", 0) == 0 ? changed.erase(it) : std::next(it);
    ASSERT_NE(changed, before);
    Status undone = fs->roll_back();
    ASSERT_TRUE(undone) << undone.message();
    EXPECT_EQ(snapshot(game.native()), before);
}

TEST(Journal, RollBackRestoresTheFolderByteForByte) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 99u, 2024u})
        for (bool on_disk : {false, true}) run_random_changes(seed, on_disk);
}

// A run that stops without a word (killed, or the power gone) leaves its journal behind; a later
// process finds it and puts the folder back, whatever name it gives the game folder.
TEST(Journal, ALaterProcessPutsBackWhatAnAbandonedRunChanged) {
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir game;
        std::mt19937 rng(seed);
        fill_game(game, rng);
        auto before = snapshot(game.native());
        {
            JournalFileSystem fs(native_file_system(), game.path());
            random_changes(fs, game, rng, 40);
        }  // dropped without commit or roll-back
        ASSERT_TRUE(std::filesystem::exists(game.native() / "Marvenko"));
        Recovery r = recover_game_folder(native_file_system(), game.path() + "\\");
        EXPECT_EQ(r.undone, 1);
        EXPECT_TRUE(r.kept.empty()) << r.problem;
        EXPECT_EQ(snapshot(game.native()), before);
        // Nothing more to do a second time.
        EXPECT_EQ(recover_game_folder(native_file_system(), game.path()).undone, 0);
    }
}

// Only the bytes of a record that reached the disk whole are trusted: a journal cut anywhere
// inside its last record (a power cut while it was written, so its change never began) or with a
// byte of that record spoiled is replayed up to the record before.
TEST(Journal, AJournalWithADamagedTailIsReplayedUpToItsLastWholeRecord) {
    TempDir game, copies;
    std::mt19937 rng(11);
    fill_game(game, rng);
    auto original = snapshot(game.native());
    struct Point {
        std::filesystem::path folder;  // the game as it was before the change
        std::uint64_t journal_length;  // the journal's length then
    };
    std::vector<Point> points;
    std::string journal;
    {
        JournalFileSystem fs(native_file_system(), game.path());
        random_changes(fs, game, rng, 25, [&](int step) {
            Point p{copies.native() / std::to_string(step), 0};
            std::filesystem::copy(game.native(), p.folder, std::filesystem::copy_options::recursive);
            if (!fs.journal_path().empty()) p.journal_length = std::filesystem::file_size(test::native_path(fs.journal_path()));
            journal = fs.journal_path();
            points.push_back(p);
        });
        journal = fs.journal_path();
    }
    ASSERT_FALSE(journal.empty());
    const Bytes whole = test::read_file(journal);
    const std::string name = std::filesystem::path(test::native_path(journal)).filename().string();
    int tried = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        // The records of change j lie between the two lengths; any cut among them, and any spoiled
        // byte in them, leaves the folder as it was before change j, to be undone in full.
        const std::uint64_t from = points[j].journal_length;
        const std::uint64_t to = j + 1 < points.size() ? points[j + 1].journal_length : whole.size();
        if (from == 0 || to <= from) continue;
        for (std::uint64_t cut : {from + 1, (from + to) / 2, to - 1}) {
            for (bool spoil : {false, true}) {
                SCOPED_TRACE("change " + std::to_string(j) + ", cut at " + std::to_string(cut) + (spoil ? ", spoiled" : ""));
                std::filesystem::path dir = copies.native() / ("try" + std::to_string(tried++));
                std::filesystem::copy(points[j].folder, dir, std::filesystem::copy_options::recursive);
                Bytes kept(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(spoil ? to : cut));
                if (spoil) kept[static_cast<std::size_t>(cut)] ^= 0x40;
                std::filesystem::create_directories(dir / "Marvenko");
                test::write_file((dir / "Marvenko" / name).string(), kept);
                Recovery r = recover_game_folder(native_file_system(), dir.string());
                EXPECT_TRUE(r.kept.empty()) << r.problem;
                EXPECT_EQ(snapshot(dir), original);
            }
        }
    }
    EXPECT_GT(tried, 20);
}

// A file whose length cannot be read could not be put back: every change to it is refused and
// the file stays as it was.
TEST(Journal, AFileWhoseLengthCannotBeReadIsNotChanged) {
    struct Case {
        const char* what;
        std::function<Status(FileSystem&, const std::string&)> change;
    };
    const Case cases[] = {
        {"overwrite", [](FileSystem& fs, const std::string& p) { return write_whole_file(fs, p, "new", 3); }},
        {"remove", [](FileSystem& fs, const std::string& p) { return fs.remove_file(p); }},
        {"replace", [](FileSystem& fs, const std::string& p) -> Status {
             MV_TRY(write_whole_file(fs, p + ".tmp", "new", 3));
             return fs.replace_file(p + ".tmp", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir game;
        test::write_file(game.file("x.txt"), std::string("old"));
        test::FaultyFileSystem faulty(native_file_system());
        faulty.fail_size_of(true);
        JournalFileSystem fs(faulty);
        EXPECT_FALSE(c.change(fs, game.file("x.txt")));
        ASSERT_TRUE(fs.roll_back());
        EXPECT_EQ(test::read_file(game.file("x.txt")), Bytes({'o', 'l', 'd'}));
        EXPECT_FALSE(std::filesystem::exists(game.native() / "x.txt.tmp"));
    }
}

// A removal leaves the archive's end dead: the journal does not save those bytes but cuts them at
// the commit, once everything else is on the disk; until then the file reads as cut. The power goes
// at any change of such a run: the next start either undoes it (the cut records were not all on
// the disk) or finishes it (they were), to the exact bytes either way; a file someone else changed
// in between is left as it is.
TEST(Journal, ADeadEndIsCutAtTheCommitAndNeverSaved) {
    // An archive of one entry in sector 1 and a dead end after it: the run rewrites the directory
    // (the entry renamed) and cuts the end.
    std::mt19937 rng(29);
    const std::size_t kDirectory = kImgDirectoryStart + kImgEntrySize;
    const Bytes old_archive = test::make_archive({{1, 1, "a.dff"}}), new_archive = test::make_archive({{1, 1, "b.dff"}});
    std::string original = random_bytes(rng, 1 << 20);
    original.replace(0, kDirectory, std::string(old_archive.begin(), old_archive.begin() + kDirectory));
    const std::string head(new_archive.begin(), new_archive.begin() + kDirectory);
    std::string done = head + original.substr(kDirectory, 4096 - kDirectory);
    auto run = [&](FileSystem& inner, const std::string& game, std::uint64_t* journal_bytes) {
        JournalFileSystem fs(inner, game);
        const std::string archive = game + "\\a.img";
        // Once the power is gone nothing more succeeds: the run stops where it is.
        auto f = fs.open(archive, OpenMode::read_write);
        if (!f || !(*f)->write_at(0, head.data(), head.size())) return;
        auto later = (*f)->cut_when_final(4096);
        ASSERT_TRUE(later && *later);
        EXPECT_EQ(*(*f)->size(), 4096u);
        EXPECT_EQ(*fs.size_of(archive), 4096u);
        char byte = 0;
        EXPECT_EQ(*(*f)->read_at(4096, &byte, 1), 0u);
        ASSERT_TRUE((*f)->close());
        if (journal_bytes) *journal_bytes = *inner.size_of(fs.journal_path());
        (void)fs.commit();
    };
    TempDir game;
    const std::string archive = game.file("a.img");
    test::write_file(archive, original);
    std::uint64_t journal_bytes = 0;
    test::PowerCutFileSystem counter(native_file_system(), 0);
    run(counter, game.path(), &journal_bytes);
    EXPECT_LT(journal_bytes, 4096u) << "the dead end went into the journal";
    EXPECT_EQ(test::read_file(archive), Bytes(done.begin(), done.end()));
    EXPECT_FALSE(has_journals(native_file_system(), game.path()));

    int undone = 0, finished = 0;
    for (std::uint64_t k = 1; k <= counter.changes(); ++k) {
        SCOPED_TRACE("power cut at change " + std::to_string(k) + " of " + std::to_string(counter.changes()));
        test::write_file(archive, original);
        test::PowerCutFileSystem cut(native_file_system(), k);
        run(cut, game.path(), nullptr);
        ASSERT_TRUE(cut.cut());
        Recovery r = recover_game_folder(native_file_system(), game.path());
        EXPECT_TRUE(r.kept.empty()) << r.problem;
        const Bytes now = test::read_file(archive);
        EXPECT_TRUE(now == Bytes(original.begin(), original.end()) || now == Bytes(done.begin(), done.end()));
        if (r.finished > 0) {
            EXPECT_EQ(now, Bytes(done.begin(), done.end()));
        }
        undone += r.undone;
        finished += r.finished;
        EXPECT_FALSE(has_journals(native_file_system(), game.path()));
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);

    // Stopped after its commit point, with another tool's bytes added before the next start: the
    // archive is not cut, and the journal goes.
    for (std::uint64_t k = 1; k <= counter.changes(); ++k) {
        test::write_file(archive, original);
        test::PowerCutFileSystem cut(native_file_system(), k);
        run(cut, game.path(), nullptr);
        ASSERT_TRUE(cut.cut());
        if (test::read_file(archive).size() != original.size()) continue;
        auto f = native_file_system().open(archive, OpenMode::append);
        ASSERT_TRUE(f && (*f)->write_at(0, "tool", 4) && (*f)->close());
        Recovery r = recover_game_folder(native_file_system(), game.path());
        if (r.finished == 0) continue;
        EXPECT_EQ(test::read_file(archive).size(), original.size() + 4);
        EXPECT_FALSE(has_journals(native_file_system(), game.path()));
        return;
    }
    ADD_FAILURE() << "no power cut fell between the commit point and the cut";
}

// Records go to the disk in groups, and the write-ahead rule holds for each change: no write or
// cut of a game file reaches the file system while a journal record written before it is still
// unsynced. A batch of puts into the archive (replacements into the gaps between blocks, whose
// old bytes the journal saves, larger ones at the end, new entries) then costs the same flushes
// for 60 entries as for 2, and the roll-back still gives the archive back byte for byte.
TEST(Journal, EveryChangeWaitsForItsRecordsAndABatchCostsTheSameFlushesWhateverItsSize) {
    std::vector<test::Spec> blocks;
    MV_IGNORE_WRESTRICT_BEGIN
    for (std::uint32_t i = 0; i < 300; ++i) blocks.push_back({10 + 2 * i, 1, "e" + std::to_string(i) + ".dff"});
    MV_IGNORE_WRESTRICT_END
    const Bytes original = test::make_archive(blocks);
    std::map<std::size_t, std::uint64_t> journal_syncs;
    for (std::size_t n : {2u, 60u}) {
        SCOPED_TRACE(std::to_string(n) + " entries");
        TempDir game;
        const std::string archive = game.file("models\\gta3.img");
        test::write_file(archive, original);
        test::FaultyFileSystem faulty(native_file_system());
        JournalFileSystem journal(faulty, game.path());
        std::vector<Bytes> data;
        {
            ImgOptions options;
            options.hold_puts = true;
            auto img = ImgSession::open(journal, archive, ImgSession::Access::write, options);
            ASSERT_TRUE(img) << img.message();
            for (std::size_t i = 0; i < n; ++i) {
                // Every third into a one-sector gap, every third at the end, every third new.
                data.push_back(test::pattern(i % 3 == 1 ? 3 * kImgSectorSize : 1500, static_cast<unsigned>(i)));
                MV_IGNORE_WRESTRICT_BEGIN
                const std::string name = i % 3 == 2 ? "new" + std::to_string(i) + ".dff" : "e" + std::to_string(i * 4) + ".dff";
                MV_IGNORE_WRESTRICT_END
                ASSERT_TRUE((*img)->put(name, ByteSource::of(data.back())));
            }
            ASSERT_TRUE((*img)->close());
        }
        auto got = img_get_file(native_file_system(), archive, "e4.dff");
        ASSERT_TRUE(got && *got);
        EXPECT_EQ(**got, test::padded(data[1]));

        const std::string journal_key = file_key(journal.journal_path());
        bool unsynced = false;
        for (const test::FileEvent& e : faulty.log()) {
            if (file_key(e.path) == journal_key) {
                if (e.kind == test::FileEvent::write) unsynced = true;
                if (e.kind == test::FileEvent::sync) {
                    unsynced = false;
                    ++journal_syncs[n];
                }
            } else if (e.kind != test::FileEvent::sync) {
                ASSERT_FALSE(unsynced) << "a change of " << e.path << " at " << e.position
                                       << " went ahead of a record of the journal";
            }
        }
        ASSERT_TRUE(journal.roll_back());
        EXPECT_EQ(test::read_file(archive), original);
    }
    EXPECT_EQ(journal_syncs[2], journal_syncs[60]);
    EXPECT_LE(journal_syncs[60], 4u);
}

TEST(Journal, CommitKeepsTheChanges) {
    TempDir game;
    test::write_file(game.file("x.txt"), std::string("old"));
    JournalFileSystem fs(native_file_system());
    ASSERT_TRUE(write_whole_file(fs, game.file("x.txt"), "new", 3));
    ASSERT_TRUE(fs.commit());
    ASSERT_TRUE(fs.roll_back());
    EXPECT_EQ(test::read_file(game.file("x.txt")), Bytes({'n', 'e', 'w'}));
}

TEST(Journal, CreatedFoldersAreRemovedButExistingOnesStay) {
    TempDir game;
    test::write_file(game.file("data\\keep.txt"), std::string("k"));
    JournalFileSystem fs(native_file_system());
    ASSERT_TRUE(fs.create_folders(game.file("data\\new\\deeper")));
    ASSERT_TRUE(write_whole_file(fs, game.file("data\\new\\deeper\\f.txt"), "f", 1));
    ASSERT_TRUE(fs.roll_back());
    EXPECT_TRUE(std::filesystem::exists(game.native() / "data" / "keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(game.native() / "data" / "new"));
}


// Folders and a Start-menu link said ahead go to the disk with the next wait and cost none of their
// own; a roll-back takes them out all the same, a folder the run removed and made again too.
TEST(Journal, WhatIsSaidAheadCostsNoWaitOfItsOwnAndComesOutOnRollBack) {
    TempDir game, programs;
    test::write_file(game.file("data\\keep.txt"), std::string("k"));
    const std::string links = programs.file("Marvenko"), link = links + "\\Uninstall x.lnk";
    test::FaultyFileSystem counted(native_file_system());
    JournalFileSystem fs(counted, game.path());
    fs.set_links_folder(links);
    ASSERT_TRUE(fs.begin());
    ASSERT_TRUE(fs.will_create_folders(game.file("data\\new\\deeper")));
    ASSERT_TRUE(fs.will_create_folders(links));
    ASSERT_TRUE(fs.will_change_outside(link));
    const std::uint64_t before = counted.syncs();
    ASSERT_TRUE(write_whole_file(fs, game.file("data\\keep.txt"), "changed", 7));
    ASSERT_TRUE(fs.create_folders(game.file("data\\new\\deeper")));
    ASSERT_TRUE(fs.create_folders(links));
    ASSERT_TRUE(fs.before_outside_change(link));
    test::write_file(link, std::string("shortcut"));
    EXPECT_EQ(counted.syncs() - before, 1u) << "one wait for everything said ahead";
    ASSERT_TRUE(fs.remove_folder(game.file("data\\new\\deeper")));
    ASSERT_TRUE(fs.create_folders(game.file("data\\new\\deeper")));
    ASSERT_TRUE(write_whole_file(fs, game.file("data\\new\\deeper\\f.txt"), "f", 1));
    ASSERT_TRUE(fs.roll_back());
    EXPECT_EQ(test::read_file(game.file("data\\keep.txt")), Bytes({'k'}));
    EXPECT_FALSE(std::filesystem::exists(game.native() / "data" / "new"));
    EXPECT_FALSE(std::filesystem::exists(programs.native() / "Marvenko"));
}

// ---- journals found in the folder are input ----

// One record of a journal written by hand, as anyone who can write the Marvenko folder could.
struct Planted {
    std::uint8_t kind;
    std::uint8_t relative;
    std::string path;
    std::uint64_t position = 0;
    std::string data;
    // A data length other than the data's (a damaged or wrapping field), the checksum kept right.
    std::optional<std::uint64_t> claimed_length;
};

// `began` orders several journals: the newest run is replayed first.
Bytes planted_journal(const std::string& game_folder, const std::vector<Planted>& records, std::uint64_t began = 1) {
    auto u32 = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u64 = [&](Bytes& b, std::uint64_t v) {
        u32(b, static_cast<std::uint32_t>(v));
        u32(b, static_cast<std::uint32_t>(v >> 32));
    };
    Bytes out = {'M', 'V', 'U', 'N', 'D', 'O', '1', '\0'};
    u64(out, began);
    u32(out, static_cast<std::uint32_t>(game_folder.size()));
    out.insert(out.end(), game_folder.begin(), game_folder.end());
    u32(out, crc32_update(0, out.data(), out.size()));
    for (const Planted& r : records) {
        Bytes rec;
        const std::uint64_t d = r.claimed_length.value_or(r.data.size());
        u32(rec, static_cast<std::uint32_t>(20 + r.path.size() + d));
        rec.push_back(r.kind);
        rec.push_back(r.relative);
        rec.push_back(static_cast<std::uint8_t>(r.path.size()));
        rec.push_back(static_cast<std::uint8_t>(r.path.size() >> 8));
        u64(rec, r.position);
        u64(rec, d);
        rec.insert(rec.end(), r.path.begin(), r.path.end());
        rec.insert(rec.end(), r.data.begin(), r.data.end());
        u32(rec, crc32_update(0, rec.data(), rec.size()));
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

// A journal planted in the Marvenko folder changes nothing outside the game folder, nothing
// through a link, and no file beyond the bytes it holds; it never hangs the recovery; a record
// that fails a check leaves the whole journal unreplayed, kept and named with the reason. A file
// it would make longer than it is reads as one another program shortened: it is left as it is
// and named, and the journal goes.
TEST(Journal, APlantedJournalChangesNothingOutsideAndIsKeptAndReported) {
    using K = JournalFileSystem::Kind;
    constexpr auto range = static_cast<std::uint8_t>(K::old_range);
    constexpr auto length = static_cast<std::uint8_t>(K::old_length);
    constexpr auto whole = static_cast<std::uint8_t>(K::old_file);
    constexpr auto created = static_cast<std::uint8_t>(K::created_file);
    constexpr auto folder = static_cast<std::uint8_t>(K::created_folder);
    // kept: refused, kept and named; tail: the records end as a damaged tail, and nothing is
    // replayed; aside: data\a.txt is left as it is and named, the journal removed.
    enum Outcome { kept, tail, aside };
    struct Case {
        const char* name;
        std::function<std::vector<Planted>(const std::string& outside)> records;
        Outcome outcome;
    };
    const Case cases[] = {
        {"whole path outside, overwritten", [](const std::string& o) { return std::vector<Planted>{{whole, 0, o + "\\victim.txt", 0, "evil"}}; }, kept},
        {"whole path outside, deleted", [](const std::string& o) { return std::vector<Planted>{{created, 0, o + "\\victim.txt"}}; }, kept},
        {"whole path outside, folder removed", [](const std::string& o) { return std::vector<Planted>{{folder, 0, o + "\\empty"}}; }, kept},
        {"dot-dot", [](const std::string&) { return std::vector<Planted>{{whole, 1, "..\\outside\\victim.txt", 0, "evil"}}; }, kept},
        {"dot-dot deep", [](const std::string&) { return std::vector<Planted>{{created, 1, "data\\..\\..\\outside\\victim.txt"}}; }, kept},
        {"drive", [](const std::string&) { return std::vector<Planted>{{whole, 1, "C:\\victim.txt", 0, "evil"}}; }, kept},
        {"rooted", [](const std::string&) { return std::vector<Planted>{{whole, 1, "\\victim.txt", 0, "evil"}}; }, kept},
        {"alternate stream", [](const std::string&) { return std::vector<Planted>{{whole, 1, "data\\a.txt:evil", 0, "evil"}}; }, kept},
        {"device", [](const std::string&) { return std::vector<Planted>{{whole, 1, "data\\con.txt", 0, "evil"}}; }, kept},
        {"link on the way", [](const std::string&) { return std::vector<Planted>{{whole, 1, "linked\\victim.txt", 0, "evil"}}; }, kept},
        {"a file grown to 2^62 bytes", [](const std::string&) { return std::vector<Planted>{{length, 1, "data\\a.txt", 1ull << 62}}; }, aside},
        {"bytes at 1 TiB", [](const std::string&) {
             return std::vector<Planted>{{length, 1, "data\\a.txt", (1ull << 40) + 4}, {range, 1, "data\\a.txt", 1ull << 40, "evil"}};
         }, aside},
        {"bytes past the old end", [](const std::string&) {
             return std::vector<Planted>{{length, 1, "data\\a.txt", 4}, {range, 1, "data\\a.txt", 2, "evil"}};
         }, kept},
        {"bytes with no old length", [](const std::string&) { return std::vector<Planted>{{range, 1, "data\\a.txt", 0, "evil"}}; }, kept},
        {"unknown kind", [](const std::string&) { return std::vector<Planted>{{9, 1, "data\\a.txt", 0, "evil"}}; }, kept},
        {"wrapping data length", [](const std::string&) {
             return std::vector<Planted>{{range, 1, "data\\a.txt", 0, "evil", ~std::uint64_t{0} - 20}};
         }, tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (std::string(c.name) == "link on the way") continue;  // made where links can be made
#endif
        TempDir root;
        const std::string game = root.file("game"), outside = root.file("outside");
        test::write_file(root.file("outside\\victim.txt"), std::string("precious"));
        std::filesystem::create_directories(root.native() / "outside" / "empty");
        test::write_file(root.file("game\\data\\a.txt"), std::string("original"));
#ifndef _WIN32
        std::filesystem::create_directory_symlink(root.native() / "outside", root.native() / "game" / "linked");
#endif
        const std::string journal = root.file("game\\Marvenko\\undo-0123456789abcdef.journal");
        test::write_file(journal, planted_journal(game, c.records(outside)));
        const auto outside_before = snapshot(root.native() / "outside");
        const auto game_before = snapshot(root.native() / "game");
        Recovery r = recover_game_folder(native_file_system(), game, root.file("links"));
        EXPECT_EQ(snapshot(root.native() / "outside"), outside_before);
        EXPECT_EQ(test::read_text(root.file("game\\data\\a.txt")), "original");
        if (c.outcome == kept) {
            EXPECT_EQ(r.undone, 0);
            EXPECT_EQ(snapshot(root.native() / "game"), game_before);
            ASSERT_EQ(r.kept.size(), 1u);
            EXPECT_EQ(r.kept[0], journal);
            EXPECT_NE(r.problem.find("undo-0123456789abcdef.journal"), std::string::npos) << r.problem;
            EXPECT_NE(r.problem.find("is not replayed"), std::string::npos) << r.problem;
        } else {
            EXPECT_TRUE(r.kept.empty()) << r.problem;
            EXPECT_FALSE(has_journals(native_file_system(), game));
            EXPECT_EQ(r.left_changed, c.outcome == aside ? std::vector<std::string>{game + "\\data\\a.txt"}
                                                         : std::vector<std::string>{});
        }
    }
}

// A cut record is trusted only for what a removal of this program writes, or one planted record
// would cut any file of the folder, the run reading as finished: the cut of an IMG archive the
// same run changed, to a shorter length that keeps its directory and every entry's data. Any other
// refuses the whole journal, which is kept and named, and nothing is cut.
TEST(Journal, APlantedCutIsTrustedOnlyForTheDeadEndOfAnArchiveTheRunChanged) {
    using K = JournalFileSystem::Kind;
    const std::string cfg = "data\\handling.cfg", ledger = "Marvenko\\installations.ledger",
                      uninstaller = "Marvenko\\Uninstall x.exe", archive = "models\\gta3.img",
                      empty = "models\\empty.img";
    struct Case {
        const char* name;
        std::string file;
        std::uint64_t to;
        bool changed;   // the run also saved old bytes of the file
        enum { refused, cut, left } outcome;
    };
    // gta3.img: a.dff in sectors 1-2, b.dff in sector 3, dead from sector 4 to 10; empty.img: a
    // directory of two entries without data, dead from sector 1 to 4.
    const Case cases[] = {
        {"a data file", cfg, 10, true, Case::refused},
        {"the ledger", ledger, 100, true, Case::refused},
        {"an uninstaller", uninstaller, 0, true, Case::refused},
        {"an archive the run did not otherwise change", archive, 4 * kImgSectorSize, false, Case::refused},
        {"a cut that would lengthen the archive", archive, 12 * kImgSectorSize, true, Case::refused},
        // What an archive holds now below the cut (another program wrote into the dead end since,
        // or the record lies) stays: the archive is left as it is and named.
        {"an archive cut below its directory", empty, 1024, true, Case::left},
        {"an archive cut below an entry", archive, 3 * kImgSectorSize, true, Case::left},
        {"the cut of a removal", archive, 4 * kImgSectorSize, true, Case::cut},
        {"the cut of a removal, to the directory", empty, kImgSectorSize, true, Case::cut},
    };
    std::mt19937 rng(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string game = root.file("game");
        test::write_file(root.file("game\\" + cfg), "; handling\n" + random_bytes(rng, 300));
        test::write_file(root.file("game\\" + ledger), random_bytes(rng, 400));
        test::write_file(root.file("game\\" + uninstaller), "MZ" + random_bytes(rng, 5000));
        test::write_file(root.file("game\\" + archive), test::make_archive({{1, 2, "a.dff"}, {3, 1, "b.dff"}}, 10 * kImgSectorSize));
        test::write_file(root.file("game\\" + empty), test::make_archive({{0, 0, "a.dff"}, {0, 0, "b.dff"}}, 4 * kImgSectorSize));
        const std::uint64_t from = std::filesystem::file_size(test::native_path(root.file("game\\" + c.file)));
        std::string cut(16, '\0');
        for (int i = 0; i < 8; ++i) cut[static_cast<std::size_t>(i)] = static_cast<char>(from >> (8 * i));
        cut[8] = 1;  // one cut record in all, this one the first
        std::vector<Planted> records = {{static_cast<std::uint8_t>(K::old_length), 1, c.file, from}};
        if (c.changed) records.push_back({static_cast<std::uint8_t>(K::old_range), 1, c.file, 4, "dir!"});
        records.push_back({static_cast<std::uint8_t>(K::final_cut), 1, c.file, c.to, cut});
        const std::string journal = root.file("game\\Marvenko\\undo-0123456789abcdef.journal");
        test::write_file(journal, planted_journal(game, records));
        const auto before = snapshot(root.native() / "game");

        Recovery r = recover_game_folder(native_file_system(), game);
        EXPECT_EQ(r.undone, 0);
        if (c.outcome == Case::cut) {
            EXPECT_TRUE(r.kept.empty()) << r.problem;
            EXPECT_EQ(r.finished, 1);
            EXPECT_EQ(std::filesystem::file_size(test::native_path(root.file("game\\" + c.file))), c.to);
            EXPECT_FALSE(has_journals(native_file_system(), game));
        } else if (c.outcome == Case::left) {
            EXPECT_TRUE(r.kept.empty()) << r.problem;
            auto now = snapshot(root.native() / "game");
            now.erase("Marvenko/undo-0123456789abcdef.journal");
            auto was = before;
            was.erase("Marvenko/undo-0123456789abcdef.journal");
            EXPECT_EQ(now, was) << "nothing is cut";
            EXPECT_EQ(r.left_changed, std::vector<std::string>{root.file("game\\" + c.file)});
            EXPECT_FALSE(has_journals(native_file_system(), game));
        } else {
            EXPECT_EQ(r.finished, 0);
            EXPECT_EQ(snapshot(root.native() / "game"), before);
            EXPECT_EQ(r.kept, std::vector<std::string>{journal});
            EXPECT_NE(r.problem.find("is not replayed"), std::string::npos) << r.problem;
            // The start that meets it says so; it does not report that nothing was there.
            RecoveryNotice notice = recover_interrupted_run(native_file_system(), game);
            EXPECT_TRUE(notice.failed());
            EXPECT_NE(notice.message.find("undo-0123456789abcdef.journal"), std::string::npos) << notice.message;
        }
    }
}

// An archive shortened by another program between an interruption and the next start (its unused
// end trimmed, bytes the run never saved) cannot be put back. The recovery leaves it as that
// program left it, names it, puts back everything else and removes the journal, so no later run
// is refused for it; an older run's records of the same file stay aside too.
TEST(Journal, AFileAnotherProgramShortenedSinceTheInterruptionIsLeftAndTheRestPutBack) {
    TempDir game;
    const std::string archive = game.file("models\\gta3.img"), cfg = game.file("data\\handling.cfg");
    test::write_file(archive, test::make_archive(test::row_of(4, 1)));
    test::write_file(cfg, std::string("original"));
    const auto before = snapshot(game.native());
    {
        // A removal of the last entry, killed before its commit: the archive's end is dead.
        JournalFileSystem fs(native_file_system(), game.path());
        ASSERT_TRUE(write_whole_file(fs, cfg, "changed", 7));
        auto img = ImgSession::open(fs, archive, ImgSession::Access::write);
        ASSERT_TRUE(img) << img.message();
        ASSERT_TRUE((*img)->remove("e3.dff"));
        ASSERT_TRUE((*img)->close());
    }
    // Another tool trims the archive to its last entry.
    std::filesystem::resize_file(test::native_path(archive), 4 * kImgSectorSize);
    const Bytes trimmed = test::read_file(archive);

    Recovery r = recover_game_folder(native_file_system(), game.path());
    EXPECT_TRUE(r.kept.empty()) << r.problem;
    EXPECT_EQ(r.undone, 1);
    EXPECT_EQ(r.left_changed, std::vector<std::string>{archive});
    EXPECT_EQ(test::read_file(archive), trimmed);
    auto after = snapshot(game.native());
    after.erase("models/gta3.img");
    auto expected = before;
    expected.erase("models/gta3.img");
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(has_journals(native_file_system(), game.path()));
    auto entries = img_list(native_file_system(), archive);
    ASSERT_TRUE(entries) << entries.message();
    EXPECT_EQ(entries->size(), 3u);

    // Two runs: the newer finds the archive shorter than it left it, so the older one's bytes of
    // it (which would fit) are not written into what another program made of it either.
    using K = JournalFileSystem::Kind;
    const std::string rel = "models\\gta3.img";
    test::write_file(game.file("Marvenko\\undo-00000000000000a1.journal"),
                     planted_journal(game.path(), {{static_cast<std::uint8_t>(K::old_length), 1, rel, 4 * kImgSectorSize},
                                                   {static_cast<std::uint8_t>(K::old_range), 1, rel, 0, "evil"}}, 1));
    test::write_file(game.file("Marvenko\\undo-00000000000000b2.journal"),
                     planted_journal(game.path(), {{static_cast<std::uint8_t>(K::old_length), 1, rel, 9 * kImgSectorSize}}, 2));
    Recovery both = recover_game_folder(native_file_system(), game.path());
    EXPECT_TRUE(both.kept.empty()) << both.problem;
    EXPECT_EQ(both.left_changed, std::vector<std::string>{archive});
    EXPECT_EQ(test::read_file(archive), trimmed);
    EXPECT_FALSE(has_journals(native_file_system(), game.path()));
}

// Once a commit's cut records are on the disk the run is final: the next start finishes it. A
// failure after that point (the cut, removing or marking the journal) must not be reported, or the
// caller would roll back a run whose dead end, never saved, may be cut already. Every change of a
// removal and its commit fails in turn, with the two tries after it: a commit that reports success
// stands (and a roll-back then undoes nothing), one that reports failure is undone, to the byte.
TEST(Journal, ACommitThatFailsAfterItsCutRecordsStands) {
    std::mt19937 rng(43);
    Bytes original = test::make_archive(test::row_of(4, 1), 12 * kImgSectorSize);
    for (std::size_t i = 5 * kImgSectorSize; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(rng() | 1);
    auto remove = [](JournalFileSystem& fs, const std::string& archive) -> Status {
        auto img = ImgSession::open(fs, archive, ImgSession::Access::write);
        if (!img) return img.status();
        MV_TRY((*img)->remove("e3.dff"));
        MV_TRY((*img)->close());
        return fs.commit();
    };
    TempDir clean;
    test::write_file(clean.file("gta3.img"), original);
    test::FaultyFileSystem counter(native_file_system());
    {
        JournalFileSystem fs(counter, clean.path());
        ASSERT_TRUE(remove(fs, clean.file("gta3.img")));
    }
    const Bytes done = test::read_file(clean.file("gta3.img"));
    ASSERT_EQ(done.size(), 4 * kImgSectorSize);

    int stood = 0, untidied = 0, undone = 0;
    for (std::uint64_t k = 1; k <= counter.changes(); ++k) {
        SCOPED_TRACE("changes " + std::to_string(k) + " to " + std::to_string(k + 2) + " of " + std::to_string(counter.changes()) + " fail");
        TempDir game;
        const std::string archive = game.file("gta3.img");
        test::write_file(archive, original);
        test::FaultyFileSystem faulty(native_file_system());
        faulty.fail_changes_at({k, k + 1, k + 2});
        Status s;
        {
            // The next start is another process: this one's handles are closed by then (Windows
            // opens no file another handle holds without sharing).
            JournalFileSystem fs(faulty, game.path());
            s = remove(fs, archive);
            if (s) {
                ++stood;
                if (!fs.untidied().empty()) {
                    ++untidied;
                    EXPECT_FALSE(fs.left_behind().empty());
                }
                EXPECT_TRUE(fs.roll_back());
            } else {
                ++undone;
                (void)fs.roll_back();  // what it cannot put back, the next start does
            }
        }
        Recovery r = recover_game_folder(native_file_system(), game.path());
        EXPECT_TRUE(r.kept.empty()) << r.problem;
        EXPECT_TRUE(test::read_file(archive) == (s ? done : original)) << (s ? "stood" : s.message());
        EXPECT_FALSE(has_journals(native_file_system(), game.path()));
    }
    EXPECT_GT(stood, 0);
    EXPECT_GT(untidied, 0);
    EXPECT_GT(undone, 0);
}

// The one place outside the game folder a journal may name: the program's own Start-menu folder
// and a link directly in it, which a replay removes or restores.
TEST(Journal, TheStartMenuLinkIsTheOneOutsideThingAReplayTouches) {
    using K = JournalFileSystem::Kind;
    TempDir root;
    const std::string game = root.file("game"), links = root.file("programs\\Marvenko");
    test::write_file(root.file("game\\data\\a.txt"), std::string("original"));
    test::write_file(root.file("programs\\Marvenko\\Uninstall mod Admiral.lnk"), std::string("link"));
    const std::string journal = root.file("game\\Marvenko\\undo-0123456789abcdef.journal");
    const std::vector<Planted> records = {{static_cast<std::uint8_t>(K::created_folder), 0, links},
                                          {static_cast<std::uint8_t>(K::created_file), 0, links + "\\Uninstall mod Admiral.lnk"}};
    test::write_file(journal, planted_journal(game, records));
    Recovery refused = recover_game_folder(native_file_system(), game, "");
    EXPECT_EQ(refused.kept.size(), 1u) << "without the program's own folder to compare with, none is trusted";
    EXPECT_TRUE(std::filesystem::exists(root.native() / "programs" / "Marvenko"));
    Recovery r = recover_game_folder(native_file_system(), game, links);
    EXPECT_TRUE(r.kept.empty()) << r.problem;
    EXPECT_EQ(r.undone, 1);
    EXPECT_FALSE(std::filesystem::exists(root.native() / "programs" / "Marvenko"));
}

// The user's VirtualStore copy of the game folder: a replay given it puts back the files a run
// changed there, and nothing else there (no folder, nothing beside the game's copy, nothing
// through a link); without it, no record there is trusted.
TEST(Journal, TheVirtualStoreCopyOfTheGameFolderTakesItsFilesBackAndNothingElse) {
    using K = JournalFileSystem::Kind;
    constexpr auto whole = static_cast<std::uint8_t>(K::old_file);
    constexpr auto created = static_cast<std::uint8_t>(K::created_file);
    struct Case {
        const char* name;
        std::function<std::vector<Planted>(const std::string& copy, const std::string& store)> records;
        bool replayed;
    };
    const Case cases[] = {
        {"a copy saved whole and a scratch file made beside it",
         [](const std::string& c, const std::string&) {
             return std::vector<Planted>{{whole, 0, c + "\\data\\handling.cfg", 0, "the copy"},
                                         {created, 0, c + "\\data\\handling.cfg.mvtmp"}};
         },
         true},
        {"another game's copy", [](const std::string&, const std::string& s) { return std::vector<Planted>{{whole, 0, s + "\\Other\\victim.txt", 0, "evil"}}; }, false},
        {"the copy's folder removed", [](const std::string& c, const std::string&) { return std::vector<Planted>{{static_cast<std::uint8_t>(K::created_folder), 0, c + "\\data"}}; }, false},
        {"dot-dot", [](const std::string& c, const std::string&) { return std::vector<Planted>{{whole, 0, c + "\\..\\Other\\victim.txt", 0, "evil"}}; }, false},
        {"device", [](const std::string& c, const std::string&) { return std::vector<Planted>{{whole, 0, c + "\\data\\nul.txt", 0, "evil"}}; }, false},
#ifndef _WIN32
        {"link on the way", [](const std::string& c, const std::string&) { return std::vector<Planted>{{whole, 0, c + "\\linked\\victim.txt", 0, "evil"}}; }, false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string game = root.file("game"), store = root.file("store"), copy = root.file("store\\Game");
        test::write_file(root.file("game\\data\\handling.cfg"), std::string("the game's own"));
        test::write_file(root.file("store\\Game\\data\\handling.cfg"), std::string("changed by a run"));
        test::write_file(root.file("store\\Game\\data\\handling.cfg.mvtmp"), std::string("left by a run"));
        test::write_file(root.file("store\\Other\\victim.txt"), std::string("precious"));
#ifndef _WIN32
        std::filesystem::create_directory_symlink(root.native() / "store" / "Other", root.native() / "store" / "Game" / "linked");
#endif
        const std::string journal = root.file("game\\Marvenko\\undo-0123456789abcdef.journal");
        test::write_file(journal, planted_journal(game, c.records(copy, store)));
        const auto before = snapshot(root.native() / "store");

        Recovery without = recover_game_folder(native_file_system(), game, "", "");
        EXPECT_EQ(without.kept.size(), 1u) << "without the copy's folder to compare with, none is trusted";
        EXPECT_EQ(snapshot(root.native() / "store"), before);

        Recovery r = recover_game_folder(native_file_system(), game, "", copy);
        EXPECT_EQ(test::read_text(root.file("store\\Other\\victim.txt")), "precious");
        EXPECT_EQ(test::read_text(root.file("game\\data\\handling.cfg")), "the game's own");
        if (c.replayed) {
            EXPECT_TRUE(r.kept.empty()) << r.problem;
            EXPECT_EQ(test::read_text(root.file("store\\Game\\data\\handling.cfg")), "the copy");
            EXPECT_FALSE(std::filesystem::exists(root.native() / "store" / "Game" / "data" / "handling.cfg.mvtmp"));
        } else {
            ASSERT_EQ(r.kept.size(), 1u);
            EXPECT_NE(r.problem.find("is not replayed"), std::string::npos) << r.problem;
            EXPECT_EQ(snapshot(root.native() / "store"), before);
        }
    }
}

#ifndef _WIN32
// A pipe named like a journal would hold a read forever; a Marvenko folder that is a link leads
// elsewhere. Neither is read; both are reported.
TEST(Journal, OnlyRegularFilesInTheGameFolderAreReadAsJournals) {
    {
        TempDir root;
        const std::string game = root.file("game");
        std::filesystem::create_directories(root.native() / "game" / "Marvenko");
        const std::string fifo = (root.native() / "game" / "Marvenko" / "undo-0123456789abcdef.journal").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Recovery r = recover_game_folder(native_file_system(), game);
        ASSERT_EQ(r.kept.size(), 1u);
        EXPECT_NE(r.problem.find("is not a file"), std::string::npos) << r.problem;
    }
    {
        TempDir root;
        const std::string game = root.file("game");
        test::write_file(root.file("game\\data\\a.txt"), std::string("original"));
        test::write_file(root.file("elsewhere\\undo-0123456789abcdef.journal"),
                         planted_journal(game, {{static_cast<std::uint8_t>(JournalFileSystem::Kind::created_file), 1, "data\\a.txt"}}));
        std::filesystem::create_directory_symlink(root.native() / "elsewhere", root.native() / "game" / "Marvenko");
        Recovery r = recover_game_folder(native_file_system(), game);
        EXPECT_FALSE(r.kept.empty());
        EXPECT_NE(r.problem.find("is a link"), std::string::npos) << r.problem;
        EXPECT_EQ(test::read_text(root.file("game\\data\\a.txt")), "original");
    }
}
#endif

// One run at a time: a second hold on the same folder is refused as busy, however the folder is
// spelt, until the first lets go, and leaves nothing in the folder.
TEST(Journal, TheGameFolderLockIsHeldByOneAtATime) {
    TempDir game;
    auto first = lock_game_folder(native_file_system(), game.path(), 0);
    ASSERT_TRUE(first) << first.message();
    auto second = lock_game_folder(native_file_system(), game.path() + "\\", 200);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is(ErrorCode::busy));
    first->reset();
    EXPECT_TRUE(std::filesystem::is_empty(game.native()));
    auto third = lock_game_folder(native_file_system(), game.path(), 0);
    EXPECT_TRUE(third) << third.message();
}

}  // namespace
}  // namespace mv
