// A mod as downloaded imported in the authors' window, driven as an author drives it on the fake
// backend: from a folder and from a zip it opens as a new document that is not saved, living in a
// folder of its own under the temporary folder with the import's notes listed before the findings;
// Save asks where and moves it there; letting it go in any way takes the temporary folder with it;
// a download that is no mod, or a hostile archive, is refused and the mod open stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fake_backend.h"
#include "fake_shell.h"
#include "mod_archives.h"
#include "models/model_writer.h"
#include "studio/studio.h"
#include "test_support.h"

namespace mv {
namespace {

using ui::Control;
using ui::user_types;

namespace fs = std::filesystem;

void press(Control& c) {
    ASSERT_TRUE(c.on_click) << c.name() << " does nothing";
    ASSERT_TRUE(c.enabled()) << c.name() << " is greyed out";
    c.on_click(c);
}

std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Every file below a folder, relative to it, with its size and a digest of its bytes; `except` (a
// first piece) left out.
std::map<std::string, std::string> tree(const fs::path& root, const std::string& except = {}) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path rel = fs::relative(e.path(), root);
        if (!except.empty() && rel.begin()->string() == except) continue;
        if (!e.is_regular_file()) continue;
        const std::string bytes = test::read_text(e.path().string());
        out[rel.generic_string()] = std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return out;
}

class StudioImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.set_folder(SpecialFolder::temp, dir.file("tmp"));
        // The download: a folder in the archive's layout, with a readme whose lines are read.
        for (const auto& [name, data] : download())
            test::write_file(dir.file("downloads\\Admiral Tuning\\" + name), data);
        std::vector<test::ArchiveMember> members;
        for (const auto& [name, data] : download()) members.push_back({"Admiral Tuning/" + name, data});
        test::write_file(dir.file("downloads\\Admiral_Tuning.zip"), bytes_text(test::write_archive(test::ArchiveFormat::zip, members)));
        app = std::make_unique<studio::Studio>(backend, studio::StudioServices{&native_file_system(), &shell, "", ""}, kEnglish);
    }

    static std::vector<std::pair<std::string, std::string>> download() {
        return {{"models/admiral.dff", bytes_text(models::make_model_file("admiral.dff", "tuned body", 3000))},
                {"models/admiral.txd", bytes_text(models::make_model_file("admiral.txd", "tuned paint", 3000))},
                {"readme.txt", "Admiral Tuning\r\n\r\nA tuned Admiral with new wheels.\r\nAuthor: Ana\r\n"}};
    }

    const studio::StudioControls& c() { return app->window().layout(); }
    studio::StudioPresenter& presenter() { return app->presenter(); }
    fs::path tmp() { return dir.native() / "tmp"; }
    // The import's folders under the temporary folder.
    std::vector<fs::path> import_folders() {
        std::vector<fs::path> out;
        if (fs::exists(tmp()))
            for (const auto& e : fs::directory_iterator(tmp())) out.push_back(e.path());
        return out;
    }
    // Import... answered with an archive in the Open dialog, or a folder in the folder browser.
    void import_through_dialogs(const std::string& source, bool archive) {
        backend.choice = {archive, false, false};
        if (archive) backend.open_choice = {source};
        else backend.folder_choice = source;
        press(*c().import_mod);
    }
    void drop(const std::vector<std::string>& paths) {
        ASSERT_TRUE(app->window().on_files_dropped);
        app->window().on_files_dropped(app->window(), paths, 10, 10);
    }

    test::TempDir dir;
    ui::FakeBackend backend;
    FakeShell shell{native_file_system()};
    std::unique_ptr<studio::Studio> app;
};

// From a folder or a zip, through the dialogs or dropped: a new document, not saved, its files in
// the import's folder and nowhere else; Save asks where, writes the mod there and lets the
// temporary folder go; the saved mod opens again as it was saved.
TEST_F(StudioImportTest, ADownloadOpensUnsavedAndSaveMovesItIntoTheChosenFolder) {
    struct Case {
        const char* name;
        std::string source;
        bool archive;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"a folder through the folder browser", dir.file("downloads\\Admiral Tuning"), false, false},
        {"a zip through the Open dialog", dir.file("downloads\\Admiral_Tuning.zip"), true, false},
        {"a zip dropped on the window", dir.file("downloads\\Admiral_Tuning.zip"), true, true},
        {"a folder dropped on the window", dir.file("downloads\\Admiral Tuning"), false, true},
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto outside_before = tree(dir.native(), "tmp");
        backend.messages.clear();
        if (k.dropped) drop({k.source});
        else import_through_dialogs(k.source, k.archive);
        ASSERT_TRUE(presenter().imported()) << (backend.messages.empty() ? "" : backend.messages.back());
        const studio::ModDocument& doc = *presenter().document();

        // The model, its files and the readme's texts, as the tool's import gives them.
        EXPECT_EQ(doc.text_field(studio::TextField::model_name), "Admiral");
        EXPECT_EQ(doc.text_field(studio::TextField::author), "Ana");
        ASSERT_EQ(doc.model_files().size(), 2u);
        EXPECT_EQ(doc.model_files()[0].name, "admiral.dff");
        EXPECT_EQ(doc.model_files()[1].name, "admiral.txd");
        EXPECT_EQ(c().text_edit[3]->caption(), "Ana");
        EXPECT_NE(app->window().caption().find("(imported, not saved) *"), std::string::npos) << app->window().caption();

        // It lives in one folder of its own under the temporary folder (an archive's work folder
        // is gone again), and nothing was written anywhere else.
        const auto folders = import_folders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(doc.folder(), join_path(dir.file("tmp\\" + folders[0].filename().string()), "mod"));
        EXPECT_EQ(test::read_text((folders[0] / "mod/files/admiral.dff").string()), download()[0].second);
        for (const auto& [name, data] : tree(folders[0])) EXPECT_TRUE(name.starts_with("mod/")) << name;
        EXPECT_EQ(tree(dir.native(), "tmp"), outside_before);

        // The notes first, with the place in the download they came from, then the checks'.
        const auto& notes = presenter().import_notes();
        ASSERT_FALSE(notes.empty());
        const std::vector<std::string>& lines = c().findings->items();
        ASSERT_GE(lines.size(), notes.size());
        bool placed = false;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(lines[i].rfind(notes[i].level == authoring::NoteLevel::decision  ? "note: "
                                     : notes[i].level == authoring::NoteLevel::warning ? "warning: "
                                                                                       : "error: ",
                                     0),
                      0u)
                << lines[i];
            placed = placed || lines[i].find("readme.txt:4: ") != std::string::npos;
        }
        EXPECT_TRUE(placed) << "no note names the readme's author line";
        // A finding of the checks after the notes still selects its field.
        presenter().refresh_findings();
        EXPECT_EQ(c().findings->items().size(), notes.size() + std::max<std::size_t>(presenter().findings().size(), 1));

        // Save asks where (as New does), copies the mod there and lets the temporary folder go.
        const std::string saved = dir.file("saved" + std::to_string(round++));
        backend.save_choice = saved + "\\mod.json";
        const std::size_t asked = backend.saved.size();
        press(*c().save);
        ASSERT_EQ(backend.saved.size(), asked + 1);
        ASSERT_FALSE(presenter().imported()) << (backend.messages.empty() ? "" : backend.messages.back());
        EXPECT_EQ(presenter().document()->path(), saved + "\\mod.json");
        EXPECT_TRUE(import_folders().empty());
        EXPECT_EQ(app->window().caption().find('*'), std::string::npos) << app->window().caption();
        EXPECT_EQ(test::read_text(saved + "\\files\\admiral.dff"), download()[0].second);
        EXPECT_EQ(test::read_text(saved + "\\files\\admiral.txd"), download()[1].second);
        EXPECT_EQ(test::read_text(saved + "\\mod.json"), presenter().document()->text());
        for (const std::string& line : c().findings->items()) EXPECT_NE(line.rfind("note: ", 0), 0u) << line;
        // Questions were asked (where from, where to), but nothing was refused.
        for (const std::string& m : backend.messages) EXPECT_NE(m.rfind("Marvenko Studio: ", 0), 0u) << m;

        // The mod continues from there: a change is saved in place without asking.
        user_types(*c().text_edit[0], "Admiral Tuned " + std::to_string(round));
        press(*c().save);
        EXPECT_EQ(backend.saved.size(), asked + 1);
        EXPECT_NE(test::read_text(saved + "\\mod.json").find("Admiral Tuned"), std::string::npos);
        auto again = studio::ModDocument::open(native_file_system(), saved + "\\mod.json");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->text(), presenter().document()->text());
    }
}

// An import edited before it is saved keeps the edit and the files the author added.
TEST_F(StudioImportTest, WhatTheAuthorChangedBeforeSavingGoesWithIt) {
    drop({dir.file("downloads\\Admiral_Tuning.zip")});
    ASSERT_TRUE(presenter().imported());
    user_types(*c().text_edit[0], "Renamed before saving");
    test::write_file(dir.file("work\\extra.txt"), std::string("extra"));
    backend.open_choice = {dir.file("work\\extra.txt")};
    press(*c().add_loose);
    backend.save_choice = dir.file("saved\\mod.json");
    press(*c().save);
    ASSERT_FALSE(presenter().imported());
    EXPECT_NE(test::read_text(dir.file("saved\\mod.json")).find("Renamed before saving"), std::string::npos);
    EXPECT_EQ(test::read_text(dir.file("saved\\files\\extra.txt")), "extra");
    EXPECT_TRUE(import_folders().empty());
}

// The import's folder goes when its document does, unsaved, in whatever way; Cancel keeps both.
TEST_F(StudioImportTest, LettingAnImportGoUnsavedRemovesItsFolder) {
    test::write_file(dir.file("other\\mod.json"), std::string("{\"mod_name\": \"Other\"}"));
    const ui::Backend::Choice cancel{false, false, true}, dont_save{false, false, false};
    struct Case {
        const char* name;
        std::function<void()> act;
        bool import_kept;  // a new import's own folder is the one left
    };
    const std::vector<Case> cases = {
        {"New", [&] { backend.save_choice = dir.file("new\\mod.json"); press(*c().new_mod); }, false},
        {"Open", [&] { backend.open_choice = {dir.file("other\\mod.json")}; press(*c().open_mod); }, false},
        {"another import", [&] { drop({dir.file("downloads\\Admiral Tuning")}); }, true},
        {"closing the window", [&] { app->window().close(); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(dir.native() / "new");
        app->window().show();
        drop({dir.file("downloads\\Admiral_Tuning.zip")});
        ASSERT_TRUE(presenter().imported());
        const auto first = import_folders();
        ASSERT_EQ(first.size(), 1u);

        // Cancel at the question: the import stays, folder and all.
        backend.choice = cancel;
        k.act();
        EXPECT_TRUE(presenter().imported());
        EXPECT_EQ(import_folders(), first);
        EXPECT_TRUE(app->window().visible());
        EXPECT_NE(backend.messages.back().find("Save the changes to Admiral_Tuning.zip?"), std::string::npos)
            << backend.messages.back();

        backend.choice = dont_save;
        k.act();
        const auto left = import_folders();
        if (k.import_kept) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_NE(left[0], first[0]);
            EXPECT_TRUE(presenter().imported());
        } else {
            EXPECT_TRUE(left.empty());
            EXPECT_FALSE(presenter().imported());
        }
    }
    EXPECT_FALSE(app->window().visible());
}

// A download that is no mod, a source of no known kind, an archive whose member climbs out of it:
// refused with a message in the window's words, nothing written, and the mod open stays as it was.
TEST_F(StudioImportTest, ABadDownloadIsRefusedAndTheModOpenStays) {
    ASSERT_TRUE(presenter().create(dir.file("mine"), "Admiral"));
    user_types(*c().text_edit[0], "Mine");
    press(*c().save);
    // A change not saved yet, which the drop's question lets go (the dialogs' cases save it first:
    // the fake backend gives every question the same answer).
    user_types(*c().text_edit[0], "Not saved yet");

    test::write_file(dir.file("evil.zip"), bytes_text(test::stored_zip({{"evil/../../outside.txt", "climbs out"},
                                                                        {"evil/admiral.dff", "x"}})));
    // Files of two models and nothing to choose between them by.
    test::write_file(dir.file("two\\admiral.dff"), bytes_text(models::make_model_file("admiral.dff", "a", 3000)));
    test::write_file(dir.file("two\\infernus.dff"), bytes_text(models::make_model_file("infernus.dff", "b", 3000)));
    test::write_file(dir.file("notes.txt"), std::string("just a text"));
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* why;  // in the message
    };
    const std::vector<Case> cases = {
        {"a member climbing out of the archive, dropped", [&] { drop({dir.file("evil.zip")}); }, "outside.txt"},
        {"the same through the Open dialog", [&] { import_through_dialogs(dir.file("evil.zip"), true); }, "outside.txt"},
        {"files of two models", [&] { import_through_dialogs(dir.file("two"), false); }, "error: "},
        {"a text file chosen as the archive", [&] { import_through_dialogs(dir.file("notes.txt"), true); }, "notes.txt"},
        {"a path that is not there", [&] { presenter().import_download(dir.file("gone.zip")); }, "gone.zip"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        backend.choice = {false, false, false};
        if (presenter().document()->modified() && std::string(k.name).find("dropped") == std::string::npos) press(*c().save);
        const auto before = tree(dir.native());
        backend.messages.clear();
        const std::string text = presenter().document()->text();
        const std::string caption = c().text_edit[0]->caption();
        k.act();
        std::string told;
        for (const std::string& m : backend.messages)
            if (m.rfind("Marvenko Studio: The mod was not imported; nothing was changed: ", 0) == 0) told = m;
        EXPECT_NE(told.find(k.why), std::string::npos) << (backend.messages.empty() ? "" : backend.messages.back());
        EXPECT_FALSE(presenter().imported());
        ASSERT_NE(presenter().document(), nullptr);
        EXPECT_EQ(presenter().document()->path(), dir.file("mine\\mod.json"));
        EXPECT_EQ(presenter().document()->text(), text);
        EXPECT_EQ(c().text_edit[0]->caption(), caption);
        EXPECT_TRUE(import_folders().empty());
        auto after = tree(dir.native());
        EXPECT_EQ(after, before);
    }
    EXPECT_FALSE(fs::exists(dir.native() / "outside.txt"));
    EXPECT_FALSE(fs::exists(tmp() / "outside.txt"));
}

// Saving into a folder that holds something is refused; the import stays and can be saved elsewhere.
TEST_F(StudioImportTest, SavingIntoAFolderThatHoldsSomethingIsRefused) {
    drop({dir.file("downloads\\Admiral Tuning")});
    ASSERT_TRUE(presenter().imported());
    test::write_file(dir.file("full\\keep.txt"), std::string("mine"));
    const auto full = tree(dir.native() / "full");
    backend.save_choice = dir.file("full\\mod.json");
    press(*c().save);
    ASSERT_FALSE(backend.messages.empty());
    EXPECT_NE(backend.messages.back().find("holds something already"), std::string::npos) << backend.messages.back();
    EXPECT_TRUE(presenter().imported());
    EXPECT_EQ(tree(dir.native() / "full"), full);
    // Nor into the import's own folder.
    backend.save_choice = join_path(presenter().document()->folder(), "inner\\mod.json");
    press(*c().save);
    EXPECT_TRUE(presenter().imported());
    EXPECT_FALSE(fs::exists(test::native_path(join_path(presenter().document()->folder(), "inner"))));
    backend.save_choice = dir.file("empty\\mod.json");
    fs::create_directories(dir.native() / "empty");
    press(*c().save);
    EXPECT_FALSE(presenter().imported());
    EXPECT_EQ(presenter().document()->path(), dir.file("empty\\mod.json"));
}

}  // namespace
}  // namespace mv
