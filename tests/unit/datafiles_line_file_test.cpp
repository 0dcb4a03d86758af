// The line model of the game's text data files and their safe rewrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "datafiles/line_file.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

// Text is cut at each LF, and a CR directly before it goes with it. What follows the last break is
// a line too, even when empty: "A\r\nB\r\n" gives "A", "B" and "", and an empty file gives one
// empty line. That trailing empty line is how the model remembers a final break, because the join
// puts CR LF between lines and not after the last.
TEST(LineModel, SplitsAndJoinsAsTheGameFilesAreKept) {
    const std::string long_line(5000, 'x');
    struct Case {
        const char* name;
        std::string content;
        Lines lines;
        std::string written;  // what a rewrite of these lines gives
    } cases[] = {
        {"CR LF after every line", "A\r\nB\r\n", {"A", "B", ""}, "A\r\nB\r\n"},
        {"no break after the last line", "A\r\nB", {"A", "B"}, "A\r\nB"},
        {"empty file", "", {""}, ""},
        {"only a break", "\r\n", {"", ""}, "\r\n"},
        {"empty lines keep their places", "A\r\n\r\n\r\nB\r\n", {"A", "", "", "B", ""}, "A\r\n\r\n\r\nB\r\n"},
        {"LF only becomes CR LF", "A\nB\n", {"A", "B", ""}, "A\r\nB\r\n"},
        {"a CR not before LF stays in its line", "A\rB\r\r\nC\r", {"A\rB\r", "C\r"}, "A\rB\r\r\nC\r"},
        {"a line is never cut", long_line + "\r\nB", {long_line, "B"}, long_line + "\r\nB"},
        {"NUL and '%' are plain bytes", std::string("a\0b%s\r\n", 7), {std::string("a\0b%s", 5), ""},
         std::string("a\0b%s\r\n", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_lines(c.content), c.lines);
        // Joining undoes the split except for lone LFs: "A\nB\n" comes back as "A\r\nB\r\n", so a
        // rewrite turns the whole file to CR LF.
        EXPECT_EQ(join_lines(c.lines), c.written);
    }
}

// An empty file that claims to be a terabyte long.
class HugeFile final : public File {
public:
    // Reads yield nothing although size() promises 2^40 bytes, so a refusal has to rest on the
    // size alone.
    Result<std::size_t> read_at(std::uint64_t, void*, std::size_t) override { return std::size_t{0}; }
    Status write_at(std::uint64_t, const void*, std::size_t) override { return make_error("read only"); }
    // The value is widened before the shift, since shifting a 32-bit int by 40 is undefined.
    Result<std::uint64_t> size() override { return std::uint64_t{1} << 40; }
    Status sync() override { return {}; }
    Status close() override { return {}; }
};

// Passes everything to the machine's file system, failing the operations a test names. Files in
// `read_only` behave as on Windows: nothing replaces them until their attributes are reset. With
// `huge`, every file opened for reading is a HugeFile.
class FailingFileSystem final : public FileSystem {
public:
    // The switches are independent and start off, so a fresh object behaves like the native file
    // system.
    bool fail_create = false, fail_replace = false, huge = false;
    std::set<std::string> read_only;

    // `fail_create` hits just the exclusive creation of a new file. The original can still be
    // read, so a rewrite gets as far as making its scratch file. `huge` answers before the native
    // call, so the path need not exist.
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (fail_create && mode == OpenMode::create_exclusive) return make_error("disk full");
        if (huge && mode == OpenMode::read) return std::unique_ptr<File>(new HugeFile);
        return fs().open(path, mode);
    }
    bool file_exists(const std::string& path) override { return fs().file_exists(path); }
    bool folder_exists(const std::string& path) override { return fs().folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return fs().size_of(path); }
    Status create_folders(const std::string& path) override { return fs().create_folders(path); }
    Status remove_file(const std::string& path) override { return fs().remove_file(path); }
    // The code under test cannot clear `fail_replace`, whereas a `read_only` refusal ends once
    // set_normal_attributes has run for the same path string as `to`.
    Status replace_file(const std::string& from, const std::string& to) override {
        if (fail_replace) return make_error("sharing violation");
        if (read_only.count(to)) return make_error("access denied");
        return fs().replace_file(from, to);
    }
    // Erasing a path that is not in the set does nothing, so ordinary files pass straight through.
    Status set_normal_attributes(const std::string& path) override {
        read_only.erase(path);
        return fs().set_normal_attributes(path);
    }
    Result<std::vector<std::string>> list_folder(const std::string& path) override { return fs().list_folder(path); }

private:
    static FileSystem& fs() { return native_file_system(); }
};

// Sorted because a folder listing has no guaranteed order. The tests compare the whole list, so a
// leftover scratch file shows up as an extra name.
std::vector<std::string> folder_names(const TempDir& dir) {
    auto names = native_file_system().list_folder(dir.path());
    EXPECT_TRUE(names) << names.message();
    std::sort(names->begin(), names->end());
    return *names;
}

TEST(TextFileRewrite, ReplacesTheFileAndLeavesNoScratchFile) {
    TempDir dir;
    test::write_file(dir.file("data.dat"), "old\r\n");
    auto& fs = native_file_system();
    auto lines = read_text_file(fs, dir.file("data.dat"));
    ASSERT_TRUE(lines) << lines.message();
    // "old\r\n" was read as "old" and "", so the lines are now "new", "old" and "", and the file
    // keeps its final break.
    lines->insert(lines->begin(), "new");
    ASSERT_TRUE(rewrite_text_file(fs, dir.file("data.dat"), *lines));
    EXPECT_EQ(test::read_file(dir.file("data.dat")), Bytes({'n', 'e', 'w', '\r', '\n', 'o', 'l', 'd', '\r', '\n'}));
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"data.dat"});
}

// A file that already bears the scratch name must be neither overwritten nor removed, and it must
// not stop the rewrite, which has to find another name.
TEST(TextFileRewrite, SkipsAScratchNameThatIsTaken) {
    TempDir dir;
    test::write_file(dir.file("data.dat"), "old");
    test::write_file(dir.file("data.dat.mvtmp"), "somebody's");
    ASSERT_TRUE(rewrite_text_file(native_file_system(), dir.file("data.dat"), {"new"}));
    EXPECT_EQ(test::read_file(dir.file("data.dat")), Bytes({'n', 'e', 'w'}));
    EXPECT_EQ(test::read_file(dir.file("data.dat.mvtmp")), Bytes({'s', 'o', 'm', 'e', 'b', 'o', 'd', 'y', '\'', 's'}));
}

// The new text goes to a scratch file that then replaces the original in one step. A failure at
// either point must keep the old bytes and leave no scratch file; when the replace fails, one
// already exists and has to be removed.
TEST(TextFileRewrite, AFailureLeavesTheFileAsItWas) {
    for (bool at_replace : {false, true}) {
        SCOPED_TRACE(at_replace ? "replace fails" : "scratch file cannot be made");
        TempDir dir;
        test::write_file(dir.file("data.dat"), "old\r\n");
        FailingFileSystem fs;
        (at_replace ? fs.fail_replace : fs.fail_create) = true;
        Status s = rewrite_text_file(fs, dir.file("data.dat"), {"new"});
        EXPECT_FALSE(s);
        EXPECT_EQ(test::read_file(dir.file("data.dat")), Bytes({'o', 'l', 'd', '\r', '\n'}));
        EXPECT_EQ(folder_names(dir), std::vector<std::string>{"data.dat"});
        if (!at_replace) {
            // The check can tell beforehand that no scratch file can be made. Nothing is asserted
            // about it for a failing replace.
            EXPECT_FALSE(check_text_file(fs, dir.file("data.dat")));
        }
    }
}

TEST(TextFileRewrite, ClearsReadOnly) {
    TempDir dir;
    test::write_file(dir.file("data.dat"), "old");
    namespace stdfs = std::filesystem;
    // All three write bits go, so the file is read-only for owner, group and others alike.
    stdfs::permissions(dir.native() / "data.dat", stdfs::perms::owner_write | stdfs::perms::group_write |
                                                      stdfs::perms::others_write, stdfs::perm_options::remove);
    auto& fs = native_file_system();
    // A read-only file passes the check because the rewrite can clear that state itself.
    EXPECT_TRUE(check_text_file(fs, dir.file("data.dat")));
    ASSERT_TRUE(rewrite_text_file(fs, dir.file("data.dat"), {"new"}));
    EXPECT_EQ(test::read_file(dir.file("data.dat")), Bytes({'n', 'e', 'w'}));
    EXPECT_NE(stdfs::status(dir.native() / "data.dat").permissions() & stdfs::perms::owner_write, stdfs::perms::none);

    // POSIX lets a rename replace a read-only file, so the native run alone does not show the
    // Windows refusal. Here the replace is denied until the attributes of exactly this path are
    // reset.
    FailingFileSystem windows;
    windows.read_only.insert(dir.file("data.dat"));
    ASSERT_TRUE(rewrite_text_file(windows, dir.file("data.dat"), {"newer"}));
    EXPECT_EQ(test::read_file(dir.file("data.dat")), Bytes({'n', 'e', 'w', 'e', 'r'}));
}

TEST(TextFileRead, RefusesAFileFarLargerThanADataFile) {
    FailingFileSystem fs;
    fs.huge = true;
    // The path exists nowhere: `huge` hands out a HugeFile for any read.
    auto lines = read_text_file(fs, "game\\models\\gta3.img");
    ASSERT_FALSE(lines);
    EXPECT_NE(lines.message().find("too long for a text data file"), std::string::npos) << lines.message();
}

TEST(TextFileCheck, NamesAMissingFileAndChangesNothing) {
    TempDir dir;
    auto& fs = native_file_system();
    // Neither the file nor its folder exists, and the message must still name the file.
    Status missing = check_text_file(fs, dir.file("data\\vehicles.ide"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("vehicles.ide"), std::string::npos);
    EXPECT_FALSE(read_text_file(fs, dir.file("data\\vehicles.ide")));

    test::write_file(dir.file("vehicles.ide"), "x");
    EXPECT_TRUE(check_text_file(fs, dir.file("vehicles.ide")));
    // The check has to clean up after itself: a single name in the folder proves that no scratch
    // file stayed behind.
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"vehicles.ide"});
}

}  // namespace
}  // namespace mv
