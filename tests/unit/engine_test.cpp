// The automatic installation engine on a fake game folder: what an installation changes, that the
// uninstaller it writes puts everything back, the progress arithmetic, and that a run which cannot
// finish leaves the folder exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "archive/img.h"
#include "base/codepage.h"
#include "base/sha256.h"
#include "fake_shell.h"
#include "faulty_fs.h"
#include "img_archives.h"
#include "base/bytes.h"
#include "install/engine.h"
#include "datafiles/vehicle_lines.h"
#include "install/ledger.h"
#include "install/uninstaller_writer.h"
#include "install/virtual_store.h"
#include "journal/journal.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "marvenko/fake_game.h"
#include <nlohmann/json.hpp>
#include "marvenko/hostile.h"
#include "authoring/manifest.h"
#include "models/model_writer.h"
#include "package/package.h"
#include "package/stub.h"
#include "platform/memory_file.h"
#include "package_builder.h"
#include "power_cut_fs.h"
#include "test_support.h"

namespace mv {
namespace {

// Text edit rules read as the codes they store: {begins, replace, pattern, new text}.
using enum MatchCode;
using enum ActionCode;

using test::PackageBuilder;
using test::TempDir;
using test::edit;
using test::model;
namespace fs = std::filesystem;

// Files of a folder with their bytes; an IMG archive as its entries in directory order with their
// whole sectors, since putting an entry back moves its data but not what the game reads.
using Snapshot = std::map<std::string, std::string>;

// A file's bytes without the mark an uninstaller carries behind its package (the installation's
// entry of the ledger, which names its number).
std::string without_mark(std::string bytes) {
    if (bytes.size() < 12 || bytes.compare(bytes.size() - 8, 8, "MVLMARK1") != 0) return bytes;
    const std::uint32_t length = load_u32(reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - 12));
    bytes.resize(bytes.size() - 12 - std::min<std::size_t>(length, bytes.size() - 12));
    return bytes;
}

Snapshot snapshot(const fs::path& root, bool archives_by_entry = true) {
    Snapshot out;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = e.path().lexically_relative(root).generic_string();
        if (e.is_directory()) {
            out[rel + "/"] = "";
            continue;
        }
        Bytes b = test::read_file(e.path().string());
        if (archives_by_entry && e.path().extension() == ".img") {
            auto list = img_list(native_file_system(), e.path().string());
            EXPECT_TRUE(list) << list.message();
            for (std::size_t i = 0; list && i < list->size(); ++i) {
                const auto& entry = (*list)[i];
                std::uint64_t at = std::uint64_t(entry.offset) * kImgSectorSize;
                std::uint64_t n = std::uint64_t(entry.size) * kImgSectorSize;
                out[rel + "|" + std::to_string(i) + "|" + entry.name_text()] =
                    std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
            }
        } else {
            out[rel] = std::string(b.begin(), b.end());
        }
    }
    return out;
}

// The keys on which two snapshots differ, for a readable failure.
std::string differences(const Snapshot& got, const Snapshot& want) {
    std::string out;
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        if (it == got.end()) out += "  missing: " + k + "\n";
        else if (it->second != v) out += "  changed: " + k + "\n";
    }
    for (const auto& [k, v] : got)
        if (!want.count(k)) out += "  added: " + k + "\n";
    return out;
}

// What a power cut and the next start's recovery left, against the state before the run: a cut
// after a removal stood (nothing was undone) leaves its finished state, less the deletion of its
// used uninstaller (inert: the ledger refuses it) and of the empty folder of links.
std::string after_power_cut(Snapshot now, const Snapshot& before, const Snapshot& done, bool undone,
                            const std::string& uninstaller) {
    std::string diff = differences(now, before);
    if (diff.empty() || undone) return diff;
    for (const std::string& left : {uninstaller, std::string("programs/Marvenko/")})
        if (!done.count(left)) now.erase(left);
    return differences(now, done);
}

std::string padded(std::string data) {
    data.resize((data.size() + kImgSectorSize - 1) / kImgSectorSize * kImgSectorSize, '\0');
    return data;
}

std::string z(const std::string& s) { return s + '\0'; }

class RecordingProgress final : public ProgressSink {
public:
    void set_title(const std::string& t) override { title = t; }
    void set_line(const std::string& t) override { lines.push_back(t); }
    int position() const override { return pos; }
    void set_position(int p) override {
        positions.push_back(p - pos);
        pos = p;
    }
    void show() override { shown = true; }
    void hide() override { hidden = true; }
    std::string title;
    std::vector<std::string> lines;
    std::vector<int> positions;
    int pos = 0;
    bool shown = false, hidden = false;
};

class TestEvents final : public EngineEvents {
public:
    void removal_begun() override { removal = true; }
    void changes_made() override { settled = true; }
    bool removal = false;
    bool settled = false;
};

class EngineTest : public ::testing::Test {
public:
    void SetUp() override {
        game = dir.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        // The user's Programs and temporary folders exist before any installer runs.
        fs::create_directories(dir.native() / "programs");
        fs::create_directories(dir.native() / "temp");
        shell.set_folder(SpecialFolder::programs, dir.file("programs"));
        shell.set_folder(SpecialFolder::temp, dir.file("temp"));
        set_language_index(1);
    }

    EngineResult run(const std::string& exe, const std::string& chosen, ProgressSink* progress = nullptr,
                     std::string folder = {}) {
        EngineRequest req;
        req.fs = through ? through : &native_file_system();
        req.shell = shell_through ? shell_through : &shell;
        req.executable = exe;
        auto info = find_stub_constants(native_file_system(), exe);
        EXPECT_TRUE(info);
        req.package_offset = static_cast<std::uint64_t>(info->package_offset);
        req.game_folder = GameFolder(folder.empty() ? game : folder, req.game_index);
        req.chosen_model = ChosenModel::named(chosen);
        req.progress = progress;
        req.events = &window;
        req.mod_loader = mod_loader;
        req.use_virtual_store = use_virtual_store;
        req.uninstaller_home = uninstaller_home;
        return apply_package(req);
    }

    std::string entry(const std::string& name) {
        auto r = img_get_file(native_file_system(), game + "\\models\\gta3.img", name);
        EXPECT_TRUE(r) << r.message();
        return r && *r ? std::string((*r)->begin(), (*r)->end()) : std::string("<missing>");
    }
    std::string file(const std::string& rel) { return test::read_text(game + "\\" + rel); }

    TempDir dir;
    std::string game;
    FakeShell shell{native_file_system()};
    TestEvents window;
    // The file system the runs go through (a fault-injecting one); the machine's when null.
    FileSystem* through = nullptr;
    // A shell that writes through that file system too; `shell` when null.
    Shell* shell_through = nullptr;
    // Runs install as Mod Loader mods.
    bool mod_loader = false;
    // Runs change the user's VirtualStore copies the game reads.
    bool use_virtual_store = false;
    // The original an uninstaller run from a copy names (/UNINSTALLER=).
    std::string uninstaller_home;
    // Mod Loader's files in the game folder (stand-ins).
    void add_mod_loader() { ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), game)); }
    // A shell like `shell` whose shortcuts are written through `fs`.
    std::unique_ptr<FakeShell> shell_on(FileSystem& fs) {
        auto s = std::make_unique<FakeShell>(fs);
        s->set_folder(SpecialFolder::programs, dir.file("programs"));
        s->set_folder(SpecialFolder::temp, dir.file("temp"));
        return s;
    }
};

// What an uninstall leaves different from the state before the installation.
using Adjust = std::function<void(Snapshot&)>;

struct RoundTrip {
    const char* name;
    PackageBuilder package;
    std::string chosen;
    std::function<void(EngineTest&)> check;  // after installing
    Adjust not_undone;
};

std::vector<RoundTrip> round_trips() {
    const std::string img = "models\\gta3.img";
    std::vector<RoundTrip> cases;
    {
        RoundTrip c{"entries for the package's own model", {}, "Admiral", nullptr, nullptr};
        c.package.imports = {{img, "admiral.dff", model("admiral.dff", "new model")}, {img, "admiral.txd", model("admiral.txd", std::string(5000, 't'))}};
        c.check = [](EngineTest& t) {
            EXPECT_EQ(t.entry("admiral.dff"), padded(model("admiral.dff", "new model")));
            EXPECT_EQ(t.entry("admiral.txd"), padded(model("admiral.txd", std::string(5000, 't'))));
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"entries renamed for another model", {}, "Infernus", nullptr, nullptr};
        c.package.imports = {{img, "admiral.dff", model("admiral.dff", "M")}, {img, "admiral.txd", model("admiral.txd", "T")}, {img, "admiral2.txd", model("admiral2.txd", "T2")},
                             {img, "ADMIRAL.DFF", model("ADMIRAL.DFF", "upper")}, {img, "newpart.dff", model("newpart.dff", "N")}};
        c.check = [](EngineTest& t) {
            EXPECT_EQ(t.entry("infernus.dff"), padded(model("infernus.dff", "M")));
            EXPECT_EQ(t.entry("infernus.txd"), padded(model("infernus.txd", "T")));
            EXPECT_EQ(t.entry("infernus2.txd"), padded(model("infernus2.txd", "T2")));
            EXPECT_EQ(t.entry("newpart.dff"), padded(model("newpart.dff", "N")));
            // Other case is another name; matched without case in the archive, it is the Admiral's.
            EXPECT_EQ(t.entry("admiral.dff"), padded(model("admiral.dff", "upper")));
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"tuning parts follow the chosen vehicle or stay out", {}, "Sultan", nullptr, nullptr};
        c.package.model = "Flash";
        c.package.imports = {{img, "exh_a_f.dff", model("exh_a_f.dff", "flash exhaust")}, {img, "nto_b_l.dff", model("nto_b_l.dff", "nitro")}};
        c.check = [](EngineTest& t) {
            EXPECT_EQ(t.entry("exh_a_s.dff"), padded(model("exh_a_s.dff", "flash exhaust")));
            EXPECT_EQ(t.entry("nto_b_l.dff"), "<missing>");
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"loose files old and new", {}, "Admiral", nullptr, nullptr};
        c.package.copies = {{"data\\carcols.dat", "overwritten", 1},
                            {"mod\\new1.txt", "removed again", 1},
                            {"mod\\deeper\\new0.txt", "stays", 0}};
        c.check = [](EngineTest& t) {
            EXPECT_EQ(t.file("data\\carcols.dat"), "overwritten");
            EXPECT_EQ(t.file("mod\\deeper\\new0.txt"), "stays");
        };
        c.not_undone = [](Snapshot& s) {
            s["mod/"] = "";
            s["mod/deeper/"] = "";
            s["mod/deeper/new0.txt"] = "stays";
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"removals and deletions are not undone", {}, "Admiral", nullptr, nullptr};
        c.package.imports = {{img, "admiral.dff", model("admiral.dff", "x")}};
        c.package.removes = {{img, "infernus.txd", model("infernus.txd", "")}};
        c.package.deletes = {"data\\handling.cfg"};
        c.check = [](EngineTest& t) { EXPECT_EQ(t.entry("infernus.txd"), "<missing>"); };
        c.not_undone = [](Snapshot& s) {
            s.erase("data/handling.cfg");
            for (auto it = s.begin(); it != s.end();) {
                it = it->first.find("|infernus.txd") != std::string::npos ? s.erase(it) : std::next(it);
            }
            // Entries behind the removed one move up a slot in the directory.
            Snapshot renumbered;
            int i = 0;
            for (auto& [k, v] : s) {
                if (k.rfind("models/gta3.img|", 0) == 0) continue;
                renumbered[k] = v;
            }
            std::vector<std::pair<int, std::pair<std::string, std::string>>> img;
            for (auto& [k, v] : s)
                if (k.rfind("models/gta3.img|", 0) == 0) {
                    auto a = k.find('|'), b = k.find('|', a + 1);
                    img.push_back({std::stoi(k.substr(a + 1, b - a - 1)), {k.substr(b + 1), v}});
                }
            std::sort(img.begin(), img.end());
            for (auto& [n, e] : img) renumbered["models/gta3.img|" + std::to_string(i++) + "|" + e.first] = e.second;
            s = renumbered;
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"text edits of every action", {}, "Admiral", nullptr, nullptr};
        c.package.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, spl_b_mar_m")},
                                                      {equals, insert_before, z("end"), z("# before end")},
                                                      {contains, insert_after, z("sultan"), z("# after sultan")}})};
        c.check = [](EngineTest& t) {
            std::string s = t.file("data\\carmods.dat");
            EXPECT_NE(s.find("admiral, spl_b_mar_m\r\n"), std::string::npos) << s;
            EXPECT_NE(s.find("# before end\r\nend"), std::string::npos) << s;
            EXPECT_NE(s.find("sultan, nto_b_l, nto_b_s\r\n# after sultan"), std::string::npos) << s;
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"settings lines replaced and added", {}, "Bravura", nullptr, nullptr};
        c.package.lines = {{0, z("null,\tnormal, \t1,\t0,\t0,\t\t-1, 0.6, 0.6,\t\t0")},
                           {1, z("1000.0 2000.0")},
                           {2, z("3,3")},
                           {3, z("nto_b_tw")}};
        c.check = [](EngineTest& t) {
            EXPECT_NE(t.file("data\\handling.cfg").find("BRAVURA\t1000.0 2000.0\r\n"), std::string::npos);
            EXPECT_NE(t.file("data\\carcols.dat").find("bravura,\t3,3\r\n"), std::string::npos);
            // The Bravura has no tuning line: one is added under "mods".
            EXPECT_NE(t.file("data\\carmods.dat").find("mods\r\nbravura,\tnto_b_tw\r\n"), std::string::npos);
        };
        cases.push_back(c);
    }
    {
        RoundTrip c{"every section at once", {}, "Infernus", nullptr, nullptr};
        c.package.thumbnails = {"picture one", "picture two"};
        c.package.imports = {{img, "admiral.dff", model("admiral.dff", "M")}, {img, "admiral.txd", model("admiral.txd", "T")}, {img, "extra.txd", model("extra.txd", "E")}};
        c.package.copies = {{"data\\note.txt", "note", 1}};
        c.package.edits = {edit("data\\vehicles.ide", {{contains, insert_after, z("infernus"), z("# infernus was here")}})};
        c.package.lines = {{1, z("9.0")}, {2, z("1,1")}};
        c.check = [](EngineTest& t) {
            EXPECT_EQ(t.entry("infernus.dff"), padded(model("infernus.dff", "M")));
            EXPECT_EQ(t.file("data\\note.txt"), "note");
        };
        cases.push_back(c);
    }
    return cases;
}

TEST_F(EngineTest, InstallThenUninstallPutsTheGameBack) {
    for (const auto& c : round_trips()) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        Snapshot before = snapshot(fresh.native() / "game");
        std::string exe = c.package.write(dir.file("installer.exe"));

        EngineResult installed = run(exe, c.chosen);
        ASSERT_TRUE(installed) << installed.failure().message;
        c.check(*this);
        const auto& out = installed.outcome();
        ASSERT_FALSE(out.uninstaller.empty());
        EXPECT_EQ(out.uninstaller, game + "\\Marvenko\\Uninstall installer " + c.chosen + ".exe");
        EXPECT_EQ(out.shortcut, dir.file("programs") + "\\Marvenko\\Uninstall installer " + c.chosen + ".lnk");
        EXPECT_TRUE(native_file_system().file_exists(out.shortcut));

        // The uninstaller's package: mode 2, the chosen model, and sections that read to the end.
        auto ufile = native_file_system().open(out.uninstaller, OpenMode::read);
        ASSERT_TRUE(ufile);
        auto u = read_package(**ufile, 4096, 2);
        ASSERT_TRUE(u) << u.message();
        EXPECT_EQ(u->header.install_mode, kUninstallerMode);
        EXPECT_EQ(u->header.model_name.text(), c.chosen);
        EXPECT_EQ(u->header.thumbnail_count, c.package.thumbnails.size());
        // Behind it, nothing but its mark: the installation as the ledger lists it.
        auto mark = read_mark(**ufile);
        ASSERT_TRUE(mark && *mark) << (mark ? "no mark" : mark.message());
        EXPECT_EQ(u->end_offset + format_mark(**mark).size(), *(*ufile)->size());
        EXPECT_EQ(u->header.count(CountField::img_import) + u->header.count(CountField::img_remove),
                  c.package.imports.size());
        ufile->reset();

        // Run the uninstaller from where the installation put it.
        std::string uninstaller = out.uninstaller;
        EngineResult removed = run(uninstaller, c.chosen);
        ASSERT_TRUE(removed) << removed.failure().message;
        EXPECT_TRUE(window.removal);
        EXPECT_FALSE(native_file_system().file_exists(out.shortcut)) << "the shortcut is removed";

        // The used uninstaller is gone; the ledger that says so stays.
        EXPECT_FALSE(native_file_system().file_exists(uninstaller));
        Snapshot after = snapshot(fresh.native() / "game");
        after.erase("Marvenko/");
        after.erase("Marvenko/installations.ledger");
        after.erase("Marvenko/installations.ledger.copy");
        if (c.not_undone) c.not_undone(before);
        EXPECT_EQ(differences(after, before), "");
    }
}

TEST_F(EngineTest, AnInstallerThatChangesNothingWritesNoUninstaller) {
    PackageBuilder p;  // every section empty
    EngineResult r = run(p.write(dir.file("empty.exe")), "Admiral");
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_TRUE(r.outcome().uninstaller.empty());
    EXPECT_FALSE(fs::exists(dir.native() / "game" / "Marvenko"));
    EXPECT_TRUE(window.settled);
}

TEST_F(EngineTest, ProgressWeightsAndThreshold) {
    // Counts 2, 0, 3, 0, 1, 4: total 29, step 100/29; an entry adds 17, a file 10, the rest 3.
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "a")}, {"models\\gta3.img", "admiral.txd", model("admiral.txd", "b")}};
    p.copies = {{"x\\1.txt", "1", 1}, {"x\\2.txt", "2", 1}, {"x\\3.txt", "3", 1}};
    p.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, x")}})};
    p.lines = {{1, z("1.0")}, {2, z("1,1")}, {0, z("null")}, {3, z("x")}};
    RecordingProgress big;
    EngineResult r = run(p.write(dir.file("big.exe"), kProgressWindowThreshold), "Admiral", &big);
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_TRUE(big.shown);
    EXPECT_TRUE(big.hidden);
    EXPECT_EQ(big.title, lang_text(63));
    EXPECT_EQ(big.positions, (std::vector<int>{17, 17, 17, 10, 10, 10, 3, 3, 3, 3, 3}));
    EXPECT_EQ(big.pos, 96);
    EXPECT_EQ(big.lines.at(2), std::string(lang_text(64)) + "(0/2)");

    // An executable of exactly the threshold shows nothing.
    PackageBuilder small;
    small.copies = {{"y.txt", "y", 1}};
    std::string probe = small.write(dir.file("probe.exe"), 4096);
    std::uint64_t package_size = fs::file_size(dir.native() / "probe.exe") - 4096;
    RecordingProgress none;
    ASSERT_TRUE(run(small.write(dir.file("exact.exe"), kProgressWindowThreshold - package_size), "Admiral", &none));
    EXPECT_EQ(fs::file_size(dir.native() / "exact.exe"), kProgressWindowThreshold);
    EXPECT_FALSE(none.shown);
    EXPECT_TRUE(none.positions.empty());
}

TEST_F(EngineTest, RefusedPackagesChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(PackageBuilder&)> make;
        const char* message;
        bool no_access;
    } cases[] = {
        {"climbing path", [](PackageBuilder& p) { p.copies = {{"..\\outside.txt", "x", 1}}; }, "climbs out", false},
        {"absolute path", [](PackageBuilder& p) { p.deletes = {"\\windows\\win.ini"}; }, "is absolute", false},
        {"drive letter", [](PackageBuilder& p) { p.edits = {edit("C:\\boot.ini", {{begins, replace, z("a"), z("b")}})}; }, "names a drive", false},
        {"missing archive", [](PackageBuilder& p) { p.imports = {{"models\\none.img", "a.dff", model("a.dff", "x")}}; }, "none.img", false},
        {"missing text file", [](PackageBuilder& p) { p.edits = {edit("data\\gta.dat", {{begins, replace, z("a"), z("b")}})}; },
         "gta.dat", true},
        {"mode byte 0", [](PackageBuilder& p) { p.mode = 0; p.copies = {{"a.txt", "a", 1}}; }, "mode byte is 0", false},
        {"unknown data file type", [](PackageBuilder& p) { p.lines = {{7, z("x")}}; }, "unknown data file type", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder p;
        p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "first")}};
        c.make(p);
        std::string exe = p.write(dir.file("hostile.exe"));
        Snapshot before = snapshot(dir.native());
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_NE(r.failure().message.find(c.message), std::string::npos) << r.failure().message;
        EXPECT_EQ(r.failure().code == ErrorCode::no_access, c.no_access);
        EXPECT_EQ(differences(snapshot(dir.native()), before), "");
    }
}

// A text file the package edits that cannot be opened stops the run before any change with the
// installer's one fatal message, in the player's language: the Russian one as it has always read.
TEST_F(EngineTest, AMissingTextFileIsNamedInThePlayersLanguage) {
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "first")}};
    p.edits = {edit("data\\gta.dat", {{begins, replace, z("a"), z("b")}})};
    const std::string exe = p.write(dir.file("edits.exe"));
    const std::string path = game + "\\data\\gta.dat";
    const struct {
        int language;
        std::string message;
    } cases[] = {
        {kRussian, "Ошибка! Нет доступа к файлу " + path + " !!!"},
        {kEnglish, "Error! No access to the file " + path + " !!!"},
        {kFrench, "Erreur ! Pas d'accès au fichier " + path + " !!!"},
        {kGerman, "Fehler! Kein Zugriff auf die Datei " + path + " !!!"},
    };
    const Snapshot before = snapshot(dir.native());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        set_language_index(c.language);
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().code, ErrorCode::no_access);
        EXPECT_EQ(r.failure().message, c.message);
        EXPECT_EQ(differences(snapshot(dir.native()), before), "");
    }
    set_language_index(1);
}

// A model file the game could not load stops the installation before the folder is touched (not
// even the journal is begun), with a message in the player's language naming the file; warnings
// let it through, and an uninstaller puts the game's own files back whatever they hold.
TEST_F(EngineTest, ModelsTheGameCannotLoadAreRefusedBeforeAnyChange) {
    const std::string img = "models\\gta3.img";
    const std::string cut_model = [] {
        std::string m = model("admiral.dff", "a download cut short", 6000);
        return m.substr(0, 4000);
    }();
    Bytes ps2 = models::make_model_file("paint.txd", "console");
    store_u32(ps2.data() + 52, 0x00325350);  // the texture's platform: "PS2"
    Bytes vice_city = models::make_model_file("admiral.dff", "older game");
    for (std::size_t at : {std::size_t{8}, std::size_t{20}}) store_u32(vice_city.data() + at, 0x1003FFFF);
    Bytes overclaimed = models::make_model_file("admiral.dff", "its clump claims more");
    store_u32(overclaimed.data() + 4, 100000);
    const Bytes restamped = models::make_geometry_model(0x0800FFFF, false);
    struct Case {
        const char* what;
        std::function<void(PackageBuilder&)> make;
        const char* message;  // English; empty: installs
    } cases[] = {
        {"a model cut short", [&](PackageBuilder& p) { p.imports = {{img, "admiral.dff", cut_model}}; },
         "The mod's file \"admiral.dff\" is incomplete"},
        {"text named as textures", [&](PackageBuilder& p) { p.imports = {{img, "admiral.txd", "not a texture dictionary"}}; },
         "\"admiral.txd\" is not what its name says"},
        {"textures for PlayStation 2, copied loose",
         [&](PackageBuilder& p) { p.copies = {{"models\\generic\\paint.txd", std::string(ps2.begin(), ps2.end()), 1}}; },
         "\"paint.txd\" are made for a console"},
        {"a model of another game's stamp", [&](PackageBuilder& p) {
             p.imports = {{img, "admiral.dff", std::string(vice_city.begin(), vice_city.end())}};
         }, ""},
        {"a model restamped as GTA III's", [&](PackageBuilder& p) {
             p.imports = {{img, "admiral.dff", std::string(restamped.begin(), restamped.end())}};
         }, "\"admiral.dff\" is marked as made for another version"},
        {"a readme named as a model",
         [&](PackageBuilder& p) { p.imports = {{img, "admiral.dff", "GTA car mod readme.\r\nPut it in gta3.img."}}; },
         "\"admiral.dff\" is not what its name says"},
        {"a model whose clump claims more than its chunks", [&](PackageBuilder& p) {
             p.imports = {{img, "admiral.dff", std::string(overclaimed.begin(), overclaimed.end())}};
         }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        PackageBuilder p;
        c.make(p);
        const std::string exe = p.write(dir.file("models.exe"));
        const Snapshot before = snapshot(fresh.native(), false);
        EngineResult r = run(exe, "Admiral");
        if (!*c.message) {
            EXPECT_TRUE(r) << r.failure().message;
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.failure().refused);
        EXPECT_NE(r.failure().message.find(c.message), std::string::npos) << r.failure().message;
        EXPECT_EQ(differences(snapshot(fresh.native(), false), before), "");
    }
    // The same cut model as a file the game owns: an uninstaller puts it back.
    TempDir last;
    game = last.file("game");
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
    PackageBuilder back;
    back.mode = kUninstallerMode;
    back.imports = {{img, "admiral.dff", cut_model}};
    EngineResult r = run(back.write(dir.file("back.exe")), "Admiral");
    EXPECT_TRUE(r) << r.failure().message;
}

TEST_F(EngineTest, AFailureHalfWayPutsEverythingBackByteForByte) {
    // The last loose file cannot be written (its folder would have to be where a file is) after
    // the archive, the uninstaller and other files were already changed.
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "new")}, {"models\\gta3.img", "brandnew.dff", model("brandnew.dff", "n")}};
    p.copies = {{"data\\carcols.dat", "changed", 1}, {"new\\file.txt", "x", 1}, {"data\\handling.cfg\\in.txt", "y", 1}};
    p.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, x")}})};
    std::string exe = p.write(dir.file("installer.exe"));
    Bytes img_before = test::read_file(game + "\\models\\gta3.img");
    Snapshot before = snapshot(dir.native());
    EngineResult r = run(exe, "Admiral");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.failure().restore_failed);
    EXPECT_NE(r.failure().message.find("handling.cfg"), std::string::npos) << r.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native()), before), "");
    EXPECT_TRUE(test::read_file(game + "\\models\\gta3.img") == img_before) << "the archive's bytes are restored";
}

// A reinstallation (the same mod for the same model) first takes the earlier one back, so the
// uninstaller it leaves holds the game's own files; mods installed one over another come out in
// the reverse order, each putting back what the one before it had.
TEST_F(EngineTest, AReinstallationKeepsTheGamesOriginalsForItsUninstaller) {
    const std::string img = "models\\gta3.img";
    PackageBuilder a;
    a.imports = {{img, "admiral.dff", model("admiral.dff", "mod A model")}, {img, "extra_a.dff", model("extra_a.dff", "A only")}};
    a.copies = {{"data\\shared.txt", "from A", 1}, {"data\\a.txt", "A", 1}};
    a.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, nto_b_l")}})};
    a.lines = {{1, "1000.0 2000.0 1.0"}};
    PackageBuilder b;
    b.mod_name = "Other mod";
    b.model = "Infernus";
    b.imports = {{img, "infernus.dff", model("infernus.dff", "mod B model")}, {img, "extra_a.dff", model("extra_a.dff", "B's version")}};
    b.copies = {{"data\\shared.txt", "from B", 1}};
    const std::string exe_a = a.write(dir.file("installer.exe"));
    const std::string exe_b = b.write(dir.file("other.exe"));
    Snapshot original = snapshot(dir.native());
    auto without_installers = [&](Snapshot s) {
        for (auto it = s.begin(); it != s.end();)
            it = it->first.find("Marvenko") != std::string::npos ? s.erase(it) : std::next(it);
        return s;
    };

    // Installed twice, then removed once: the game is as it was.
    ASSERT_TRUE(run(exe_a, "Admiral"));
    Snapshot once = snapshot(dir.native());
    EngineResult again = run(exe_a, "Admiral");
    ASSERT_TRUE(again) << again.failure().message;
    auto without_ledger = [](Snapshot s) {
        s.erase("game/Marvenko/installations.ledger");
        s.erase("game/Marvenko/installations.ledger.copy");
        for (auto& [path, bytes] : s) bytes = without_mark(bytes);
        return s;
    };
    EXPECT_EQ(differences(without_ledger(snapshot(dir.native())), without_ledger(once)), "")
        << "a reinstallation changes nothing but the ledger and the uninstaller's mark";
    ASSERT_TRUE(run(again.outcome().uninstaller, "Admiral"));
    EXPECT_EQ(differences(without_installers(snapshot(dir.native())), without_installers(original)), "");

    // A, then B over an entry and a loose file of A's; B out, then A out.
    EngineResult ra = run(exe_a, "Admiral");
    ASSERT_TRUE(ra) << ra.failure().message;
    Snapshot with_a = snapshot(dir.native());
    EngineResult rb = run(exe_b, "Infernus");
    ASSERT_TRUE(rb) << rb.failure().message;
    EXPECT_EQ(file("data\\shared.txt"), "from B");
    EngineResult out_b = run(rb.outcome().uninstaller, "Infernus");
    ASSERT_TRUE(out_b) << out_b.failure().message;
    EXPECT_EQ(differences(without_installers(snapshot(dir.native())), without_installers(with_a)), "");
    ASSERT_TRUE(run(ra.outcome().uninstaller, "Admiral"));
    EXPECT_EQ(differences(without_installers(snapshot(dir.native())), without_installers(original)), "");
}

// Another tool may have left two or three entries of one name in the archive; the game reads the
// first of them in directory order. The mod goes into that one, the others stay as they are, and
// the uninstaller gives back every byte of the archive.
TEST_F(EngineTest, TheModGoesIntoTheEntryTheGameReadsAndComesOutByteForByte) {
    struct Case {
        const char* name;
        std::vector<std::size_t> at;  // where the duplicates of infernus.dff lie among five entries
    };
    const Case cases[] = {
        {"two: first and middle", {0, 2}}, {"two: middle and last", {2, 4}}, {"two: first and last", {0, 4}},
        {"three: first, middle, last", {0, 2, 4}}, {"three: side by side at the end", {2, 3, 4}},
        {"three: side by side at the start", {0, 1, 2}},
    };
    PackageBuilder p;
    p.model = "Infernus";
    const std::string mod_model = model("infernus.dff", "the mod's model", 3000);
    p.imports = {{"models\\gta3.img", "infernus.dff", mod_model},
                 {"models\\gta3.img", "infernus.txd", model("infernus.txd", "new texture")}};
    const std::string exe = p.write(dir.file("installer.exe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A game of its own each time: an uninstaller left from the case before would be run first.
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        const std::string archive = game + "\\models\\gta3.img";
        std::vector<test::Spec> specs;
        // Blocks of one and two sectors without gaps between them, so that every byte can come back.
        std::uint32_t next = 1;
        for (std::uint32_t i = 0; i < 5; ++i) {
            specs.push_back({next, 1 + i % 2, "other" + std::to_string(i) + ".txd"});
            next += 1 + i % 2;
        }
        for (std::size_t k = 0; k < c.at.size(); ++k)
            specs[c.at[k]].name = k == 0 ? "infernus.dff" : k == 1 ? "INFERNUS.DFF" : "Infernus.dff";
        const Bytes before = test::make_archive(specs);
        test::write_file(archive, before);
        // The check for authors says so: the first is replaced, the others stay.
        PackageContents contents;
        contents.header.model_name.set("Infernus");
        contents.img_imports = {{LengthText::composed("models\\gta3.img"), fixed_entry_name("infernus.dff"), {}}};
        auto warnings =
            game_read_warnings(native_file_system(), game, contents, kSanAndreas, ChosenModel::named("Infernus"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "models\\gta3.img holds " + std::to_string(c.at.size()) +
                                   " entries named \"infernus.dff\": the game reads the first, which the "
                                   "installation replaces; the others stay");

        EngineResult installed = run(exe, "Infernus");
        ASSERT_TRUE(installed) << installed.failure().message;
        const Bytes with_mod = test::read_file(archive);
        const auto dir_before = test::directory_of(before), dir_after = test::directory_of(with_mod);
        ASSERT_EQ(dir_after.size(), 6u);  // the texture is added at the end
        for (std::size_t i = 0; i < 5; ++i) {
            const bool read = i == c.at[0];
            if (read) {
                EXPECT_EQ(test::block_of(with_mod, dir_after[i]), test::padded(test::bytes_of(mod_model)));
            } else {
                EXPECT_EQ(std::memcmp(&dir_after[i], &dir_before[i], sizeof dir_before[i]), 0) << "entry " << i;
                EXPECT_EQ(test::block_of(with_mod, dir_after[i]), test::block_of(before, dir_before[i]))
                    << "entry " << i;
            }
        }
        EngineResult removed = run(installed.outcome().uninstaller, "Infernus");
        ASSERT_TRUE(removed) << removed.failure().message;
        const Bytes after = test::read_file(archive);
        std::size_t first_difference = 0;
        while (first_difference < std::min(after.size(), before.size()) && after[first_difference] == before[first_difference])
            ++first_difference;
        EXPECT_TRUE(after == before) << "the archive's bytes are restored: " << after.size() << " bytes for "
                                     << before.size() << ", the first difference at " << first_difference;
    }
}

// An installer's removal of an entry takes out every entry of the name, or the game would read
// the next one; the rest of the directory keeps its order.
TEST_F(EngineTest, ARemovedEntryIsGoneWhateverItsDuplicates) {
    const std::string archive = game + "\\models\\gta3.img";
    test::write_file(archive, test::make_archive({{1, 1, "infernus.txd"}, {2, 1, "a.dff"}, {3, 1, "INFERNUS.TXD"},
                                                  {4, 1, "b.dff"}, {5, 1, "Infernus.txd"}}));
    PackageBuilder p;
    p.removes = {{"models\\gta3.img", "infernus.txd", ""}};
    EngineResult r = run(p.write(dir.file("installer.exe")), "Admiral");
    ASSERT_TRUE(r) << r.failure().message;
    auto dir_after = test::directory_of(test::read_file(archive));
    ASSERT_EQ(dir_after.size(), 2u);
    EXPECT_EQ(dir_after[0].name_text(), "a.dff");
    EXPECT_EQ(dir_after[1].name_text(), "b.dff");
}

// An earlier installation's uninstaller that cannot be read is not overwritten: the originals it
// holds would be lost. Nothing changes, and the player is told what to do.
TEST_F(EngineTest, AnUnreadableEarlierUninstallerStopsAReinstallation) {
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod model")}};
    std::string exe = p.write(dir.file("installer.exe"));
    EngineResult first = run(exe, "Admiral");
    ASSERT_TRUE(first);
    fs::resize_file(test::native_path(first.outcome().uninstaller), test::kStandInStubSize + 10);
    Snapshot before = snapshot(dir.native(), false);
    EngineResult second = run(exe, "Admiral");
    ASSERT_FALSE(second);
    EXPECT_FALSE(second.failure().restore_failed);
    EXPECT_NE(second.failure().message.find("Uninstall installer Admiral.exe"), std::string::npos) << second.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native(), false), before), "");
}

// Paths as packages write them: "/" as well as "\\", any case, Windows-1251 names. Two spellings
// of one archive are one archive (on Linux too, where the game folder's names are found without
// regard to case), and every path is decoded alike.
TEST_F(EngineTest, EveryPackagePathIsTakenAsWindowsWouldTakeIt) {
    const std::string cyrillic = "data\\Пример.txt";
    test::write_file(game + "\\" + cyrillic, std::string("old line\r\nkeep\r\n"));
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "first spelling")},
                 {"MODELS/GTA3.IMG", "extra.dff", model("extra.dff", "second spelling")},
                 {"models//gta3.img", "admiral.txd", model("admiral.txd", "third spelling")}};
    p.copies = {{"data/sub/deep/x.txt", "deep", 1}};
    p.edits = {edit(utf8_to_cp1251(cyrillic), {{begins, replace, z("old line"), z("new line")}}),
               edit("data/carmods.dat", {{begins, replace, z("admiral,"), z("admiral, x")}})};
    const std::string exe = p.write(dir.file("installer.exe"));
    Snapshot before = snapshot(dir.native(), false);
    EngineResult r = run(exe, "Admiral");
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_EQ(entry("admiral.dff"), padded(model("admiral.dff", "first spelling")));
    EXPECT_EQ(entry("extra.dff"), padded(model("extra.dff", "second spelling")));
    EXPECT_EQ(entry("admiral.txd"), padded(model("admiral.txd", "third spelling")));
    auto list = img_list(native_file_system(), game + "\\models\\gta3.img");
    ASSERT_TRUE(list) << "the archive is whole: " << list.message();
    EXPECT_EQ(file("data\\sub\\deep\\x.txt"), "deep");
    EXPECT_EQ(file(cyrillic), "new line\r\nkeep\r\n");
    EXPECT_NE(file("data\\carmods.dat").find("admiral, x"), std::string::npos);
    ASSERT_TRUE(run(r.outcome().uninstaller, "Admiral"));
    // Byte for byte, the archive too: the saved entries went back into the gaps they had left,
    // the added ones were taken out and the space at the end was cut off.
    Snapshot after = snapshot(dir.native(), false);
    for (auto it = after.begin(); it != after.end();)
        it = it->first.find("Marvenko") != std::string::npos ? after.erase(it) : std::next(it);
    // An uninstaller deletes the files it added, and the folders made for them.
    EXPECT_EQ(differences(after, before), "");
}

// Waiting for the disk is what a run costs on a player's machine: an installation and its removal
// wait as often for 40 entries as for 2 (the archive's puts go in as one batch and the journal's
// records in groups), and the removal still gives the archive back byte for byte.
// The shell of a system that makes no Start-menu links (the tool on Linux, as bench/install-cycle.sh
// runs it).
class NoLinksShell final : public Shell {
public:
    explicit NoLinksShell(Shell& inner) : inner_(inner) {}
    Result<std::string> special_folder(SpecialFolder which) override { return inner_.special_folder(which); }
    Status open_address(const std::string& address) override { return inner_.open_address(address); }

private:
    Shell& inner_;
};

TEST_F(EngineTest, FlushesDoNotGrowWithTheEntriesOfAPackage) {
    const std::string archive = game + "\\models\\gta3.img";
    auto stock = img_list(native_file_system(), archive);
    ASSERT_TRUE(stock && stock->size() > 40);
    const Bytes original = test::read_file(archive);
    NoLinksShell no_links(shell);
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "with a Start-menu link" : "without a Start-menu link");
        shell_through = links ? nullptr : &no_links;
        std::map<std::size_t, std::pair<std::uint64_t, std::uint64_t>> syncs;
        for (std::size_t n : {2u, 40u}) {
            SCOPED_TRACE(std::to_string(n) + " entries");
            PackageBuilder p;
            for (std::size_t i = 0; i < n; ++i) {
                const std::string name = (*stock)[i].name_text();
                p.imports.push_back({"models\\gta3.img", name, model(name, "batch " + name, 3000 + 700 * i)});
            }
            const std::string exe = p.write(dir.file("installer" + std::to_string(n) + ".exe"));
            test::FaultyFileSystem counted(native_file_system());
            through = &counted;
            EngineResult installed = run(exe, "Admiral");
            const std::uint64_t install_syncs = counted.syncs();
            ASSERT_TRUE(installed) << installed.failure().message;
            EngineResult removed = run(installed.outcome().uninstaller, "Admiral");
            through = nullptr;
            ASSERT_TRUE(removed) << removed.failure().message;
            syncs[n] = {install_syncs, counted.syncs() - install_syncs};
            EXPECT_EQ(test::read_file(archive), original);
            // The next run starts where this one did: no uninstaller to run first (the removal
            // deleted it), no ledger, no Start-menu folder already made.
            EXPECT_FALSE(native_file_system().file_exists(installed.outcome().uninstaller));
            fs::remove_all(dir.native() / "game" / "Marvenko");
            fs::remove_all(dir.native() / "programs" / "Marvenko");
        }
        EXPECT_EQ(syncs[2], syncs[40]);
        // What the commit protocol needs and no more (docs/architecture.md lists them): the journal
        // before each batch of changes and each changed file once, at most seven files' flushes
        // (counted here) beside the one of the journal's folder, eight in all. The Start-menu link
        // and its folder are said with the first records and cost no wait of their own; the link
        // written is one more file the commit syncs.
        EXPECT_LE(syncs[40].first, links ? 8u : 7u);
        EXPECT_LE(syncs[40].second, 7u);
    }
    shell_through = nullptr;
}

// A run reads each archive's directory once, whatever its parts: the checks, the changes, the
// digests the ledger keeps and a removal taken out first all look through the one session, however
// the package spells the archive's path.
TEST_F(EngineTest, ARunReadsEachArchiveDirectoryOnce) {
    PackageBuilder a;
    a.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod A")},
                 {"MODELS\\Gta3.IMG", "extra_a.dff", model("extra_a.dff", "A only")}};
    PackageBuilder b;
    b.mod_name = "Other mod";
    b.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod B")}};
    const std::string exe_a = a.write(dir.file("installer.exe"));
    const std::string exe_b = b.write(dir.file("other.exe"));
    std::string uninstall_a, uninstall_b;
    struct Step {
        const char* what;
        std::function<EngineResult()> go;
    };
    const Step steps[] = {
        {"installation", [&] { return run(exe_a, "Admiral"); }},
        {"reinstallation, the earlier one taken out first", [&] { return run(exe_a, "Admiral"); }},
        {"a second mod over the first", [&] { return run(exe_b, "Admiral"); }},
        {"removal of the one below", [&] { return run(uninstall_a, "Admiral"); }},
        {"removal of the last", [&] { return run(uninstall_b, "Admiral"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = img_directories_read();
        EngineResult r = step.go();
        ASSERT_TRUE(r) << r.failure().message;
        EXPECT_EQ(img_directories_read() - before, 1u);
        if (!r.outcome().uninstaller.empty())
            (r.outcome().uninstaller.find("other") != std::string::npos ? uninstall_b : uninstall_a) =
                r.outcome().uninstaller;
    }
}

TEST_F(EngineTest, AThreeCharacterGameFolderGetsNoSecondBackslash) {
    // "gm\" is three characters: the archive path is appended directly, loose files after a
    // backslash of their own.
    fs::path old = fs::current_path();
    fs::current_path(dir.native());
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), "gm"));
    EXPECT_EQ(check_game_folder(native_file_system(), "gm\\", kSanAndreas), std::nullopt);
    EXPECT_EQ(check_game_folder(native_file_system(), "", kSanAndreas), Text::no_folder);
    EXPECT_EQ(check_game_folder(native_file_system(), dir.file("nothing"), kSanAndreas), Text::no_game);
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "short")}};
    p.copies = {{"data\\short.txt", "s", 1}};
    EngineResult r = run(p.write(dir.file("installer.exe")), "Admiral", nullptr, "gm\\");
    // A folder of three characters or fewer without its backslash is a folder like any other: the
    // removal finds what the installation wrote as it left it.
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), "g"));
    EngineResult in_g = run(p.write(dir.file("installer.exe")), "Admiral", nullptr, "g");
    ASSERT_TRUE(in_g) << in_g.failure().message;
    EngineResult out_g = run("g\\Marvenko\\Uninstall installer Admiral.exe", "Admiral", nullptr, "g");
    fs::current_path(old);
    ASSERT_TRUE(out_g) << out_g.failure().message;
    EXPECT_EQ(out_g.outcome().notice, "") << "nothing was changed by anyone else";
    EXPECT_FALSE(fs::exists(dir.native() / "g" / "data" / "short.txt"));
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_TRUE(fs::exists(dir.native() / "gm" / "data" / "short.txt"));
    auto got = img_get_file(native_file_system(), dir.file("gm\\models\\gta3.img"), "admiral.dff");
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(std::string((*got)->begin(), (*got)->end()), padded(model("admiral.dff", "short")));
}

// Every file and folder under a folder with its exact bytes (archives included byte for byte).
Snapshot raw_snapshot(const fs::path& root) { return snapshot(root, false); }

// When each file was last written: a run refused before its first change writes nothing at all,
// not even the same bytes back.
std::map<std::string, fs::file_time_type> write_times(const fs::path& root) {
    std::map<std::string, fs::file_time_type> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = e.last_write_time();
    return out;
}

// A folder put back as it was saved, between runs that may have changed it.
void copy_folder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

TEST_F(EngineTest, HostilePackagesAreRefusedAndChangeNothing) {
    // The whole prefix is compared: the game, the installer, the Programs and temporary folders.
    auto cases = tool::hostile_cases();
    ASSERT_GT(cases.size(), 90u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.what);
        std::string exe = dir.file("hostile.exe");
        ASSERT_TRUE(tool::write_hostile_installer(native_file_system(), exe, tool::stand_in_stub(), c.package));
        Snapshot before = raw_snapshot(dir.native());
        const auto times = write_times(test::native_path(game));
        EngineResult r = run(exe, "Admiral");
        if (!c.installs) {
            ASSERT_FALSE(r);
            EXPECT_NE(r.failure().message.find(c.expect), std::string::npos) << r.failure().message;
            EXPECT_FALSE(r.failure().restore_failed);
            EXPECT_EQ(differences(raw_snapshot(dir.native()), before), "");
            EXPECT_TRUE(write_times(test::native_path(game)) == times) << "a refused run wrote to a file of the game";
            continue;
        }
        ASSERT_TRUE(r) << r.failure().message;
        auto got = img_get_file(native_file_system(), game + "\\models\\gta3.img", c.entry_name);
        ASSERT_TRUE(got && *got);
        std::string data(c.entry_data.begin(), c.entry_data.end());
        EXPECT_EQ(std::string((*got)->begin(), (*got)->end()), padded(data));
        auto list = img_list(native_file_system(), game + "\\models\\gta3.img");
        ASSERT_TRUE(list);
        EXPECT_EQ(std::count_if(list->begin(), list->end(),
                                [&](const ImgDirectoryEntry& e) { return e.name_text() == c.entry_name; }),
                  1)
            << "the full-width name is one entry, replaced in place";
        // Its uninstaller removes it again.
        ASSERT_TRUE(run(r.outcome().uninstaller, "Admiral"));
        EXPECT_TRUE(img_get_file(native_file_system(), game + "\\models\\gta3.img", c.entry_name).value() == std::nullopt);
    }
}

// A package that goes through every kind of change: entries replaced, added (moving the lowest
// block) and removed, loose files overwritten, created in new folders and deleted, text edits and
// settings lines, and an uninstaller with its shortcut.
PackageBuilder every_change() {
    PackageBuilder p;
    p.thumbnails = {"picture"};
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "replaced model")},
                 {"models\\gta3.img", "admiral.txd", model("admiral.txd", std::string(7000, 'x'))},
                 {"models\\gta3.img", "brandnew.dff", model("brandnew.dff", "added")}};
    p.removes = {{"models\\gta3.img", "infernus.txd", model("infernus.txd", "")}};
    p.copies = {{"readme.txt", "overwritten", 1}, {"mod\\sub\\new.txt", "created", 1}};
    p.deletes = {"old.txt"};
    p.edits = {edit("data\\carmods.dat",
                    {{begins, replace, z("admiral,"), z("admiral, x")}, {equals, insert_after, z("mods"), z("# added")}})};
    p.lines = {{1, z("1000.0 2000.0")}, {2, z("3,3")}};
    return p;
}

struct FailurePoints {
    std::uint64_t tried = 0;
    std::uint64_t passed_over = 0;  // failures the run may step round (see below)
};

// Runs `exe` once for every k, failing the k-th change to the disk (write, resize, opening for
// writing, removal, rename, folder made or removed). Each run must fail, tell what failed, and
// leave the prefix (game, Programs and temporary folders, installer) byte for byte as it was. Two
// failures may be stepped round, with the job then done in full: a scratch name that cannot be
// created (the next free name is taken) and the Start-menu shortcut (the installation goes on
// without it).
FailurePoints fail_every_change(EngineTest& t, const std::string& exe, const fs::path& saved) {
    test::FaultyFileSystem counting(native_file_system());
    t.through = &counting;
    const Snapshot before = raw_snapshot(t.dir.native());
    EngineResult full = t.run(exe, "Admiral");
    EXPECT_TRUE(full) << full.failure().message;
    const Snapshot done = raw_snapshot(t.dir.native());
    FailurePoints points;
    points.tried = counting.changes();
    EXPECT_GT(points.tried, 20u);
    copy_folder(saved, t.dir.native());
    for (std::uint64_t k = 1; k <= points.tried; ++k) {
        SCOPED_TRACE("change " + std::to_string(k) + " of " + std::to_string(points.tried) + " fails");
        test::FaultyFileSystem faulty(native_file_system());
        faulty.fail_changes_at({k});
        t.through = &faulty;
        EngineResult r = t.run(exe, "Admiral");
        Snapshot after = raw_snapshot(t.dir.native());
        std::string diff;
        if (r) {
            ++points.passed_over;
            Snapshot want = done;
            // A used uninstaller and an empty folder of links are deleted once the removal stands;
            // one that cannot be is inert (the ledger refuses it) and goes at the next run.
            for (const char* left : {"game/Marvenko/Uninstall installer Admiral.exe", "programs/Marvenko/"})
                if (!want.count(left)) after.erase(left);
            if (r.outcome().shortcut.empty() && !full.outcome().shortcut.empty())
                for (auto it = want.begin(); it != want.end();)
                    it = it->first.rfind("programs/Marvenko", 0) == 0 ? want.erase(it) : std::next(it);
            diff = differences(after, want);
            EXPECT_EQ(diff, "") << "a run that went on past a failure must still do the whole job";
        } else {
            const auto& f = r.failure();
            EXPECT_FALSE(f.restore_failed) << f.message;
            EXPECT_TRUE(f.message.find("injected fault") != std::string::npos || f.code == ErrorCode::no_access) << f.message;
            diff = differences(after, before);
            EXPECT_EQ(diff, "") << f.message;
        }
        if (!diff.empty() || r) copy_folder(saved, t.dir.native());
    }
    t.through = nullptr;
    return points;
}

// fail_every_change for the installation of `exe` from the prefix as it is, then for the removal by
// its uninstaller from the installed state (the uninstaller runs as one, whatever `t.mod_loader`).
std::pair<FailurePoints, FailurePoints> fail_every_change_both_ways(EngineTest& t, const std::string& exe) {
    TempDir saved;
    fs::path pristine = saved.native() / "pristine";
    fs::copy(t.dir.native(), pristine, fs::copy_options::recursive);
    FailurePoints install = fail_every_change(t, exe, pristine);

    EngineResult installed = t.run(exe, "Admiral");
    EXPECT_TRUE(installed) << installed.failure().message;
    if (!installed) return {install, {}};
    const bool mod_loader = t.mod_loader;
    t.mod_loader = false;
    fs::path installed_copy = saved.native() / "installed";
    fs::copy(t.dir.native(), installed_copy, fs::copy_options::recursive);
    FailurePoints removal = fail_every_change(t, installed.outcome().uninstaller, installed_copy);
    t.mod_loader = mod_loader;
    return {install, removal};
}

TEST_F(EngineTest, AFailedWriteAtAnyPointOfAnInstallationOrRemovalLosesNothing) {
    test::write_file(game + "\\readme.txt", std::string("the player's own readme"));
    test::write_file(game + "\\old.txt", std::string("deleted by the mod"));
    std::string exe = every_change().write(dir.file("installer.exe"));
    auto [install, removal] = fail_every_change_both_ways(*this, exe);
    // The figures for the record.
    std::printf("failure points: installation %llu (%llu stepped round), removal %llu (%llu stepped round)\n",
                static_cast<unsigned long long>(install.tried), static_cast<unsigned long long>(install.passed_over),
                static_cast<unsigned long long>(removal.tried), static_cast<unsigned long long>(removal.passed_over));
}

TEST_F(EngineTest, AFailureWhilePuttingBackIsReportedNotHidden) {
    test::write_file(game + "\\readme.txt", std::string("the player's own readme"));
    test::write_file(game + "\\old.txt", std::string("deleted by the mod"));
    std::string exe = every_change().write(dir.file("installer.exe"));
    test::FaultyFileSystem counting(native_file_system());
    through = &counting;
    ASSERT_TRUE(run(exe, "Admiral"));
    const std::uint64_t n = counting.changes();
    // Again on the installed game (installing twice is legal): a change half way fails, and so
    // does every change after it, the roll-back's included, as on a disk that went away.
    std::set<std::uint64_t> from_half_way;
    for (std::uint64_t k = n / 2; k < n / 2 + 1000; ++k) from_half_way.insert(k);
    test::FaultyFileSystem faulty(native_file_system());
    faulty.fail_changes_at(from_half_way);
    through = &faulty;
    const Snapshot before = snapshot(dir.native(), false);
    EngineResult r = run(exe, "Admiral");
    through = nullptr;
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.failure().restore_failed);
    // What could not be put back is kept, and the player is told where; once the disk works again
    // the next start puts everything back.
    const std::string::size_type at = r.failure().message.find(game + "\\Marvenko\\undo-");
    ASSERT_NE(at, std::string::npos) << r.failure().message;
    const std::string journal = r.failure().message.substr(at, r.failure().message.find_first_of("\"\n", at) - at);
    EXPECT_TRUE(native_file_system().file_exists(journal)) << journal;
    Recovery later = recover_game_folder(native_file_system(), game, links_folder_of(&shell));
    EXPECT_EQ(later.undone, 1);
    EXPECT_TRUE(later.kept.empty()) << later.problem;
    EXPECT_EQ(differences(snapshot(dir.native(), false), before), "");
    EXPECT_NE(r.failure().message.find("not every change could be undone"), std::string::npos) << r.failure().message;
    // The failure that stopped the run is named (a scratch name that cannot be made is stepped
    // round, the next name tried, so it may come some changes after the first injected one)...
    const std::string& m = r.failure().message;
    const std::size_t first = m.find("(change ");
    ASSERT_NE(first, std::string::npos) << m;
    const std::uint64_t failed_at = std::stoull(m.substr(first + 8));
    EXPECT_GE(failed_at, n / 2) << m;
    // ...and so is the failed restore.
    EXPECT_NE(m.find("injected fault", first + 1), std::string::npos) << "the failed restore is named too: " << m;
}

TEST_F(EngineTest, AFailedReinstallationKeepsTheEarlierShortcut) {
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod model")}};
    p.copies = {{"data\\handling.cfg\\in.txt", "cannot be written", 1}};  // fails after the shortcut
    PackageBuilder ok = p;
    ok.copies.clear();
    std::string exe = dir.file("installer.exe");
    EngineResult first = run(ok.write(exe), "Admiral");
    ASSERT_TRUE(first) << first.failure().message;
    Bytes link = test::read_file(first.outcome().shortcut);
    EngineResult second = run(p.write(exe), "Admiral");
    ASSERT_FALSE(second);
    EXPECT_FALSE(second.failure().restore_failed) << second.failure().message;
    ASSERT_TRUE(native_file_system().file_exists(first.outcome().shortcut)) << "the first installation's shortcut stays";
    EXPECT_TRUE(test::read_file(first.outcome().shortcut) == link);
}

// The power goes at any change of an installation or of its removal, and every write since its
// file's last sync is lost: the next start finds the journal and puts the folder back byte for
// byte, archive included, and the shortcut the shell had written goes too.
TEST_F(EngineTest, APowerCutAtAnyChangeIsPutBackByTheNextStart) {
    const std::string img = "models\\gta3.img";
    PackageBuilder p;
    p.imports = {{img, "admiral.dff", model("admiral.dff", std::string(5000, 'm'))}, {img, "admiral.txd", model("admiral.txd", "T")}, {img, "newpart.dff", model("newpart.dff", "N")}};
    p.copies = {{"data\\marvenko\\note.txt", "note", 1}, {"data\\carmods.dat", "replaced carmods", 1}};
    p.edits = {edit("data\\handling.cfg", {{begins, replace, z("INFERNUS"), z("INFERNUS 1.0")}})};
    p.lines = {{0, z("null,\tnormal, \t1,\t0,\t0,\t\t-1, 0.6, 0.6,\t\t0")}, {1, z("9.0")}, {2, z("1,1")}};
    const std::string exe = p.write(dir.file("installer.exe"));
    TempDir saved;
    const fs::path kept = saved.native() / "state";

    std::string uninstaller;
    for (bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removal" : "installation");
        const std::string program = removal ? uninstaller : exe;
        copy_folder(dir.native(), kept);
        const Snapshot before = snapshot(dir.native(), false);
        test::PowerCutFileSystem counter(native_file_system(), 0);
        through = &counter;
        EngineResult whole = run(program, "Infernus");
        through = nullptr;
        ASSERT_TRUE(whole) << whole.failure().message;
        if (!removal) uninstaller = whole.outcome().uninstaller;
        const std::uint64_t changes = counter.changes();
        ASSERT_GT(changes, 20u);
        const Snapshot done = snapshot(dir.native(), false);
        int exact = 0;
        for (std::uint64_t k = 1; k <= changes; ++k) {
            SCOPED_TRACE("power cut at change " + std::to_string(k) + " of " + std::to_string(changes));
            copy_folder(kept, dir.native());
            test::PowerCutFileSystem cut(native_file_system(), k);
            // The shell's own writes stop with the power too.
            auto dark_shell = shell_on(cut);
            through = &cut;
            shell_through = dark_shell.get();
            (void)run(program, "Infernus");
            through = nullptr;
            shell_through = nullptr;
            ASSERT_TRUE(cut.cut());
            Recovery r = recover_game_folder(native_file_system(), game, links_folder_of(&shell));
            EXPECT_TRUE(r.kept.empty()) << r.problem;
            std::string diff = after_power_cut(snapshot(dir.native(), false), before, done, r.undone > 0,
                                               "game/Marvenko/Uninstall installer Infernus.exe");
            EXPECT_EQ(diff, "");
            if (diff.empty()) ++exact;
        }
        EXPECT_EQ(exact, static_cast<int>(changes));
        std::printf("power cuts during the %s: %llu points, %d put back to the exact bytes\n",
                    removal ? "removal" : "installation", static_cast<unsigned long long>(changes), exact);
        copy_folder(kept, dir.native());
        ASSERT_TRUE(run(program, "Infernus"));
        ASSERT_EQ(differences(snapshot(dir.native(), false), done), "") << "the run itself is repeatable";
    }
}

// The game reads its archive with 32-bit byte offsets: an installation that could only put its
// data at or beyond 4 GiB is refused before anything changes. The archive here is a sparse file of
// almost 4 GiB with no free sector inside.
TEST_F(EngineTest, DataThatWouldLieBeyondFourGibIsRefusedBeforeAnythingChanges) {
    const std::string archive = game + "\\models\\gta3.img";
    const std::uint32_t last = static_cast<std::uint32_t>(kImgReadableSectors - 2);
    {
        Bytes head(2 * kImgSectorSize, 0);
        std::memcpy(head.data(), "VER2", 4);
        store_u32(&head[4], 2);
        store_u32(&head[8], 1);  // filler.dat: every sector up to the last one
        store_u32(&head[12], last - 1);
        std::memcpy(&head[16], "filler.dat", 10);
        store_u32(&head[40], last);  // admiral.dff: the last sector below 4 GiB
        store_u32(&head[44], 1);
        std::memcpy(&head[48], "admiral.dff", 11);
        auto f = native_file_system().open(archive, OpenMode::create_truncate);
        ASSERT_TRUE(f);
        ASSERT_TRUE((*f)->write_at(0, head.data(), head.size()));
        const Bytes tail(kImgSectorSize, 'a');
        ASSERT_TRUE((*f)->write_at(std::uint64_t{last} * kImgSectorSize, tail.data(), tail.size()));
        ASSERT_TRUE((*f)->close());
    }
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", std::string(3 * kImgSectorSize, 'n'))}};
    const std::string exe = p.write(dir.file("installer.exe"));
    // The archive is too large to read whole: its directory and its length stand for it.
    auto archive_head = [&] {
        Bytes b(2 * kImgSectorSize);
        auto f = native_file_system().open(archive, OpenMode::read);
        EXPECT_TRUE(f && (*f)->read_exact(0, b.data(), b.size(), "the archive"));
        return std::make_pair(b, *native_file_system().size_of(archive));
    };
    const auto head_before = archive_head();
    Snapshot before = snapshot(dir.native() / "game" / "data");
    EngineResult r = run(exe, "Admiral");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.failure().restore_failed);
    EXPECT_EQ(r.failure().code, ErrorCode::no_room) << r.failure().message;
    EXPECT_NE(r.failure().message.find("cannot be done"), std::string::npos) << "refused before the run, not stopped in it";
    EXPECT_EQ(differences(snapshot(dir.native() / "game" / "data"), before), "");
    EXPECT_TRUE(archive_head() == head_before);
    EXPECT_FALSE(fs::exists(dir.native() / "game" / "Marvenko"));
}

// A game folder this user may not change (under Program Files) is found before anything changes,
// and the failure says an administrator could do it; as administrator the same run goes through.
TEST_F(EngineTest, AProtectedGameFolderIsRefusedAsAccessDeniedBeforeAnyChange) {
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod model")}};
    p.copies = {{"data\\note.txt", "note", 1}};
    const std::string exe = p.write(dir.file("installer.exe"));
    struct Case {
        const char* what;
        std::string protected_folder;
    };
    const Case cases[] = {{"the whole game folder", game},
                          {"only its data folder", game + "\\data"},
                          {"only the archive's folder", game + "\\models"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ProtectedFileSystem guarded(native_file_system(), c.protected_folder);
        through = &guarded;
        Snapshot before = snapshot(dir.native(), false);
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().code, ErrorCode::access_denied) << r.failure().message;
        EXPECT_TRUE(r.failure().refused);
        EXPECT_EQ(differences(snapshot(dir.native(), false), before), "");
        guarded.elevate();
        EngineResult elevated = run(exe, "Admiral");
        through = nullptr;
        ASSERT_TRUE(elevated) << elevated.failure().message;
        ASSERT_TRUE(run(elevated.outcome().uninstaller, "Admiral"));
    }
}

TEST_F(EngineTest, AFullDiskHalfWayPutsEverythingBack) {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is made with a file size limit (setrlimit), which Windows does not have";
#else
    // The archive may not grow: the process's file size limit is its present length. Putting a
    // large entry into it must fail with the disk's error, and everything is put back.
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "fits in place")},
                 {"models\\gta3.img", "huge.dff", model("huge.dff", std::string(3 << 20, 'h'))}};
    p.copies = {{"data\\note.txt", "note", 1}};
    std::string exe = p.write(dir.file("installer.exe"));
    const std::uint64_t limit = fs::file_size(dir.native() / "game" / "models" / "gta3.img");
    Snapshot before = raw_snapshot(dir.native());
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
        EngineResult r = run(exe, "Admiral");
        // 0: refused with the disk's error and everything put back; 1: claimed success; 2: other.
        if (r) _exit(1);
        bool named = r.failure().message.find("gta3.img") != std::string::npos &&
                     r.failure().message.find("too large") != std::string::npos;
        std::fprintf(stderr, "%s\n", r.failure().message.c_str());
        _exit(!r.failure().restore_failed && named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "setrlimit(RLIMIT_FSIZE) is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: success claimed on a full disk, 2: wrong report";
    EXPECT_EQ(differences(raw_snapshot(dir.native()), before), "");
#endif
}

TEST_F(EngineTest, AFormerLineHoldingAZeroByteIsRefusedSinceItCouldNotComeBack) {
    // Texts in the uninstaller end at their first zero byte: such a line would come back cut.
    struct Case {
        const char* name;
        const char* file;
        std::function<void(PackageBuilder&)> make;
    } cases[] = {
        {"text edit", "data\\carmods.dat",
         [](PackageBuilder& p) { p.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, x")}})}; }},
        {"settings line", "data\\handling.cfg", [](PackageBuilder& p) { p.lines = {{1, z("1.0")}}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = game + "\\" + c.file;
        Bytes b = test::read_file(path);
        std::string text(b.begin(), b.end());
        std::string key = std::string(c.file).find("handling") != std::string::npos ? "ADMIRAL" : "admiral,";
        std::size_t at = text.find("\n" + key);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + 1 + key.size() + 1, std::string(1, '\0'));
        test::write_file(path, text);
        PackageBuilder p;
        c.make(p);
        std::string exe = p.write(dir.file("installer.exe"));
        Snapshot before = raw_snapshot(dir.native());
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_NE(r.failure().message.find("zero byte"), std::string::npos) << r.failure().message;
        EXPECT_EQ(differences(raw_snapshot(dir.native()), before), "");
    }
}

// The bytes of the uninstallers the engine writes, and of the sample's installer the tool builds,
// recorded as SHA-256: the package writer, the uninstaller writer and the copies may be reworked,
// but what they write must stay the same byte for byte.
std::string file_sha256(const std::string& path) {
    Bytes b = test::read_file(path);
    const std::string bytes = without_mark(std::string(b.begin(), b.end()));
    return sha256_hex(bytes.data(), bytes.size());
}

TEST_F(EngineTest, UninstallerBytesAreTheRecordedOnes) {
    // Case name: SHA-256 of its uninstaller (and for the sample, of its installer).
    const std::map<std::string, std::string> recorded = {
        {"entries for the package's own model", "d6b82b5e1913edc5a3409bf5b3a36a0cf7a81890bf0613fb71b1cf630328c58d"},
        {"entries renamed for another model", "a162783b47463382246edb13fc9a1751e6584294c1571fbed904c6172302bd71"},
        {"tuning parts follow the chosen vehicle or stay out",
         "4b7eab0807678c4e389641f83ed5c650ff290445ae6407ddf89f244ae5a7707d"},
        {"loose files old and new", "42e4258d74360a2a5955e7869c6ca9c1e522b2889fd8d33a80f57a0b7dc17ee3"},
        {"removals and deletions are not undone", "6abd8202e3c59c092fa65de4963b1a9cfa6d3c545db842e0570c0773f2e51883"},
        {"text edits of every action", "7c3ba6075a1463cb739080820488e45ed30b25f808116f30bfa8557df79c157c"},
        {"settings lines replaced and added", "097363f5dd43c9a014116b3751d2b0af05c8e5684855a3dbab88e9777248c351"},
        {"every section at once", "87048defcef6770c074b80b7b9471c360ae04a70f081434aa243b96356308b6f"},
        {"every change", "1941dec9f238e778e8d34c75a148a7775776240cd8b38598bd70e30fa4943d4a"},
        {"the sample's installer", "a7116b7e3ee94dd95af6546f25320b1bf110c887d476b664c8ab8c45f0bc0228"},
        {"the sample for its own model", "1388192927b6a2dea630f171cdb56559d2b710b7e7c4bcdc337b25d3717eb8a4"},
        {"the sample for another model", "e96ee0d4d5d4c01b04658cd7e8b3fc09bb647933fd42be2028e07e9ee2119713"},
    };
    struct Case {
        std::string name;
        std::function<std::string(EngineTest&)> installer;  // writes the installer, returns its path
        std::string chosen;
    };
    std::vector<Case> cases;
    for (const auto& c : round_trips()) {
        PackageBuilder p = c.package;
        cases.push_back({c.name, [p](EngineTest& t) { return p.write(t.dir.file("installer.exe")); }, c.chosen});
    }
    cases.push_back({"every change", [](EngineTest& t) {
                         test::write_file(t.game + "\\readme.txt", std::string("the player's own readme"));
                         test::write_file(t.game + "\\old.txt", std::string("deleted by the mod"));
                         return every_change().write(t.dir.file("installer.exe"));
                     },
                     "Admiral"});
    // The sample mod through the tool, behind a stand-in stub, for its own model and another.
    auto sample = [](EngineTest& t) {
        Bytes stub(300, 0xCC);
        ByteWriter w;
        w.raw(kStubMarker, sizeof kStubMarker);
        w.u32(2);
        w.u32(4096);
        stub.insert(stub.end(), w.bytes().begin(), w.bytes().end());
        stub.resize(4096, 0xCC);
        test::write_file(t.dir.file("stub.exe"), stub);
        auto m = authoring::read_manifest(native_file_system(),
                                     std::string(MARVENKO_GOLDEN_DIR) + "/../../examples/sample-mod/mod.json", 2);
        EXPECT_TRUE(m) << m.message();
        std::string exe = t.dir.file("sample.exe");
        if (m) {
            EXPECT_TRUE(authoring::write_installer(native_file_system(), t.dir.file("stub.exe"), *m, exe));
        }
        return exe;
    };
    cases.push_back({"the sample for its own model", sample, "Admiral"});
    cases.push_back({"the sample for another model", sample, "Infernus"});
    auto want = [&](const std::string& key) {
        auto it = recorded.find(key);
        return it == recorded.end() ? std::string("(not recorded)") : it->second;
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        std::string exe = c.installer(*this);
        if (c.name.starts_with("the sample")) {
            EXPECT_EQ(file_sha256(exe), want("the sample's installer"));
        }
        EngineResult installed = run(exe, c.chosen);
        ASSERT_TRUE(installed) << installed.failure().message;
        EXPECT_EQ(file_sha256(installed.outcome().uninstaller), want(c.name));
    }
}

// A whole handling line after its name, as authors write it (".52": no digit before the point).
constexpr const char* kSportCarHandling =
    "1000.0 2000.0 1.0 0.0 0.0 -0.2 70 0.7 0.8 .52 5 200.0 25.0 8.0 R P 8.0 0.5 0 30.0 1.0 0.1 0.0 0.3 -0.1 0.5 0.0 "
    "0.2 0.5 20000 40002004 200000 0 0 1";

// A Mod Loader mod: entries renamed for the chosen model, a loose model file and the data lines,
// all in the mod's folder; the rest of the game folder as it was, and the uninstaller takes the
// folder away again.
PackageBuilder mod_loader_package() {
    PackageBuilder p;
    p.mod_name = "Sport Car";
    p.model = "Admiral";
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "the mod's model")},
                 {"models\\gta3.img", "admiral.txd", model("admiral.txd", std::string(5000, 't'))},
                 {"models/GTA3.IMG", "sportwheel.dff", model("sportwheel.dff", "a part of its own")}};
    p.copies = {{"models\\generic\\sportcar_rim.dff", model("sportcar_rim.dff", "rim"), 1}};
    p.lines = {{0, z("null, executive, 5, 0, 0, -1, .7, .7, 0")},
               {1, z(kSportCarHandling)},
               {2, z("3,3,4,4")},
               {3, z("nto_b_l")}};
    return p;
}

// Everything but the mod's folder, the Marvenko folder and the Start menu's shortcut.
Snapshot outside_mod(Snapshot s, const std::string& mod_folder) {
    for (auto it = s.begin(); it != s.end();)
        it = it->first.rfind("game/modloader/" + mod_folder + "/", 0) == 0 || it->first.rfind("game/Marvenko/", 0) == 0 ||
                     it->first.rfind("programs/", 0) == 0
                 ? s.erase(it)
                 : std::next(it);
    return s;
}

// The uninstaller is derived from the run's change records as the appliers make them, each
// applier's kinds interleaved: its records stand in the package's section order, each at the index
// the ledger is given for it, and a record it could not give back whole is refused as it comes.
TEST(UninstallerFromChanges, SectionsInThePackagesOrderAtTheIndexesTheLedgerIsGiven) {
    MemoryFile exe(Bytes(64, 0xCC));
    MemoryFile out;
    test::MemoryFileSystem fs;
    PackageHeader h;
    h.mod_name.set("order");
    UninstallerWriter writer(out, fs, 64, h, "Sultan", kSanAndreas);
    ASSERT_TRUE(writer.head(exe));
    auto change = [](ChangeKind kind, const std::string& path, const std::string& name = {}) {
        ChangeRecord r;
        r.kind = kind;
        r.path = LengthText::composed(path);
        r.name = name;
        return r;
    };
    auto line = [](ChangeKind kind, DataFileKind file, const std::string& text) {
        ChangeRecord r;
        r.kind = kind;
        r.data_file = file;
        (kind == ChangeKind::line_added ? r.line : r.former) = text;
        return r;
    };
    struct Step {
        ChangeRecord record;
        int index;  // -1: the uninstaller holds nothing of it
    };
    const std::vector<Step> stream = {
        {change(ChangeKind::entry_added, "models\\gta3.img", fixed_entry_name("first.dff")), 0},
        {change(ChangeKind::file_added, "data\\new.txt"), 0},
        {change(ChangeKind::entry_added, "models\\gta3.img", fixed_entry_name("second.dff")), 1},
        {change(ChangeKind::folder_made, "data\\made"), -1},
        {change(ChangeKind::mod_file_added, "modloader\\m\\sultan.dff"), 1},
        {line(ChangeKind::line_replaced, DataFileKind::handling, "SULTAN\t1500.0"), 0},
        {line(ChangeKind::line_added, DataFileKind::carcols, "sultan, 1,1"), 0},
        {line(ChangeKind::line_replaced, DataFileKind::vehicles, "560, sultan"), 1},
    };
    for (const auto& step : stream) {
        auto at = writer.record(step.record);
        ASSERT_TRUE(at) << at.message();
        EXPECT_EQ(*at, step.index);
    }
    auto zero = writer.record(line(ChangeKind::line_replaced, DataFileKind::carcols, std::string("a\0b", 3)));
    ASSERT_FALSE(zero);
    EXPECT_NE(zero.message().find("zero byte"), std::string::npos) << zero.message();
    PackageContents none;
    ASSERT_TRUE(writer.finish(exe, none));

    auto u = read_package(out, 64, kSanAndreas);
    ASSERT_TRUE(u) << u.message();
    ASSERT_EQ(u->img_removes.size(), 2u);
    EXPECT_EQ(entry_name_text(u->img_removes[0].entry_name), "first.dff");
    EXPECT_EQ(entry_name_text(u->img_removes[1].entry_name), "second.dff");
    ASSERT_EQ(u->file_deletes.size(), 2u);
    EXPECT_EQ(u->file_deletes[0].path.text(), "data\\new.txt");
    EXPECT_EQ(u->file_deletes[1].path.text(), "modloader\\m\\sultan.dff");
    ASSERT_EQ(u->text_edits.size(), 1u);
    EXPECT_EQ(u->text_edits[0].path.text(), "data\\carcols.dat");
    ASSERT_EQ(u->text_edits[0].rules.size(), 1u);
    EXPECT_EQ(u->text_edits[0].rules[0].action, ActionCode::remove);
    EXPECT_EQ(u->text_edits[0].rules[0].pattern, std::string("sultan, 1,1") + '\0');
    ASSERT_EQ(u->settings_lines.size(), 2u);
    EXPECT_EQ(u->settings_lines[0].file_type, data_file_number(DataFileKind::handling));
    EXPECT_EQ(u->settings_lines[0].text, std::string("SULTAN\t1500.0") + '\0');
    EXPECT_EQ(u->settings_lines[1].text, std::string("560, sultan") + '\0');
    EXPECT_TRUE(u->img_imports.empty() && u->file_copies.empty());
}

TEST_F(EngineTest, AModLoaderModChangesNothingOutsideItsFolderAndGoesWithItsUninstaller) {
    add_mod_loader();
    mod_loader = true;
    const Snapshot before = raw_snapshot(dir.native());
    const std::string exe = mod_loader_package().write(dir.file("installer.exe"));
    const Snapshot with_installer = raw_snapshot(dir.native());

    EngineResult r = run(exe, "Infernus");
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_EQ(r.outcome().mod_loader_folder, game + "\\modloader\\Sport Car");
    EXPECT_EQ(differences(outside_mod(raw_snapshot(dir.native()), "Sport Car"), outside_mod(with_installer, "Sport Car")),
              "");
    const std::string mod = "modloader\\Sport Car\\";
    EXPECT_EQ(file(mod + "gta3.img\\infernus.dff"), model("infernus.dff", "the mod's model"));
    EXPECT_EQ(file(mod + "gta3.img\\infernus.txd"), model("infernus.txd", std::string(5000, 't')));
    EXPECT_EQ(file(mod + "gta3.img\\sportwheel.dff"), model("sportwheel.dff", "a part of its own"));
    EXPECT_EQ(file(mod + "models\\generic\\sportcar_rim.dff"), model("sportcar_rim.dff", "rim"));
    // Each line in the layout Mod Loader's readers take: colours in pairs, reals with a digit first.
    EXPECT_EQ(file(mod + "Sport Car.txt"),
              "411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0, -1, 0.7, 0.7, 0\r\n"
              "INFERNUS 1000.0 2000.0 1.0 0.0 0.0 -0.2 70 0.7 0.8 0.52 5 200.0 25.0 8.0 R P 8.0 0.5 0 30.0 1.0 0.1 0.0 "
              "0.3 -0.1 0.5 0.0 0.2 0.5 20000 40002004 200000 0 0 1\r\n"
              "infernus, 3,3, 4,4\r\n"
              "infernus, nto_b_l\r\n");

    // The uninstaller holds no file of the game's: it deletes what was written, then the folders.
    auto ufile = native_file_system().open(r.outcome().uninstaller, OpenMode::read);
    ASSERT_TRUE(ufile);
    auto u = read_package(**ufile, 4096, 2);
    ASSERT_TRUE(u) << u.message();
    ufile->reset();
    EXPECT_EQ(u->header.counts, (std::array<std::uint16_t, kCountFields>{0, 0, 0, 5, 0, 0}));

    // Installed again: the same folder, taken out and written anew.
    EngineResult again = run(exe, "Infernus");
    ASSERT_TRUE(again) << again.failure().message;
    EXPECT_EQ(again.outcome().mod_loader_folder, game + "\\modloader\\Sport Car");
    EXPECT_FALSE(fs::exists(dir.native() / "game" / "modloader" / "Sport Car (2)"));

    mod_loader = false;  // an uninstaller is an uninstaller
    ASSERT_TRUE(run(again.outcome().uninstaller, "Infernus"));
    Snapshot after = raw_snapshot(dir.native());
    after.erase("installer.exe");
    for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("game/Marvenko", 0) == 0 || it->first == "programs/Marvenko/" ? after.erase(it) : std::next(it);
    EXPECT_EQ(differences(after, before), "") << "the mod's folder is gone, modloader\\ stays";
}

TEST_F(EngineTest, AnotherModsFolderOfTheSameNameIsNeverTouched) {
    add_mod_loader();
    mod_loader = true;
    test::write_file(game + "\\modloader\\Sport Car\\another.dff", std::string("someone else's"));
    const std::string exe = mod_loader_package().write(dir.file("installer.exe"));
    const Snapshot before = raw_snapshot(dir.native());
    EngineResult r = run(exe, "Admiral");
    ASSERT_TRUE(r) << r.failure().message;
    EXPECT_EQ(r.outcome().mod_loader_folder, game + "\\modloader\\Sport Car (2)");
    EXPECT_EQ(differences(outside_mod(raw_snapshot(dir.native()), "Sport Car (2)"), outside_mod(before, "Sport Car (2)")), "");
    EXPECT_EQ(file("modloader\\Sport Car (2)\\Sport Car (2).txt").substr(0, 5), "445, ");
    mod_loader = false;
    ASSERT_TRUE(run(r.outcome().uninstaller, "Admiral"));
    EXPECT_FALSE(fs::exists(dir.native() / "game" / "modloader" / "Sport Car (2)"));
    EXPECT_EQ(file("modloader\\Sport Car\\another.dff"), "someone else's");
}

TEST_F(EngineTest, AModLoaderInstallationThatCannotBeIsRefusedBeforeAnyChange) {
    mod_loader = true;
    struct Case {
        const char* what;
        bool with_mod_loader;
        std::function<void(PackageBuilder&)> make;
        const char* says;
    } cases[] = {
        {"no Mod Loader", false, [](PackageBuilder&) {}, "modloader.asi"},
        {"an entry removed", true, [](PackageBuilder& p) { p.removes = {{"models\\gta3.img", "infernus.txd", model("infernus.txd", "")}}; },
         "removes entries"},
        {"a text edit", true,
         [](PackageBuilder& p) { p.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, x")}})}; },
         "edits text files"},
        {"an entry name no file takes", true,
         [](PackageBuilder& p) { p.imports = {{"models\\gta3.img", "bad:name.dff", model("bad:name.dff", "x")}}; }, "entry name"},
        {"colours Mod Loader would read otherwise", true, [](PackageBuilder& p) { p.lines = {{2, z("3,3,4")}}; },
         "carcols.dat"},
        {"a file Mod Loader's effects plugin takes", true,
         [](PackageBuilder& p) { p.copies = {{"models\\generic\\wheels.dff", model("wheels.dff", "wheels"), 1}}; }, "wheels.dff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        if (c.with_mod_loader) add_mod_loader();
        PackageBuilder p = mod_loader_package();
        c.make(p);
        const std::string exe = p.write(dir.file("installer.exe"));
        const Snapshot before = snapshot(fresh.native(), false);
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.failure().refused);
        EXPECT_NE(r.failure().message.find(c.says), std::string::npos) << r.failure().message;
        EXPECT_EQ(differences(raw_snapshot(fresh.native()), before), "");
    }
}

TEST_F(EngineTest, AFailedWriteAtAnyPointOfAModLoaderInstallationOrRemovalLosesNothing) {
    add_mod_loader();
    mod_loader = true;
    std::string exe = mod_loader_package().write(dir.file("installer.exe"));
    auto [install, removal] = fail_every_change_both_ways(*this, exe);
    std::printf("Mod Loader failure points: installation %llu, removal %llu\n",
                static_cast<unsigned long long>(install.tried), static_cast<unsigned long long>(removal.tried));
}

// ---- the game folder is shared: other runs, links, files in use, a journal that stays ----

namespace shared_folder {

// The machine's file system with chosen operations refused: a journal that cannot be deleted
// (a folder that takes no deletions, a scanner holding it), or a file the running game holds.
class RefusingFileSystem final : public FileSystem {
public:
    explicit RefusingFileSystem(FileSystem& inner) : inner_(inner) {}
    // Removing a journal fails; with `marks_too`, so does opening it again to mark it finished.
    bool journal_stays = false, marks_too = false;
    // Opening this file (key) for writing fails as a sharing violation.
    std::string in_use;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::read && !in_use.empty() && file_key(path) == in_use) {
            return make_error("cannot open \"" + path + "\": The process cannot access the file", ErrorCode::in_use);
        }
        if (marks_too && mode == OpenMode::read_write && journal(path)) return make_error("cannot open the journal");
        return inner_.open(path, mode);
    }
    bool file_exists(const std::string& path) override { return inner_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return inner_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return inner_.size_of(path); }
    Status create_folders(const std::string& path) override { return inner_.create_folders(path); }
    Status remove_file(const std::string& path) override {
        if (journal_stays && journal(path)) return make_error("cannot delete \"" + path + "\": Operation not permitted");
        return inner_.remove_file(path);
    }
    Status replace_file(const std::string& from, const std::string& to) override { return inner_.replace_file(from, to); }
    Status set_normal_attributes(const std::string& path) override { return inner_.set_normal_attributes(path); }
    Status remove_folder(const std::string& path) override { return inner_.remove_folder(path); }
    Status sync_folder(const std::string& path) override { return inner_.sync_folder(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override { return inner_.list_folder(path); }
    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override { return inner_.try_lock(path); }
    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        return inner_.link_below(root, path);
    }

private:
    static bool journal(const std::string& path) { return is_journal_name(path.substr(path.find_last_of("\\/") + 1)); }
    FileSystem& inner_;
};

}  // namespace shared_folder

// A second run on a folder another run holds waits, then is refused as busy with nothing changed;
// once the first lets go, it goes through.
TEST_F(EngineTest, OneRunAtATimePerGameFolder) {
    std::string exe = every_change().write(dir.file("installer.exe"));
    const Snapshot before = snapshot(dir.native(), false);
    {
        auto held = lock_game_folder(native_file_system(), game, 0);
        ASSERT_TRUE(held) << held.message();
        EngineRequest req;
        req.fs = &native_file_system();
        req.shell = &shell;
        req.executable = exe;
        req.package_offset = static_cast<std::uint64_t>(find_stub_constants(native_file_system(), exe)->package_offset);
        req.game_folder = GameFolder(game, req.game_index);
        req.chosen_model = ChosenModel::named("Admiral");
        req.lock_wait_ms = 300;
        EngineResult r = apply_package(req);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().code, ErrorCode::busy);
        EXPECT_TRUE(r.failure().refused);
        EXPECT_NE(r.failure().message.find("Another installation or removal is running"), std::string::npos)
            << r.failure().message;
        RecoveryNotice look = recover_interrupted_run(native_file_system(), game, &shell, 0);
        EXPECT_FALSE(look.failed()) << "nothing a run left: a start-up look does not even lock";
        EXPECT_EQ(look.message, "");
    }
    EXPECT_EQ(differences(snapshot(dir.native(), false), before), "") << "the lock leaves nothing behind";
    EngineResult r = run(exe, "Admiral");
    ASSERT_TRUE(r) << r.failure().message;
}

#ifndef _WIN32
// A link or junction anywhere on the way to what a run changes refuses the whole run before any
// change, naming it; the place it leads to and the link itself stay as they were. The game folder
// itself may be reached through a link.
TEST_F(EngineTest, NothingIsChangedThroughALinkInsideTheGameFolder) {
    struct Case {
        const char* name;
        const char* link;  // made a symbolic link to a copy of itself outside
        bool folder;
    } cases[] = {
        {"the archive", "models/gta3.img", false},
        {"a data file", "data/handling.cfg", false},
        {"a folder of loose files", "mod", true},
        {"a folder on the way", "data", true},
        {"the Marvenko folder", "Marvenko", true},
    };
    PackageBuilder p = every_change();
    p.lines = {{1, z("1000.0 2000.0")}};
    const std::string exe = p.write(dir.file("installer.exe"));
    const fs::path pristine = dir.native() / "pristine";
    copy_folder(test::native_path(game), pristine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        copy_folder(pristine, test::native_path(game));
        const fs::path target = test::native_path(game) / c.link;
        const fs::path outside = dir.native() / "outside" / c.name;
        fs::create_directories(outside.parent_path());
        fs::remove_all(outside);
        if (c.folder) fs::create_directories(target);
        fs::rename(target, outside);
        if (c.folder) fs::create_directory_symlink(outside, target);
        else fs::create_symlink(outside, target);
        const Snapshot outside_before = snapshot(outside.parent_path(), false);
        const Snapshot game_before = snapshot(test::native_path(game), false);
        EngineResult r = run(exe, "Admiral");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.failure().refused);
        EXPECT_EQ(r.failure().code, ErrorCode::link) << r.failure().message;
        EXPECT_NE(r.failure().message.find(c.link[0] == 'M' ? "Marvenko" : std::string(c.link).substr(0, 4)),
                  std::string::npos)
            << r.failure().message;
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(differences(snapshot(outside.parent_path(), false), outside_before), "");
        EXPECT_EQ(differences(snapshot(test::native_path(game), false), game_before), "");
    }
    // Reached through a link of its own, the game folder is the player's choice and is used.
    fs::remove_all(game);
    copy_folder(pristine, test::native_path(game));
    fs::create_directory_symlink(test::native_path(game), dir.native() / "game-link");
    EngineResult r = run(exe, "Admiral", nullptr, dir.file("game-link"));
    ASSERT_TRUE(r) << r.failure().message;
}
#endif

// The journal of a finished run that cannot be deleted is marked finished: the run stands, the
// player is told, and no later start undoes it. When it cannot even be marked, the run is rolled
// back and reported as failed, never as done.
TEST_F(EngineTest, ARunIsDoneOnlyWhenNothingWillUndoIt) {
    std::string exe = every_change().write(dir.file("installer.exe"));
    test::write_file(game + "\\old.txt", std::string("deleted by the mod"));
    const fs::path pristine = dir.native() / "pristine";
    copy_folder(test::native_path(game), pristine);
    const Snapshot before = snapshot(test::native_path(game), false);
    {
        shared_folder::RefusingFileSystem stubborn(native_file_system());
        stubborn.journal_stays = true;
        through = &stubborn;
        EngineResult r = run(exe, "Admiral");
        through = nullptr;
        ASSERT_TRUE(r) << r.failure().message;
        EXPECT_NE(r.outcome().notice.find("marked as finished"), std::string::npos) << r.outcome().notice;
        const Snapshot installed = snapshot(test::native_path(game), false);
        RecoveryNotice later = recover_interrupted_run(native_file_system(), game, &shell, 0);
        EXPECT_FALSE(later.failed()) << later.message;
        EXPECT_EQ(later.message, "") << "a finished journal undoes nothing";
        Snapshot now = snapshot(test::native_path(game), false);
        Snapshot want = installed;
        for (auto it = want.begin(); it != want.end();)
            it = is_journal_name(fs::path(it->first).filename().string()) ? want.erase(it) : std::next(it);
        EXPECT_EQ(differences(now, want), "") << "the installation stands; its finished journal is gone";
    }
    fs::remove_all(game);
    copy_folder(pristine, test::native_path(game));
    {
        shared_folder::RefusingFileSystem stubborn(native_file_system());
        stubborn.journal_stays = true;
        stubborn.marks_too = true;
        through = &stubborn;
        EngineResult r = run(exe, "Admiral");
        through = nullptr;
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.failure().refused);
        Snapshot now = snapshot(test::native_path(game), false);
        for (auto it = now.begin(); it != now.end();)
            it = it->first.rfind("Marvenko", 0) == 0 ? now.erase(it) : std::next(it);
        EXPECT_EQ(differences(now, before), "") << "rolled back, not reported as done";
    }
}

// A file the running game holds is refused before any change, as a file in use the player can
// close, not as a failure half-way.
TEST_F(EngineTest, AFileTheGameHoldsIsRefusedBeforeAnyChange) {
    std::string exe = every_change().write(dir.file("installer.exe"));
    test::write_file(game + "\\old.txt", std::string("deleted by the mod"));
    const Snapshot before = snapshot(dir.native(), false);
    shared_folder::RefusingFileSystem running(native_file_system());
    running.in_use = file_key(game + "\\models\\gta3.img");
    through = &running;
    EngineResult r = run(exe, "Admiral");
    through = nullptr;
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.failure().refused);
    EXPECT_EQ(r.failure().code, ErrorCode::in_use);
    EXPECT_NE(r.failure().message.find("The game or another program is using a file"), std::string::npos)
        << r.failure().message;
    EXPECT_NE(r.failure().message.find("gta3.img"), std::string::npos) << r.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native(), false), before), "");
}

// Several mods on one vehicle, as players stack them: each writes the same entries (a model and a
// tuning part), data lines, a text-edit line and a loose file.
PackageBuilder stacked_mod(const std::string& who) {
    const std::string img = "models\\gta3.img";
    PackageBuilder p;
    p.mod_name = "Mod " + who;
    p.model = "Sultan";
    p.imports = {{img, "sultan.dff", model("sultan.dff", "model of " + who, 3000 + 2100 * who.size())},
                 {img, "exh_a_s.dff", model("exh_a_s.dff", "exhaust of " + who)}};
    p.copies = {{"data\\stacked\\shared.txt", "shared file of " + who, 1}};
    // The second rule writes the same line for every mod: a later one finds it as it wants it.
    p.edits = {edit("data\\carmods.dat", {{begins, replace, z("sultan,"), z("sultan, nto_" + who)},
                                           {begins, replace, z("elegy,"), z("elegy, the same for every mod")}})};
    p.lines = {{1, z("1" + who + "00.0 4000.0")}, {2, z(who + "," + who)}};
    return p;
}

// The game folder as the game reads it: the program's own folders left out.
Snapshot game_as_read(const fs::path& root) {
    Snapshot s = snapshot(root);
    for (auto it = s.begin(); it != s.end();)
        it = it->first.rfind("Marvenko", 0) == 0 ? s.erase(it) : std::next(it);
    return s;
}

// An installation as one made before the ledger existed: its uninstaller carries no mark and the
// ledger does not list it.
void make_before_ledger(const std::string& game, const std::string& uninstaller) {
    const std::string ledger = game + "\\Marvenko\\installations.ledger";
    auto read = parse_ledger(test::read_text(ledger));
    ASSERT_TRUE(read) << read.message();
    std::erase_if(read->installations,
                  [&](const LedgerInstallation& i) { return i.uninstaller == file_name_of(uninstaller); });
    test::write_file(ledger, format_ledger(*read));
    test::write_file(ledger + ".copy", format_ledger(*read));
    const std::string bytes = test::read_text(uninstaller);
    ASSERT_NE(without_mark(bytes).size(), bytes.size());
    test::write_file(uninstaller, without_mark(bytes));
}

// Stacked installations come out in the orders of the table. Each name is one mod on the same
// vehicle: a, b and c installed through the ledger, p one made before the ledger (installed first,
// as it was, and taken out last: its uninstaller puts back what it saved whatever stands there
// now), m a Mod Loader mod (its own folder, beside the others). After each removal the game is as
// a fresh one with the installations left installed in their order.
TEST_F(EngineTest, StackedInstallationsComeOutInAnyOrder) {
    struct Row {
        std::string installed;  // in this order
        std::string removed;    // in this order
    };
    std::vector<Row> rows;
    for (const std::string stack : {"ab", "abc"}) {
        std::string order = stack;
        do rows.push_back({stack, order});
        while (std::next_permutation(order.begin(), order.end()));
    }
    for (const char* removed : {"abp", "bap"}) rows.push_back({"pab", removed});
    rows.push_back({"pa", "ap"});
    {
        std::string order = "abm";
        do rows.push_back({"amb", order});
        while (std::next_permutation(order.begin(), order.end()));
    }
    for (const char* removed : {"amp", "map"}) rows.push_back({"pma", removed});

    std::map<char, std::string> installers;
    for (char n : std::string("abcpm")) {
        PackageBuilder p = stacked_mod(std::string(1, n));
        // Its entries and data lines: Mod Loader takes no text edits, nor a data file loose.
        if (n == 'm') {
            p.edits.clear();
            p.copies.clear();
            p.lines = {{1, z(kSportCarHandling)}, {2, z("3,3,4,4")}};
        }
        installers[n] = p.write(dir.file(std::string("installer_") + n + ".exe"));
    }
    const bool with_mod_loader_before = mod_loader;
    // A fresh game in `folder` with `names` installed in their order; `uninstallers` (none for a
    // reference) gets each one's uninstaller, and p is made one from before the ledger.
    auto install_into = [&](const std::string& folder, const std::string& names, bool mod_loader_game,
                            std::map<char, std::string>* uninstallers) {
        game = folder + "\\game";
        EXPECT_TRUE(tool::make_fake_game(native_file_system(), game));
        if (mod_loader_game) add_mod_loader();
        for (char n : names) {
            mod_loader = n == 'm';
            EngineResult r = run(installers[n], "Sultan");
            EXPECT_TRUE(r) << n << ": " << r.failure().message;
            if (!r) continue;
            EXPECT_EQ(r.outcome().mod_loader_folder.empty(), n != 'm') << n;
            if (uninstallers) (*uninstallers)[n] = r.outcome().uninstaller;
            if (uninstallers && n == 'p') make_before_ledger(game, r.outcome().uninstaller);
        }
        mod_loader = false;
    };
    std::printf("stacked removals:\n");
    for (const Row& row : rows) {
        const bool ledger_only = row.installed.find_first_of("pm") == std::string::npos;
        const std::string shown = ledger_only ? row.removed : row.installed + " removed as " + row.removed;
        SCOPED_TRACE("installed " + row.installed + ", removed in the order " + row.removed);
        const bool mod_loader_game = row.installed.find('m') != std::string::npos;
        // What the game holds with a set of them installed, made once for each set.
        std::map<std::string, Snapshot> reference;
        auto with_left = [&](const std::string& left) -> const Snapshot& {
            auto at = reference.find(left);
            if (at != reference.end()) return at->second;
            TempDir fresh;
            const std::string keep = game;
            install_into(fresh.file("reference"), left, mod_loader_game, nullptr);
            game = keep;
            return reference.emplace(left, game_as_read(fresh.native() / "reference" / "game")).first->second;
        };
        TempDir stack;
        std::map<char, std::string> uninstallers;
        install_into(stack.file("stack"), row.installed, mod_loader_game, &uninstallers);
        const int failures_before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::string left = row.installed;
        for (char n : row.removed) {
            ASSERT_TRUE(uninstallers.count(n)) << n << " was not installed";
            EngineResult r = run(uninstallers[n], "Sultan");
            ASSERT_TRUE(r) << n << ": " << r.failure().message;
            EXPECT_EQ(r.outcome().notice, "") << "nothing was changed by anyone else";
            // A used uninstaller goes; one from before the ledger stays, as it always did.
            EXPECT_EQ(native_file_system().file_exists(uninstallers[n]), n == 'p') << n;
            left.erase(left.find(n), 1);
            Snapshot want = with_left(left);
            // Such an uninstaller leaves the folders made for its files.
            if (n == 'p') want["data/stacked/"] = "";
            EXPECT_EQ(differences(game_as_read(stack.native() / "stack" / "game"), want), "")
                << "after removing " << n << ", the game is one with " << (left.empty() ? "none" : left) << " installed";
        }
        const bool failed =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failures_before;
        std::printf("  %s: %s\n", shown.c_str(), failed ? "FAILED" : "the latest left shown each time, then the original game");
    }
    mod_loader = with_mod_loader_before;
}

TEST_F(EngineTest, WhatAnotherToolChangedSinceIsLeftAndItsOriginalKept) {
    const std::string exe = stacked_mod("a").write(dir.file("installer_a.exe"));
    const Snapshot original = game_as_read(dir.native() / "game");
    EngineResult installed = run(exe, "Sultan");
    ASSERT_TRUE(installed) << installed.failure().message;
    // Another tool replaces the model; the player edits the loose file and the handling line.
    {
        auto img = ImgSession::open(native_file_system(), game + "\\models\\gta3.img", ImgSession::Access::write,
                                    ImgOptions{kSanAndreas});
        ASSERT_TRUE(img);
        const std::string theirs = model("sultan.dff", "another tool's model");
        ASSERT_TRUE((*img)->put(fixed_entry_name("sultan.dff"), ByteSource::of(theirs.data(), theirs.size())));
        ASSERT_TRUE((*img)->close());
    }
    test::write_file(game + "\\data\\stacked\\shared.txt", std::string("the player's words"));
    std::string handling = file("data\\handling.cfg");
    const std::string mine = "SULTAN\t1a00.0 4000.0";
    ASSERT_NE(handling.find(mine), std::string::npos);
    handling.replace(handling.find(mine), mine.size(), "SULTAN\tthe player's handling");
    test::write_file(game + "\\data\\handling.cfg", handling);
    const Snapshot changed = game_as_read(dir.native() / "game");

    EngineResult removed = run(installed.outcome().uninstaller, "Sultan");
    ASSERT_TRUE(removed) << removed.failure().message;
    // The three stay as they are; everything else is the original game.
    EXPECT_EQ(entry("sultan.dff"), padded(model("sultan.dff", "another tool's model")));
    EXPECT_EQ(file("data\\stacked\\shared.txt"), "the player's words");
    EXPECT_NE(file("data\\handling.cfg").find("SULTAN\tthe player's handling"), std::string::npos);
    Snapshot now = game_as_read(dir.native() / "game");
    Snapshot want = original;
    want["data/stacked/"] = "";
    want["data/stacked/shared.txt"] = "the player's words";
    want["data/handling.cfg"] = file("data\\handling.cfg");
    for (auto& [key, value] : changed)
        if (key.find("|sultan.dff") != std::string::npos) want[key] = value;
    EXPECT_EQ(differences(now, want), "");
    // The player is told, and finds the originals the mod had saved.
    const std::string& notice = removed.outcome().notice;
    EXPECT_NE(notice.find("changed the following"), std::string::npos) << notice;
    for (const char* named : {"sultan.dff", "data\\stacked\\shared.txt", "data\\handling.cfg"})
        EXPECT_NE(notice.find(named), std::string::npos) << named << " in: " << notice;
    const std::string kept = game + "\\Marvenko\\kept\\Uninstall installer_a Sultan";
    std::string sultan_before = "<none>";
    for (const auto& [key, value] : original)
        if (key.find("|sultan.dff") != std::string::npos) sultan_before = value;
    EXPECT_EQ(test::read_text(kept + "\\models\\gta3.img\\sultan.dff"), sultan_before);
    EXPECT_FALSE(native_file_system().file_exists(kept + "\\data\\stacked\\shared.txt"))
        << "the file was new: there is no original to keep";
    EXPECT_NE(test::read_text(kept + "\\data\\handling.cfg.lines.txt").find("SULTAN\t1500.0"), std::string::npos);
}

// An uninstaller acts on its own installation, once: not on another game copy, not again after its
// removal (a copy of it found elsewhere neither), and not by guesswork over a damaged ledger.
TEST_F(EngineTest, AnUninstallerActsOnItsOwnInstallationOnce) {
    const std::string exe = stacked_mod("a").write(dir.file("installer_a.exe"));
    const std::string other = dir.file("other game");
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), other));
    EngineResult installed = run(exe, "Sultan");
    ASSERT_TRUE(installed) << installed.failure().message;
    const std::string uninstaller = installed.outcome().uninstaller;
    const std::string copy = dir.file("copy of the uninstaller.exe");
    fs::copy_file(test::native_path(uninstaller), test::native_path(copy));
    fs::rename(test::native_path(copy), test::native_path(dir.file("Uninstall installer_a Sultan.exe")));
    const std::string copy_elsewhere = dir.file("Uninstall installer_a Sultan.exe");

    // Into another game copy: refused, both games as they were.
    Snapshot everything = snapshot(dir.native());
    EngineResult elsewhere = run(uninstaller, "Sultan", nullptr, other);
    ASSERT_FALSE(elsewhere);
    EXPECT_TRUE(elsewhere.failure().refused);
    EXPECT_NE(elsewhere.failure().message.find(extra_text(ExtraText::uninstaller_other_game, game)), std::string::npos)
        << elsewhere.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native()), everything), "");

    // Its removal, then the copy: refused, nothing changed.
    ASSERT_TRUE(run(uninstaller, "Sultan"));
    EXPECT_FALSE(native_file_system().file_exists(uninstaller));
    everything = snapshot(dir.native());
    EngineResult again = run(copy_elsewhere, "Sultan");
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.failure().refused);
    EXPECT_NE(again.failure().message.find(extra_text(ExtraText::uninstaller_used)), std::string::npos)
        << again.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native()), everything), "");

    // Put back into the Marvenko folder by hand, the used one is deleted by the next run there.
    fs::copy_file(test::native_path(copy_elsewhere), test::native_path(uninstaller));
    ASSERT_TRUE(run(stacked_mod("b").write(dir.file("installer_b.exe")), "Sultan"));
    EXPECT_FALSE(native_file_system().file_exists(uninstaller));
}

// Uninstallers made before the ledger existed are in none: they work as they always did.
TEST_F(EngineTest, AnUninstallerTheLedgerDoesNotKnowWorksAsBefore) {
    const std::string exe = stacked_mod("a").write(dir.file("installer_a.exe"));
    const Snapshot original = game_as_read(dir.native() / "game");
    EngineResult installed = run(exe, "Sultan");
    ASSERT_TRUE(installed) << installed.failure().message;
    // Made before the ledger: no ledger lists it and it carries no mark.
    fs::remove(test::native_path(game + "\\Marvenko\\installations.ledger"));
    fs::remove(test::native_path(game + "\\Marvenko\\installations.ledger.copy"));
    const std::string uninstaller = installed.outcome().uninstaller;
    {
        auto f = native_file_system().open(uninstaller, OpenMode::read);
        ASSERT_TRUE(f);
        auto mark = read_mark(**f);
        ASSERT_TRUE(mark && *mark);
        const std::uint64_t size = *(*f)->size() - format_mark(**mark).size();
        f->reset();
        fs::resize_file(test::native_path(uninstaller), size);
    }
    EngineResult removed = run(uninstaller, "Sultan");
    ASSERT_TRUE(removed) << removed.failure().message;
    Snapshot now = game_as_read(dir.native() / "game");
    EXPECT_EQ(now.erase("data/stacked/"), 1u) << "such an uninstaller leaves the folders made for its files";
    EXPECT_EQ(differences(now, original), "");
}

// ---- what the game folder gives back ----

// The ledger and its copy as a hand that can write the Marvenko folder leaves them: `change` edits
// the ledger read from the file, which is then sealed again with a checksum that matches.
void plant_ledger(const std::string& game, const std::function<void(Ledger&)>& change) {
    auto read = parse_ledger(test::read_text(game + "\\Marvenko\\installations.ledger"));
    ASSERT_TRUE(read) << read.message();
    change(*read);
    const std::string text = format_ledger(*read);
    test::write_file(game + "\\Marvenko\\installations.ledger", text);
    test::write_file(game + "\\Marvenko\\installations.ledger.copy", text);
}

TEST_F(EngineTest, APlantedLedgerChangesNothingOutsideTheGameFolder) {
    struct Case {
        const char* name;
        std::function<void(LedgerPiece&)> plant;
    };
    const std::string victim = dir.file("outside\\victim.cfg");
    auto file_piece = [](const std::string& where) {
        return [where](LedgerPiece& p) {
            if (p.kind != PieceKind::file) return;
            p.where = where;
            p.original = {PieceOriginal::Kind::stored, {}, 0, 0, "x.original"};
        };
    };
    const Case cases[] = {
        {"a file piece that climbs out", file_piece("..\\outside\\victim.cfg")},
        {"a file piece with an absolute path", file_piece(victim)},
        {"a file piece on a drive", file_piece("C:\\victim.cfg")},
        {"a file piece named as a device", file_piece("data\\CON")},
        {"an entry piece in an archive outside",
         [](LedgerPiece& p) {
             if (p.kind == PieceKind::entry) p.where = "..\\outside\\gta3.img";
         }},
        {"an edit piece outside",
         [](LedgerPiece& p) {
             if (p.kind == PieceKind::edit) p.where = "..\\outside\\victim.cfg";
         }},
        {"a folder piece outside",
         [](LedgerPiece& p) {
             if (p.kind == PieceKind::folder) p.where = "..\\outside";
         }},
        {"a stored original outside its folder",
         [](LedgerPiece& p) {
             if (p.kind == PieceKind::file) p.original = {PieceOriginal::Kind::stored, {}, 0, 0, "..\\..\\outside\\victim.cfg"};
         }},
        {"a line that writes two",
         [](LedgerPiece& p) {
             if (p.kind == PieceKind::edit) p.original = {PieceOriginal::Kind::text, {}, 0, 0, "sultan, x\r\nplanted, y"};
         }},
    };
    const std::string exe = stacked_mod("a").write(dir.file("installer_a.exe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        test::write_file(fresh.file("outside\\victim.cfg"), std::string("the victim's own"));
        const Snapshot original = game_as_read(fresh.native() / "game");
        EngineResult installed = run(exe, "Sultan");
        ASSERT_TRUE(installed) << installed.failure().message;
        plant_ledger(game, [&](Ledger& l) {
            for (auto& p : l.installations.back().pieces) c.plant(p);
        });
        test::write_file(game + "\\Marvenko\\originals\\x.original", std::string("planted bytes"));
        const Snapshot outside = snapshot(fresh.native() / "outside");

        // The planted line is not taken: the uninstaller's own mark says what it wrote.
        EngineResult removed = run(installed.outcome().uninstaller, "Sultan");
        ASSERT_TRUE(removed) << removed.failure().message;
        EXPECT_EQ(differences(snapshot(fresh.native() / "outside"), outside), "");
        // The start's recovery mends the ledger and says so.
        EXPECT_NE(removed.outcome().recovery_notice.find(extra_text(ExtraText::ledger_mended, "")), std::string::npos)
            << removed.outcome().recovery_notice;
        Snapshot now = game_as_read(fresh.native() / "game");
        now.erase("data/stacked/");
        EXPECT_EQ(differences(now, original), "");
        auto ledger = load_ledger(native_file_system(), game);
        ASSERT_TRUE(ledger) << ledger.message();
        EXPECT_EQ(ledger->mended, "") << "the run wrote the mended ledger";
    }
}

#ifndef _WIN32
// Symbolic links are made with the POSIX calls (Wine's file system makes none).
TEST_F(EngineTest, NothingIsReadThroughALinkAtTheOriginalsOrTheKeptFolder) {
    // A, then B over it; A out: B takes A's originals over, into Marvenko\originals.
    const std::string a = stacked_mod("a").write(dir.file("installer_a.exe"));
    const std::string b = stacked_mod("b").write(dir.file("installer_b.exe"));
    EngineResult ra = run(a, "Sultan");
    ASSERT_TRUE(ra) << ra.failure().message;
    EngineResult rb = run(b, "Sultan");
    ASSERT_TRUE(rb) << rb.failure().message;
    ASSERT_TRUE(run(ra.outcome().uninstaller, "Sultan"));
    const fs::path originals = fs::path(test::native_path(game + "\\Marvenko\\originals"));
    ASSERT_TRUE(fs::is_directory(originals));

    // Someone swaps the folder for a link to theirs, with a private file of the stored name in it.
    const fs::path secret = dir.native() / "secret";
    fs::create_directories(secret);
    for (auto& e : fs::directory_iterator(originals)) {
        test::write_file((secret / e.path().filename()).string(), std::string("private bytes"));
        fs::permissions(secret / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::rename(originals, dir.native() / "saved originals");
    fs::create_directory_symlink(secret, originals);
    Snapshot everything = raw_snapshot(dir.native() / "game");
    EngineResult through_link = run(rb.outcome().uninstaller, "Sultan");
    ASSERT_FALSE(through_link);
    EXPECT_NE(through_link.failure().message.find("is reached through the link"), std::string::npos)
        << through_link.failure().message;
    EXPECT_EQ(differences(raw_snapshot(dir.native() / "game"), everything), "");
    fs::remove(originals);
    fs::rename(dir.native() / "saved originals", originals);

    // Kept originals go nowhere through a link either: another tool changed B's file, whose
    // original would be kept.
    test::write_file(game + "\\data\\stacked\\shared.txt", std::string("another tool's words"));
    const fs::path kept = fs::path(test::native_path(game + "\\Marvenko\\kept"));
    fs::create_directories(kept.parent_path());
    const fs::path theirs = dir.native() / "theirs";
    fs::create_directories(theirs);
    fs::create_directory_symlink(theirs, kept);
    everything = raw_snapshot(dir.native() / "game");
    EngineResult kept_through_link = run(rb.outcome().uninstaller, "Sultan");
    ASSERT_FALSE(kept_through_link);
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_EQ(differences(raw_snapshot(dir.native() / "game"), everything), "");
    fs::remove(kept);
    EngineResult removed = run(rb.outcome().uninstaller, "Sultan");
    ASSERT_TRUE(removed) << removed.failure().message;
}
#endif

// However the ledger was damaged (a flipped bit, a cut, an editor's line ends or byte-order mark,
// both copies, or deleted), the stack of two mods on one vehicle comes out in either order: the
// other's pieces stay while it is installed, and then the original game is back.
TEST_F(EngineTest, ADamagedLedgerStrandsNoOneAndKeepsTheStack) {
    struct Damage {
        const char* name;
        std::function<std::string(std::string)> change;
        bool both = false;  // the copy too
        bool taken_as_it_is = false;  // the ledger reads as it is: nothing to mend
    };
    auto flip = [](std::string t) {
        t[t.size() / 2] ^= 0x10;
        return t;
    };
    auto cut = [](std::string t) { return t.substr(0, t.size() * 2 / 3); };
    auto lf = [](std::string t) {
        std::string out;
        for (char ch : t)
            if (ch != '\r') out += ch;
        return out;
    };
    auto bom = [](std::string t) { return "\xEF\xBB\xBF" + t; };
    auto gone = [](std::string) { return std::string("<deleted>"); };
    const Damage damages[] = {
        {"a flipped bit", flip},
        {"a cut", cut},
        {"line ends of an editor", lf, false, true},
        {"a byte-order mark", bom, false, true},
        {"a flipped bit in both", flip, true},
        {"both cut", cut, true},
        {"both line ends", lf, true, true},
        {"both deleted", gone, true},
        {"the ledger deleted", gone},
    };
    const std::string a = stacked_mod("a").write(dir.file("installer_a.exe"));
    const std::string b = stacked_mod("b").write(dir.file("installer_b.exe"));
    for (const auto& d : damages)
        for (const bool a_first : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (a_first ? ", A out first" : ", B out first"));
            TempDir fresh;
            game = fresh.file("game");
            ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
            const Snapshot original = game_as_read(fresh.native() / "game");
            EngineResult ra = run(a, "Sultan");
            ASSERT_TRUE(ra) << ra.failure().message;
            const Snapshot with_a = game_as_read(fresh.native() / "game");
            EngineResult rb = run(b, "Sultan");
            ASSERT_TRUE(rb) << rb.failure().message;
            const Snapshot with_b = game_as_read(fresh.native() / "game");
            for (const char* name : {"installations.ledger", "installations.ledger.copy"}) {
                if (std::string(name).ends_with(".copy") && !d.both) continue;
                const std::string path = game + "\\Marvenko\\" + name;
                const std::string damaged = d.change(test::read_text(path));
                if (damaged == "<deleted>") fs::remove(test::native_path(path));
                else test::write_file(path, damaged);
            }

            if (a_first) {
                // `list` shows what it could recover; the next start (the window's, `recover`)
                // writes it and says what it did.
                auto listed = load_ledger(native_file_system(), game);
                ASSERT_TRUE(listed) << listed.message();
                EXPECT_EQ(listed->ledger.installations.size(), 2u);
                EXPECT_EQ(listed->mended.empty(), d.taken_as_it_is) << listed->mended;
                RecoveryNotice told = recover_interrupted_run(native_file_system(), game, &shell);
                EXPECT_FALSE(told.failed()) << told.message;
                EXPECT_EQ(told.message.find(extra_text(ExtraText::ledger_mended, "")) != std::string::npos,
                          !d.taken_as_it_is)
                    << told.message;
            }
            EngineResult first = run(a_first ? ra.outcome().uninstaller : rb.outcome().uninstaller, "Sultan");
            ASSERT_TRUE(first) << first.failure().message;
            Snapshot now = game_as_read(fresh.native() / "game");
            if (a_first) {
                EXPECT_EQ(differences(now, with_b), "") << "B's pieces stay while B is installed";
            } else {
                EXPECT_EQ(differences(now, with_a), "");
            }
            EngineResult second = run(a_first ? rb.outcome().uninstaller : ra.outcome().uninstaller, "Sultan");
            ASSERT_TRUE(second) << second.failure().message;
            EXPECT_EQ(second.outcome().notice, "") << "the ledger was whole again";
            now = game_as_read(fresh.native() / "game");
            now.erase("data/stacked/");
            EXPECT_EQ(differences(now, original), "");
        }
}

// The ledger knows an uninstaller by what it is: a copy of a used one under another name does not
// act again when another mod is installed, and the used ones leave the ledger.
TEST_F(EngineTest, AUsedUninstallerUnderAnotherNameStaysUsedAndTheLedgerDoesNotGrow) {
    const std::string a = stacked_mod("a").write(dir.file("installer_a.exe"));
    const std::string b = stacked_mod("b").write(dir.file("installer_b.exe"));
    const std::string ledger = game + "\\Marvenko\\installations.ledger";
    std::size_t size_after_first = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        EngineResult ra = run(a, "Sultan");
        ASSERT_TRUE(ra) << ra.failure().message;
        ASSERT_TRUE(run(ra.outcome().uninstaller, "Sultan"));
        if (cycle == 0) size_after_first = test::read_text(ledger).size();
    }
    EXPECT_EQ(test::read_text(ledger).size(), size_after_first) << "removed installations leave the ledger";

    EngineResult ra = run(a, "Sultan");
    ASSERT_TRUE(ra) << ra.failure().message;
    const std::string used = game + "\\Marvenko\\used-A.exe";
    fs::copy_file(test::native_path(ra.outcome().uninstaller), test::native_path(used));
    ASSERT_TRUE(run(ra.outcome().uninstaller, "Sultan"));
    EngineResult rb = run(b, "Sultan");
    ASSERT_TRUE(rb) << rb.failure().message;
    const Snapshot with_b = snapshot(dir.native());
    EngineResult again = run(used, "Sultan");
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.failure().refused);
    EXPECT_NE(again.failure().message.find(extra_text(ExtraText::uninstaller_used)), std::string::npos)
        << again.failure().message;
    EXPECT_EQ(differences(snapshot(dir.native()), with_b), "");
}

// A removal run from a copy names its original: only this uninstaller's own file in the game it
// serves is taken, never one in another game or another file.
TEST_F(EngineTest, TheOriginalAnUninstallerNamesMustBeItsOwn) {
    const std::string other = dir.file("other game");
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), other));
    const std::string a = stacked_mod("a").write(dir.file("installer_a.exe"));
    EngineResult here = run(a, "Sultan");
    ASSERT_TRUE(here) << here.failure().message;
    EngineResult there = run(a, "Sultan", nullptr, other);
    ASSERT_TRUE(there) << there.failure().message;
    const std::string copy = dir.file("temp\\Uninstall installer_a Sultan.exe");
    fs::copy_file(test::native_path(here.outcome().uninstaller), test::native_path(copy));
    test::write_file(other + "\\Marvenko\\nothing.exe", std::string("not an uninstaller"));
    const Snapshot everything = snapshot(dir.native());
    for (const std::string& home : {other + "\\Marvenko\\nothing.exe", there.outcome().uninstaller,
                                     game + "\\Marvenko\\installations.ledger", copy}) {
        SCOPED_TRACE(home);
        uninstaller_home = home;
        EngineResult r = run(copy, "Sultan");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.failure().refused);
        EXPECT_EQ(differences(snapshot(dir.native()), everything), "");
    }
    uninstaller_home = here.outcome().uninstaller;
    EngineResult removed = run(copy, "Sultan");
    ASSERT_TRUE(removed) << removed.failure().message;
    EXPECT_FALSE(fs::exists(test::native_path(here.outcome().uninstaller)));
}

// `marvenko list` names whose content each piece's place holds now, in a game folder of any name
// (one of a single character too).
TEST_F(EngineTest, TheListNamesWhoseContentEachPlaceHolds) {
    const std::string a = stacked_mod("a").write(dir.file("installer_a.exe"));
    const std::string b = stacked_mod("b").write(dir.file("installer_b.exe"));
    fs::path old = fs::current_path();
    fs::current_path(dir.native());
    ASSERT_TRUE(tool::make_fake_game(native_file_system(), "g"));
    for (const std::string& folder : {game, std::string("g")}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(run(a, "Sultan", nullptr, folder));
        ASSERT_TRUE(run(b, "Sultan", nullptr, folder));
        test::write_file(folder + "\\data\\stacked\\shared.txt", std::string("another tool's words"));
        ::testing::internal::CaptureStdout();
        const int status = tool::cmd_list({"--game", folder, "--json"});
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << out;
        const auto listed = nlohmann::json::parse(out);
        ASSERT_EQ(listed["installations"].size(), 2u) << out;
        std::map<std::string, std::string> now_b, now_a;
        for (const auto& p : listed["installations"][1]["pieces"])
            now_b[p["where"].get<std::string>() + " " + p["what"].get<std::string>()] = p["now"];
        for (const auto& p : listed["installations"][0]["pieces"])
            now_a[p["where"].get<std::string>() + " " + p["what"].get<std::string>()] = p["now"];
        const std::string mine = "2 (Uninstall installer_b Sultan.exe)";
        EXPECT_EQ(now_b["models\\gta3.img sultan.dff"], mine);
        EXPECT_EQ(now_b["data\\handling.cfg Sultan"], mine);
        EXPECT_EQ(now_b["data\\stacked\\shared.txt "], "changed since by something else");
        EXPECT_EQ(now_a["models\\gta3.img sultan.dff"], mine) << "B wrote over A's entry";
        EXPECT_EQ(now_a["data\\carmods.dat \"sultan, nto_a\""], "nothing there");
        EXPECT_EQ(now_b["data\\carmods.dat \"elegy, the same for every mod\""], mine);
    }
    fs::current_path(old);
}

// ---- the user's VirtualStore ----

// To the shell the scratch folder is Program Files (x86), and the user's local application data lies
// in it. The store holds copies of the game's handling.cfg and carcols.dat: the game's own with a
// line of their own on top.
struct StoreCopies {
    std::string handling, carcols;
};

void protect_scratch_folder(EngineTest& t, FakeShell& shell) {
    shell.set_folder(SpecialFolder::program_files_x86, t.dir.path());
    shell.set_folder(SpecialFolder::local_app_data, t.dir.file("local"));
}

StoreCopies make_store_copies(EngineTest& t) {
    protect_scratch_folder(t, t.shell);
    const VirtualStorePlaces places = virtual_store_places(&t.shell);
    StoreCopies c{virtual_store_path(places, t.game + "\\data\\handling.cfg"),
                  virtual_store_path(places, t.game + "\\data\\carcols.dat")};
    EXPECT_NE(c.handling.find("VirtualStore"), std::string::npos) << c.handling;
    for (const auto& [copy, rel] : {std::pair{c.handling, "data\\handling.cfg"}, {c.carcols, "data\\carcols.dat"}})
        test::write_file(copy, "; the store's copy\r\n" + t.file(rel));
    return c;
}

// Two files that have copies (a settings line, a loose file over one) and two that have none (an
// archive entry, a text edit).
PackageBuilder store_package() {
    PackageBuilder p;
    p.imports = {{"models\\gta3.img", "admiral.dff", model("admiral.dff", "mod model")}};
    p.copies = {{"data\\carcols.dat", "the mod's carcols", 1}};
    p.edits = {edit("data\\carmods.dat", {{begins, replace, z("admiral,"), z("admiral, spl_b_mar_m")}})};
    p.lines = {{1, z("9.0")}};
    return p;
}

// The game and the store, to compare.
Snapshot game_and_store(EngineTest& t) {
    Snapshot out = snapshot(t.dir.native() / "game");
    for (auto& [k, v] : snapshot(t.dir.native() / "local", false)) out["local/" + k] = v;
    return out;
}

// The game reads the store's copies: an installation or removal is refused before any change,
// naming them, unless it is told to change them; then the copies take what their files would
// have, the files stay, files without copies change where they are, and the removal puts the
// copies back.
TEST_F(EngineTest, TheStoresCopiesAreNamedBeforeAnyChangeAndChangedOnlyWhenToldTo) {
    const StoreCopies copies = make_store_copies(*this);
    const std::string exe = store_package().write(dir.file("installer.exe"));
    const std::string game_handling = file("data\\handling.cfg"), game_carcols = file("data\\carcols.dat");
    const Snapshot before = game_and_store(*this);

    EngineResult refused = run(exe, "Admiral");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.failure().refused);
    EXPECT_EQ(refused.failure().code, ErrorCode::virtual_store);
    EXPECT_EQ(refused.failure().shadows, (std::vector<std::string>{copies.carcols, copies.handling}));
    for (const auto& copy : {copies.carcols, copies.handling})
        EXPECT_NE(refused.failure().message.find(copy), std::string::npos) << refused.failure().message;
    EXPECT_EQ(differences(game_and_store(*this), before), "");

    use_virtual_store = true;
    EngineResult installed = run(exe, "Admiral");
    ASSERT_TRUE(installed) << installed.failure().message;
    auto line = compose_vehicle_line("Admiral", DataFileKind::handling, "9.0");
    ASSERT_TRUE(line);
    const std::string handling = test::read_text(copies.handling);
    EXPECT_NE(handling.find("; the store's copy\r\n"), std::string::npos);
    EXPECT_NE(handling.find(*line + "\r\n"), std::string::npos) << handling;
    EXPECT_EQ(test::read_text(copies.carcols), "the mod's carcols");
    EXPECT_EQ(file("data\\handling.cfg"), game_handling);
    EXPECT_EQ(file("data\\carcols.dat"), game_carcols);
    EXPECT_NE(file("data\\carmods.dat").find("admiral, spl_b_mar_m\r\n"), std::string::npos);
    EXPECT_EQ(entry("admiral.dff"), padded(model("admiral.dff", "mod model")));
    const Snapshot installed_state = game_and_store(*this);
    for (const auto& [k, v] : installed_state) EXPECT_EQ(k.find(".mvtmp"), std::string::npos) << k;

    // The removal asks the same.
    use_virtual_store = false;
    EngineResult kept = run(installed.outcome().uninstaller, "Admiral");
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.failure().code, ErrorCode::virtual_store);
    EXPECT_EQ(differences(game_and_store(*this), installed_state), "");
    use_virtual_store = true;
    EngineResult removed = run(installed.outcome().uninstaller, "Admiral");
    ASSERT_TRUE(removed) << removed.failure().message;
    EXPECT_FALSE(native_file_system().file_exists(installed.outcome().uninstaller));
    Snapshot after = game_and_store(*this);
    after.erase("Marvenko/");
    after.erase("Marvenko/installations.ledger");
    after.erase("Marvenko/installations.ledger.copy");
    EXPECT_EQ(differences(after, before), "");
}

// No copy of a file the run changes, or a system without a store (as Linux, or a shell that
// names no local application data): nothing to ask, and the run changes the game's files.
TEST_F(EngineTest, WithoutTheStoresCopiesARunIsAsBefore) {
    const std::string exe = store_package().write(dir.file("installer.exe"));
    for (bool copies : {false, true}) {
        SCOPED_TRACE(copies ? "copies, but no local application data" : "a store without copies");
        TempDir fresh;
        game = fresh.file("game");
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game));
        FakeShell own(native_file_system());
        own.set_folder(SpecialFolder::programs, dir.file("programs"));
        own.set_folder(SpecialFolder::program_files_x86, fresh.path());
        if (copies) {
            FakeShell with_store(native_file_system());
            with_store.set_folder(SpecialFolder::program_files_x86, fresh.path());
            with_store.set_folder(SpecialFolder::local_app_data, fresh.file("local"));
            test::write_file(virtual_store_path(virtual_store_places(&with_store), game + "\\data\\carcols.dat"),
                             std::string("a copy"));
        } else {
            own.set_folder(SpecialFolder::local_app_data, fresh.file("local"));
        }
        shell_through = &own;
        EngineResult r = run(exe, "Admiral");
        shell_through = nullptr;
        ASSERT_TRUE(r) << r.failure().message;
        EXPECT_EQ(file("data\\carcols.dat"), "the mod's carcols");
    }
}

// A run that changes the copies is undone like any other: at a failure in the same process, and
// after a power cut at any change by the next start, which trusts the store's copy of the game
// folder as the shell names it.
TEST_F(EngineTest, ARunOnTheStoresCopiesIsPutBackAfterAFailureOrAPowerCut) {
    make_store_copies(*this);
    const std::string exe = store_package().write(dir.file("installer.exe"));
    use_virtual_store = true;
    TempDir saved;
    const fs::path pristine = saved.native() / "pristine";
    copy_folder(dir.native(), pristine);
    auto [install, removal] = fail_every_change_both_ways(*this, exe);
    EXPECT_GT(install.tried, 10u);
    EXPECT_GT(removal.tried, 10u);

    copy_folder(pristine, dir.native());
    const fs::path kept = saved.native() / "state";
    std::string uninstaller;
    for (bool is_removal : {false, true}) {
        SCOPED_TRACE(is_removal ? "removal" : "installation");
        const std::string program = is_removal ? uninstaller : exe;
        copy_folder(dir.native(), kept);
        const Snapshot before = snapshot(dir.native(), false);
        test::PowerCutFileSystem counter(native_file_system(), 0);
        through = &counter;
        EngineResult whole = run(program, "Admiral");
        through = nullptr;
        ASSERT_TRUE(whole) << whole.failure().message;
        const Snapshot done = snapshot(dir.native(), false);
        const std::uint64_t changes = counter.changes();
        for (std::uint64_t k = 1; k <= changes; ++k) {
            SCOPED_TRACE("power cut at change " + std::to_string(k) + " of " + std::to_string(changes));
            copy_folder(kept, dir.native());
            test::PowerCutFileSystem cut(native_file_system(), k);
            auto dark_shell = shell_on(cut);
            protect_scratch_folder(*this, *dark_shell);
            through = &cut;
            shell_through = dark_shell.get();
            (void)run(program, "Admiral");
            through = nullptr;
            shell_through = nullptr;
            ASSERT_TRUE(cut.cut());
            RecoveryNotice r = recover_interrupted_run(native_file_system(), game, &shell, 0);
            EXPECT_FALSE(r.failed()) << r.message;
            EXPECT_EQ(after_power_cut(snapshot(dir.native(), false), before, done, !r.message.empty(),
                                      "game/Marvenko/Uninstall installer Admiral.exe"),
                      "");
        }
        copy_folder(kept, dir.native());
        EngineResult again = run(program, "Admiral");
        ASSERT_TRUE(again) << again.failure().message;
        if (!is_removal) uninstaller = again.outcome().uninstaller;
    }
}

}  // namespace
}  // namespace mv
