#include <gtest/gtest.h>

#include "base/codepage.h"
#include "authoring/manifest.h"
#include "package/stub.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;

// A stand-in for the Windows stub, in the scratch folder.
std::string make_stub(const TempDir& dir, int game_index = 2) {
    std::string path = dir.file("stub.exe");
    test::write_bare_stub(path, game_index);
    return path;
}

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir.file("pic.JPG"), std::string("jpegbytes"));
        test::write_file(dir.file("files\\admiral.dff"), std::string(5000, 'd'));
        test::write_file(dir.file("note.txt"), std::string("note"));
        test::write_file(dir.file("tb.exe"), std::string("MZ toolbar"));
        stub = make_stub(dir);
    }

    Result<authoring::Manifest> parse(const std::string& json) {
        return authoring::parse_manifest(native_file_system(), json, dir.path(), 2);
    }

    TempDir dir;
    std::string stub;
};

const char* kFull = R"({
  "mod_name": "Москвич 412", "description": "Fast", "model_name": "Admiral",
  "author": "A", "email": "a@b.example", "site": "s", "converter": "c", "uploader": "u",
  "thumbnails": ["pic.JPG", {"file": "pic.JPG", "extension": "bmp"}],
  "img_imports": [{"archive": "models/gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"}],
  "img_removes": [{"archive": "models\\gta3.img", "name": "old.txd"}],
  "file_copies": [{"path": "data\\note.txt", "file": "note.txt", "delete_on_uninstall": true}],
  "file_deletes": ["data\\gone.txt"],
  "text_edits": [{"path": "data\\handling.cfg", "rules": [
     {"match": "begins", "action": "replace", "pattern": "ADMIRAL", "new_text": "ADMIRAL 1"},
     {"match": 2, "action": "delete", "pattern": "x"}]}],
  "settings_lines": [{"file_type": "handling.cfg", "text": "1650.0"}, {"file_type": 2, "text": "1,1"}],
  "toolbar_a": "tb.exe"
})";

TEST_F(ManifestTest, BuildsAnInstallerThatReadsBackAsWritten) {
    auto m = parse(kFull);
    ASSERT_TRUE(m) << m.message();
    std::string out = dir.file("out.exe");
    ASSERT_TRUE(authoring::write_installer(native_file_system(), stub, *m, out));

    auto file = native_file_system().open(out, OpenMode::read);
    ASSERT_TRUE(file);
    auto info = find_stub_constants(**file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->package_offset, 400);
    auto c = read_package(**file, 400, 2);
    ASSERT_TRUE(c) << c.message();
    const auto& h = c->header;
    EXPECT_EQ(h.mod_name.text(), utf8_to_cp1251("Москвич 412"));
    EXPECT_EQ(h.description, std::string("Fast\0", 5));
    EXPECT_EQ(h.install_mode, kInstallerMode);
    EXPECT_EQ(h.thumbnail_count, 2);
    EXPECT_EQ(h.counts, (std::array<std::uint16_t, 6>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(c->thumbnails[0].extension.text(), "jpg");
    EXPECT_EQ(c->thumbnails[1].extension.text(), "bmp");
    EXPECT_EQ(c->img_imports[0].archive_path.raw, std::string("models\\gta3.img\0", 16));
    EXPECT_EQ(c->img_imports[0].entry_name, fixed_entry_name("admiral.dff"));
    EXPECT_EQ(c->img_imports[0].data.size, 5000u);
    EXPECT_EQ(c->file_copies[0].delete_on_uninstall, 1);
    EXPECT_EQ(c->file_deletes[0].path.text(), "data\\gone.txt");
    ASSERT_EQ(c->text_edits[0].rules.size(), 2u);
    EXPECT_EQ(c->text_edits[0].rules[0].pattern, std::string("ADMIRAL\0", 8));
    EXPECT_EQ(c->text_edits[0].rules[1].new_text, "");  // no new text: length 0
    EXPECT_EQ(c->settings_lines[1].file_type, 2);
    EXPECT_EQ(c->toolbar_a.data.size, 10u);
    EXPECT_EQ(c->toolbar_b.data.size, 0u);
    EXPECT_EQ(c->end_offset, *(*file)->size());
}

// The package the check looks at is the installer's record for record, with every data block at
// its place (counted from the package's start) and of its size; only the blocks' bytes are left out.
TEST_F(ManifestTest, PackageOfHoldsWhatTheBuiltInstallerHolds) {
    auto m = parse(kFull);
    ASSERT_TRUE(m) << m.message();
    ASSERT_TRUE(authoring::write_installer(native_file_system(), stub, *m, dir.file("out.exe")));
    auto file = native_file_system().open(dir.file("out.exe"), OpenMode::read);
    ASSERT_TRUE(file);
    auto built = read_package(**file, 400, 2);
    ASSERT_TRUE(built) << built.message();
    auto p = authoring::package_of(native_file_system(), *m);
    ASSERT_TRUE(p) << p.message();

    auto same_block = [](DataRef in_memory, DataRef in_installer) {
        EXPECT_EQ(in_memory, (DataRef{in_installer.offset - 400, in_installer.size}));
    };
    EXPECT_EQ(p->header, built->header);
    ASSERT_EQ(p->thumbnails.size(), built->thumbnails.size());
    for (std::size_t i = 0; i < p->thumbnails.size(); ++i) {
        EXPECT_EQ(p->thumbnails[i].extension, built->thumbnails[i].extension);
        same_block(p->thumbnails[i].data, built->thumbnails[i].data);
    }
    ASSERT_EQ(p->img_imports.size(), 1u);
    EXPECT_EQ(p->img_imports[0].archive_path, built->img_imports[0].archive_path);
    EXPECT_EQ(p->img_imports[0].entry_name, built->img_imports[0].entry_name);
    same_block(p->img_imports[0].data, built->img_imports[0].data);
    ASSERT_EQ(p->img_removes.size(), 1u);
    EXPECT_EQ(p->img_removes[0].archive_path, built->img_removes[0].archive_path);
    EXPECT_EQ(p->img_removes[0].entry_name, built->img_removes[0].entry_name);
    ASSERT_EQ(p->file_copies.size(), 1u);
    EXPECT_EQ(p->file_copies[0].path, built->file_copies[0].path);
    EXPECT_EQ(p->file_copies[0].delete_on_uninstall, built->file_copies[0].delete_on_uninstall);
    same_block(p->file_copies[0].data, built->file_copies[0].data);
    ASSERT_EQ(p->file_deletes.size(), 1u);
    EXPECT_EQ(p->file_deletes[0].path, built->file_deletes[0].path);
    ASSERT_EQ(p->text_edits.size(), 1u);
    EXPECT_EQ(p->text_edits[0].path, built->text_edits[0].path);
    EXPECT_EQ(p->text_edits[0].rules, built->text_edits[0].rules);
    ASSERT_EQ(p->settings_lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(p->settings_lines[i].file_type, built->settings_lines[i].file_type);
        EXPECT_EQ(p->settings_lines[i].text, built->settings_lines[i].text);
    }
    same_block(p->toolbar_a.data, built->toolbar_a.data);
    same_block(p->toolbar_b.data, built->toolbar_b.data);
    EXPECT_EQ(p->end_offset, built->end_offset - 400);

    // The data files are not read, but one whose size changed since the manifest was read is named.
    test::write_file(dir.file("note.txt"), std::string("a longer note"));
    auto changed = authoring::package_of(native_file_system(), *m);
    ASSERT_FALSE(changed);
    EXPECT_NE(changed.message().find("note.txt\" changed since the manifest was read"), std::string::npos)
        << changed.message();
}

TEST_F(ManifestTest, BadManifestsAreRefusedWithAClearMessageAndWriteNothing) {
    struct Case {
        std::string json;
        const char* message;
    } cases[] = {
        {"{", "not valid JSON"},
        // A comma missing at the end of line 4: the error names where the parser stopped.
        {"{\n  \"mod_name\": \"m\",\n  \"author\": \"a\",\n  \"email\": \"e\"\n  \"site\": \"s\"\n}",
         "not valid JSON: parse error at line 5"},
        {R"({"mod_name": "m", "thumbnails": ["missing.jpg"]})", "cannot read the file \"missing.jpg\""},
        {R"({"mod_name": "m", "model_name": "a name that is far too long"})", "\"model_name\" is 27 bytes long; at most 23"},
        {R"({"mod_name": "m", "description": ")" + std::string(256, 'x') + R"("})", "at most 255 fit"},
        {R"({"mod_name": "m", "settings_lines": [{"file_type": "gta.dat", "text": "x"}]})", "unknown \"file_type\""},
        {R"({"mod_name": "m", "settings_lines": [{"file_type": 4294967297, "text": "x"}]})", "unknown \"file_type\""},
        {R"({"mod_name": "m", "file_copies": [{"path": "a", "file": "note.txt", "delete_on_uninstall": 4294967297}]})",
         "\"delete_on_uninstall\" must be"},
        {R"({"mod_name": "m", "text_edits": [{"path": "a", "rules": [{"match": 3, "action": 0}]}]})", "unknown \"match\""},
        {R"({"mod_name": "m", "text_edits": [{"path": "a", "rules": [{"match": 0, "action": "swap"}]}]})", "unknown \"action\""},
        {R"({"mod_name": "m", "file_deletes": ["..\\..\\boot.ini"]})", "climbs out"},
        {R"({"mod_name": "m", "file_copies": [{"path": "C:\\x", "file": "note.txt"}]})", "names a drive"},
        {R"({"mod_name": "m", "img_imports": [{"archive": "m.img", "name": "abcdefghijklmnopqrstuvwxy", "file": "note.txt"}]})", "longer than 24 bytes"},
        {R"({"mod_name": "m", "author": "日本"})", "Windows-1251 cannot represent"},
        {R"({"mod_name": "m", "colour": "red"})", "unknown field \"colour\""},
        {R"({"description": "no name"})", "\"mod_name\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = parse(c.json);
        ASSERT_FALSE(m);
        EXPECT_NE(m.message().find(c.message), std::string::npos) << m.message();
    }
    EXPECT_FALSE(native_file_system().file_exists(dir.file("out.exe")));
}

TEST_F(ManifestTest, StubMustBeABareStubOfTheSameGame) {
    auto m = parse(R"({"mod_name": "m"})");
    ASSERT_TRUE(m) << m.message();
    std::string out = dir.file("out.exe");
    ASSERT_TRUE(authoring::write_installer(native_file_system(), stub, *m, out));
    // An installer is no stub: its length differs from its package offset.
    auto again = authoring::write_installer(native_file_system(), out, *m, dir.file("again.exe"));
    ASSERT_FALSE(again);
    EXPECT_NE(again.message().find("not a bare stub"), std::string::npos) << again.message();
    test::write_file(dir.file("plain.exe"), std::string(500, 'x'));
    auto plain = authoring::write_installer(native_file_system(), dir.file("plain.exe"), *m, dir.file("p.exe"));
    ASSERT_FALSE(plain);
    EXPECT_NE(plain.message().find("stub constants were not found"), std::string::npos);
    EXPECT_FALSE(native_file_system().file_exists(dir.file("again.exe")));
    EXPECT_FALSE(native_file_system().file_exists(dir.file("p.exe")));
}

}  // namespace
}  // namespace mv
