#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/diagnostics.h"
#include "fake_shell.h"
#include "platform/memory_settings.h"
#include "settings/game_finder.h"
#include "settings/settings.h"
#include "test_support.h"

namespace mv {
namespace {

constexpr const char* kRetail = "SOFTWARE\\Rockstar Games\\GTA San Andreas\\Installation";
constexpr const char* kStoreEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 12120";
constexpr const char* kClient = "Software\\Valve\\Steam";
constexpr const char* kMultiplayer = "SOFTWARE\\SAMP";
constexpr const char* kStoreGame = "steamapps\\common\\Grand Theft Auto San Andreas";

// The form the finder hands the path box: backslashes only.
std::string win(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A machine with game folders on disk and nothing in the registry yet.
struct Machine {
    test::TempDir dir;
    MemorySettingsStore store;

    // A folder that holds the game's archive.
    std::string game(const std::string& relative) {
        test::write_file(dir.file(relative + "\\models\\gta3.img"), std::string("VER2\0\0\0\0", 8));
        return win(dir.file(relative));
    }
    // A folder with the game's program but no archive.
    std::string not_a_game(const std::string& relative) {
        test::write_file(dir.file(relative + "\\gta_sa.exe"), std::string("MZ"));
        return win(dir.file(relative));
    }
    void retail(const std::string& value, SettingsView view) {
        store.set_value(SettingsRoot::local_machine, kRetail, "ExePath", value, view);
    }
    void store_entry(const std::string& value, SettingsView view = SettingsView::bits32) {
        store.set_value(SettingsRoot::local_machine, kStoreEntry, "InstallLocation", value, view);
    }
    void client(const std::string& value) { store.set_value(SettingsRoot::current_user, kClient, "SteamPath", value); }
    void multiplayer(const std::string& value) {
        store.set_value(SettingsRoot::current_user, kMultiplayer, "gta_sa_exe", value);
    }
    std::optional<std::string> find() {
        auto found = find_game_folder(store, native_file_system());
        EXPECT_EQ(store.open_keys, 0) << "a key stayed open";
        return found;
    }
};

TEST(GameFinder, RegistryValuesBecomeFolders) {
    struct Case {
        const char* value;
        bool names_program;
        const char* folder;
    };
    const Case cases[] = {
        {"\"C:\\Games\\GTA San Andreas\\gta_sa.exe\"", true, "C:\\Games\\GTA San Andreas"},
        {"C:\\Games\\GTA San Andreas\\gta_sa.exe", true, "C:\\Games\\GTA San Andreas"},
        {"  \"D:/Games/GTA SA/GTA_SA.EXE\"  ", true, "D:\\Games\\GTA SA"},
        // A program value that names a folder after all is taken as that folder.
        {"D:\\Games\\GTA SA\\", true, "D:\\Games\\GTA SA"},
        {"E:\\gta_sa.exe", true, "E:\\"},
        {"gta_sa.exe", true, ""},
        {"c:/program files (x86)/steam", false, "c:\\program files (x86)\\steam"},
        {"\"C:\\Games\\GTA San Andreas\\\\\"", false, "C:\\Games\\GTA San Andreas"},
        {"C:\\Games\\\\GTA San Andreas//", false, "C:\\Games\\GTA San Andreas"},
        {"D:\\", false, "D:\\"},
        {"D:", false, "D:\\"},
        {"D:/", false, "D:\\"},
        {"\\\\server\\share\\GTA\\", false, "\\\\server\\share\\GTA"},
        {"\"C:\\Games\\GTA\" --extra", false, "C:\\Games\\GTA"},
        {"\"C:\\Games\\GTA", false, "C:\\Games\\GTA"},
        {"", false, ""},
        {"  \"\"  ", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder_from_registry_value(c.value, c.names_program), c.folder) << c.value;
}

TEST(GameFinder, LibraryList) {
    // The current layout, with the apps each library holds and a comment.
    const char* current = R"("libraryfolders"
{
	// written by the client
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"apps"
		{
			"228980"		"123"
		}
	}
	"1"
	{
		"Path"		"D:\\Games\\Store \"Library\""
		"apps"	{ "12120" "456" }
	}
})";
    EXPECT_EQ(vdf_library_folders(current),
              (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "D:\\Games\\Store \"Library\""}));
    // The older one: numbered folders straight in the outer block, beside other values.
    const char* older = "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                        "\t\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"E:\\\\SteamLibrary\"\n}\n";
    EXPECT_EQ(vdf_library_folders(older), std::vector<std::string>{"E:\\SteamLibrary"});

    // Damaged texts list nothing, however far they got.
    const std::string deep = std::string(100000, '{');
    const char* damaged[] = {
        "\"libraryfolders\" { \"0\" { \"path\" \"C:\\\\Steam\" }",     // a block left open
        "\"libraryfolders\" { \"0\" { \"path\" \"C:\\\\Steam }  }",    // a string left open
        "\"libraryfolders\" { \"0\" { \"path\" \"C:\\\\Steam\" } } }", // a stray brace
        "\"libraryfolders\" { \"0\" { \"path\" } }",                   // a key without a value
        "\"libraryfolders\" { { \"path\" \"C:\\\\Steam\" } }",         // a block without a key
        "\"a\" \"b\" }",
        "\"x\"",
    };
    for (const char* text : damaged) EXPECT_TRUE(vdf_library_folders(text).empty()) << text;
    EXPECT_TRUE(vdf_library_folders("\"k\" " + deep).empty());
    EXPECT_TRUE(vdf_library_folders("").empty());
}

TEST(GameFinder, EverySourceOnItsOwn) {
    struct Case {
        const char* source;
        std::function<void(Machine&, const std::string& game, const std::string& base)> set;
        // Where the game lies below the temporary folder.
        const char* game;
    };
    const Case cases[] = {
        {"retail, 32-bit view, quoted",
         [](Machine& m, const std::string& game, const std::string&) {
             m.retail("\"" + game + "\\gta_sa.exe\"", SettingsView::bits32);
         },
         "Rockstar\\GTA San Andreas"},
        {"retail, 64-bit view, unquoted",
         [](Machine& m, const std::string& game, const std::string&) {
             m.retail(game + "\\gta_sa.exe", SettingsView::bits64);
         },
         "Rockstar\\GTA San Andreas"},
        {"store's uninstall entry, trailing separator",
         [](Machine& m, const std::string& game, const std::string&) { m.store_entry(game + "\\"); },
         "Store\\steamapps\\common\\Grand Theft Auto San Andreas"},
        {"store's uninstall entry, 64-bit view, forward slashes",
         [](Machine& m, const std::string& game, const std::string&) {
             m.store_entry(slashes(game), SettingsView::bits64);
         },
         "Store\\steamapps\\common\\Grand Theft Auto San Andreas"},
        {"store client's own library, as the client writes it",
         [](Machine& m, const std::string&, const std::string& base) { m.client(slashes(base + "\\Store") + "/"); },
         "Store\\steamapps\\common\\Grand Theft Auto San Andreas"},
        {"a library the client's list names",
         [](Machine& m, const std::string&, const std::string& base) {
             m.client(base + "\\Store");
             std::string escaped;
             for (char c : base + "\\Library two") escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
             test::write_file(base + "\\Store\\steamapps\\libraryfolders.vdf",
                              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escaped +
                                  "\"\n\t}\n}\n");
         },
         "Library two\\steamapps\\common\\Grand Theft Auto San Andreas"},
        {"multiplayer client, quoted",
         [](Machine& m, const std::string& game, const std::string&) {
             m.multiplayer("\"" + game + "\\gta_sa.exe\"");
         },
         "Multiplayer\\GTA"},
        {"multiplayer client, unquoted",
         [](Machine& m, const std::string& game, const std::string&) { m.multiplayer(game + "\\gta_sa.exe"); },
         "Multiplayer\\GTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Machine m;
        EXPECT_EQ(m.find(), std::nullopt) << "an empty registry names no folder";
        const std::string game = m.game(c.game);
        c.set(m, game, win(m.dir.path()));
        EXPECT_EQ(m.find(), game);
    }
}

TEST(GameFinder, OrderOfPreferenceAndFoldersWithoutTheGame) {
    Machine m;
    const std::string retail32 = m.game("retail32"), retail64 = m.game("retail64"), entry = m.game("entry");
    const std::string client = win(m.dir.file("client")), library = win(m.dir.file("library"));
    const std::string client_game = m.game("client\\" + std::string(kStoreGame));
    const std::string library_game = m.game("library\\" + std::string(kStoreGame));
    const std::string multiplayer = m.game("multiplayer");
    m.retail(retail32 + "\\gta_sa.exe", SettingsView::bits32);
    m.retail(retail64 + "\\gta_sa.exe", SettingsView::bits64);
    m.store_entry(entry);
    // The entry of the other view repeats a folder: it is tried once.
    m.store_entry(entry + "\\", SettingsView::bits64);
    m.client(client);
    std::string escaped;
    for (char c : library) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    test::write_file(client + "\\steamapps\\libraryfolders.vdf",
                     "\"libraryfolders\" { \"1\" { \"path\" \"" + escaped + "\" } }");
    m.multiplayer(multiplayer + "\\gta_sa.exe");

    const std::vector<std::string> order{retail32, retail64, entry, client_game, library_game, multiplayer};
    EXPECT_EQ(game_folder_candidates(m.store, native_file_system()), order);
    // Each folder in turn loses its archive: the next one is found, down to none at all.
    for (const std::string& folder : order) {
        EXPECT_EQ(m.find(), folder);
        std::filesystem::remove(test::native_path(folder + "\\models\\gta3.img"));
    }
    EXPECT_EQ(m.find(), std::nullopt);

    // A folder with the game's program but not its archive is passed over.
    Machine n;
    MV_IGNORE_WRESTRICT_BEGIN
    n.retail("\"" + n.not_a_game("retail") + "\\gta_sa.exe\"", SettingsView::bits32);
    MV_IGNORE_WRESTRICT_END
    const std::string later = n.game("later");
    n.multiplayer(later + "\\gta_sa.exe");
    EXPECT_EQ(n.find(), later);
}

TEST(GameFinder, UnreadableSourcesArePassedOver) {
    Machine m;
    const std::string library_game = m.game("client\\" + std::string(kStoreGame));
    const std::string client = win(m.dir.file("client"));
    m.client(client);
    // A damaged list of libraries leaves the client's own library.
    test::write_file(client + "\\steamapps\\libraryfolders.vdf", std::string("\"libraryfolders\" { \"0\" { \"path\" \"\xff"));
    // Values that hold no text.
    m.store.set_value(SettingsRoot::local_machine, kRetail, "Other", "x", SettingsView::bits32);
    m.store.set_non_string_value("SOFTWARE\\SAMP", "gta_sa_exe");
    EXPECT_EQ(m.find(), library_game);

    // A list that is no library list at all (a huge file) is not read.
    test::write_file(client + "\\steamapps\\libraryfolders.vdf", std::string(3 << 20, '{'));
    EXPECT_EQ(m.find(), library_game);

    m.store.fail_open = true;
    EXPECT_EQ(m.find(), std::nullopt);
}

// The first run's path box: the found folder is shown and stored; a stored folder or the manual
// type leaves the finder out.
TEST(GameFinder, FirstRunShowsTheFoundFolder) {
    FakeShell shell(native_file_system());
    {
        Machine m;
        const std::string game = m.game("GTA");
        m.multiplayer(game + "\\gta_sa.exe");
        StartupSettings s = read_startup_settings(m.store, shell, native_file_system(), 1);
        EXPECT_EQ(s.edit1_text, game);
        EXPECT_EQ(m.store.value(kSettingsKey, kInstallPathValue), game);
        EXPECT_EQ(m.store.open_keys, 0);
        // An uninstaller with nothing stored looks as well.
        Machine u;
        u.multiplayer(u.game("GTA") + "\\gta_sa.exe");
        EXPECT_EQ(read_startup_settings(u.store, shell, native_file_system(), 2).edit1_text, win(u.dir.file("GTA")));
    }
    {
        Machine m;
        m.multiplayer(m.game("GTA") + "\\gta_sa.exe");
        m.store.set_value(kSettingsKey, kInstallPathValue, "D:\\Mine\\");
        EXPECT_EQ(read_startup_settings(m.store, shell, native_file_system(), 1).edit1_text, "D:\\Mine\\");
    }
    {
        Machine m;
        shell.set_folder(SpecialFolder::documents, m.dir.file("Documents"));
        m.multiplayer(m.game("GTA") + "\\gta_sa.exe");
        m.store.set_value(kSettingsKey, kInstallTypeValue, "2");
        StartupSettings s = read_startup_settings(m.store, shell, native_file_system(), 1);
        EXPECT_EQ(s.edit1_text, m.dir.file("Documents\\Marvenko mods"));
        EXPECT_EQ(m.store.value(kSettingsKey, kInstallPathValue), std::nullopt);
    }
    {
        // Nothing found: the default is stored and Edit1 keeps its designed text, as before.
        Machine m;
        m.multiplayer(m.not_a_game("GTA") + "\\gta_sa.exe");
        EXPECT_EQ(read_startup_settings(m.store, shell, native_file_system(), 1).edit1_text, std::nullopt);
        EXPECT_EQ(m.store.value(kSettingsKey, kInstallPathValue), kDefaultGameFolder);
    }
}

}  // namespace
}  // namespace mv
