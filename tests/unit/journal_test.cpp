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

// Random changes of every kind the engines make, through the journal; a roll-back must give the
// folder back byte for byte.
void run_random_changes(unsigned seed, bool spill) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (spill ? " spill" : " memory"));
    TempDir game, scratch;
    std::mt19937 rng(seed);
    const char* names[] = {"a.img", "data\\b.ide", "data\\c.dat", "d.txt", "new\\deep\\e.txt"};
    for (int i = 0; i < 4; ++i) test::write_file(game.file(names[i]), random_bytes(rng, 100 + rng() % 5000));
    auto before = snapshot(game.native());

    auto& real = native_file_system();
    JournalFileSystem fs(real, spill ? scratch.file("undo.bin") : std::string());
    for (int step = 0; step < 60; ++step) {
        std::string path = game.file(names[rng() % 5]);
        switch (rng() % 6) {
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
                if (fs.file_exists(path)) ASSERT_TRUE(fs.remove_file(path));
                break;
            case 5: {  // shorten
                auto f = fs.open(path, OpenMode::read_write);
                if (!f) break;
                ASSERT_TRUE((*f)->resize(*(*f)->size() / 2));
                break;
            }
        }
    }
    ASSERT_NE(snapshot(game.native()), before);
    Status undone = fs.roll_back();
    ASSERT_TRUE(undone) << undone.message();
    EXPECT_EQ(snapshot(game.native()), before);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.native())) << "the spill file is left behind";
}

TEST(Journal, RollBackRestoresTheFolderByteForByte) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 99u, 2024u})
        for (bool spill : {false, true}) run_random_changes(seed, spill);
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
    fs.commit();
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
