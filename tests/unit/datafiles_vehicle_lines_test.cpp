// The replaced vehicle's lines in vehicles.ide, handling.cfg, carcols.dat and carmods.dat, on the
// game's stock files and on small fixtures, and the preflight check of a package's text edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/vehicles.h"
#include "datafiles/data_file_check.h"
#include "datafiles/vehicle_lines.h"
#include "test_support.h"

namespace mv {
namespace {

// Text edit rules read as the codes they store: {begins, replace, pattern, new text}.
using enum MatchCode;
using enum ActionCode;

using test::TempDir;

// Bytes are copied one for one, so the comparisons also see line breaks.
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }
// Adds the terminator that stored texts carry. apply_vehicle_line must drop it, as the expected
// lines contain no NUL.
std::string z(std::string_view s) { return std::string(s) + '\0'; }

// Indexed by DataFileKind when a case is named, so the order must follow that enumeration:
// vehicles, handling, carcols, carmods.
const char* const kFiles[] = {"vehicles.ide", "handling.cfg", "carcols.dat", "carmods.dat"};

// A game folder holding copies of the stock data files.
struct StockGame {
    // Each StockGame has its own folder, so one case cannot see another's edits.
    TempDir dir;
    // Works on copies, so the reference files stay as they are. They must exist, which is why the
    // tests using this type start with MV_REQUIRE_REFERENCE.
    StockGame() {
        for (const char* name : kFiles)
            test::write_file(dir.file(std::string("data\\") + name),
                             test::read_file(test::reference_dir() + "/gta-sa-data/" + name));
    }
    std::string text(DataFileKind kind) const {
        return as_text(test::read_file(dir.file(data_file_path(kind))));
    }
};

// The lines that differ between two versions of a file, as (index, before, after) of equal counts.
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
    Lines a = split_lines(before), b = split_lines(after);
    // EXPECT does not stop the function, so the loop below is bounded by the shorter list and
    // stays in range even when the counts differ.
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) changed.push_back(a[i] + " => " + b[i]);
    return changed;
}

// An installation writes the vehicle's key, a tab and the text: "ADMIRAL" with "1700.0 4000.0"
// gives "ADMIRAL\t1700.0 4000.0". The call returns the former line, and handing that line back in
// uninstaller mode must restore the file byte for byte.
TEST(VehicleLinesStock, ReplacesOneLineAndTheUninstallPutsItBack) {
    using enum DataFileKind;
    MV_REQUIRE_REFERENCE();
    struct Case {
        const char* vehicle;
        DataFileKind kind;
        const char* text;
        // An empty `old_line` means that the stock line is looked up in the file when the case
        // runs.
        std::string old_line, new_line;
    } cases[] = {
        {"Admiral", vehicles, "null,\trichfamily, \t10",
         "445, \tadmiral, \tadmiral, \tcar, \t\tADMIRAL, \tADMIRAL, \tnull,\trichfamily, "
         "\t10,\t0,\t0,\t\t-1, 0.68, "
         "0.68,\t\t0",
         "445, \tadmiral, \tadmiral, \tcar, \t\tADMIRAL, \tADMIRAL,\tnull,\trichfamily, \t10"},
        {"Admiral", handling, "1700.0 4000.0", "", "ADMIRAL\t1700.0 4000.0"},
        {"Admiral", carcols, "1,1", "admiral, 34,34, 35,35, 37,37, 39,39, 41,41, 43,43, 45,45, 47,47",
         "admiral,\t1,1"},
        {"Admiral", carmods, "nto_b_l", "admiral, nto_b_l, nto_b_s, nto_b_tw", "admiral,\tnto_b_l"},
        // The carcols.dat header "car" is shorter than the key and no match for it.
        {"Cargobob", carcols, "2,2", "cargobob, 1,1", "cargobob,\t2,2"},
        // A key that begins other vehicles' names takes only its own line.
        {"Monster", carcols, "3,3", "", "monster,\t3,3"},
        {"Tug", carcols, "3,3", "tug, 1,1", "tug,\t3,3"},
        {"Squalo", carcols, "5,5",
         "squalo, 0,0,0,1, 1,5,1,1, 3,3,0,1, 1,22,1,1, 1,35,1,1, 1,44,1,1, 1,53,1,1, 1,57,1,1",
         "squalo,\t5,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " in " + kFiles[static_cast<int>(c.kind)]);
        StockGame game;
        auto& fs = native_file_system();
        const std::string before = game.text(c.kind);
        std::string old_line = c.old_line;
        if (old_line.empty()) {  // the stock line, found here by its key and a blank or comma after it
            auto key = std::string(*vehicle_key_for(c.vehicle, c.kind));
            // A key can begin other vehicles' names, so the character after it decides. For a line
            // that is just the key, indexing at its size is allowed and gives NUL, which is no
            // match.
            for (const auto& l : split_lines(before))
                if (l.starts_with(key) && (l[key.size()] == ' ' || l[key.size()] == ',')) old_line = l;
        }
        // The edit goes through the native file system, as in a real installation.
        auto result = apply_vehicle_line(fs, game.dir.path(), c.vehicle, c.kind, z(c.text), kInstallerMode);
        ASSERT_TRUE(result) << result.message();
        EXPECT_EQ(*result, old_line);
        // Exactly one changed line is expected, so an edit that also touched a neighbouring line
        // would fail here.
        EXPECT_EQ(changed_lines(before, game.text(c.kind)),
                  std::vector<std::string>{old_line + " => " + c.new_line});

        // In uninstaller mode the text is the complete line and gets no key or tab in front, so
        // the saved line can be passed back as it is.
        auto undo = apply_vehicle_line(fs, game.dir.path(), c.vehicle, c.kind, z(*result), kUninstallerMode);
        ASSERT_TRUE(undo) << undo.message();
        // The undo also returns the line it replaced, here the one the installation wrote.
        EXPECT_EQ(*undo, c.new_line);
        EXPECT_EQ(game.text(c.kind), before);
    }
}

TEST(VehicleLinesStock, CarmodsKeepsItsMissingFinalBreak) {
    MV_REQUIRE_REFERENCE();
    StockGame game;
    ASSERT_TRUE(apply_vehicle_line(native_file_system(), game.dir.path(), "Admiral", DataFileKind::carmods, z("nto_b_tw"),
                                   kInstallerMode));
    std::string after = game.text(DataFileKind::carmods);
    // The stock file ends in "end" with no break after it. A rewrite that closed each line with CR
    // LF would add one. On failure the last ten characters are shown.
    EXPECT_TRUE(after.ends_with("\r\nend")) << after.substr(after.size() - 10);
}

// One call on a small file: the lines before, the call, the lines after and the result.
struct FixtureCase {
    const char* name;
    const char* vehicle;
    DataFileKind kind;
    // `before` and `after` are whole files with their line breaks, so an unwanted change of breaks
    // fails the case.
    std::string before;
    // Passed on unchanged, so a case adds the terminator itself through z().
    std::string text;
    std::int8_t mode;
    std::string after;
    // The first matching line as it was. Empty when no line matched, even if a new one was
    // inserted under a header.
    std::string result;
};

// ASSERT returns from this function only, so one failing case does not keep the later ones from
// running. It also requires the function to return void.
void run_fixture(const FixtureCase& c) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(data_file_path(c.kind));
    test::write_file(path, c.before);
    auto result = apply_vehicle_line(native_file_system(), dir.path(), c.vehicle, c.kind, c.text, c.mode);
    ASSERT_TRUE(result) << result.message();
    EXPECT_EQ(*result, c.result);
    EXPECT_EQ(as_text(test::read_file(path)), c.after);
}

TEST(VehicleLines, Fixtures) {
    using enum DataFileKind;
    const std::int8_t I = kInstallerMode, U = kUninstallerMode;
    // The boundary case shows replacing and dropping together: in "ADMIRAL_B 1", "ADMIRAL\t2" the
    // underscore and the tab both end the key, so both lines match. The first becomes
    // "ADMIRAL\t3", the second goes, and the result is "ADMIRAL_B 1".
    const FixtureCase cases[] = {
        {"handling name that only begins with the key is left alone", "Admiral", handling,
         "ADMIRALX 1 2\r\nADMIRAL2 9\r\nADMIRAL 1 2\r\n", z("5 6"), I,
         "ADMIRALX 1 2\r\nADMIRAL2 9\r\nADMIRAL\t5 6\r\n", "ADMIRAL 1 2"},
        {"a blank, a tab or an underscore after the key is a boundary", "Admiral", handling,
         "ADMIRAL_B 1\r\nADMIRAL\t2", z("3"), I, "ADMIRAL\t3", "ADMIRAL_B 1"},
        {"a line ending right after the key matches", "Admiral", handling, "ADMIRALS\r\nADMIRAL", z("5"), I,
         "ADMIRALS\r\nADMIRAL\t5", "ADMIRAL"},
        {"two matching lines: the first replaced, the second dropped", "Admiral", carcols,
         "car\r\nadmiral, 1,1\r\nalpha, 2,2\r\nadmiral, 3,3\r\nend\r\n", z("7,7"), I,
         "car\r\nadmiral,\t7,7\r\nalpha, 2,2\r\nend\r\n", "admiral, 1,1"},
        {"carcols without the line: under car", "Admiral", carcols, "car\r\nalpha, 2,2\r\nend\r\ncar4\r\nend\r\n",
         z("7,7"), I, "car\r\nadmiral,\t7,7\r\nalpha, 2,2\r\nend\r\ncar4\r\nend\r\n", ""},
        {"carcols without the line: the Squalo under car4", "Squalo", carcols, "car\r\nend\r\ncar4\r\nend\r\n",
         z("1,1"), I, "car\r\nend\r\ncar4\r\nsqualo,\t1,1\r\nend\r\n", ""},
        {"carmods without the line: under mods", "Admiral", carmods, "mods\r\nalpha, x\r\nend", z("nto_b_l"), I,
         "mods\r\nadmiral,\tnto_b_l\r\nalpha, x\r\nend", ""},
        {"the header as the last line without a break", "Admiral", carcols, "car", z("1,1"), I,
         "car\r\nadmiral,\t1,1", ""},
        {"every header line gets one", "Admiral", carmods, "mods\r\nend\r\nmods\r\n", z("x"), I,
         "mods\r\nadmiral,\tx\r\nend\r\nmods\r\nadmiral,\tx\r\n", ""},
        {"a header must equal the line exactly", "Admiral", carcols, "car \r\nCar\r\ncars\r\n", z("1"), I,
         "car \r\nCar\r\ncars\r\n", ""},
        {"vehicles.ide without the line is left as it was", "Admiral", vehicles, "cars\nend\n", z("x"), I,
         "cars\nend\n", ""},
        {"handling.cfg without the line is left as it was", "Admiral", handling, "; none\n", z("x"), I, "; none\n",
         ""},
        {"empty lines keep their places", "Admiral", handling, "\r\nA 1\r\n\r\nADMIRAL 1\r\n\r\n", z("2"), I,
         "\r\nA 1\r\n\r\nADMIRAL\t2\r\n\r\n", "ADMIRAL 1"},
        {"a final break stays", "Alpha", handling, "ALPHA 1\r\n", z("2"), I, "ALPHA\t2\r\n", "ALPHA 1"},
        {"no final break stays so", "Alpha", handling, "ALPHA 1", z("2"), I, "ALPHA\t2", "ALPHA 1"},
        {"a long line is kept whole", "Alpha", handling, std::string(3000, 'z') + "\r\nALPHA 1", z("2"), I,
         std::string(3000, 'z') + "\r\nALPHA\t2", "ALPHA 1"},
        {"'%' is a plain character", "Alpha", handling, "ALPHA %s %i", z("%s%%"), I, "ALPHA\t%s%%", "ALPHA %s %i"},
        {"uninstall puts the saved line back", "Admiral", carcols, "car\r\nadmiral,\t7,7\r\nend", z("admiral, 1,1"),
         U, "car\r\nadmiral, 1,1\r\nend", "admiral,\t7,7"},
        {"a weapon has no line in handling.cfg", "Katana", handling, "ADMIRAL 1\r\nA 2", z("1"), I,
         "ADMIRAL 1\r\nA 2", ""},
        {"a weapon has no line in carcols.dat", "Katana", carcols, "car\r\nadmiral, 1", z("1"), I,
         "car\r\nadmiral, 1", ""},
        {"a weapon has no line in carmods.dat, uninstalling too", "Katana", carmods, "mods\r\nx", z("1"), U,
         "mods\r\nx", ""},
        {"a weapon's vehicles.ide line is found by its prefix", "Katana", vehicles, "339, katana, katana, 1\r\n",
         z("2"), I, "339, katana, katana\t2\r\n", "339, katana, katana, 1"},
    };
    for (const auto& c : cases) run_fixture(c);
}

// Catalogue names are compared with case, so "admiral" is unknown. In the other case the key has 7
// characters, the tab 1 and the text 992, which makes 1000, one over the limit.
TEST(VehicleLines, RefusesWithoutChangingTheFile) {
    using enum DataFileKind;
    struct Case {
        const char* name;
        const char* vehicle;
        DataFileKind kind;
        std::string text;
        const char* says;
    } cases[] = {
        {"name outside the catalogue", "admiral", handling, z("1"), "admiral"},
        {"composed line over 999 characters", "Admiral", handling, std::string(992, 'x'), "at most 999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file holds a line that would match, so an unchanged file shows a refusal and not
        // just a key that was not found.
        test::write_file(dir.file("data\\handling.cfg"), "ADMIRAL 1\r\n");
        auto r =
            apply_vehicle_line(native_file_system(), dir.path(), c.vehicle, c.kind, c.text, kInstallerMode);
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.says), std::string::npos) << r.message();
        EXPECT_EQ(as_text(test::read_file(dir.file("data\\handling.cfg"))), "ADMIRAL 1\r\n");
    }
    // 991 characters of text make a line of 999: the longest allowed.
    TempDir dir;
    // "ADMIRAL 1" is matched and replaced here, so the longest line is really written and not just
    // measured.
    test::write_file(dir.file("data\\handling.cfg"), "ADMIRAL 1");
    EXPECT_TRUE(apply_vehicle_line(native_file_system(), dir.path(), "Admiral", DataFileKind::handling, std::string(991, 'x'),
                                   kInstallerMode));
}

// Unlike a missing line, which is a success with an empty result, a missing file is an error that
// names it.
TEST(VehicleLines, MissingFileIsReported) {
    TempDir dir;
    auto r = apply_vehicle_line(native_file_system(), dir.path(), "Admiral", DataFileKind::carcols, z("1"), kInstallerMode);
    ASSERT_FALSE(r);
    EXPECT_NE(r.message().find("carcols.dat"), std::string::npos) << r.message();
    // The failed call must not create the file it could not find.
    EXPECT_FALSE(native_file_system().file_exists(dir.file("data\\carcols.dat")));
}

TEST(VehicleLines, ReadOnlyFileIsMadeWritableAndEdited) {
    TempDir dir;
    test::write_file(dir.file("data\\handling.cfg"), "ADMIRAL 1\r\n");
    namespace stdfs = std::filesystem;
    stdfs::path native = dir.native() / "data" / "handling.cfg";
    // All three write bits are removed, so the file is read-only for everyone.
    stdfs::permissions(native,
                       stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                       stdfs::perm_options::remove);
    auto r = apply_vehicle_line(native_file_system(), dir.path(), "Admiral", DataFileKind::handling, z("2"), kInstallerMode);
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(as_text(test::read_file(dir.file("data\\handling.cfg"))), "ADMIRAL\t2\r\n");
    // The file stays writable after the edit; the read-only state is not put back.
    EXPECT_NE(stdfs::status(native).permissions() & stdfs::perms::owner_write, stdfs::perms::none);
}

// The header decides where a line goes when the vehicle has none yet. In carcols.dat Camper,
// Cement and Squalo belong under "car4" and Admiral under "car"; carmods.dat has "mods". An empty
// header means that a missing line is not inserted, as for vehicles.ide and handling.cfg.
TEST(VehicleLines, SectionHeaders) {
    EXPECT_EQ(section_header("Camper", DataFileKind::carcols), "car4");
    EXPECT_EQ(section_header("Cement", DataFileKind::carcols), "car4");
    EXPECT_EQ(section_header("Squalo", DataFileKind::carcols), "car4");
    EXPECT_EQ(section_header("Admiral", DataFileKind::carcols), "car");
    EXPECT_EQ(section_header("Camper", DataFileKind::carmods), "mods");
    EXPECT_EQ(section_header("Admiral", DataFileKind::vehicles), "");
    EXPECT_EQ(section_header("Admiral", DataFileKind::handling), "");
}

// ---- the preflight check ----

PackageContents package_with(std::vector<TextEditRecord> edits, std::vector<SettingsLineRecord> lines,
                             std::int8_t mode = kInstallerMode) {
    // Fields not set here keep their defaults. The mode matters to the check, because an
    // installation has to record former lines and an uninstallation does not.
    PackageContents p;
    p.header.install_mode = mode;
    p.text_edits = std::move(edits);
    p.settings_lines = std::move(lines);
    return p;
}

// The check goes through a package's text edits and settings lines as an installation would and
// reports the first obstacle without writing. A missing file gives no_access; a bad path, an
// unknown file type or a line that is too long gives failed.
TEST(DataFileCheck, FindsTheFirstProblemAndChangesNothing) {
    const std::string long_line(1200, 'L');
    // Matches the handling.cfg written for each case, and still matches after it has been applied
    // once, so it can stand twice in one package.
    TextEditRecord fine{LengthText::composed("data\\handling.cfg"), {{begins, replace, z("ADMIRAL"), z("ADMIRAL 2")}}};
    TextEditRecord missing{LengthText::composed("data\\gone.dat"), {{equals, remove, z("x"), ""}}};
    TextEditRecord outside{LengthText::composed("..\\x.dat"), {{equals, remove, z("x"), ""}}};
    // The line it would replace has 1200 characters, over the 999 an uninstaller can hold. The
    // same edit passes in uninstaller mode, where nothing is recorded.
    TextEditRecord too_long{LengthText::composed("data\\long.dat"), {{begins, replace, z("L"), z("x")}}};
    struct Case {
        const char* name;
        PackageContents package;
        const char* vehicle;
        const char* path;  // file named by the problem; null: no problem
        // Compared only when a problem is expected; in the rows with a null path the value is a
        // filler.
        ErrorCode code;
    } cases[] = {
        {"all fine", package_with({fine}, {{1, z("9")}, {2, z("9")}, {0, z("9")}}), "Admiral", nullptr,
         ErrorCode::failed},
        {"missing text-edit file", package_with({fine, missing}, {}), "Admiral", "data\\gone.dat", ErrorCode::no_access},
        {"missing data file of a settings line", package_with({fine}, {{3, z("x")}}), "Admiral",
         "data\\carmods.dat", ErrorCode::no_access},
        {"a weapon's settings lines touch no file", package_with({}, {{3, z("x")}}), "Katana", nullptr,
         ErrorCode::failed},
        {"path out of the game folder", package_with({outside}, {}), "Admiral", "..\\x.dat", ErrorCode::failed},
        {"former line too long for the uninstaller", package_with({too_long}, {}), "Admiral",
         "data\\long.dat", ErrorCode::failed},
        {"an uninstaller may restore a long line", package_with({too_long}, {}, kUninstallerMode), "Admiral",
         nullptr, ErrorCode::failed},
        {"unknown settings file type", package_with({}, {{7, z("x")}}), "Admiral", "settings line record 1",
         ErrorCode::failed},
        {"composed line too long", package_with({}, {{1, std::string(995, 'x')}}), "Admiral",
         "data\\handling.cfg", ErrorCode::failed},
        {"a second edit works on the first one's result", package_with({fine, fine}, {{1, z("9")}}),
         "Admiral", nullptr, ErrorCode::failed},
    };
    // Settings line types follow the order of kFiles: 1 is handling.cfg and 3 carmods.dat. The
    // composed line that is too long has 995 characters of text plus "ADMIRAL" and a tab, 1003 in
    // all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string handling = "ADMIRAL 1\r\n", carcols = "car\r\nend", ide = "445, admiral\r\n";
        // Four files are made and carmods.dat is not. That makes type 3 a missing file for the
        // Admiral, while the Katana passes because a weapon has no line there and the file is not
        // needed.
        test::write_file(dir.file("data\\handling.cfg"), handling);
        test::write_file(dir.file("data\\carcols.dat"), carcols);
        test::write_file(dir.file("data\\vehicles.ide"), ide);
        test::write_file(dir.file("data\\long.dat"), long_line);
        auto problem = check_package_text_files(native_file_system(), dir.path(), c.package, c.vehicle);
        if (!c.path) {
            EXPECT_FALSE(problem) << problem->path << ": " << problem->reason;
        } else {
            ASSERT_TRUE(problem);
            // Only the end is compared, because the reported path may start with the temporary
            // folder, whose name is not known here.
            EXPECT_TRUE(problem->path.ends_with(c.path)) << problem->path;
            EXPECT_EQ(problem->code, c.code) << problem->reason;
        }
        EXPECT_EQ(as_text(test::read_file(dir.file("data\\handling.cfg"))), handling);
        EXPECT_EQ(as_text(test::read_file(dir.file("data\\carcols.dat"))), carcols);
        auto names = native_file_system().list_folder(dir.file("data"));
        ASSERT_TRUE(names);
        // The four files made above and nothing more: a scratch file left by the check would be a
        // fifth.
        EXPECT_EQ(names->size(), 4u);
    }
}

}  // namespace
}  // namespace mv
