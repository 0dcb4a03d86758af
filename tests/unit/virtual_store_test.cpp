// The user's VirtualStore: where the system keeps its copies of the game's files, which of the
// files a run changes have one, and where a run told to change the copies sends each file.
#include <gtest/gtest.h>

#include "fake_shell.h"
#include "faulty_fs.h"
#include "install/virtual_store.h"

namespace mv {
namespace {

constexpr const char* kLocal = "C:\\Users\\player\\AppData\\Local";
constexpr const char* kStore = "C:\\Users\\player\\AppData\\Local\\VirtualStore";

// A Windows shell's folders, as the fake shell gives them.
VirtualStorePlaces windows_places(FileSystem& fs) {
    FakeShell shell(fs);
    shell.set_folder(SpecialFolder::local_app_data, kLocal);
    shell.set_folder(SpecialFolder::program_files, "C:\\Program Files");
    shell.set_folder(SpecialFolder::program_files_x86, "C:\\Program Files (x86)\\");
    shell.set_folder(SpecialFolder::windows, "C:\\Windows");
    return virtual_store_places(&shell);
}

TEST(VirtualStore, TheStoreKeepsCopiesOfTheProtectedFoldersOnly) {
    test::MemoryFileSystem mem;
    const VirtualStorePlaces places = windows_places(mem);
    EXPECT_EQ(places.store, kStore);
    const std::string s = kStore;
    const struct {
        const char* path;
        std::string copy;  // empty: none
    } cases[] = {
        {"C:\\Program Files (x86)\\Rockstar Games\\GTA San Andreas\\data\\handling.cfg",
         s + "\\Program Files (x86)\\Rockstar Games\\GTA San Andreas\\data\\handling.cfg"},
        // As the player may type it: other case, forward slashes, doubled and trailing separators.
        {"c:/PROGRAM FILES//Game\\", s + "\\PROGRAM FILES\\Game"},
        {"C:\\Windows\\Game\\gta3.img", s + "\\Windows\\Game\\gta3.img"},
        {"C:\\Program Files", s + "\\Program Files"},
        {"C:\\Program Files (x86)Other\\Game", ""},
        {"C:\\Program Filesystem\\Game", ""},
        {"D:\\Program Files\\Game", ""},
        {"D:\\Games\\GTA San Andreas\\data\\handling.cfg", ""},
        {"C:\\Users\\player\\Games\\GTA", ""},
        {"Program Files\\Game", ""},
        {"\\\\server\\share\\Program Files\\Game", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(virtual_store_path(places, c.path), c.copy);
    }
    // A system whose shell names no such folders (Linux), or no local application data: no store.
    FakeShell bare(mem);
    EXPECT_TRUE(virtual_store_places(&bare).store.empty());
    bare.set_folder(SpecialFolder::program_files, "C:\\Program Files");
    EXPECT_TRUE(virtual_store_places(&bare).store.empty());
    EXPECT_TRUE(virtual_store_places(nullptr).store.empty());
    EXPECT_EQ(virtual_store_path(virtual_store_places(&bare), "C:\\Program Files\\Game\\gta3.img"), "");
}

TEST(VirtualStore, OnlyExistingRegularFilesAreCopiesAndEachCountsOnce) {
    test::MemoryFileSystem mem;
    const VirtualStorePlaces places = windows_places(mem);
    const std::string game = "C:\\Program Files (x86)\\Game";
    const std::string copy = std::string(kStore) + "\\Program Files (x86)\\Game";
    mem.bytes(copy + "\\data\\handling.cfg") = {'h'};
    ASSERT_TRUE(mem.create_folders(copy + "\\models\\gta3.img"));  // a folder of the name is no copy
    const auto found = find_virtual_store_shadows(
        mem, places,
        {game + "\\data\\handling.cfg", game + "\\DATA\\Handling.cfg", game + "\\models\\gta3.img",
         game + "\\data\\carcols.dat", "D:\\Games\\data\\handling.cfg"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, game + "\\data\\handling.cfg");
    EXPECT_EQ(found[0].shadow, copy + "\\data\\handling.cfg");
    EXPECT_EQ(describe_virtual_store_shadows(found, " "), " " + copy + "\\data\\handling.cfg");
}

// A run told to change the copies reaches each file that has one at its copy, a rewrite's scratch
// file beside it, and everything else where it is.
TEST(VirtualStore, ARunIsSentToTheCopiesAndNothingElseIs) {
    test::MemoryFileSystem mem;
    const std::string game = "C:\\Program Files (x86)\\Game", copy = std::string(kStore) + "\\Program Files (x86)\\Game";
    ShadowFileSystem view(mem, {{game + "\\data\\handling.cfg", copy + "\\data\\handling.cfg"}}, copy);
    const struct {
        std::string path, to;
    } cases[] = {
        {game + "\\data\\handling.cfg", copy + "\\data\\handling.cfg"},
        {game + "/Data//HANDLING.CFG", copy + "\\data\\handling.cfg"},
        {game + "\\data\\handling.cfg.mvtmp", copy + "\\data\\handling.cfg.mvtmp"},
        {game + "\\data\\handling.cfg.MVTMP12", copy + "\\data\\handling.cfg.MVTMP12"},
        {game + "\\data\\handling.cfg.mvtmpx", game + "\\data\\handling.cfg.mvtmpx"},
        {game + "\\data\\handling.cfg.bak", game + "\\data\\handling.cfg.bak"},
        {game + "\\data\\carcols.dat", game + "\\data\\carcols.dat"},
        {game + "\\Marvenko\\undo.journal", game + "\\Marvenko\\undo.journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(view.map(c.path), c.to);
    }
    // The file system's operations go where the map says.
    mem.bytes(copy + "\\data\\handling.cfg") = {'c'};
    mem.bytes(game + "\\data\\handling.cfg") = {'g'};
    EXPECT_EQ(*view.size_of(game + "\\data\\handling.cfg"), 1u);
    ASSERT_TRUE(view.remove_file(game + "\\data\\handling.cfg"));
    EXPECT_FALSE(mem.has(copy + "\\data\\handling.cfg"));
    EXPECT_TRUE(mem.has(game + "\\data\\handling.cfg"));
}

}  // namespace
}  // namespace mv
