#include <gtest/gtest.h>

#include <climits>

#include "fake_shell.h"
#include "platform/memory_settings.h"
#include "settings/settings.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/registry.h"
#endif

namespace mv {
namespace {

// A clean user: an empty store and a documents folder that does not exist yet.
struct User {
    test::TempDir dir;
    MemorySettingsStore store;
    FakeShell shell{native_file_system()};
    std::string documents = dir.file("profile\\Documents");
    std::string manual = join_path(documents, "Marvenko mods");

    User() { shell.set_folder(SpecialFolder::documents, documents); }

    std::optional<std::string> value(const char* name) const { return store.value("Marvenko", name); }
    StartupSettings startup(int install_mode = 1) {
        StartupSettings s = read_startup_settings(store, shell, native_file_system(), install_mode);
        EXPECT_EQ(store.open_keys, 0) << "a key stayed open";
        return s;
    }
};

const GameRecord& san_andreas() { return *game_record(2); }

TEST(StartupSettings, FirstRunStoresTheDefaults) {
    User u;
    StartupSettings s = u.startup();
    EXPECT_EQ(s.install_type, 1);
    EXPECT_EQ(s.edit1_text, std::nullopt) << "Edit1 keeps \"" << kDesignedGameFolderText << "\"";
    EXPECT_FALSE(s.hide_install_type_controls);
    EXPECT_TRUE(u.store.has_key("Marvenko"));
    EXPECT_EQ(u.value("GTASAInstallType"), "1");
    EXPECT_EQ(u.value("GTASAInstallPath"), "C:\\Program Files\\Grand Theft Auto - San Andreas");
    EXPECT_EQ(u.value("GTASAInstallManualPath"), std::nullopt);
    EXPECT_FALSE(native_file_system().folder_exists(u.manual));
    EXPECT_EQ(read_language(u.store), std::nullopt) << "the chooser must ask";

    // The next run shows what the first one stored.
    EXPECT_EQ(u.startup().edit1_text, "C:\\Program Files\\Grand Theft Auto - San Andreas");
}

TEST(StartupSettings, ManualTypeWithoutFolderMakesTheDefaultFolder) {
    User u;
    u.store.set_value("Marvenko", "GTASAInstallType", "2");
    StartupSettings s = u.startup();
    EXPECT_EQ(s.install_type, 2);
    EXPECT_EQ(s.edit1_text, u.manual);
    EXPECT_TRUE(native_file_system().folder_exists(u.manual)) << "created with its parents";
    EXPECT_EQ(u.value("GTASAInstallManualPath"), u.manual);
    EXPECT_EQ(u.value("GTASAInstallPath"), std::nullopt) << "only the chosen type's folder is touched";
    EXPECT_EQ(u.value("GTASAInstallType"), "2");
}

TEST(StartupSettings, StoredTypeAndFolders) {
    struct Case {
        const char* type;
        int install_mode;
        int install_type;
        const char* edit1;
        bool hidden;
    };
    const Case cases[] = {
        {"1", 1, 1, "D:\\Games\\GTA SA\\", false},
        // Not a number: manual installation.
        {"abc", 1, 0, "E:\\mods", false},
        {" -7 ", 1, -7, "E:\\mods", false},
        // An uninstaller always puts the game back, whatever the player chose for installers.
        {"2", 2, 1, "D:\\Games\\GTA SA\\", true},
        {"abc", 2, 1, "D:\\Games\\GTA SA\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " mode " + std::to_string(c.install_mode));
        User u;
        u.store.set_value("Marvenko", "GTASAInstallType", c.type);
        u.store.set_value("Marvenko", "GTASAInstallPath", "D:\\Games\\GTA SA\\");
        u.store.set_value("Marvenko", "GTASAInstallManualPath", "E:\\mods");
        StartupSettings s = u.startup(c.install_mode);
        EXPECT_EQ(s.install_type, c.install_type);
        EXPECT_EQ(s.edit1_text, c.edit1);
        EXPECT_EQ(s.hide_install_type_controls, c.hidden);
        EXPECT_EQ(u.value("GTASAInstallType"), c.type) << "the stored type is never rewritten";
    }
}

TEST(StartupSettings, SwitchingTypesStoresOnlyDefaults) {
    User u;
    u.store.set_value("Marvenko", "GTASAInstallType", "xyz");
    EXPECT_EQ(u.startup().install_type, 0);
    auto& fs = native_file_system();

    // To automatic with no game folder stored: the default is stored, Edit1 keeps the manual folder.
    EXPECT_EQ(folder_for_switched_type(u.store, u.shell, fs, san_andreas(), 1), std::nullopt);
    EXPECT_EQ(u.value("GTASAInstallPath"), "C:\\Program Files\\Grand Theft Auto - San Andreas");
    EXPECT_EQ(folder_for_switched_type(u.store, u.shell, fs, san_andreas(), 1),
              "C:\\Program Files\\Grand Theft Auto - San Andreas");
    EXPECT_EQ(folder_for_switched_type(u.store, u.shell, fs, san_andreas(), 2), u.manual);
    EXPECT_EQ(u.value("GTASAInstallType"), "xyz");
    EXPECT_EQ(u.store.open_keys, 0);
}

TEST(StartupSettings, FailuresFallBackWithoutStoringNonsense) {
    {
        // No store at all: start as on a first run.
        User u;
        u.store.fail_open = true;
        StartupSettings s = u.startup(2);
        EXPECT_EQ(s.install_type, 1);
        EXPECT_EQ(s.edit1_text, std::nullopt);
        EXPECT_TRUE(s.hide_install_type_controls);
        EXPECT_EQ(read_game_folder(u.store, san_andreas()), "C:\\Program Files\\Grand Theft Auto - San Andreas");
        EXPECT_EQ(read_language(u.store), std::nullopt);
        EXPECT_FALSE(store_language(u.store, 1));
    }
    {
        // No documents folder: the player is asked to choose a folder, and nothing is remembered.
        User u;
        FakeShell no_documents(native_file_system());
        u.store.set_value("Marvenko", "GTASAInstallType", "2");
        StartupSettings s = read_startup_settings(u.store, no_documents, native_file_system(), 1);
        EXPECT_EQ(s.edit1_text, "");
        EXPECT_EQ(u.value("GTASAInstallManualPath"), std::nullopt);
        EXPECT_FALSE(default_manual_folder(no_documents, native_file_system()));
    }
    {
        // The folder cannot be created (a file has its name): offered, but not remembered, so the
        // next run tries again.
        User u;
        test::write_file(u.manual, std::string("not a folder"));
        u.store.set_value("Marvenko", "GTASAInstallType", "2");
        EXPECT_EQ(u.startup().edit1_text, u.manual);
        EXPECT_EQ(u.value("GTASAInstallManualPath"), std::nullopt);
        EXPECT_FALSE(default_manual_folder(u.shell, native_file_system()));
    }
    {
        // A value of another type reads as missing and is replaced by the default.
        User u;
        u.store.set_non_string_value("Marvenko", "GTASAInstallType");
        EXPECT_EQ(u.startup().install_type, 1);
        EXPECT_EQ(u.value("GTASAInstallType"), "1");
    }
    EXPECT_EQ(game_record(0), nullptr);
    EXPECT_EQ(game_record(4), nullptr);
    EXPECT_EQ(game_record(-1), nullptr);
}

// What the game finder and the programs list rely on: the machine's keys apart per view, the user's
// shared by both, keys of other programs read only, and removal of whole subtrees. Checked on the
// in-memory store and, on Windows, on the registry, so that the stand-in keeps to the real thing.
void check_roots_and_views(SettingsStore& store, SettingsView native) {
    const std::string base = "Software\\Marvenko roots", key = base + "\\Game";
    auto read = [&](SettingsRoot root, SettingsView view) -> std::optional<std::string> {
        auto k = store.read_key(root, key, view);
        if (!k) return std::nullopt;
        auto v = (*k)->read_string("Path");
        return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    for (SettingsRoot root : {SettingsRoot::local_machine, SettingsRoot::current_user}) {
        auto k = store.open_root_key(root, key, true);
        ASSERT_TRUE(k) << k.message();
        ASSERT_TRUE((*k)->write_string("Path", root == SettingsRoot::local_machine ? "machine" : "user"));
        ASSERT_TRUE((*k)->write_number("Size", 7));
        (*k)->close();
        ASSERT_TRUE(store.open_root_key(root, key + "\\Sub", true));
    }
    const SettingsView foreign = native == SettingsView::bits64 ? SettingsView::bits32 : SettingsView::bits64;
    EXPECT_EQ(read(SettingsRoot::local_machine, SettingsView::native), "machine");
    EXPECT_EQ(read(SettingsRoot::local_machine, native), "machine");
    EXPECT_EQ(read(SettingsRoot::local_machine, foreign), std::nullopt);
    EXPECT_EQ(read(SettingsRoot::current_user, SettingsView::bits32), "user");
    EXPECT_EQ(read(SettingsRoot::current_user, SettingsView::bits64), "user");

    auto r = store.read_key(SettingsRoot::current_user, key, SettingsView::native);
    ASSERT_TRUE(r);
    EXPECT_FALSE((*r)->write_string("Path", "changed")) << "a key opened for reading takes no values";
    EXPECT_FALSE((*r)->has_value("Missing"));
    EXPECT_FALSE((*r)->read_string("Size")) << "a number is no text";
    r->reset();
    EXPECT_EQ(read(SettingsRoot::current_user, SettingsView::native), "user");
    EXPECT_FALSE(store.read_key(SettingsRoot::current_user, base + "\\Missing", SettingsView::native));

    for (SettingsRoot root : {SettingsRoot::current_user, SettingsRoot::local_machine}) {
        EXPECT_TRUE(store.delete_key(root, base));
        EXPECT_FALSE(store.read_key(root, key + "\\Sub", SettingsView::native)) << "a subkey outlived its key";
        EXPECT_FALSE(store.read_key(root, key, SettingsView::native));
        EXPECT_TRUE(store.delete_key(root, base)) << "a key that is not there";
    }
}

TEST(MemorySettingsStore, RootsAndViews) {
    MemorySettingsStore store;
    check_roots_and_views(store, SettingsView::bits64);
    EXPECT_EQ(store.open_keys, 0);
    // The user's own settings are the current user's keys.
    store.set_value(SettingsRoot::current_user, "Marvenko", "language2", "2");
    EXPECT_EQ(read_language(store), 2);
}

TEST(Settings, LeadingNumber) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {{"1", 1},     {"2", 2},          {"12abc", 12},          {"  \t5", 5},
                          {"+7", 7},    {"-3", -3},        {"abc", 0},             {"", 0},
                          {"- 3", 0},   {"1 2", 1},        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                          {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(leading_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(Settings, LanguageValue) {
    struct Case {
        const char* stored;
        std::optional<int> language;
    };
    const Case cases[] = {{"0", 0},           {"3", 3},           {"03", 3},           {"4", std::nullopt},
                          {"-1", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"", std::nullopt},
                          {"99999999999999", std::nullopt}};
    for (const Case& c : cases) {
        MemorySettingsStore store;
        store.set_value("Marvenko", "language2", c.stored);
        EXPECT_EQ(read_language(store), c.language) << '"' << c.stored << '"';
    }

    MemorySettingsStore store;
    ASSERT_TRUE(store_language(store, 2));
    EXPECT_EQ(store.value("Marvenko", "language2"), "2");
    EXPECT_EQ(read_language(store), 2);
    EXPECT_EQ(store.open_keys, 0);
}

TEST(Settings, GameFolderAndInstallType) {
    MemorySettingsStore store;
    // The key is never created here: the start-up read made it.
    EXPECT_FALSE(store_game_folder(store, san_andreas(), "D:\\GTA\\"));
    EXPECT_FALSE(store.has_key("Marvenko"));
    EXPECT_EQ(read_game_folder(store, san_andreas()), "C:\\Program Files\\Grand Theft Auto - San Andreas");

    // The folder is stored exactly as typed, trailing backslash and all.
    ASSERT_TRUE(store_game_folder(store, san_andreas(), "D:\\Игры\\GTA San Andreas\\"));
    EXPECT_EQ(store.value("Marvenko", "GTASAInstallPath"), "D:\\Игры\\GTA San Andreas\\");
    EXPECT_EQ(read_game_folder(store, san_andreas()), "D:\\Игры\\GTA San Andreas\\");

    ASSERT_TRUE(store_install_type(store, san_andreas(), 2));
    EXPECT_EQ(store.value("Marvenko", "GTASAInstallType"), "2");
    ASSERT_TRUE(store_install_type(store, *game_record(3), -5));
    EXPECT_EQ(store.value("Marvenko", "GTAIVInstallType"), "-5");
    EXPECT_EQ(read_game_folder(store, *game_record(1)), "C:\\Program Files\\Grand Theft Auto - Vice City");
    EXPECT_STREQ(game_record(3)->img_archive, "pc\\models\\cdimages\\vehicles.img");

    store.fail_writes = true;
    EXPECT_FALSE(store_install_type(store, san_andreas(), 1));
    EXPECT_EQ(store.value("Marvenko", "GTASAInstallType"), "2");
    EXPECT_EQ(store.open_keys, 0);
}

#ifdef _WIN32
// The registry store, checked against the raw registry functions in a key of its own that the
// test removes again.
TEST(RegistrySettingsStore, WritesAndReadsTheRegistry) {
    const std::wstring root = L"Software\\Marvenko unit tests\\" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
    struct Cleanup {
        std::wstring key;
        ~Cleanup() {
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
            // Only when no other run still uses it.
            RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Marvenko unit tests");
        }
    } cleanup{root};
    auto store = registry_settings_store(std::string(root.begin(), root.end()));
    const std::wstring key = root + L"\\Marvenko";

    EXPECT_FALSE(store->open_key("Marvenko", false)) << "opening without creating must not create";
    EXPECT_FALSE(store_game_folder(*store, san_andreas(), "D:\\GTA\\"));

    test::TempDir dir;
    FakeShell shell(native_file_system());
    shell.set_folder(SpecialFolder::documents, dir.file("Documents"));
    StartupSettings s = read_startup_settings(*store, shell, native_file_system(), 1);
    EXPECT_EQ(s.install_type, 1);
    EXPECT_EQ(s.edit1_text, std::nullopt);
    ASSERT_TRUE(store_game_folder(*store, san_andreas(), "D:\\Игры\\GTA San Andreas\\"));
    ASSERT_TRUE(store_language(*store, 3));

    auto raw = [&](const wchar_t* name, DWORD* type = nullptr) {
        wchar_t buf[512] = {};
        DWORD bytes = sizeof buf;
        DWORD t = 0;
        LONG err = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &t, buf, &bytes);
        if (type) *type = t;
        return err == ERROR_SUCCESS ? std::wstring(buf) : L"<" + std::to_wstring(err) + L">";
    };
    DWORD type = 0;
    EXPECT_EQ(raw(L"GTASAInstallType", &type), L"1");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw(L"GTASAInstallPath"), L"D:\\\u0418\u0433\u0440\u044b\\GTA San Andreas\\");
    EXPECT_EQ(raw(L"language2", &type), L"3");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    // Values written by other programs: a long text without its terminator, and a number.
    std::wstring long_text(300, L'x');
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegSetValueExW(h, L"GTASAInstallManualPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_text.data()),
                   static_cast<DWORD>(long_text.size() * sizeof(wchar_t)));
    DWORD number = 2;
    RegSetValueExW(h, L"GTASAInstallType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(h);

    auto k = store->open_key("Marvenko", false);
    ASSERT_TRUE(k);
    EXPECT_EQ((*k)->read_string("GTASAInstallManualPath").value(), std::string(300, 'x'));
    EXPECT_TRUE((*k)->has_value("GTASAInstallType"));
    EXPECT_FALSE((*k)->read_string("GTASAInstallType"));
    EXPECT_FALSE((*k)->has_value("missing"));
    (*k)->close();
    EXPECT_FALSE((*k)->write_string("x", "y")) << "a closed key writes nothing";

    // A non-text type reads as missing and becomes the default text.
    EXPECT_EQ(read_startup_settings(*store, shell, native_file_system(), 1).install_type, 1);
    EXPECT_EQ(raw(L"GTASAInstallType", &type), L"1");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

TEST(RegistrySettingsStore, RootsAndViews) {
    const std::wstring root = L"Software\\Marvenko unit tests\\roots " + std::to_wstring(GetCurrentProcessId());
    struct Cleanup {
        std::wstring key;
        ~Cleanup() {
            for (HKEY h : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
                for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
                    HKEY parent = nullptr;
                    if (RegOpenKeyExW(h, L"Software", 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS) continue;
                    RegDeleteTreeW(parent, key.substr(9).c_str());
                    RegDeleteKeyW(parent, L"Marvenko unit tests");
                    RegCloseKey(parent);
                }
            }
        }
    } cleanup{root};
    auto store = registry_settings_store(std::string(root.begin(), root.end()));
    if (!store->open_root_key(SettingsRoot::local_machine, "probe", true))
        GTEST_SKIP() << "this user may not write the machine's keys";
    (void)store->delete_key(SettingsRoot::local_machine, "probe");
    check_roots_and_views(*store, sizeof(void*) == 8 ? SettingsView::bits64 : SettingsView::bits32);

    // Numbers are DWORDs.
    auto k = store->open_root_key(SettingsRoot::current_user, "Numbers", true);
    ASSERT_TRUE(k);
    ASSERT_TRUE((*k)->write_number("NoModify", 0xFFFFFFFEu));
    (*k)->close();
    DWORD type = 0, value = 0, bytes = sizeof value;
    const std::wstring numbers = root + L"\\Numbers";
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, numbers.c_str(), L"NoModify", RRF_RT_ANY, &type, &value, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0xFFFFFFFEu);
}

TEST(NativeShell, DocumentsFolderExists) {
    auto documents = native_shell().special_folder(SpecialFolder::documents);
    ASSERT_TRUE(documents) << documents.message();
    EXPECT_TRUE(native_file_system().folder_exists(*documents)) << *documents;
}
#endif

}  // namespace
}  // namespace mv
