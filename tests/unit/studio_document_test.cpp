/*
 * Exercises the mod document that the studio window edits, mostly against real files in a
 * temporary folder. A document comes from create or open, takes edits in memory, and reaches the
 * disk through save, which writes the manifest and copies in the files added from outside. The
 * tests compare its JSON text, its typed lists and the folder's contents before and after such
 * steps. Two rules run through them: what an edit does not touch stays as written, and a refused
 * or failed operation leaves things as they were. The later tests cover what the window shows
 * beside the fields: size limits, findings and the places they point at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "authoring/checks.h"
#include "authoring/manifest.h"
#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "faulty_fs.h"
#include "models/model_writer.h"
#include "studio/document.h"
#include "test_support.h"

namespace mv {
namespace {

using studio::FieldPlace;
using studio::ModDocument;
using studio::Section;
using studio::TextField;
using test::TempDir;
using Json = nlohmann::ordered_json;

// The first literal is given its length and the zeros come from a separate string, because a
// literal with zero bytes in it would end at the first of them when turned into a std::string. The
// result is 26 bytes: 4 for the start, 20 zeros and the 2 of the end marker.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, '\0') + "\xFF\xD9";

// The examples folder is reached by going up from the golden folder, whose place is fixed when the
// tests are compiled, so the working directory does not matter.
std::string sample_mod() { return std::string(MARVENKO_GOLDEN_DIR) + "/../../examples/sample-mod"; }

// A copy of the sample mod whose manifest holds what the window has no field for.
std::string hand_written_sample(const TempDir& dir) {
    // The tests save over the manifest, so they work on a copy in the temporary folder and the
    // example itself stays as it is.
    std::filesystem::copy(sample_mod(), dir.native() / "sample", std::filesystem::copy_options::recursive);
    std::string path = dir.file("sample\\mod.json");
    std::string text = test::read_text(path);
    // Replaces the first occurrence only. The assertion sits in this lambda because a fatal gtest
    // assertion needs a function returning void, which the enclosing one is not. When it fails it
    // leaves the lambda alone: the test is marked failed, but the remaining swaps still run.
    auto swap = [&](const std::string& from, const std::string& to) {
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Turns the first picture from a plain string into an object. Later tests look for this object
    // again after the entry has been edited or moved.
    swap(R"("pictures/1.jpg")", R"({"file": "pictures/1.jpg", "extension": "jpg"})");
    // Any number but 0 or 1 would do to tell a kept value from a rewritten one: 7 reads as true,
    // yet a document that wrote the flag afresh would put true there.
    swap(R"("delete_on_uninstall": true)", R"("delete_on_uninstall": 7)");
    // The number stands where the name handling.cfg stood, so the entry at index 1 means the same
    // file in another notation.
    swap(R"("file_type": "handling.cfg")", R"("file_type": 1)");
    // Two things at once: a number in place of the word, and a key the typed rule has no member
    // for. Both must survive an edit of the same rule.
    swap(R"("match": "begins")", R"("match": 0, "note": "kept")");
    test::write_file(path, text);
    return path;
}

// Walks one mod through its whole life: create, fill in, save, reopen, then read with the
// authoring code. The last part matters because a document could agree with itself and still write
// a manifest the build reads differently.
TEST(StudioDocument, WhatTheWindowBuildsSavesReopensAndBuilds) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    test::write_file(dir.file("work\\mycar.dff"), models::make_model_file("mycar.dff", "dff"));
    test::write_file(dir.file("work\\mycar.txd"), models::make_model_file("mycar.txd", "txd"));
    test::write_file(dir.file("work\\shot.jpg"), kJpeg);
    const std::string folder = dir.file("mod");

    // The folder is new, so the example's picture and model files are not in it and their entries
    // are left out. That is why both lists start at zero below, while the settings lines of the
    // model are there from the start.
    auto doc = ModDocument::create(fs, folder, "Admiral", "");
    ASSERT_TRUE(doc) << doc.message();
    EXPECT_TRUE(fs.folder_exists(folder + "\\files") && fs.folder_exists(folder + "\\pictures"));
    EXPECT_FALSE(fs.file_exists(doc->path())) << "the manifest is written by save";
    EXPECT_TRUE(doc->modified());
    EXPECT_EQ(doc->count(Section::thumbnails), 0u);
    EXPECT_EQ(doc->count(Section::img_imports), 0u);

    // Cyrillic letters and a line break are included because the text passes through JSON in UTF-8
    // and later through Windows-1251; plain ASCII would look right even with a conversion left
    // out.
    const std::pair<TextField, std::string> texts[] = {
        {TextField::mod_name, "Адмирал 1985"}, {TextField::description, "Новый кузов.\nLine two"},
        {TextField::author, "Автор"},          {TextField::email, "a@b.example"},
        {TextField::site, "https://b.example/"}, {TextField::converter, "conv"},
        {TextField::uploader, "up"}};
    for (const auto& [f, t] : texts) doc->set_text_field(f, t);
    // The order fixes the indices used further down: the dff becomes entry 0 and the txd entry 1.
    for (const char* name : {"mycar.dff", "mycar.txd"}) {
        auto i = doc->add_model_file(fs, dir.file(std::string("work\\") + name));
        ASSERT_TRUE(i) << i.message();
    }
    ASSERT_TRUE(doc->add_settings_line({DataFileKind::carmods, "nto_b_l, nto_b_s"}));
    ASSERT_TRUE(doc->add_picture(fs, dir.file("work\\shot.jpg")));
    test::write_file(dir.file("work\\note.txt"), std::string("note"));
    test::write_file(dir.file("work\\bar.exe"), std::string("MZ program"));
    // The second rule has an empty new text on purpose. It must come back from the saved manifest
    // as an empty string and still be a valid rule for the build.
    const studio::TextEdit edit{"data\\carmods.dat", {{MatchCode::begins, ActionCode::replace, "admiral,", "admiral, nto_b_l"},
                                                       {MatchCode::contains, ActionCode::insert_after, "end", ""}}};
    ASSERT_TRUE(doc->add_text_edit(edit));
    ASSERT_TRUE(doc->add_archive_removal({"models\\gta3.img", "old.dff"}));
    ASSERT_TRUE(doc->add_file_deletion("data\\old.txt"));
    ASSERT_TRUE(doc->add_loose_file(fs, dir.file("work\\note.txt")));
    ASSERT_TRUE(doc->set_toolbar(fs, studio::Toolbar::a, dir.file("work\\bar.exe")));

    // The source part follows the added file's name, under files/, while the archive entry takes
    // the model's name with the file's extension: mycar.dff becomes admiral.dff. Paths inside the
    // mod use forward slashes, paths inside the game backslashes.
    EXPECT_EQ(doc->model_files(), (std::vector<studio::ModelFile>{{"files/mycar.dff", "models\\gta3.img", "admiral.dff"},
                                                                  {"files/mycar.txd", "models\\gta3.img", "admiral.txd"}}));
    EXPECT_EQ(doc->pictures(), std::vector<std::string>{"pictures/shot.jpg"});
    // Named by where they lie until the document is saved, which copies them in.
    EXPECT_FALSE(fs.file_exists(folder + "\\files\\mycar.dff"));
    // The manifest path already reads files/mycar.dff, but the bytes are still in the work folder.
    // Code that wants the content before a save must ask file_path instead of joining the folder
    // and the manifest path; after the save the same call gives the copy in the mod's folder.
    EXPECT_EQ(doc->file_path("files/mycar.dff"), dir.file("work\\mycar.dff"));

    ASSERT_TRUE(doc->save(fs));
    EXPECT_EQ(test::read_file(folder + "\\files\\mycar.dff"), test::read_file(dir.file("work\\mycar.dff")));
    EXPECT_EQ(doc->file_path("files/mycar.dff"), folder + "\\files\\mycar.dff");
    EXPECT_FALSE(doc->modified());
    const std::string saved = test::read_text(doc->path());
    EXPECT_EQ(saved, doc->text());

    // A second document is opened from the disk, so the checks below cannot pass on state held in
    // the first one.
    auto again = ModDocument::open(fs, doc->path());
    ASSERT_TRUE(again) << again.message();
    EXPECT_EQ(again->text(), saved);
    for (const auto& [f, t] : texts) EXPECT_EQ(again->text_field(f), t);
    EXPECT_EQ(again->text_edits(), std::vector<studio::TextEdit>{edit});
    EXPECT_EQ(again->loose_files(), (std::vector<studio::LooseFile>{{"files/note.txt", "data\\note.txt", true}}));
    EXPECT_EQ(again->toolbar(studio::Toolbar::a), "files/bar.exe");
    EXPECT_EQ(again->toolbar(studio::Toolbar::b), "");
    // An edit taken back is no change, and the text is the file's again.
    again->set_text_field(TextField::site, "https://c.example/");
    EXPECT_TRUE(again->modified());
    // The modified flag follows the content and not the number of edits: setting the old value
    // again clears it.
    again->set_text_field(TextField::site, "https://b.example/");
    EXPECT_FALSE(again->modified());
    EXPECT_EQ(again->text(), saved);

    // The build's own reader now takes the saved file. Its texts are in Windows-1251, so those
    // with Cyrillic letters are turned back into UTF-8 before they are compared; plain ASCII such
    // as the model name is the same in both.
    auto m = authoring::read_manifest(fs, doc->path(), kSanAndreas);
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ(cp1251_to_utf8(m->header.mod_name.text()), "Адмирал 1985");
    EXPECT_EQ(cp1251_to_utf8(m->header.description_text()), "Новый кузов.\nLine two");
    EXPECT_EQ(m->header.model_name.text(), "Admiral");
    EXPECT_EQ(cp1251_to_utf8(m->header.author.text()), "Автор");
    ASSERT_EQ(m->img_imports.size(), 2u);
    EXPECT_EQ(m->img_imports[1].entry_name, fixed_entry_name("admiral.txd"));
    EXPECT_EQ(m->img_imports[1].archive_path.text(), "models\\gta3.img");
    EXPECT_EQ(m->img_imports[1].data.size, test::read_file(dir.file("work\\mycar.txd")).size());
    ASSERT_EQ(m->thumbnails.size(), 1u);
    EXPECT_EQ(m->thumbnails[0].first.text(), "jpg");
    // The new mod's three settings lines of the model, then the one added.
    ASSERT_EQ(m->settings_lines.size(), 4u);
    EXPECT_EQ(m->settings_lines[3].file_type, data_file_number(DataFileKind::carmods));
    ASSERT_EQ(m->text_edits.size(), 1u);
    ASSERT_EQ(m->text_edits[0].rules.size(), 2u);
    EXPECT_EQ(m->text_edits[0].rules[1].match, MatchCode::contains);
    EXPECT_EQ(m->text_edits[0].rules[1].action, ActionCode::insert_after);
    EXPECT_EQ(m->text_edits[0].rules[1].new_text, "");
    ASSERT_EQ(m->img_removes.size(), 1u);
    EXPECT_EQ(m->img_removes[0].entry_name, fixed_entry_name("old.dff"));
    ASSERT_EQ(m->file_deletes.size(), 1u);
    EXPECT_EQ(m->file_deletes[0].path.text(), "data\\old.txt");
    ASSERT_EQ(m->file_copies.size(), 1u);
    EXPECT_EQ(m->file_copies[0].path.text(), "data\\note.txt");
    // The loose file was added without a word about uninstalling, so the flag is the default of
    // the add, written as true and read here as 1.
    EXPECT_EQ(m->file_copies[0].delete_on_uninstall, 1);
    // The program file holds the ten characters "MZ program", and the other toolbar was never set,
    // so its size is 0.
    EXPECT_EQ(m->toolbar_a.size, 10u);
    EXPECT_EQ(m->toolbar_b.size, 0u);
}

// Keeps the window and the command that writes a new manifest in step: a change to the starting
// text in one of them alone fails here.
TEST(StudioDocument, ANewModIsLaidOutAsTheToolWritesIt) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    // With the example's files there, nothing is left out and the text is the tool's byte for byte.
    for (const char* f : {"mod\\pictures\\1.jpg", "mod\\files\\admiral.dff", "mod\\files\\admiral.txd"})
        test::write_file(dir.file(f), std::string("x"));
    auto doc = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_TRUE(doc) << doc.message();
    auto tool = authoring::new_manifest_text(fs, "Admiral", "");
    ASSERT_TRUE(tool);
    EXPECT_EQ(doc->text(), *tool);

    // Create refuses a folder only because of a manifest in it, and create itself writes none, so
    // the save has to come before the second attempt.
    ASSERT_TRUE(doc->save(fs));
    auto refused = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("holds a mod.json already"), std::string::npos);
    // The folder is a fresh one, so the refusal can only come from the model name.
    EXPECT_FALSE(ModDocument::create(fs, dir.file("other"), "No Such Car", ""));
}

TEST(StudioDocument, AnEditChangesOnlyWhatItTouches) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    const std::string path = hand_written_sample(dir);
    const std::string original = test::read_text(path);

    auto doc = ModDocument::open(fs, path);
    ASSERT_TRUE(doc) << doc.message();
    EXPECT_EQ(doc->text(), original);
    doc->set_text_field(TextField::author, "Someone else");
    ASSERT_TRUE(doc->save(fs));

    // The comparison is made on parsed JSON that keeps the order of keys, so a moved key counts as
    // a difference but white space does not. The one edited field is checked first, then taken out
    // of both sides.
    Json before = Json::parse(original), after = Json::parse(test::read_text(path));
    EXPECT_EQ(after["author"], "Someone else");
    before.erase("author");
    after.erase("author");
    EXPECT_EQ(after, before);  // in order, hand-written values and all

    // Edits that keep a value's meaning keep the author's way of writing it.
    auto loose = doc->loose_files();
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_TRUE(loose[0].delete_on_uninstall);
    // Only the path changes. The flag goes back as the true that was read, which is what 7 already
    // means, so 7 must stay in the text.
    loose[0].path = "data\\marvenko\\note.txt";
    doc->set_loose_file(0, loose[0]);
    doc->set_picture(0, "pictures/2.jpg");
    doc->set_settings_line(1, {DataFileKind::handling, "1.0 2.0"});
    auto edits = doc->text_edits();
    ASSERT_EQ(edits.size(), 1u);
    edits[0].rules[0].new_text = "admiral, nto_b_l";
    // A rule with no counterpart in the manifest has no earlier notation to keep, so it is written
    // with words. ActionCode::remove appears as "delete", and its empty new text is left out.
    edits[0].rules.push_back({MatchCode::equals, ActionCode::remove, "x", ""});
    doc->set_text_edit(0, edits[0]);
    EXPECT_EQ(doc->text_edits()[0], edits[0]);

    Json j = Json::parse(doc->text());
    EXPECT_EQ(j["file_copies"][0], Json::parse(R"({"path": "data\\marvenko\\note.txt",
        "file": "files/sample-note.txt", "delete_on_uninstall": 7})"));
    EXPECT_EQ(j["thumbnails"][0], Json::parse(R"({"file": "pictures/2.jpg", "extension": "jpg"})"));
    EXPECT_EQ(j["settings_lines"][1], Json::parse(R"({"file_type": 1, "text": "1.0 2.0"})"));
    EXPECT_EQ(j["text_edits"][0]["rules"], Json::parse(R"([
        {"match": 0, "note": "kept", "action": "replace", "pattern": "admiral,", "new_text": "admiral, nto_b_l"},
        {"match": "equals", "action": "delete", "pattern": "x"}])"));

    // False is not what 7 means, so this time the value is replaced.
    loose[0].delete_on_uninstall = false;
    doc->set_loose_file(0, loose[0]);
    EXPECT_EQ(Json::parse(doc->text())["file_copies"][0]["delete_on_uninstall"], false);
}

// Opening and saving must not reformat a manifest written by hand. The layout changes only
// together with the content.
TEST(StudioDocument, AnUnchangedDocumentSavesNothing) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    const std::string path = dir.file("mod.json");
    // Odd spacing, a tab and a Windows line end make any reformatting visible, since the text is
    // compared byte by byte.
    const std::string hand = "{ \"mod_name\":\"m\",\r\n\t\"thumbnails\" : [ ] }";
    test::write_file(path, hand);
    auto doc = ModDocument::open(fs, path);
    ASSERT_TRUE(doc) << doc.message();
    EXPECT_FALSE(doc->modified());
    EXPECT_EQ(doc->text(), hand);
    ASSERT_TRUE(doc->save(fs));
    EXPECT_EQ(test::read_text(path), hand);

    // The first change writes the tool's layout, with an absent field added in its place.
    doc->set_text_field(TextField::author, "a");
    ASSERT_TRUE(doc->save(fs));
    // The author field was absent and lands between mod_name and thumbnails, not at the end. From
    // here on the layout is two spaces of indent, plain line feeds and a line feed at the end.
    EXPECT_EQ(test::read_text(path), "{\n  \"mod_name\": \"m\",\n  \"author\": \"a\",\n  \"thumbnails\": []\n}\n");
    EXPECT_FALSE(fs.file_exists(path + ".part"));
}

// Covers three kinds of refusal: a manifest that cannot be opened, a file that cannot be added,
// and a list of the wrong type.
TEST(StudioDocument, RefusalsChangeNothing) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    struct OpenCase {
        const char* content;  // nullptr: no file
        const char* says;
    } opens[] = {{nullptr, "cannot read the manifest"}, {"{\"mod_name\": ", "is not valid JSON"}, {"[1, 2]", "holds no JSON object"}};
    for (const auto& c : opens) {
        const std::string path = dir.file("open.json");
        // The cases share one path, so what an earlier case wrote has to go first; otherwise the
        // case without a file could find one. Removing a file that is not there is no error.
        std::filesystem::remove(test::native_path(path));
        if (c.content) test::write_file(path, std::string(c.content));
        auto doc = ModDocument::open(fs, path);
        ASSERT_FALSE(doc) << c.says;
        EXPECT_NE(doc.message().find(c.says), std::string::npos) << doc.message();
        EXPECT_NE(doc.message().find(path), std::string::npos) << doc.message();
    }

    auto doc = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_TRUE(doc);
    // A document just created counts as modified. Saving it clears the flag, so the checks that a
    // refused add leaves it unmodified have something to show.
    ASSERT_TRUE(doc->save(fs));
    // Three files with one name: the one in the mod's folder, one with other bytes and one with
    // the same bytes. The name alone must not decide whether an add is refused.
    test::write_file(dir.file("mod\\files\\taken.dff"), std::string("the mod's own"));
    test::write_file(dir.file("work\\taken.dff"), std::string("another file"));
    test::write_file(dir.file("same\\taken.dff"), std::string("the mod's own"));
    const std::string before = doc->text();
    struct AddCase {
        std::string source;
        const char* says;
    } adds[] = {{dir.file("work\\missing.dff"), "cannot read"}, {dir.file("work\\taken.dff"), "holds a different \"files/taken.dff\""}};
    for (const auto& c : adds) {
        auto i = doc->add_model_file(fs, c.source);
        ASSERT_FALSE(i) << c.source;
        EXPECT_NE(i.message().find(c.says), std::string::npos) << i.message();
        EXPECT_EQ(doc->text(), before);
        EXPECT_FALSE(doc->modified());
    }
    // The manifest text alone would not show an overwritten file, so the content in the mod's
    // folder is checked too.
    EXPECT_EQ(test::read_text(dir.file("mod\\files\\taken.dff")), "the mod's own");
    // The same bytes under the same name are the same file; one inside the folder is used in place.
    EXPECT_TRUE(doc->add_model_file(fs, dir.file("same\\taken.dff")));
    EXPECT_TRUE(doc->add_loose_file(fs, dir.file("mod\\files\\taken.dff")));
    EXPECT_EQ(doc->loose_files()[0], (studio::LooseFile{"files/taken.dff", "data\\taken.dff", true}));

    // A list key holding something else is not replaced by an add.
    const std::string path = dir.file("odd.json");
    test::write_file(path, std::string(R"({"mod_name": "m", "img_removes": "none"})"));
    // The manifest opens although img_removes is a string. The refusal comes only when an add
    // needs a list there, which leaves the hand-written value in place.
    auto odd = ModDocument::open(fs, path);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->add_archive_removal({"models\\gta3.img", "x.dff"}));
    EXPECT_FALSE(odd->modified());
}

// Each change the operation makes to the disk fails in turn: the manifest and the mod's folder stay
// as they were, with no scratch file left, and the document still holds the edit.
TEST(StudioDocument, AFailedWriteLeavesTheFolderAsItWas) {
    // The second case adds a copy of a large file to the save, so failures can also fall in the
    // middle of that copy and not only around the manifest.
    struct Case {
        const char* what;
        bool file_added;  // a model file added before, which the save copies in
    } cases[] = {
        {"save", false},
        {"save with a file added", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        test::write_file(dir.file("mod\\mod.json"), std::string(R"({"mod_name": "m"})"));
        test::write_file(dir.file("work\\body.dff"), std::string(3u << 20, 'b'));  // more than one chunk
        // Opening and editing use the real file system. Only the save goes through the faulty one,
        // so k counts the changes of the save alone.
        auto doc = ModDocument::open(native_file_system(), dir.file("mod\\mod.json"));
        ASSERT_TRUE(doc);
        doc->set_text_field(TextField::author, "a");
        if (c.file_added) {
            ASSERT_TRUE(doc->add_model_file(native_file_system(), dir.file("work\\body.dff")));
        }
        const std::string text = doc->text();
        const auto before = test::folder_contents(dir.file("mod"));
        // Each round wraps the file system anew and fails change number k. The same document is
        // saved again every time, which also shows that a failed save can be repeated. The loop
        // ends with the first save that succeeds, once k lies past the changes the save depends
        // on.
        std::uint64_t k = 1;
        for (;; ++k) {
            test::FaultyFileSystem faulty(native_file_system());
            faulty.fail_changes_at({k});
            if (doc->save(faulty)) break;
            EXPECT_EQ(test::folder_contents(dir.file("mod")), before) << c.what << " failing at change " << k;
            EXPECT_EQ(doc->text(), text) << c.what << " " << k;
            // Stops the loop if the save never succeeds; without a bound it would run for ever.
            ASSERT_LT(k, 20u) << c.what;
        }
        // A k above 2 means that at least the first two saves failed, so the checks in the loop
        // did run. The folder must then differ from the start, or the success was an empty one.
        EXPECT_GT(k, 2u) << c.what;
        EXPECT_NE(test::folder_contents(dir.file("mod")), before) << c.what;
    }
}

TEST(StudioDocument, EntryNamesFollowTheModel) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    auto doc = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_TRUE(doc);
    // The cases share one document and their order matters, because each add takes a name the next
    // must avoid. In the long names .dff needs 4 of the 24 bytes, leaving 20:
    // "admiral_wheels_by_an" fills them, and with "~2" only 18 remain for the name. The Cyrillic
    // name stops at 19 bytes, as its next letter takes two and would make 21.
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"body.dff", "admiral.dff"},      // the model's model file
        {"second.dff", "second.dff"},     // admiral.dff is taken
        {"admiral2.txd", "admiral2.txd"}, // one of the model's own names already
        {"paint.txd", "admiral.txd"},
        {"wheel.col", "wheel.col"},
        // Longer than the archive's 24 bytes: cut, the extension kept, "~2" against a name taken.
        {"admiral_wheels_by_ana_final_v2.dff", "admiral_wheels_by_an.dff"},
        {"admiral_wheels_by_ana_final_v3.dff", "admiral_wheels_by_~2.dff"},
        {"\xD0\xBA\xD0\xBE\xD0\xBB\xD0\xB5\xD1\x81\xD0\xB0_\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD1\x8B\xD0\xB5.dff",
         "\xD0\xBA\xD0\xBE\xD0\xBB\xD0\xB5\xD1\x81\xD0\xB0_\xD0\xBF\xD0\xBE\xD0\xBB.dff"},  // never inside a character
    };
    for (const auto& c : cases) {
        // The content is the file's own name, so no two of the files hold the same bytes.
        test::write_file(dir.file(std::string("work\\") + c.file), std::string(c.file));
        auto i = doc->add_model_file(fs, dir.file(std::string("work\\") + c.file));
        ASSERT_TRUE(i) << i.message();
        EXPECT_EQ(doc->model_files()[*i].name, c.name) << c.file;
    }
    // Without a model the file's own name stays.
    doc->set_text_field(TextField::model_name, "");
    test::write_file(dir.file("work\\plain.dff"), std::string("p"));
    auto i = doc->add_model_file(fs, dir.file("work\\plain.dff"));
    ASSERT_TRUE(i);
    EXPECT_EQ(doc->model_files()[*i].name, "plain.dff");
}

// Added from outside and taken out again before a save: the file never reaches the mod's folder,
// whether the save writes the manifest or finds nothing changed.
TEST(StudioDocument, AFileAddedAndTakenOutBeforeSavingIsNotCopied) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    auto doc = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_TRUE(doc);
    // With this save the document starts the loop unmodified, so the first round really reaches a
    // save that has nothing to write.
    ASSERT_TRUE(doc->save(fs));
    test::write_file(dir.file("work\\a.jpg"), std::string("a"));
    test::write_file(dir.file("work\\b.jpg"), std::string("b"));
    for (bool other_change : {false, true}) {
        ASSERT_TRUE(doc->add_picture(fs, dir.file("work\\a.jpg")));
        ASSERT_TRUE(doc->add_picture(fs, dir.file("work\\b.jpg")));
        // Removing index 0 twice takes out both pictures, since the second moves up when the first
        // goes. The list was empty before, so the document is then back to its saved state.
        doc->remove(Section::thumbnails, 0);
        doc->remove(Section::thumbnails, 0);
        if (other_change) doc->set_text_field(TextField::author, "someone");
        EXPECT_EQ(doc->modified(), other_change);
        ASSERT_TRUE(doc->save(fs));
        EXPECT_FALSE(fs.file_exists(dir.file("mod\\pictures\\a.jpg"))) << other_change;
        EXPECT_FALSE(fs.file_exists(dir.file("mod\\pictures\\b.jpg"))) << other_change;
    }
}

TEST(StudioDocument, ListsMoveAndRemove) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    auto doc = ModDocument::open(fs, hand_written_sample(dir));
    ASSERT_TRUE(doc);
    // The target is the index after the entry has been taken out: moving 0 to 3 in a list of four
    // puts picture 1 last.
    doc->move(Section::thumbnails, 0, 3);
    EXPECT_EQ(doc->pictures(), (std::vector<std::string>{"pictures/2.jpg", "pictures/3.jpg", "pictures/4.jpg", "pictures/1.jpg"}));
    doc->remove(Section::thumbnails, 1);
    // Indices past the end are ignored by remove, move and set_model_file alike; nothing is added
    // or clamped to the last entry.
    doc->remove(Section::thumbnails, 9);
    doc->move(Section::thumbnails, 0, 9);
    doc->set_model_file(9, {"x", "y", "z"});
    EXPECT_EQ(doc->pictures(), (std::vector<std::string>{"pictures/2.jpg", "pictures/4.jpg", "pictures/1.jpg"}));
    // The entry moved as a whole, with its hand-written extension key, and was not rebuilt from
    // the path.
    EXPECT_EQ(Json::parse(doc->text())["thumbnails"][2], Json::parse(R"({"file": "pictures/1.jpg", "extension": "jpg"})"));
    EXPECT_EQ(doc->count(Section::img_imports), 2u);
}

TEST(StudioDocument, LimitsCountWindowsBytes) {
    // The expected values are, in order, the length in Windows-1251 bytes, the largest length
    // allowed, whether the text fits, and whether every character has a byte there. "Автор" is 5
    // although UTF-8 needs 10. A character without a byte still counts as one: three letters, two
    // spaces, the trade mark and the ideograph make 7.
    struct Case {
        TextField field;
        std::string text;
        studio::TextLimit expected;
    } cases[] = {
        {TextField::description, std::string(255, 'a'), {255, 255, true, true}},
        {TextField::description, std::string(256, 'a'), {256, 255, false, true}},
        {TextField::author, "Автор", {5, 99, true, true}},  // one byte a letter in Windows-1251
        {TextField::model_name, std::string(24, 'm'), {24, 23, false, true}},
        {TextField::mod_name, "Mod \xE2\x84\xA2 \xE6\x97\xA5", {7, 254, true, false}},  // the trade mark has a byte, the ideograph none
        {TextField::site, "", {0, 254, true, true}},
    };
    TempDir dir;
    test::write_file(dir.file("mod.json"), std::string("{}"));
    auto doc = ModDocument::open(native_file_system(), dir.file("mod.json"));
    ASSERT_TRUE(doc);
    for (const auto& c : cases) {
        // A text that is too long is stored all the same. The limit only reports, so the window
        // can show the author what was typed together with the excess.
        doc->set_text_field(c.field, c.text);
        EXPECT_EQ(doc->limit(c.field), c.expected) << studio::field_key(c.field) << ": " << c.text;
    }
}

TEST(StudioDocument, FindingsPointAtTheirPlace) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    // Both files are made under the names they will have in the archive, while the files on disk
    // are called a.dff and a.txd; the add gives them the model's name.
    test::write_file(dir.file("work\\a.dff"), models::make_model_file("admiral.dff", "dff"));
    test::write_file(dir.file("work\\a.txd"), models::make_model_file("admiral.txd", "txd"));
    auto doc = ModDocument::create(fs, dir.file("mod"), "Admiral", "");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->add_model_file(fs, dir.file("work\\a.dff")));
    ASSERT_TRUE(doc->add_model_file(fs, dir.file("work\\a.txd")));
    // Until the author gives the mod's own texts, the examples are the errors.
    for (const auto& f : doc->findings(fs, "")) EXPECT_EQ(f.code, authoring::FindingCode::placeholder) << f.where;
    for (const auto& [field, text] : {std::pair{TextField::mod_name, "Chrome"}, {TextField::description, "Shiny."},
                                      {TextField::author, "Ana"}, {TextField::email, "ana@mail.example"},
                                      {TextField::site, "https://mods.example/"}})
        doc->set_text_field(field, text);
    auto clean = doc->findings(fs, "");
    // The first finding is read only when the check fails, and then there is at least one, so an
    // empty list does no harm here.
    EXPECT_FALSE(authoring::has_errors(clean)) << authoring::format_finding(clean.front());

    auto long_name = doc->model_files()[1];
    // This name has 28 bytes, over the 24 of an archive entry. An add would cut it, but
    // set_model_file keeps what it is given and leaves the complaint to the findings.
    long_name.name = "admiral_with_a_long_name.txd";
    doc->set_model_file(1, long_name);
    EXPECT_EQ(doc->model_files()[1], long_name);
    // Without this flag the loop would pass as well when no error is reported at all.
    bool found = false;
    for (const auto& f : doc->findings(fs, ""))
        if (f.severity == authoring::Severity::error) {
            EXPECT_EQ(studio::place_of(f.where), (FieldPlace{"img_imports", 1, "name"})) << authoring::format_finding(f);
            found = true;
        }
    EXPECT_TRUE(found);

    // Copying entry 0 over entry 1 takes the long name away, so the description, 300 bytes against
    // 255 allowed, can be looked for as the last finding.
    doc->set_model_file(1, doc->model_files()[0]);
    doc->set_text_field(TextField::description, std::string(300, 'd'));
    auto f = doc->findings(fs, "");
    ASSERT_TRUE(authoring::has_errors(f));
    EXPECT_EQ(f.back().where, "description");
}

TEST(StudioDocument, PlaceOfAFindingsPath) {
    // An index of -1 stands for no list entry. Only the first bracket is taken as the index: what
    // follows it stays whole in the last part, as in "rules[2].pattern". An index that is no
    // number, or a bracket never closed, gives -1 but still names the section, so the window can
    // at least go to the right list.
    struct Case {
        const char* where;
        FieldPlace place;
    } cases[] = {
        {"img_imports[1].name", {"img_imports", 1, "name"}},
        {"text_edits[0].rules[2].pattern", {"text_edits", 0, "rules[2].pattern"}},
        {"thumbnails[12]", {"thumbnails", 12, ""}},
        {"mod_name", {"mod_name", -1, ""}},
        {"", {"", -1, ""}},
        {"img_imports[x].name", {"img_imports", -1, "name"}},
        {"img_imports[1", {"img_imports", -1, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(studio::place_of(c.where), c.place) << c.where;

    // A place's section names a list or a text field of the window.
    EXPECT_EQ(studio::section_named(studio::place_of("settings_lines[0].text").section), Section::settings_lines);
    EXPECT_EQ(studio::field_named(studio::place_of("uploader").section), TextField::uploader);
    EXPECT_EQ(studio::section_named("uploader"), std::nullopt);
    EXPECT_EQ(studio::field_named("thumbnails"), std::nullopt);
}

TEST(StudioDocument, SettingsLinesFromAGameFolder) {
    TempDir dir;
    FileSystem& fs = native_file_system();
    // The keys come from the vehicle catalogue, so the game files below match whatever key the
    // model has in each of them.
    auto key = [](DataFileKind k) { return std::string(*vehicle_key_for("Admiral", k)); };
    // The files hold what a search must cope with: section words around the line, tabs or spaces
    // after the key, Windows line ends, and a comment that mentions the key before the real
    // handling line.
    const std::map<std::string, std::string> game = {
        {"game\\data\\vehicles.ide", "cars\r\n" + key(DataFileKind::vehicles) + "\tnull,\trichfamily, \t10,\t0\r\nend\r\n"},
        {"game\\data\\handling.cfg", "; " + key(DataFileKind::handling) + " comment\r\n" + key(DataFileKind::handling) +
                                         "    1650.0 3500.0 R P\r\n"},
        {"game\\data\\carcols.dat", "car\r\n" + key(DataFileKind::carcols) + ", 34,34, 35,35 \r\nend\r\n"},
    };
    for (const auto& [f, text] : game) test::write_file(dir.file(f), text);

    test::write_file(dir.file("mod.json"), std::string(R"({"mod_name": "m", "model_name": "Admiral", "settings_lines": [
        {"file_type": "carmods.dat", "text": "nto_b_l"},
        {"file_type": 1, "text": "old handling"},
        {"file_type": "vehicles.ide", "text": "old vehicle"}]})"));
    auto doc = ModDocument::open(fs, dir.file("mod.json"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->prefill_settings_lines(fs, dir.file("game")));
    // The carmods line is not one of the three kinds filled in, so it stays, and first. The old
    // handling and vehicle lines are replaced, not doubled, and the three stand in a fixed order
    // whatever the old one was. The key, the separator after it and spaces at the end are dropped;
    // tabs inside the line are kept.
    EXPECT_EQ(doc->settings_lines(), (std::vector<studio::SettingsLine>{
                                         {DataFileKind::carmods, "nto_b_l"},
                                         {DataFileKind::vehicles, "null,\trichfamily, \t10,\t0"},
                                         {DataFileKind::handling, "1650.0 3500.0 R P"},
                                         {DataFileKind::carcols, "34,34, 35,35"}}));
    // The game's files are only read.
    for (const auto& [f, text] : game) EXPECT_EQ(test::read_text(dir.file(f)), text);

    // Nothing changes when a file is missing or the model has no lines.
    const std::string now = doc->text();
    std::filesystem::remove(test::native_path(dir.file("game\\data\\carcols.dat")));
    EXPECT_FALSE(doc->prefill_settings_lines(fs, dir.file("game")));
    doc->set_text_field(TextField::model_name, "Baseball Bat");
    const std::string weapon = doc->text();
    EXPECT_FALSE(doc->prefill_settings_lines(fs, dir.file("game")));
    EXPECT_EQ(doc->text(), weapon);
    doc->set_text_field(TextField::model_name, "Admiral");
    // Putting the model name back gives the earlier text again, which shows that neither refusal
    // left a trace in the settings lines.
    EXPECT_EQ(doc->text(), now);
}

}  // namespace
}  // namespace mv
