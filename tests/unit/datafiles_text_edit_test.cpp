// The package's text-file edit rules, their reversed records, and the undo run of the uninstaller.
#include <gtest/gtest.h>

#include "datafiles/text_edit.h"
#include "platform/memory_file.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

// Stored text as the packaging tool writes it: the characters and a terminator.
std::string z(std::string_view s) { return std::string(s) + '\0'; }

// A rule by the numbers a package stores for its match and action, named or not.
TextEditRule rule(std::uint16_t match, std::uint16_t action, std::string pattern, std::string new_text) {
    // The casts take any number, so the table can also build rules with codes that have no
    // meaning, such as action 7 or match 9.
    return {static_cast<MatchCode>(match), static_cast<ActionCode>(action), std::move(pattern), std::move(new_text)};
}

// Bytes are copied one for one, so CR, LF and NUL count in the comparisons.
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Applies `record` to a file holding `before`, then its reversed record as an uninstaller would.
struct EditRun {
    // `after` is the file once the record is applied, `undone` the file once the reversed record
    // has run on that result.
    std::string after, undone;
    TextEditRecord reversed;
};

// The last argument of apply_text_edit tells whether the former lines must fit an uninstaller
// record: true for the installation, false for the undo. If the first call fails, an empty run is
// returned, so the caller's comparisons fail without a failed result being dereferenced.
EditRun install_and_undo(const std::string& relative, const std::string& before, const TextEditRecord& record) {
    TempDir dir;
    test::write_file(dir.file(relative), before);
    auto& fs = native_file_system();
    EditRun run;
    auto reversed = apply_text_edit(fs, dir.path(), record, true);
    EXPECT_TRUE(reversed) << reversed.message();
    if (!reversed) return run;
    run.reversed = *reversed;
    run.after = as_text(test::read_file(dir.file(relative)));
    auto again = apply_text_edit(fs, dir.path(), run.reversed, false);
    EXPECT_TRUE(again) << again.message();
    run.undone = as_text(test::read_file(dir.file(relative)));
    return run;
}

// As the cases show, match 0 is "begins with", 1 "equals" and 2 "contains"; action 0 replaces, 1
// deletes, 2 inserts before and 3 inserts after. A rule acts on the first matching line only. Each
// reversed rule looks for the new text as a whole line: a replace is undone by a replace with the
// former line, an insert by a delete.
TEST(TextEditRules, EveryKindOfRuleAndItsUndo) {
    // The two paths matter: in handling.cfg a "begins with" pattern must end at a boundary, so
    // ADMIRAL passes over ADMIRAL2, while in vehicles.ide it takes ADMIRAL2.
    const std::string cfg = "data\\handling.cfg", ide = "data\\vehicles.ide";
    struct Case {
        const char* name;
        std::string path, before;
        std::vector<TextEditRule> rules;
        std::string after;
        std::vector<TextEditRule> reversed;
        // False where the undo cannot bring the old bytes back. A deleted line is not recorded:
        // its reversed rule has an empty pattern, which matches no line under "equals". A new text
        // with a line break cannot be found again as one line, and LF breaks turned into CR LF
        // stay so.
        bool undo_restores;
    } cases[] = {
        {"equals, insert after", ide, "A\r\nB\r\n", {rule(1, 3, z("A"), z("X"))}, "A\r\nX\r\nB\r\n",
         {rule(1, 1, z("X"), "")}, true},
        {"insert before", ide, "A\r\nB", {rule(1, 2, z("B"), z("X"))}, "A\r\nX\r\nB", {rule(1, 1, z("X"), "")}, true},
        {"begins with, delete; the last line keeps no break", ide, "A\r\nB\r\nC", {rule(0, 1, z("B"), "")}, "A\r\nC",
         {rule(1, 1, "", "")}, false},
        {"contains, replace, nothing found", ide, "A\r\nB\r\n", {rule(2, 0, z("zz"), z("Q"))}, "A\r\nB\r\n",
         {rule(1, 0, z("Q"), z("Q"))}, true},
        {"contains, replace", ide, "one\r\nthe zz line\r\n", {rule(2, 0, z("zz"), z("Q"))}, "one\r\nQ\r\n",
         {rule(1, 0, z("Q"), z("the zz line"))}, true},
        {"handling.cfg: ADMIRAL2 is not ADMIRAL", cfg, "ADMIRAL2 1.0\r\nADMIRAL 1650.0\r\n",
         {rule(0, 0, z("ADMIRAL"), z("ADMIRAL 2000.0"))}, "ADMIRAL2 1.0\r\nADMIRAL 2000.0\r\n",
         {rule(1, 0, z("ADMIRAL 2000.0"), z("ADMIRAL 1650.0"))}, true},
        {"handling.cfg: a line that ends after the pattern matches", cfg, "ADMIRALS\r\nADMIRAL",
         {rule(0, 0, z("ADMIRAL"), z("X"))}, "ADMIRALS\r\nX", {rule(1, 0, z("X"), z("ADMIRAL"))}, true},
        {"handling path compared without case", "DATA\\Handling.CFG", "ADMIRALB\r\nADMIRAL_\r\n",
         {rule(0, 1, z("ADMIRAL"), "")}, "ADMIRALB\r\n", {rule(1, 1, "", "")}, false},
        {"other files have no boundary rule", ide, "ADMIRAL2 1.0\r\nADMIRAL 1650.0",
         {rule(0, 0, z("ADMIRAL"), z("X"))}, "X\r\nADMIRAL 1650.0", {rule(1, 0, z("X"), z("ADMIRAL2 1.0"))}, true},
        {"later matching lines stay as they are", ide, "x1\r\nx2\r\nx3", {rule(0, 0, z("x"), z("y"))},
         "y\r\nx2\r\nx3", {rule(1, 0, z("y"), z("x1"))}, true},
        {"empty pattern takes the first non-empty line", ide, "\r\n\r\nfirst\r\nsecond",
         {rule(0, 2, "", z("top"))}, "\r\n\r\ntop\r\nfirst\r\nsecond", {rule(1, 1, z("top"), "")}, true},
        {"empty lines never match", ide, "A\r\n\r\nB", {rule(1, 1, z(""), "")}, "A\r\n\r\nB", {rule(1, 1, "", "")},
         true},
        {"two rules: the second sees the first's work", ide, "A\r\nB\r\n",
         {rule(1, 0, z("A"), z("C")), rule(1, 3, z("C"), z("D"))}, "C\r\nD\r\nB\r\n",
         {rule(1, 0, z("C"), z("A")), rule(1, 1, z("D"), "")}, true},
        {"a zero-length pattern is empty whatever came before", ide, "A\r\nB",
         {rule(1, 0, z("B"), z("b")), rule(0, 3, "", z("after"))}, "A\r\nafter\r\nb",
         {rule(1, 0, z("b"), z("B")), rule(1, 1, z("after"), "")}, true},
        {"texts stored without a terminator", ide, "A\r\nB", {rule(1, 0, "B", "b")}, "A\r\nb",
         {rule(1, 0, "b", z("B"))}, true},
        {"a new text with a line break is two lines for the next rule", ide, "A\r\nB",
         {rule(1, 0, z("A"), z("P\r\nQ")), rule(1, 1, z("Q"), "")}, "P\r\nB",
         {rule(1, 0, z("P\r\nQ"), z("A")), rule(1, 1, "", "")}, false},
        // Undoing must not take a line the installation never added or touched.
        {"insert whose line is missing", ide, "end\r\nA", {rule(1, 3, z("missing"), z("end"))}, "end\r\nA",
         {rule(1, 1, "", "")}, true},
        {"delete with a new text", ide, "A\r\nB\r\nkeep", {rule(1, 1, z("A"), z("keep"))}, "B\r\nkeep",
         {rule(1, 1, "", "")}, false},
        {"unknown action", ide, "A\r\nB", {rule(1, 7, z("A"), z("X"))}, "A\r\nB", {rule(1, 1, "", "")}, true},
        {"unknown match", ide, "A\r\nB", {rule(9, 0, z("A"), z("X"))}, "A\r\nB", {rule(1, 0, z("X"), z("X"))}, true},
        // A file is only written when a rule changed it, and then with CR LF throughout.
        {"nothing found: LF line ends stay", ide, "A\nB\n", {rule(2, 0, z("zz"), z("Q"))}, "A\nB\n",
         {rule(1, 0, z("Q"), z("Q"))}, true},
        {"a change writes CR LF", ide, "A\nB\n", {rule(1, 1, z("A"), "")}, "B\r\n", {rule(1, 1, "", "")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditRecord record{LengthText::composed(c.path), c.rules};
        EditRun run = install_and_undo(c.path, c.before, record);
        EXPECT_EQ(run.after, c.after);
        EXPECT_EQ(run.reversed.path, record.path);
        // Reversed rules stand in the order of the originals, not backwards. For the two-rule
        // case, "C", "D", "B" first becomes "A", "D", "B" and then "A", "B".
        EXPECT_EQ(run.reversed.rules, c.reversed);
        if (c.undo_restores) {
            EXPECT_EQ(run.undone, c.before);
        }
    }
}

TEST(TextEditRules, LongLinesStayWhole) {
    const std::string long_line(2500, 'L');
    TextEditRecord record{LengthText::composed("data\\x.dat"), {rule(1, 3, z("A"), z("X"))}};
    // The edited line lies between two long ones, so cutting either of them would show in the
    // result.
    EditRun run = install_and_undo("data\\x.dat", long_line + "\r\nA\r\n" + long_line, record);
    EXPECT_EQ(run.after, long_line + "\r\nA\r\nX\r\n" + long_line);
    EXPECT_EQ(run.undone, long_line + "\r\nA\r\n" + long_line);
}

// A text edit record in package form.
Bytes encode_text_edit(const TextEditRecord& record) {
    // The record is written by the real package writer, so the reading tests work on genuine
    // record bytes without needing a whole package.
    MemoryFile f;
    PackageWriter w(f, 0, 2);
    EXPECT_TRUE(w.text_edit(record));
    return f.data();
}

// The section-5 record as it lies in a package, and a reader positioned on it.
struct PackageBytes {
    // `file` must stay declared before `reader`: members are built in declaration order, and the
    // reader is constructed on the file.
    MemoryFile file;
    PackageReader reader;
    explicit PackageBytes(const TextEditRecord& record) : file(encode_text_edit(record)), reader(file, 0, 2) {
        EXPECT_TRUE(reader.open());
    }
};

TEST(TextEditRecordIo, WritesTheReversedRecordTheUninstallerReadsBack) {
    TempDir dir;
    test::write_file(dir.file("data\\handling.cfg"), "; comment\r\nADMIRAL 1650.0\r\nB\r\n");
    // The rules run one after another on the same lines: the ADMIRAL line is replaced, "B" is
    // deleted, "; tuned" goes in before "; comment", and the last rule finds nothing. That covers
    // each form a reversed rule can take.
    TextEditRecord record{LengthText::composed("data\\handling.cfg"),
                          {rule(0, 0, z("ADMIRAL"), z("ADMIRAL 1800.0")), rule(1, 1, z("B"), ""),
                           rule(1, 2, z("; comment"), z("; tuned")), rule(2, 0, z("absent"), z("Q"))}};
    PackageBytes package(record);
    // Five filler bytes stand before the record, and the writer starts behind them. They come back
    // in the expected bytes, which shows that nothing before the start offset is touched.
    MemoryFile uninstaller(Bytes(5, 0xEE));
    PackageWriter writer(uninstaller, 5, 2);
    ASSERT_TRUE(apply_text_edit_record(native_file_system(), dir.path(), package.reader, 0, &writer));
    // The reader must stop exactly at the end of the record, or whatever follows it in a package
    // would be read from the wrong place.
    EXPECT_EQ(package.reader.position(), package.file.data().size());
    EXPECT_EQ(as_text(test::read_file(dir.file("data\\handling.cfg"))), "; tuned\r\n; comment\r\nADMIRAL 1800.0\r\n");

    // Byte for byte: path and count as read, then per rule match 1, the undo action, the rule's new
    // text as pattern, and the undo's new text.
    ByteWriter expected;
    expected.raw(Bytes(5, 0xEE));
    // The stored length counts the terminator: 17 characters of path and one NUL.
    expected.u16(18);
    expected.raw(z("data\\handling.cfg"));
    expected.u16(4);
    // Lengths are taken from the strings as given, so a text made with z() counts its NUL, and an
    // empty one is stored as length 0 with no bytes after it.
    auto put = [&](std::uint16_t action, const std::string& pattern, const std::string& text) {
        expected.u16(1);
        expected.u16(action);
        expected.u16(static_cast<std::uint16_t>(pattern.size()));
        expected.raw(pattern);
        expected.u16(static_cast<std::uint16_t>(text.size()));
        expected.raw(text);
    };
    put(0, z("ADMIRAL 1800.0"), z("ADMIRAL 1650.0"));
    // The deletion leaves a rule that matches nothing, which keeps the count at four, one for each
    // original rule.
    put(1, "", "");
    put(1, z("; tuned"), "");
    // A replace that found nothing is recorded as replacing the new text with itself, so undoing
    // it changes no text.
    put(0, z("Q"), z("Q"));
    EXPECT_EQ(uninstaller.data(), expected.bytes());

    // The uninstaller reads its section 5 to the end and puts the file back as far as it can.
    PackageReader back(uninstaller, 5, 2);
    ASSERT_TRUE(back.open());
    ASSERT_TRUE(apply_text_edit_record(native_file_system(), dir.path(), back, 0, nullptr));
    EXPECT_EQ(back.position(), uninstaller.data().size());
    // The replaced line is back and the inserted one is gone, but "B" stays lost because the
    // record does not hold deleted lines.
    EXPECT_EQ(as_text(test::read_file(dir.file("data\\handling.cfg"))), "; comment\r\nADMIRAL 1650.0\r\n");
}

// Each case must fail before anything is written, either to the game file or to the uninstaller.
TEST(TextEditRecordIo, RefusesWithoutChangingAnything) {
    const std::string long_line(1000, 'L');
    struct Case {
        const char* name;
        std::string path;
        bool recording;
        const char* says;
    } cases[] = {
        {"missing file", "data\\absent.dat", true, "absent.dat"},
        {"path out of the game folder", "..\\outside.dat", true, ".."},
        {"absolute path", "\\outside.dat", true, "absolute"},
        {"former line too long for the uninstaller", "data\\x.dat", true, "longer than 999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The first line has 1000 characters, one more than an uninstaller record may hold as a
        // former line.
        const std::string before = long_line + "\r\nB";
        test::write_file(dir.file("data\\x.dat"), before);
        TextEditRecord record{LengthText::composed(c.path), {rule(0, 0, z("L"), z("short"))}};
        PackageBytes package(record);
        MemoryFile uninstaller;
        PackageWriter writer(uninstaller, 0, 2);
        Status s = apply_text_edit_record(native_file_system(), dir.path(), package.reader, 0,
                                          c.recording ? &writer : nullptr);
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
        EXPECT_EQ(as_text(test::read_file(dir.file("data\\x.dat"))), before);
        // A refused edit must not leave part of a record behind, since the uninstaller would later
        // read it.
        EXPECT_TRUE(uninstaller.data().empty());
    }
}

// The limit of 999 belongs to the reversed record, not to the file. The same 1000-character line
// that is refused while recording is replaced here.
TEST(TextEditRecordIo, WithoutAnUninstallerALongLineIsReplaced) {
    TempDir dir;
    test::write_file(dir.file("x.dat"), std::string(1000, 'L') + "\r\nB");
    TextEditRecord record{LengthText::composed("x.dat"), {rule(0, 0, z("L"), z("short"))}};
    ASSERT_TRUE(apply_text_edit(native_file_system(), dir.path(), record, false));
    EXPECT_EQ(as_text(test::read_file(dir.file("x.dat"))), "short\r\nB");
}

TEST(TextEditRecordIo, DamagedRecordChangesNothing) {
    TempDir dir;
    test::write_file(dir.file("x.dat"), "A\r\nB");
    TextEditRecord record{LengthText::composed("x.dat"), {rule(1, 1, z("A"), ""), rule(1, 1, z("B"), "")}};
    Bytes bytes = encode_text_edit(record);
    // The record ends with the terminator of "B" and the two-byte length of the empty new text,
    // and these three bytes are cut off. The first rule is still complete and would delete "A" if
    // rules were applied while being read, so the whole record has to be read before the file
    // changes.
    bytes.resize(bytes.size() - 3);  // the second rule is cut short
    MemoryFile file(bytes);
    PackageReader reader(file, 0, 2);
    // Opening succeeds; the damage shows when the record itself is read.
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(apply_text_edit_record(native_file_system(), dir.path(), reader, 0, nullptr));
    EXPECT_EQ(as_text(test::read_file(dir.file("x.dat"))), "A\r\nB");
}

}  // namespace
}  // namespace mv
