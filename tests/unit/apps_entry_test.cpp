// The installation's entry among the system's programs: its values, the root it goes to, a
// reinstallation rewriting it, the removal taking it away, and the engine listing only runs that
// stand.
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "fake_shell.h"
#include "install/apps_entry.h"
#include "install/engine.h"
#include "language/language.h"
#include "marvenko/fake_game.h"
#include "package/stub.h"
#include "package_builder.h"
#include "platform/memory_settings.h"
#include "test_support.h"

namespace mv {
namespace {

constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Marvenko Uninstall sample Mesa";
constexpr const char* kUninstaller = "D:\\Games\\GTA SA\\Marvenko\\Uninstall sample Mesa.exe";

SettingsRoot other(SettingsRoot root) {
    return root == SettingsRoot::current_user ? SettingsRoot::local_machine : SettingsRoot::current_user;
}

PackageContents installer(const std::string& mod_name_1251) {
    PackageContents p;
    p.header.mod_name.set(mod_name_1251);
    p.header.author.set(utf8_to_cp1251("Автор"));
    p.header.site.set("https://mods.example/lada");
    p.img_imports.resize(2);
    p.img_imports[0].data.size = 3000;
    p.img_imports[1].data.size = 1;
    p.file_copies.resize(1);
    p.file_copies[0].data.size = 24;
    return p;
}

TEST(AppsEntry, KeyNames) {
    struct Case {
        const char* uninstaller;
        const char* key;
    };
    const Case cases[] = {
        {kUninstaller, "Marvenko Uninstall sample Mesa"},
        {"C:/Games/Marvenko/Uninstall mod445 Infernus.EXE", "Marvenko Uninstall mod445 Infernus"},
        {"Uninstall x.exe", "Marvenko Uninstall x"},
        {"C:\\Games\\Marvenko\\Uninstall odd", "Marvenko Uninstall odd"},
    };
    for (const Case& c : cases) EXPECT_EQ(apps_entry_key(c.uninstaller), c.key) << c.uninstaller;
}

TEST(AppsEntry, EstimatedSizeIsTheUninstallerAndTheDataPutIn) {
    struct Case {
        std::uint64_t uninstaller_size;
        std::uint32_t kib;
    };
    // The package puts in 3025 bytes.
    const Case cases[] = {{0, 3}, {47, 3}, {48, 4}, {10000, 13}, {std::uint64_t(1) << 45, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(make_apps_entry(installer("x"), "Mesa", kUninstaller, c.uninstaller_size, "D:\\").size_kib, c.kib)
            << c.uninstaller_size;
}

// Every value, in the root the process may write, and nowhere else.
TEST(AppsEntry, ListsTheInstallationWhereTheProcessMayWrite) {
    for (SettingsRoot root : {SettingsRoot::current_user, SettingsRoot::local_machine}) {
        SCOPED_TRACE(root == SettingsRoot::current_user ? "user" : "elevated");
        MemorySettingsStore store;
        store.programs_root_is = root;
        AppsEntry e = make_apps_entry(installer(utf8_to_cp1251("Жигули 2107")), "Мачта", kUninstaller, 4096,
                                      "D:\\Games\\GTA SA\\");
        ASSERT_TRUE(register_apps_entry(store, e));
        auto value = [&](const char* name) { return store.value(root, kKey, name); };
        EXPECT_EQ(value("DisplayName"), "Жигули 2107 (Мачта)");
        EXPECT_EQ(value("UninstallString"), "\"D:\\Games\\GTA SA\\Marvenko\\Uninstall sample Mesa.exe\"");
        EXPECT_EQ(value("QuietUninstallString"), "\"D:\\Games\\GTA SA\\Marvenko\\Uninstall sample Mesa.exe\" /S");
        EXPECT_EQ(value("DisplayIcon"), kUninstaller);
        EXPECT_EQ(value("InstallLocation"), "D:\\Games\\GTA SA\\");
        EXPECT_EQ(value("Publisher"), "Автор");
        EXPECT_EQ(value("URLInfoAbout"), "https://mods.example/lada");
        EXPECT_EQ(store.number(root, kKey, "EstimatedSize"), 7u);
        EXPECT_EQ(store.number(root, kKey, "NoModify"), 1u);
        EXPECT_EQ(store.number(root, kKey, "NoRepair"), 1u);
        EXPECT_FALSE(store.has_key(other(root), kKey));
        EXPECT_EQ(store.open_keys, 0);
    }
}

TEST(AppsEntry, AReinstallationRewritesTheEntryAndTheRemovalTakesItAway) {
    MemorySettingsStore store;
    const std::string sibling = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Marvenko Uninstall sample Mesa 2";
    store.set_value(SettingsRoot::current_user, sibling, "DisplayName", "another");
    store.set_value(SettingsRoot::local_machine, sibling, "DisplayName", "another");

    // First installed with rights for the machine, then again as the user, without a site.
    store.programs_root_is = SettingsRoot::local_machine;
    ASSERT_TRUE(register_apps_entry(store, make_apps_entry(installer("Old"), "Mesa", kUninstaller, 0, "D:\\GTA")));
    store.set_value(SettingsRoot::local_machine, std::string(kKey) + "\\Extra", "x", "y");
    store.programs_root_is = SettingsRoot::current_user;
    PackageContents again = installer("New");
    again.header.site.set("");
    ASSERT_TRUE(register_apps_entry(store, make_apps_entry(again, "Mesa", kUninstaller, 1 << 20, "D:\\GTA")));
    EXPECT_FALSE(store.has_key(SettingsRoot::local_machine, kKey)) << "listed twice";
    EXPECT_FALSE(store.has_key(SettingsRoot::local_machine, std::string(kKey) + "\\Extra"));
    EXPECT_EQ(store.value(SettingsRoot::current_user, kKey, "DisplayName"), "New (Mesa)");
    EXPECT_EQ(store.value(SettingsRoot::current_user, kKey, "URLInfoAbout"), std::nullopt) << "an old site lingers";
    EXPECT_EQ(store.number(SettingsRoot::current_user, kKey, "EstimatedSize"), 1027u);

    // The removal looks in both roots, and leaves other entries alone.
    store.set_value(SettingsRoot::local_machine, kKey, "DisplayName", "left by an elevated run");
    ASSERT_TRUE(unregister_apps_entry(store, kUninstaller));
    EXPECT_FALSE(store.has_key(SettingsRoot::current_user, kKey));
    EXPECT_FALSE(store.has_key(SettingsRoot::local_machine, kKey));
    EXPECT_TRUE(unregister_apps_entry(store, kUninstaller)) << "nothing left to remove is no failure";
    EXPECT_EQ(store.value(SettingsRoot::current_user, sibling, "DisplayName"), "another");
    EXPECT_EQ(store.value(SettingsRoot::local_machine, sibling, "DisplayName"), "another");

    store.fail_writes = true;
    EXPECT_FALSE(register_apps_entry(store, make_apps_entry(again, "Mesa", kUninstaller, 0, "D:\\GTA")));
    store.fail_deletes = true;
    EXPECT_FALSE(unregister_apps_entry(store, kUninstaller));
}

// Through the engine: an installation is listed once it stands, its removal unlisted; the
// registry refusing either leaves the run a success; a refused run lists nothing.
TEST(AppsEntry, TheEngineListsRunsThatStand) {
    test::TempDir dir;
    FileSystem& files = native_file_system();
    const std::string game = dir.file("game");
    ASSERT_TRUE(tool::make_fake_game(files, game));
    FakeShell shell(files);
    set_language_index(1);
    test::PackageBuilder p;
    p.mod_name = utf8_to_cp1251("Жигули");
    p.site = "https://mods.example/";
    p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", std::string(5000, 'm'))}};
    p.copies = {{"data\\note.txt", std::string(300, 'n'), 1}};
    const std::string exe = p.write(dir.file("mod445.exe"));
    MemorySettingsStore store;
    auto run = [&](const std::string& program, const std::string& folder = {}) {
        EngineRequest req;
        req.fs = &files;
        req.shell = &shell;
        req.executable = program;
        req.package_offset = static_cast<std::uint64_t>(find_stub_constants(files, program)->package_offset);
        req.game_folder = GameFolder(folder.empty() ? game : folder, req.game_index);
        req.chosen_model = ChosenModel::named("Infernus");
        req.settings = &store;
        return apply_package(req);
    };
    const std::string key = std::string(kUninstallListKey) + "\\Marvenko Uninstall mod445 Infernus";

    EngineResult refused = run(exe, dir.file("no game here"));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(store.has_key(SettingsRoot::current_user, key));

    EngineResult installed = run(exe);
    ASSERT_TRUE(installed) << installed.failure().message;
    const std::string uninstaller = installed.outcome().uninstaller;
    EXPECT_EQ(store.value(SettingsRoot::current_user, key, "DisplayName"), "Жигули (Infernus)");
    EXPECT_EQ(store.value(SettingsRoot::current_user, key, "UninstallString"), "\"" + uninstaller + "\"");
    EXPECT_EQ(store.value(SettingsRoot::current_user, key, "InstallLocation"), game);
    const std::uint64_t added = *files.size_of(uninstaller) + 5000 + 300;
    EXPECT_EQ(store.number(SettingsRoot::current_user, key, "EstimatedSize"), (added + 1023) / 1024);

    ASSERT_TRUE(run(uninstaller));
    EXPECT_FALSE(store.has_key(SettingsRoot::current_user, key));

    // A registry that refuses: the installation and its removal still stand.
    store.fail_writes = true;
    installed = run(exe);
    ASSERT_TRUE(installed) << installed.failure().message;
    EXPECT_EQ(test::read_text(game + "\\data\\note.txt"), std::string(300, 'n'));
    store.fail_writes = false;
    store.fail_deletes = true;
    store.set_value(SettingsRoot::current_user, key, "DisplayName", "stale");
    ASSERT_TRUE(run(uninstaller));
    EXPECT_FALSE(files.file_exists(game + "\\data\\note.txt"));
    EXPECT_TRUE(store.has_key(SettingsRoot::current_user, key));
    EXPECT_EQ(store.open_keys, 0);
}

}  // namespace
}  // namespace mv
