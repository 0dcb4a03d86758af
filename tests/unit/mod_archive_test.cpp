// The reader of mods' downloaded archives on archives the tests make: every format with nested
// folders and Cyrillic names, and hostile ones (paths that climb out, links, bombs, encryption,
// volumes, cut files), each refused with its code and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "base/codepage.h"
#include "mod_archives.h"
#include "modarchive/mod_archive.h"
#include "platform/files.h"
#include "test_support.h"

namespace mv {
namespace {

using test::ArchiveFormat;
using test::ArchiveMember;
using test::RawMember;

// A scratch folder with the archive in it and the work folder beside it, as the importer lays
// them out; after a refusal the folder must hold the archive alone.
struct Scratch {
    // The archive and the work folder share this parent, so one listing of it shows the input and
    // whatever an extraction left beside it.
    test::TempDir dir;
    // The name counts as well as the bytes: the same half of a 7z must be reported as damaged when
    // called mod.7z and as a volume when called mod.7z.001.
    std::string archive(const Bytes& bytes, const std::string& name = "mod.zip") {
        std::string path = dir.file(name);
        test::write_file(path, bytes);
        return path;
    }
    std::string work() const { return dir.file("work"); }
    std::map<std::string, std::string> left() const { return test::folder_contents(dir.path()); }
};

// Arguments are evaluated before the call, so the archive is on disk when the reader starts. The
// work folder is only named here; a test that needs one beforehand makes it itself.
Result<ExtractedArchive> extract(Scratch& s, const Bytes& bytes, const ModArchiveLimits& limits = {},
                                 const std::string& name = "mod.zip") {
    return extract_mod_archive(native_file_system(), s.archive(bytes, name), s.work(), limits);
}

// Bytes that deflate can hardly shrink, equal on each run for equal seeds because the standard
// fixes the sequence of std::mt19937. Each character keeps the low eight bits of one output.
std::string pseudo_random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// The models folder has no entry of its own, so the reader must make it from its files' paths;
// "empty/" is the reverse, a folder entry with no file under it. top.txt checks a file of no
// bytes.
const std::vector<ArchiveMember> kNested = {
    {"Жигули 2107/", "", ArchiveMember::folder},
    {"Жигули 2107/models/vaz2107.dff", "model bytes"},
    {"Жигули 2107/models/vaz2107.txd", std::string(5000, 't')},
    {"Жигули 2107/Прочти меня.txt", "Машина"},
    {"empty/", "", ArchiveMember::folder},
    {"top.txt", ""},
};

TEST(ModArchive, ExtractsNestedFoldersWithCyrillicNamesFromZipAnd7z) {
    for (auto format : {ArchiveFormat::zip, ArchiveFormat::seven_zip}) {
        SCOPED_TRACE(format == ArchiveFormat::zip ? "zip" : "7z");
        Scratch s;
        auto got = extract(s, test::write_archive(format, kNested), {}, format == ArchiveFormat::zip ? "mod.zip" : "mod.7z");
        ASSERT_TRUE(got) << got.message();
        EXPECT_EQ(got->format, format == ArchiveFormat::zip ? "zip" : "7z");
        // Keyed by path, so the comparison does not depend on the order a format lists its members
        // in. Six entries go in and four come out: folders are not members.
        std::map<std::string, std::uint64_t> sizes;
        for (const auto& m : got->members) sizes[m.path] = m.size;
        // Sizes are in bytes, not characters: the six Cyrillic letters of "Машина" take two bytes
        // each in UTF-8, hence 12.
        EXPECT_EQ(sizes, (std::map<std::string, std::uint64_t>{{"Жигули 2107\\models\\vaz2107.dff", 11},
                                                                {"Жигули 2107\\models\\vaz2107.txd", 5000},
                                                                {"Жигули 2107\\Прочти меня.txt", 12},
                                                                {"top.txt", 0}}));
        for (const auto& m : got->members) {
            if (m.path == "Жигули 2107\\Прочти меня.txt") {
                EXPECT_EQ(m.name, "Жигули 2107/Прочти меня.txt");
            }
        }
        // The member list cannot show this folder, as it holds no file, so it is looked for on
        // disk.
        EXPECT_TRUE(native_file_system().folder_exists(join_path(s.work(), "empty")));
        EXPECT_EQ(test::read_text(join_path(s.work(), "Жигули 2107\\Прочти меня.txt")), "Машина");
        EXPECT_EQ(test::read_text(join_path(s.work(), "Жигули 2107\\models\\vaz2107.txd")), std::string(5000, 't'));
    }
}

// Names not flagged UTF-8 are read in the code page the whole archive's names read best in.
TEST(ModArchive, DecodesUnflaggedZipNamesByTheirCodePage) {
    const std::string name = "Машины/Жигули.txt";
    // No single byte settles the code page. 0xE8 stands in both of the first two names, as "ш" in
    // CP866 and as "и" in Windows-1251, so the choice has to rest on the names as a whole.
    struct Case {
        const char* what;
        std::string raw;
        bool flag;
        std::string name;
    } cases[] = {
        {"CP866, as DOS and Windows' zip folders write it", "\x8C\xA0\xE8\xA8\xAD\xEB/\x86\xA8\xA3\xE3\xAB\xA8.txt", false, name},
        {"Windows-1251", "\xCC\xE0\xF8\xE8\xED\xFB/\xC6\xE8\xE3\xF3\xEB\xE8.txt", false, name},
        {"UTF-8 without the flag, as Linux tools write it", name, false, name},
        {"UTF-8 with the flag", name, true, name},
        // Letters every code page above has too: only the flag says they are UTF-8.
        {"Latin letters with the flag", "Caf\xC3\xA9/na\xC3\xAFve.txt", true, "Café/naïve.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        auto got = extract(s, test::stored_zip({{c.raw, "x"}}, c.flag));
        ASSERT_TRUE(got) << got.message();
        ASSERT_EQ(got->members.size(), 1u);
        EXPECT_EQ(got->members[0].name, c.name);
        std::string path = c.name;
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_EQ(got->members[0].path, path);
        EXPECT_EQ(test::read_text(join_path(s.work(), path)), "x");
    }
}

TEST(ModArchive, ReadsStoredRar4WithDosNames) {
    Scratch s;
    // "Машины" in CP866, a folder of its own and a file inside it.
    auto got = extract(s, test::stored_rar4({{"\x8C\xA0\xE8\xA8\xAD\xEB/", ""}, {"\x8C\xA0\xE8\xA8\xAD\xEB/car.dff", "dff"},
                                             {"readme.txt", "hello"}}),
                       {}, "mod.rar");
    ASSERT_TRUE(got) << got.message();
    EXPECT_EQ(got->format, "rar");
    // The folder's block is the first of the three and is not listed, which leaves two. Reading
    // them by index also fixes that members keep the archive's order.
    ASSERT_EQ(got->members.size(), 2u);
    EXPECT_EQ(got->members[0].path, "Машины\\car.dff");
    EXPECT_EQ(got->members[1].path, "readme.txt");
    EXPECT_EQ(test::read_text(join_path(s.work(), "Машины\\car.dff")), "dff");
    EXPECT_EQ(test::read_text(join_path(s.work(), "readme.txt")), "hello");
}

// Each hostile archive is refused with its code and a message naming the member; what went before
// it is removed again, so the scratch folder holds the archive alone.
TEST(ModArchive, RefusesHostileArchivesAndLeavesNothing) {
    // Goes in front of the members of each archive the zip lambda makes, so there is already a
    // written file to remove when the refusal comes. Two cases also need its name: GOOD/First.TXT
    // collides with it, and good/first.txt/inner.txt treats it as a folder.
    const ArchiveMember first{"good/first.txt", "written before the refusal"};
    auto zip = [&](std::vector<ArchiveMember> rest) {
        rest.insert(rest.begin(), first);
        return test::write_archive(ArchiveFormat::zip, rest);
    };
    // 8 MiB of zeros shrink to a few KiB, far beyond a ratio of 50. The size also exceeds the 4
    // MiB total set below, yet the case expects the ratio's message, so the ratio has to be
    // noticed first.
    const Bytes bomb = zip({{"zeros.bin", std::string(8u << 20, '\0')}});
    // 5 << 19 is 2.5 MiB: either file fits into the 4 MiB total, the two together do not. Random
    // bytes keep the ratio near 1, so the total alone can refuse this one.
    const Bytes big = zip({{"a.bin", pseudo_random(5u << 19, 1)}, {"b.bin", pseudo_random(5u << 19, 2)}});
    Bytes nested = test::write_archive(ArchiveFormat::seven_zip, kNested);
    // A 7z keeps its directory of members at the end, so the first half has lost it.
    Bytes cut_7z(nested.begin(), nested.begin() + static_cast<std::ptrdiff_t>(nested.size() / 2));
    Bytes zipped = zip({{"data.txt", pseudo_random(20000, 3)}});
    Bytes cut_zip(zipped.begin(), zipped.begin() + static_cast<std::ptrdiff_t>(zipped.size() / 2));
    Bytes damaged = zipped;
    // XOR with a non-zero value changes each byte it touches and leaves the length alone, so this
    // archive is whole in size and wrong in content, unlike the cut ones.
    for (std::size_t i = 200; i < 260; ++i) damaged[i] ^= 0x5A;  // inside data.txt's deflate stream

    // Limits low enough for small test archives to cross. With max_members at 3, the members "1",
    // "2" and "3" are one too many because the common first file is counted too.
    ModArchiveLimits small;
    small.max_total_bytes = 4u << 20;
    small.max_ratio = 50;
    small.ratio_grace_bytes = 1u << 20;
    small.max_members = 3;
    struct Case {
        const char* what;
        Bytes archive;
        ErrorCode code;
        const char* says;  // in the message
        std::string name = "mod.zip";
    } cases[] = {
        {"a member that climbs out", zip({{"../evil.txt", "x"}}), ErrorCode::bad_path, "\"..\""},
        {"one that climbs out from a folder", zip({{"a/../../evil.txt", "x"}}), ErrorCode::bad_path, "\"..\""},
        {"an absolute member", zip({{"/etc/evil.txt", "x"}}), ErrorCode::bad_path, "absolute"},
        {"a member on a drive", zip({{"C:/evil.txt", "x"}}), ErrorCode::bad_path, "drive"},
        {"a device name", zip({{"data/con.txt", "x"}}), ErrorCode::bad_path, "device"},
        {"a character Windows refuses", zip({{"bad|name.txt", "x"}}), ErrorCode::bad_path, "character"},
        {"a name ending in a dot", zip({{"readme.", "x"}}), ErrorCode::bad_path, "ends in a dot"},
        {"two names that are one on Windows", zip({{"GOOD/First.TXT", "y"}}), ErrorCode::bad_path, "second member"},
        {"a file inside a file", zip({{"good/first.txt/inner.txt", "y"}}), ErrorCode::bad_path, "which is a file"},
        {"a symbolic link in a zip", zip({{"link", "/etc/passwd", ArchiveMember::symlink}}), ErrorCode::link, "symbolic link"},
        {"a symbolic link in a 7z", test::write_archive(ArchiveFormat::seven_zip, {first, {"link", "../..", ArchiveMember::symlink}}),
         ErrorCode::link, "symbolic link", "mod.7z"},
        {"a bomb by ratio", bomb, ErrorCode::too_large, "archive bomb"},
        {"a bomb by total", big, ErrorCode::too_large, "bytes a mod may unpack to"},
        {"too many members", zip({{"1", ""}, {"2", ""}, {"3", ""}}), ErrorCode::too_large, "members"},
        {"an encrypted member", test::write_archive(ArchiveFormat::zip, {{"secret.txt", "hidden"}}, "password"),
         ErrorCode::encrypted, "\"secret.txt\" is encrypted"},
        {"a cut zip", cut_zip, ErrorCode::damaged, "cut short"},
        {"a damaged zip", damaged, ErrorCode::damaged, "\"data.txt\" cannot be read"},
        {"a cut 7z", cut_7z, ErrorCode::damaged, "cut short", "mod.7z"},
        {"the first volume of a 7z", cut_7z, ErrorCode::multi_volume, "multi-volume", "mod.7z.001"},
        {"a volume of a zip", test::stored_zip({{"a.txt", "x"}}, false, 1), ErrorCode::multi_volume, "multi-volume"},
        {"a volume of a rar", test::stored_rar4({{"a.txt", "x"}}, 0x0001), ErrorCode::multi_volume, "multi-volume", "mod.rar"},
        {"a rar with encrypted headers", test::stored_rar4({{"a.txt", "x"}}, 0x0080), ErrorCode::encrypted, "encrypted", "mod.rar"},
        {"an encrypted rar member", test::stored_rar4({{"a.txt", "x"}, {"b.txt", "y", 0x0004}}), ErrorCode::encrypted,
         "\"b.txt\" is encrypted", "mod.rar"},
        {"no archive at all", Bytes{'M', 'Z', 0, 0, 1, 2, 3}, ErrorCode::damaged, "not a zip, 7z or rar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so leftovers of one refusal cannot be blamed on the next.
        Scratch s;
        auto got = extract(s, c.archive, small, c.name);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().code, c.code) << got.message();
        EXPECT_NE(got.message().find(c.says), std::string::npos) << got.message();
        EXPECT_NE(got.message().find(c.name), std::string::npos) << got.message();
        // The contents are compared as well as the names: the refused archive itself must stay as
        // it was, byte for byte.
        EXPECT_EQ(s.left(), (std::map<std::string, std::string>{{c.name, std::string(c.archive.begin(), c.archive.end())}}));
        // The work folder was not there before the call, so it must be gone too, not merely empty.
        EXPECT_FALSE(native_file_system().folder_exists(s.work()));
    }
}

TEST(ModArchive, TakesOnlyAFreshWorkFolder) {
    Scratch s;
    // Writing this file is what makes the work folder exist and hold something before the
    // extraction.
    test::write_file(s.dir.file("work\\mine.txt"), std::string("the caller's"));
    auto got = extract(s, test::write_archive(ArchiveFormat::zip, {{"a.txt", "x"}}));
    ASSERT_FALSE(got);
    EXPECT_NE(got.message().find("not empty"), std::string::npos) << got.message();
    EXPECT_EQ(test::read_text(s.dir.file("work\\mine.txt")), "the caller's");

    // An empty one that was there before stays after a refusal.
    Scratch t;
    ASSERT_TRUE(native_file_system().create_folders(t.work()));
    // ok.txt comes first so that something is in the folder when "../evil" is refused; the checks
    // below then tell removing the contents from removing the folder.
    ASSERT_FALSE(extract(t, test::write_archive(ArchiveFormat::zip, {{"ok.txt", "x"}, {"../evil", "y"}})));
    EXPECT_TRUE(native_file_system().folder_exists(t.work()));
    EXPECT_TRUE(native_file_system().list_folder(t.work())->empty());
}

TEST(ModArchive, MemberNamesBecomeRelativePaths) {
    // "." parts, doubled separators and a trailing one are dropped, so "./a//b/" becomes a\b. A
    // part ending in a dot or a blank is refused, which is why "..." and " b " fail inside
    // otherwise plain paths. A name with nothing left, such as "./", is refused too, so an empty
    // path can stand for refusal in this table.
    struct Case {
        const char* name;
        const char* path;  // empty: refused
    } cases[] = {
        {"a/b/c.txt", "a\\b\\c.txt"}, {"./a//b/", "a\\b"}, {"a\\b.txt", "a\\b.txt"}, {"Жигули.txt", "Жигули.txt"},
        {"..", ""}, {"a/.../b", ""}, {"\\abs", ""}, {"d:rel", ""}, {"lpt1.dat", ""}, {"a/ b /c", ""},
        {"tab\there", ""}, {"", ""}, {"./", ""},
    };
    for (const auto& c : cases) {
        auto got = member_relative_path(c.name, {}, "m.zip: member");
        if (*c.path) {
            ASSERT_TRUE(got) << c.name << ": " << got.message();
            EXPECT_EQ(*got, c.path);
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().code, ErrorCode::bad_path) << c.name;
        }
    }
    ModArchiveLimits limits;
    limits.max_name_bytes = 8;
    // Nine bytes against a limit of eight.
    EXPECT_FALSE(member_relative_path("123456789", limits, "m.zip: member"));
}

// Every byte of Windows-1251 but the one it leaves undefined (0x98) is one character, none a NUL,
// and goes back to the same byte: a byte read as nothing would cut a text where it stands.
TEST(CodePages, EveryWindows1251ByteIsOneCharacterAndGoesBack) {
    // Fixed text, because the round trip below would also pass with a table that is wrong in the
    // same way in both directions.
    EXPECT_EQ(cp1251_to_utf8("\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xFF"), "№є»јЅѕїАя");
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;
        const std::string byte(1, static_cast<char>(b));
        const std::string text = cp1251_to_utf8(byte);
        EXPECT_EQ(text.find('\0'), std::string::npos) << b;
        EXPECT_TRUE(valid_utf8(text)) << b;
        EXPECT_EQ(utf8_to_cp1251(text), byte) << b;
    }
}

TEST(CodePages, Cp866AndTheLetterCountsThatTellItFromWindows1251) {
    // CP866 keeps its letters in two runs, 0x80 to 0xAF and from 0xE0 on, with line-drawing
    // characters between; the bytes here are the edges of those runs.
    EXPECT_EQ(cp866_to_utf8("\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1"), "АЯапряЁё");
    EXPECT_EQ(cp866_to_utf8("\xB0\xC4\xFC\xFF"), "░─№\xC2\xA0");
    // "Машина" in each code page: all six are letters only in its own.
    EXPECT_EQ(cyrillic_letters_cp866("\x8C\xA0\xE8\xA8\xAD\xA0"), 6u);
    // Windows-1251 reads 0xA0, which stands here twice, as a no-break space, so at most four of
    // the six can count.
    EXPECT_LT(cyrillic_letters_cp1251("\x8C\xA0\xE8\xA8\xAD\xA0"), 6u);
    EXPECT_EQ(cyrillic_letters_cp1251("\xCC\xE0\xF8\xE8\xED\xE0"), 6u);
    // In CP866 0xCC is a line-drawing character and 0xF8 the degree sign, which leaves four
    // letters.
    EXPECT_LT(cyrillic_letters_cp866("\xCC\xE0\xF8\xE8\xED\xE0"), 6u);
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true}, {"Жигули", true}, {"\xF0\x9F\x9A\x97", true},
        {"\x8C\xA0", false},           // CP866
        {"\xC0\xAF", false},           // overlong "/"
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xE2\x82", false},           // cut short
        {"\xF4\x90\x80\x80", false},   // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace mv
