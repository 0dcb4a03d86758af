#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <functional>
#include <random>

#include "faulty_fs.h"
#include "install/journal.h"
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
        switch (rng() % 7) {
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

}  // namespace
}  // namespace mv
