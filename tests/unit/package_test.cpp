/*
 * Checks the package format from both sides, the writer that lays records down and the reader that
 * finds them again, mostly on files held in memory. Sample supplies a package with a record of
 * each kind. Tests write it, then compare what read_package returns, or change a few bytes first
 * and expect an error whose message names the right field. Others drive PackageWriter directly, to
 * reach layouts and refusals that Sample does not produce. The last ones cover the checks made on
 * records once they are read, and the rule for relative paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "package/package.h"
#include "package/paths.h"
#include "platform/memory_file.h"

namespace mv {
namespace {

// Text edit rules read as the codes they store: {begins, replace, pattern, new text}.
using enum MatchCode;
using enum ActionCode;

// Copies the whole string, embedded zero bytes included, since it goes by the string's length and
// not by a terminator.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A package with one record of every kind, written at offset `at` of a file that holds `at`
// bytes of stub before it.
struct Sample {
    PackageHeader header;
    // The second toolbar program, tool_b, stays empty, so the sample also covers a block of size
    // 0.
    Bytes thumb = bytes_of("JPEGDATA"), model = bytes_of(std::string(3000, 'm')), loose = bytes_of("loose"),
          tool_a = bytes_of("AAAA"), tool_b;
    // The explicit lengths keep the trailing zero byte as part of the stored text: "ADMIRAL" has 7
    // characters and 8 bytes are taken. Without the length the string would end before the zero.
    TextEditRecord edit{LengthText::composed("data\\handling.cfg"),
                        {{begins, replace, std::string("ADMIRAL\0", 8), std::string("ADMIRAL 1650\0", 13)},
                         {contains, remove, std::string("x\0", 2), ""}}};
    SettingsLineRecord line{1, std::string("1650.0 4000.0\0", 14)};

    Sample() {
        header.mod_name.set("Mersedes-Benz 450SEL");
        header.set_description("A fast car");
        header.model_name.set("Admiral");
        header.author.set("Author");
        header.email.set("a@example.org");
        header.site.set("example.org");
        header.converter.set("Conv");
        header.uploader.set("Up");
        header.thumbnail_count = 1;
        // These counts must agree with the calls in write, one record for each of the six
        // sections, because the reader learns from the header how many records to expect. A test
        // that changes them has to write its own records, as the tests with empty sections do.
        header.counts = {1, 1, 1, 1, 1, 1};
    }

    MemoryFile write(std::uint64_t at = 100, int game_index = 2) const {
        // The filler before the package is not zero, so a read that started too early would meet
        // 0xEE bytes instead of plausible empty fields.
        MemoryFile f(Bytes(at, 0xEE));
        PackageWriter w(f, at, game_index);
        FixedText<4> ext;
        ext.set("jpg");
        EXPECT_TRUE(w.header(header));
        EXPECT_TRUE(w.thumbnail(ext, ByteSource::of(thumb)));
        // Game index 3 takes entry names as zero-terminated texts of their own length, here 12
        // bytes for "admiral.wft", where index 2 uses a field of exactly 24 bytes. Reader and
        // writer must therefore be given the same index, or the records after the name would be
        // read from the wrong place.
        EXPECT_TRUE(w.img_import(LengthText::composed("models\\gta3.img"),
                                 game_index == 3 ? std::string("admiral.wft\0", 12) : fixed_entry_name("admiral.dff"),
                                 ByteSource::of(model)));
        EXPECT_TRUE(w.img_remove(LengthText::composed("models\\gta3.img"),
                                 game_index == 3 ? std::string("old.wft\0", 8) : fixed_entry_name("old.dff")));
        EXPECT_TRUE(w.file_copy(LengthText::composed("data\\new.txt"), ByteSource::of(loose), 1));
        EXPECT_TRUE(w.file_delete(LengthText::composed("data\\gone.txt")));
        EXPECT_TRUE(w.text_edit(edit));
        EXPECT_TRUE(w.settings_line(line));
        EXPECT_TRUE(w.toolbar(ByteSource::of(tool_a)));
        EXPECT_TRUE(w.toolbar(ByteSource::of(tool_b)));
        return f;
    }
};

// The offset in a DataRef counts from the start of the file, stub included, not from the start of
// the package. The range must lie within f, as nothing here checks it.
Bytes block_of(MemoryFile& f, DataRef r) {
    return Bytes(f.data().begin() + static_cast<long>(r.offset), f.data().begin() + static_cast<long>(r.offset + r.size));
}

TEST(Package, EveryRecordSurvivesWriteAndRead) {
    // Both ways of storing entry names are run, the fixed field and the text of its own length.
    for (int game : {2, 3}) {
        SCOPED_TRACE(game);
        Sample s;
        MemoryFile f = s.write(100, game);
        auto c = read_package(f, 100, game);
        ASSERT_TRUE(c) << c.message();
        EXPECT_EQ(c->header, s.header);
        // The header is 951 bytes plus the description as stored: "A fast car" is 10 characters
        // and its zero byte makes 11, so 962 in all.
        EXPECT_EQ(c->header.byte_size(), 951u + 11u);
        ASSERT_EQ(c->thumbnails.size(), 1u);
        EXPECT_EQ(c->thumbnails[0].extension.text(), "jpg");
        EXPECT_EQ(block_of(f, c->thumbnails[0].data), s.thumb);
        // The first record begins right behind the 951 + L header bytes.
        EXPECT_EQ(c->thumbnails[0].data.offset, 100u + 962u + 8u);
        ASSERT_EQ(c->img_imports.size(), 1u);
        EXPECT_EQ(c->img_imports[0].archive_path.text(), "models\\gta3.img");
        EXPECT_EQ(entry_name_text(c->img_imports[0].entry_name), game == 3 ? "admiral.wft" : "admiral.dff");
        EXPECT_EQ(block_of(f, c->img_imports[0].data), s.model);
        EXPECT_EQ(entry_name_text(c->img_removes.at(0).entry_name), game == 3 ? "old.wft" : "old.dff");
        EXPECT_EQ(c->file_copies.at(0).path.text(), "data\\new.txt");
        EXPECT_EQ(c->file_copies[0].delete_on_uninstall, 1);
        EXPECT_EQ(block_of(f, c->file_copies[0].data), s.loose);
        EXPECT_EQ(c->file_deletes.at(0).path.text(), "data\\gone.txt");
        EXPECT_EQ(c->text_edits.at(0).path, s.edit.path);
        EXPECT_EQ(c->text_edits[0].rules, s.edit.rules);
        EXPECT_EQ(c->settings_lines.at(0).file_type, 1);
        EXPECT_EQ(c->settings_lines[0].text, s.line.text);
        EXPECT_EQ(block_of(f, c->toolbar_a.data), s.tool_a);
        EXPECT_EQ(c->toolbar_b.data.size, 0u);
        // The reader must stop exactly at the file's last byte. A field read too short or too long
        // would show here even if the values before it came out right.
        EXPECT_EQ(c->end_offset, f.data().size());
    }
}

TEST(Package, HeaderFieldsLieAtTheirOffsets) {
    Sample s;
    s.header.set_description("");  // L = 1, one zero byte
    // Written at offset 0, so that positions in the file are positions in the package and can be
    // used as plain indexes below.
    MemoryFile f = s.write(0);
    const Bytes& d = f.data();
    EXPECT_EQ(load_u16(&d[255]), 1);
    EXPECT_EQ(d[257], 0);
    // The fields behind the description move with its length L. With L = 1 the model name begins
    // at 258 and the install mode lies at 937.
    const std::size_t L = 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[257 + L])), "Admiral");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[836 + L])), "Up");
    EXPECT_EQ(d[936 + L], 1);
    EXPECT_EQ(load_u16(&d[937 + L]), 1);
    // The six counts are 16 bits each and lie in a row: with L = 1 they begin at 940, 942 and so
    // on to 950, and the header ends at 952.
    for (int i = 0; i < kCountFields; ++i) EXPECT_EQ(load_u16(&d[939 + L + 2 * i]), 1);
}

TEST(Package, FixedTextsKeepTheirExactBytes) {
    // Bytes after a terminator carry no meaning, but a copied header keeps them as read.
    Sample s;
    // "Author" ends at its zero in position 6, so byte 50 lies well behind the terminator and does
    // not show in the text.
    s.header.author.raw[50] = 0x7F;
    // Assigned directly with a length of 11, which is 3 letters, the zero and 7 more bytes. The
    // stored length must come back as 11 although the readable text is only "abc".
    s.header.description = std::string("abc\0garbage", 11);
    MemoryFile f = s.write(0);
    auto c = read_package(f, 0, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->header.author.raw[50], 0x7F);
    EXPECT_EQ(c->header.description.size(), 11u);
    EXPECT_EQ(c->header.description_text(), "abc");
}

// Each header text is decoded from its own field, up to its terminator, and only for reading: the
// fields keep the Windows-1251 bytes they were read with.
TEST(Package, HeaderTextsAreDecodedFromTheirFields) {
    struct Field {
        const char* bytes;  // Windows-1251
        const char* text;   // UTF-8
    };
    // A hex escape swallows every hex digit that follows it, so the character after one of these
    // must not be 0-9 or a-f. The space before 2107 ends the last escape here.
    const Field mod{"\xC6\xE8\xE3\xF3\xEB\xE8 2107", "Жигули 2107"};
    const Field description{"\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5", "Описание"};
    const Field model{"\xA8\xE6\xE8\xEA \xB8", "Ёжик ё"};
    const Field author{"\xC0\xE2\xF2\xEE\xF0", "Автор"};
    const Field email{"a@b.c", "a@b.c"};
    const Field site{"http://\xF1\xE0\xE9\xF2.example/", "http://сайт.example/"};
    const Field converter{"\xCA\xEE\xED\xE2", "Конв"};
    const Field uploader{"\x92\x93\x98", "’“\xEF\xBF\xBD"};  // the one unassigned byte, 0x98, decodes as U+FFFD
    Sample s;
    s.header.mod_name.set(mod.bytes);
    s.header.set_description(description.bytes);
    s.header.model_name.set(model.bytes);
    s.header.author.set(author.bytes);
    s.header.email.set(email.bytes);
    s.header.site.set(site.bytes);
    s.header.converter.set(converter.bytes);
    s.header.uploader.set(uploader.bytes);
    MemoryFile f = s.write(0);
    auto c = read_package(f, 0, 2);
    ASSERT_TRUE(c);
    const HeaderTexts t = c->header.decoded();
    EXPECT_EQ(t.mod_name, mod.text);
    EXPECT_EQ(t.description, description.text);
    EXPECT_EQ(t.model_name, model.text);
    EXPECT_EQ(t.author, author.text);
    EXPECT_EQ(t.email, email.text);
    EXPECT_EQ(t.site, site.text);
    EXPECT_EQ(t.converter, converter.text);
    EXPECT_EQ(t.uploader, uploader.text);
    // Decoding must leave the field itself alone: text() still returns the stored bytes, and the
    // comparison of whole headers below checks the other fields too.
    EXPECT_EQ(c->header.model_name.text(), model.bytes);
    EXPECT_EQ(c->header, s.header);
}

TEST(Package, EmptySectionsAndNoThumbnailsTakeNoBytes) {
    Sample s;
    s.header.thumbnail_count = 0;
    s.header.counts = {};
    MemoryFile f(Bytes(7, 0));
    PackageWriter w(f, 7, 2);
    ASSERT_TRUE(w.header(s.header));
    ASSERT_TRUE(w.toolbar(ByteSource::of(s.tool_a)));
    ASSERT_TRUE(w.toolbar(ByteSource::of(s.tool_b)));
    auto c = read_package(f, 7, 2);
    ASSERT_TRUE(c) << c.message();
    // Without records the first toolbar program follows the header directly, behind its own 4-byte
    // size.
    EXPECT_EQ(c->toolbar_a.data.offset, 7u + s.header.byte_size() + 4u);
    EXPECT_EQ(block_of(f, c->toolbar_a.data), s.tool_a);
    // The three fours are the first program's size field, its 4 bytes "AAAA", and the size field
    // of the empty second program. An empty program still takes its size field, while an empty
    // section takes nothing.
    EXPECT_EQ(f.data().size(), 7u + s.header.byte_size() + 4u + 4u + 4u);
}

TEST(Package, StoredPathWithoutTerminatorIsReadUpToItsLength) {
    Sample s;
    s.header.thumbnail_count = 0;
    // Only the fourth count, the file deletes, is set, matching the single record written below.
    s.header.counts = {0, 0, 0, 1, 0, 0};
    MemoryFile f;
    PackageWriter w(f, 0, 2);
    ASSERT_TRUE(w.header(s.header));
    // The text is put in as it stands instead of through composed, which would add the zero byte.
    ASSERT_TRUE(w.file_delete(LengthText{"data\\x.txt"}));  // no zero byte stored
    ASSERT_TRUE(w.toolbar({}));
    ASSERT_TRUE(w.toolbar({}));
    auto c = read_package(f, 0, 2);
    ASSERT_TRUE(c) << c.message();
    EXPECT_EQ(c->file_deletes.at(0).path.raw, "data\\x.txt");
    EXPECT_EQ(c->file_deletes[0].path.text(), "data\\x.txt");
}

TEST(Package, AHeaderWrittenAfterItsRecordsCountsThem) {
    // An uninstaller's counts are known only once its records are: the header's room is kept, and
    // it is written last with the counts of what was written (whatever the counts it was given).
    Sample s;
    s.header.install_mode = kUninstallerMode;
    s.header.thumbnail_count = 7;
    // These counts and the 7 thumbnails are deliberately wrong, so that the values read back can
    // only come from the writer's own tally.
    s.header.counts = {5, 0, 5, 0, 9, 0};
    MemoryFile f(Bytes(64, 0));
    PackageWriter w(f, 64, 2);
    ASSERT_TRUE(w.header_for_records(s.header));
    ASSERT_TRUE(w.img_remove(LengthText::composed("models\\gta3.img"), fixed_entry_name("infernus.dff")));
    ASSERT_TRUE(w.file_delete(LengthText::composed("data\\new.txt")));
    EXPECT_EQ(w.written(CountField::file_delete), 1);
    // A record of an earlier section after a later one would be read as the wrong kind.
    Status late = w.img_remove(LengthText::composed("models\\gta3.img"), fixed_entry_name("cheetah.dff"));
    // The refusal must not spoil the writer: the toolbar programs and the header are still written
    // after it, and the refused record is not counted, which leaves one IMG remove in the counts
    // below.
    ASSERT_FALSE(late);
    EXPECT_NE(late.message().find("after the file delete records"), std::string::npos) << late.message();
    ASSERT_TRUE(w.toolbar({}));
    ASSERT_TRUE(w.toolbar({}));
    // Called last, when no more records can follow. Until then the room at offset 64 does not hold
    // the final counts, and the package could not be read by them.
    ASSERT_TRUE(w.finish_header());
    auto c = read_package(f, 64, 2);
    ASSERT_TRUE(c) << c.message();
    EXPECT_EQ(c->header.install_mode, kUninstallerMode);
    EXPECT_EQ(c->header.thumbnail_count, 0);
    // In section order: one IMG remove and one file delete, and zeros where the given header
    // claimed 5, 5 and 9.
    EXPECT_EQ(c->header.counts, (std::array<std::uint16_t, 6>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(entry_name_text(c->img_removes.at(0).entry_name), "infernus.dff");
    EXPECT_EQ(c->file_deletes.at(0).path.text(), "data\\new.txt");
}

TEST(Package, EveryTruncationIsAnErrorNamingItsField) {
    Sample s;
    // The package begins at 10, so a file cut for a case below keeps 10 filler bytes plus the
    // package bytes given by the case.
    MemoryFile whole = s.write(10);
    const std::size_t L = s.header.description.size();
    // Cuts at field boundaries and the field each one reports.
    struct Cut {
        std::size_t at;  // package bytes kept
        const char* field;
    } cuts[] = {
        {1, "mod name"},
        {255, "description length"},
        {257, "description"},
        {257 + L, "model name"},
        {836 + L, "uploader"},
        {936 + L, "install mode"},
        {937 + L, "thumbnail count"},
        {949 + L, "settings line count"},
        {951 + L, "thumbnail record 1: extension"},
        {955 + L, "thumbnail record 1: size"},
        {959 + L + 3, "thumbnail record 1: picture"},
        {959 + L + 8, "IMG import record 1: archive path length"},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.at);
        MemoryFile f(Bytes(whole.data().begin(), whole.data().begin() + 10 + static_cast<long>(cut.at)));
        auto c = read_package(f, 10, 2);
        ASSERT_FALSE(c);
        EXPECT_NE(c.message().find(cut.field), std::string::npos) << c.message();
        EXPECT_NE(c.message().find("offset"), std::string::npos) << c.message();
    }
    // And every other length short of the whole package fails as well.
    for (std::size_t n = 0; n < whole.data().size(); ++n) {
        MemoryFile f(Bytes(whole.data().begin(), whole.data().begin() + static_cast<long>(n)));
        ASSERT_FALSE(read_package(f, 10, 2)) << "cut at " << n;
    }
}

TEST(Package, LengthsBeyondTheirLimitsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Bytes&, std::size_t L)> damage;
        const char* expect;
    } cases[] = {
        {"description over 256", [](Bytes& d, std::size_t) { store_u16(&d[255], 257); }, "larger than 256"},
        {"huge thumbnail", [](Bytes& d, std::size_t L) { store_u32(&d[955 + L], 0xFFFFFFF0u); }, "claims 4294967280 bytes"},
    };
    Sample s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile f = s.write(0);
        c.damage(f.data(), s.header.description.size());
        auto r = read_package(f, 0, 2);
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find(c.expect), std::string::npos) << r.message();
    }
}

TEST(Package, RuleTextsOverAThousandBytesAreRefused) {
    Sample s;
    // Exactly 1000 bytes is the longest pattern allowed, so this package must still be read. The
    // test then goes one byte over.
    s.edit.rules[0].pattern = std::string(1000, 'a');
    MemoryFile f = s.write(0);
    // The pattern's length field: the text edit record follows the file delete record.
    auto c = read_package(f, 0, 2);
    ASSERT_TRUE(c) << c.message();
    // Walks from the end of the copied file's data to the first pattern's length: 1 byte for the
    // delete flag, the deletion path with its 2-byte length, the edit's path with its 2-byte
    // length, the 2-byte rule count, and the 4 bytes of the rule's codes. The assertion below
    // confirms the position before anything is changed there.
    const std::size_t at = c->file_copies[0].data.offset + c->file_copies[0].data.size + 1 +
                           2 + c->file_deletes[0].path.raw.size() + 2 + s.edit.path.raw.size() + 2 + 4;
    ASSERT_EQ(load_u16(&f.data()[at]), 1000);
    store_u16(&f.data()[at], 1001);
    // The pattern really grows by one byte, so the fields behind it stay in step with the new
    // length, and the limit is the only thing left to object to.
    f.data().insert(f.data().begin() + static_cast<long>(at + 2), 'a');
    auto r = read_package(f, 0, 2);
    ASSERT_FALSE(r);
    EXPECT_NE(r.message().find("pattern length 1001"), std::string::npos) << r.message();
}

// write_package is read_package's twin: what one reads, the other writes back byte for byte, and
// whatever lies beyond a limit of the format is refused by the writer as by the reader.
TEST(Package, WhatIsReadIsWrittenBackByteForByte) {
    for (int game : {2, 3}) {
        SCOPED_TRACE(game);
        MemoryFile f = Sample().write(0, game);
        auto c = read_package(f, 0, game);
        ASSERT_TRUE(c) << c.message();
        MemoryFile out;
        // The records in c refer to their data by offsets in f, so f is handed over as the source
        // to copy the blocks from.
        ASSERT_TRUE(write_package(out, 0, game, *c, f));
        EXPECT_TRUE(out.data() == f.data());
    }
}

TEST(Package, TheWriterRefusesWhatTheReaderWould) {
    const Bytes small = bytes_of("x");
    // A source that only claims a size, one byte more than a 32-bit field can express. Its
    // function reports the bytes as delivered without producing any, so no 4 GiB are needed to
    // test the limit.
    const auto beyond_u32 = ByteSource::pulled(kMaxDataSize + 1, [](std::uint64_t, std::uint8_t*, std::size_t n) {
        return Result<std::size_t>(n);
    });
    const LengthText long_path{std::string(kMaxLength16 + 1, 'p')};
    const std::string name = fixed_entry_name("admiral.dff");
    struct Case {
        const char* name;
        std::function<Status(PackageWriter&)> write;
        const char* expect;
    } cases[] = {
        {"a description of 257 bytes",
         [](PackageWriter& w) {
             PackageHeader h;
             h.description = std::string(kMaxDescriptionLength + 1, 'd');
             return w.header(h);
         },
         "the description is 257 bytes long"},
        {"an archive path of 65536 bytes",
         [&](PackageWriter& w) { return w.img_import(long_path, name, ByteSource::of(small)); }, "archive path"},
        {"an entry name field of 23 bytes",
         [&](PackageWriter& w) { return w.img_remove(LengthText::composed("a.img"), std::string(23, 'n')); },
         "holds exactly 24"},
        {"an entry of 4 GiB",
         [&](PackageWriter& w) { return w.img_import(LengthText::composed("a.img"), name, beyond_u32); },
         "4294967296 bytes long"},
        {"a loose file of 4 GiB",
         [&](PackageWriter& w) { return w.file_copy(LengthText::composed("a.txt"), beyond_u32, 1); }, "file copy"},
        {"a toolbar program of 4 GiB", [&](PackageWriter& w) { return w.toolbar(beyond_u32); }, "toolbar"},
        {"a deletion path of 65536 bytes", [&](PackageWriter& w) { return w.file_delete(long_path); }, "65536"},
        {"a pattern of 1001 bytes",
         [](PackageWriter& w) {
             return w.text_edit({LengthText::composed("data\\x.dat"), {{begins, replace, std::string(1001, 'a'), ""}}});
         },
         "pattern is 1001 bytes long"},
        {"a new text of 1001 bytes",
         [](PackageWriter& w) {
             return w.text_edit({LengthText::composed("data\\x.dat"), {{begins, replace, "a", std::string(1001, 'b')}}});
         },
         "new text is 1001 bytes long"},
        {"65536 rules",
         [](PackageWriter& w) {
             return w.text_edit({LengthText::composed("data\\x.dat"), std::vector<TextEditRule>(kMaxLength16 + 1)});
         },
         "rules"},
        {"a settings line of 65536 bytes",
         [](PackageWriter& w) { return w.settings_line({1, std::string(kMaxLength16 + 1, 's')}); }, "settings line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile f(Bytes(5, 0xEE));
        PackageWriter w(f, 5, 2);
        Status s = c.write(w);
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.expect), std::string::npos) << s.message();
        // The check has to come before the first byte goes out. A length field or half a record
        // left behind would remain in the file after the error.
        EXPECT_EQ(f.data().size(), 5u) << "nothing is written";
        EXPECT_EQ(w.position(), 5u);
    }
    // A header whose counts do not match the records is not written either.
    MemoryFile f = Sample().write(0);
    auto p = read_package(f, 0, 2);
    ASSERT_TRUE(p) << p.message();
    // The header read from the file still says one text edit, while the list now holds two. Unless
    // the writer compared them, the reader would take the second edit for the next section.
    p->text_edits.push_back(p->text_edits[0]);
    MemoryFile out;
    Status s = write_package(out, 0, 2, *p, f);
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("announces 1 text edit records, but 2"), std::string::npos) << s.message();
    EXPECT_TRUE(out.data().empty());
}

TEST(Package, ValidationNamesTheFirstRecordThatCannotBeApplied) {
    struct Case {
        const char* name;
        std::function<void(PackageContents&)> damage;
        const char* expect;  // nothing: valid
    } cases[] = {
        {"the sample", [](PackageContents&) {}, nullptr},
        {"a climbing archive path", [](PackageContents& p) { p.img_imports[0].archive_path = LengthText::composed("..\\a.img"); },
         "IMG import record 1: archive path"},
        {"an empty entry name", [](PackageContents& p) { p.img_imports[0].entry_name = fixed_entry_name(""); },
         "IMG import record 1 has no usable entry name"},
        {"an absolute removal path", [](PackageContents& p) { p.img_removes[0].archive_path = LengthText::composed("\\a.img"); },
         "IMG remove record 1: archive path"},
        {"a copy to a drive", [](PackageContents& p) { p.file_copies[0].path = LengthText::composed("C:\\x"); },
         "file copy record 1: path"},
        {"a deletion of a device", [](PackageContents& p) { p.file_deletes[0].path = LengthText::composed("data\\nul.txt"); },
         "file delete record 1: path"},
        {"an edit of nothing", [](PackageContents& p) { p.text_edits[0].path = LengthText::composed(""); },
         "text edit record 1: path"},
        {"an unknown data file", [](PackageContents& p) { p.settings_lines[0].file_type = 4; },
         "settings line record 1 names the unknown data file type 4"},
    };
    MemoryFile f = Sample().write(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case, so that the damage done by one does not carry over into the
        // next.
        auto p = read_package(f, 0, 2);
        ASSERT_TRUE(p) << p.message();
        c.damage(*p);
        Status s = validate_package(*p);
        // The undamaged sample must pass. Otherwise the errors expected below could come from the
        // sample itself and not from the damage.
        if (!c.expect) {
            EXPECT_TRUE(s) << s.message();
            continue;
        }
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.expect), std::string::npos) << s.message();
    }
}

TEST(Package, NoPackageBehindTheStub) {
    // The file ends exactly where the package should begin, leaving zero bytes to read. This gets
    // a message of its own instead of one about a cut-off first field.
    MemoryFile f(Bytes(100, 0));
    auto r = read_package(f, 100, 2);
    ASSERT_FALSE(r);
    EXPECT_NE(r.message().find("no package"), std::string::npos);
}

TEST(PackagePaths, OnlyRelativePathsInsideTheirFolderPass) {
    // Dots are judged by whole path parts: "a..b" is an ordinary name and "." is allowed, while
    // ".." is refused even where the path would stay inside, as in "a\..". A part of three dots
    // fails too. The forward slashes in "data/../x" separate parts just as backslashes do, and a
    // colon is refused wherever it stands in these cases.
    struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"data\\vehicles.ide", true}, {"models\\gta3.img", true}, {"a\\.\\b", true}, {"a..b\\c", true},
        {"..\\x", false},            {"data\\..\\..\\x", false}, {"data\\...\\x", false}, {"\\windows\\x", false},
        {"/etc/passwd", false},      {"C:\\x", false},           {"c:x", false},          {"\\\\server\\share\\x", false},
        {"data\\x:stream", false},   {"", false},                {"a\\..", false},        {"data/../x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_relative_path(c.path, "path").is_ok(), c.ok) << c.path;
}

}  // namespace
}  // namespace mv
