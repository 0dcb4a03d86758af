// The finished screen's extras: the site shortcut's bytes, the link addresses, the toolbar
// presence test, and Finish writing shortcuts, remembering the installation type and starting
// the toolbar program of the current language from a file it created itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/site.h"
#include "extras/exit_extras.h"
#include "extras/site_shortcut.h"
#include "extras/toolbar_presence.h"
#include "fake_shell.h"
#include "language/language.h"
#include "platform/memory_settings.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;
using test::native_path;
using test::read_text;
namespace fs = std::filesystem;

void make_read_only(const std::string& path) {
    fs::permissions(native_path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

const std::string kShortcut = "[InternetShortcut]\r\nURL=" + std::string(site_address());

TEST(SiteShortcut, ExactBytesWithoutAFinalLineBreakOverAReadOnlyFile) {
    TempDir dir;
    test::write_file(dir.file("Marvenko.url"), std::string("old and longer content than the new one"));
    make_read_only(dir.file("Marvenko.url"));
    for (int language = 0; language < kLanguageCount; ++language) {
        auto path = write_site_shortcut(native_file_system(), dir.path(), language);
        ASSERT_TRUE(path) << path.message();
        EXPECT_EQ(*path, dir.file("Marvenko.url"));  // one name in every language
        EXPECT_EQ(read_text(*path), kShortcut);
    }
}

TEST(SiteLinks, Addresses) {
    const std::string home(site_address());
    EXPECT_EQ(home_page_address(), home);
    EXPECT_EQ(author_page_address("John Smith"), home + "xtag//Author/John Smith/");
    EXPECT_EQ(uploader_page_address("upl_01"), home + "user/upl_01/");
    EXPECT_EQ(toolbar_page_address(kRussian), home + "toolbar.html");
    for (int language : {kEnglish, kFrench, kGerman}) EXPECT_EQ(toolbar_page_address(language), home + "toolbar_en.html");
}

TEST(ToolbarPresence, EachLanguageLooksAtItsOwnMarker) {
    const std::string clsid(toolbar_clsid());
    struct Case {
        const char* what;
        int language;
        bool clsid_value, russian_key, installed;
    } cases[] = {
        {"English, CLSID value present", kEnglish, true, false, true},
        {"English, nothing present", kEnglish, false, false, false},
        {"English, only the Russian key", kGerman, false, true, false},
        {"Russian, key present", kRussian, false, true, true},
        {"Russian, only the CLSID value", kRussian, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySettingsStore store;
        if (c.clsid_value) store.set_value(kBrowserToolbarKey, clsid, "");
        if (c.russian_key) store.set_value(kRussianToolbarKey, "Installed", "1");
        EXPECT_EQ(toolbar_already_installed(store, c.language), c.installed);
        // The browser's key is made when missing for every language but Russian.
        EXPECT_EQ(store.has_key(kBrowserToolbarKey), c.clsid_value || c.language != kRussian);
        EXPECT_EQ(store.open_keys, 0);
    }
}

// An executable with the two toolbar programs somewhere in it.
struct Toolbars {
    std::string exe;
    ToolbarPositions positions;
};

Toolbars write_toolbars(const TempDir& dir, const std::string& a = "PROGRAM-A", const std::string& b = "PROGRAM-B") {
    ByteWriter w;
    w.raw("MZ stub and package ...");
    ToolbarPositions p;
    p.a = w.bytes().size();
    w.u32(static_cast<std::uint32_t>(a.size()));
    w.raw(a);
    p.b = w.bytes().size();
    w.u32(static_cast<std::uint32_t>(b.size()));
    w.raw(b);
    std::string exe = dir.file("Mod.exe");
    test::write_file(exe, w.take());
    return {exe, p};
}

class FinishTest : public ::testing::Test {
protected:
    FinishTest() : shell(native_file_system()) {
        shell.set_folder(SpecialFolder::favorites, dir.file("Favorites"));
        shell.set_folder(SpecialFolder::desktop, dir.file("Desktop"));
        shell.set_folder(SpecialFolder::temp, dir.file("Temp"));
    }

    ExitRequest request(ExitChoices choices, int language) {
        ExitRequest r;
        r.fs = &native_file_system();
        r.shell = &shell;
        r.settings = &settings;
        r.install_type = 2;
        r.language = language;
        r.executable = toolbars.exe;
        r.toolbar = toolbars.positions;
        r.choices = choices;
        return r;
    }

    TempDir dir;
    FakeShell shell;
    MemorySettingsStore settings;
    Toolbars toolbars = write_toolbars(dir);
};

TEST_F(FinishTest, WithNothingTickedNothingHappens) {
    ExitReport report = finish_extras(request({}, kEnglish));
    EXPECT_TRUE(report.problems.empty());
    EXPECT_FALSE(fs::exists(native_path(dir.file("Favorites"))));
    EXPECT_FALSE(fs::exists(native_path(dir.file("Desktop"))));
    EXPECT_FALSE(fs::exists(native_path(dir.file("Temp"))));
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(settings.opens, 0);
}

TEST_F(FinishTest, EverythingTickedWritesBothShortcutsRemembersTheTypeAndStartsTheLanguagesToolbar) {
    struct Case {
        int language;
        const char* program;
    } cases[] = {{kEnglish, "PROGRAM-A"}, {kRussian, "PROGRAM-B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        shell.opened.clear();
        ExitReport report = finish_extras(request({true, true, true, true}, c.language));
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
        EXPECT_EQ(read_text(dir.file("Favorites\\Marvenko.url")), kShortcut);
        EXPECT_EQ(read_text(dir.file("Desktop\\Marvenko.url")), kShortcut);
        EXPECT_EQ(settings.value("Marvenko", "GTASAInstallType"), "2");
        // Started by its full path, from the file just written.
        EXPECT_EQ(report.toolbar_program, dir.file("Temp\\toolbar.exe"));
        EXPECT_EQ(shell.opened, std::vector<std::string>{dir.file("Temp\\toolbar.exe")});
        EXPECT_EQ(read_text(report.toolbar_program), c.program);
    }
}

TEST_F(FinishTest, AFolderThatCannotBeHadIsReportedAndTheRestIsDone) {
    FakeShell bare(native_file_system());  // no Favorites on this system
    bare.set_folder(SpecialFolder::desktop, dir.file("Desktop"));
    bare.set_folder(SpecialFolder::temp, dir.file("Temp"));
    ExitRequest r = request({true, true, true, false}, kEnglish);
    r.shell = &bare;
    ExitReport report = finish_extras(r);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].find("Favorites"), std::string::npos);
    EXPECT_EQ(read_text(dir.file("Desktop\\Marvenko.url")), kShortcut);
    EXPECT_EQ(bare.opened.size(), 1u);
}

// Refuses to remove one chosen file, as Windows does for a program that is still running.
class StuckFileSystem final : public FileSystem {
public:
    StuckFileSystem(FileSystem& inner, std::string stuck) : inner_(inner), stuck_(std::move(stuck)) {}
    Result<std::unique_ptr<File>> open(const std::string& p, OpenMode m) override { return inner_.open(p, m); }
    bool file_exists(const std::string& p) override { return inner_.file_exists(p); }
    bool folder_exists(const std::string& p) override { return inner_.folder_exists(p); }
    Result<std::uint64_t> size_of(const std::string& p) override { return inner_.size_of(p); }
    Status create_folders(const std::string& p) override { return inner_.create_folders(p); }
    Status remove_file(const std::string& p) override {
        if (p == stuck_) return make_error("cannot delete \"" + p + "\": the file is in use");
        return inner_.remove_file(p);
    }
    Status replace_file(const std::string& f, const std::string& t) override { return inner_.replace_file(f, t); }
    Status set_normal_attributes(const std::string& p) override { return inner_.set_normal_attributes(p); }
    Result<std::vector<std::string>> list_folder(const std::string& p) override { return inner_.list_folder(p); }

private:
    FileSystem& inner_;
    std::string stuck_;
};

TEST_F(FinishTest, AnEarlierToolbarProgramIsReplacedOrLeftAloneUnderAFreshName) {
    const std::string temp = dir.file("Temp");
    const std::string old_program = dir.file("Temp\\toolbar.exe");
    test::write_file(old_program, std::string("an older, longer toolbar program"));
    make_read_only(old_program);
    auto path = extract_toolbar_program(native_file_system(), toolbars.exe, toolbars.positions.a, temp);
    ASSERT_TRUE(path) << path.message();
    EXPECT_EQ(*path, old_program);
    EXPECT_EQ(read_text(*path), "PROGRAM-A");

    StuckFileSystem stuck(native_file_system(), old_program);
    path = extract_toolbar_program(stuck, toolbars.exe, toolbars.positions.b, temp);
    ASSERT_TRUE(path) << path.message();
    EXPECT_EQ(*path, dir.file("Temp\\toolbar-2.exe"));
    EXPECT_EQ(read_text(*path), "PROGRAM-B");
    EXPECT_EQ(read_text(old_program), "PROGRAM-A");  // not written through
}

TEST_F(FinishTest, ADamagedToolbarProgramIsNeitherWrittenNorStarted) {
    struct Case {
        const char* what;
        std::uint64_t position;
        const char* message;
    } cases[] = {
        {"a size larger than the rest of the file", 3, "claims"},
        {"a position past the end", 1 << 20, "no toolbar program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExitRequest r = request({true, false, false, false}, kEnglish);
        r.toolbar.a = c.position;
        ExitReport report = finish_extras(r);
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_NE(report.problems[0].find(c.message), std::string::npos) << report.problems[0];
        EXPECT_TRUE(shell.opened.empty());
        EXPECT_FALSE(fs::exists(native_path(dir.file("Temp\\toolbar.exe"))));
    }
}

TEST(ToolbarProgram, ARelativeTemporaryFolderIsRefused) {
    TempDir dir;
    Toolbars t = write_toolbars(dir);
    auto path = extract_toolbar_program(native_file_system(), t.exe, t.positions.a, "Temp");
    ASSERT_FALSE(path);
    EXPECT_NE(path.message().find("not a full path"), std::string::npos);
}

TEST(ToolbarProgram, AnEmptyProgramGivesNothingToStart) {
    TempDir dir;
    Toolbars t = write_toolbars(dir, "", "B");
    auto path = extract_toolbar_program(native_file_system(), t.exe, t.positions.a, dir.path());
    ASSERT_TRUE(path) << path.message();
    EXPECT_TRUE(path->empty());
}

}  // namespace
}  // namespace mv
