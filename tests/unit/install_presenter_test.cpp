// The window's install flow without the window: what it asks, in which order, and what it makes of
// the outcome, on a view that answers from a script and writes down what it was told.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/img.h"
#include "fake_shell.h"
#include "faulty_fs.h"
#include "language/extra_texts.h"
#include "marvenko/fake_game.h"
#include "package_builder.h"
#include "platform/memory_settings.h"
#include "test_support.h"
#include "ui/install_presenter.h"

namespace mv::ui {
namespace {

namespace fs = std::filesystem;

class ScriptedView final : public InstallView, public EngineEvents {
public:
    std::string folder;
    ChosenModel model;
    bool removing = false;
    bool confirms = true;
    Backend::Choice mod_loader_choice{true, false, false};
    std::vector<std::string> said;  // what the flow did to the view, in order

    std::string game_folder_text() const override { return folder; }
    const ChosenModel& chosen_model() const override { return model; }
    bool removal() const override { return removing; }
    // Yields the number of the text instead of a translation, so a text asked for here reads the
    // same in every language.
    std::string language_text(Text t) const override { return "text " + std::to_string(static_cast<int>(t)); }
    void tell(const std::string& text) override { said.push_back("tell: " + text); }
    bool confirm(const std::string& text) override {
        said.push_back("confirm: " + text);
        return confirms;
    }
    bool retry(const std::string& text) override {
        said.push_back("retry: " + text);
        // Declining ends a retry question at the first try, so a scenario cannot loop on it.
        return false;
    }
    Backend::Choice choose_mod_loader() override {
        said.push_back("mod loader?");
        return mod_loader_choice;
    }
    void busy() override { said.push_back("busy"); }
    void ready_again() override { said.push_back("ready"); }
    void hide_progress() override {}
    bool offer_administrator(const std::string& detail) override {
        said.push_back("administrator? " + detail);
        return false;
    }
    // Records only the folder: an install into the game itself leaves it empty and gives
    // "finished: ", while a Mod Loader install shows its path.
    void finished(const EngineOutcome& made) override { said.push_back("finished: " + made.mod_loader_folder); }
    EngineEvents& engine_events() override { return *this; }
    // No sink is supplied, so the flow has to run without one.
    ProgressSink* progress() override { return nullptr; }
};

// Fresh state for one scenario. services holds pointers to shell and store in this same object, so
// a copy or move would leave them aimed at the old one; keep it as a local.
struct PresenterFlow {
    test::TempDir dir;
    FakeShell shell{native_file_system()};
    MemorySettingsStore store;
    ScriptedView view;
    InstallServices services;
    std::optional<PackageContents> package;
    std::string game;

    PresenterFlow() {
        game = dir.file("game");
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(tool::make_fake_game(native_file_system(), game));
        test::PackageBuilder p;
        p.imports = {{"models\\gta3.img", "admiral.dff", test::model("admiral.dff", "mod model")}};
        services = {&native_file_system(), &shell, &store, p.write(dir.file("mod445.exe")), test::kStandInStubSize, 2, {}};
        view.folder = game;
        view.model = ChosenModel::named("Admiral");
    }
    // A failed read and an absent entry both come back as an empty string.
    std::string entry(const std::string& name) {
        auto r = img_get_file(native_file_system(), game + "\\models\\gta3.img", name);
        return r && *r ? std::string((*r)->begin(), (*r)->end()) : std::string();
    }
};

TEST(InstallPresenter, AsksInOrderAndEndsAsTheOutcomeSays) {
    const std::string mod = test::model("admiral.dff", "mod model");
    {
        SCOPED_TRACE("a folder that is not there: told so, nothing asked");
        PresenterFlow f;
        f.view.folder = f.dir.file("nowhere");
        InstallPresenter(f.view, f.services, f.package).install();
        EXPECT_EQ(f.view.said, std::vector<std::string>{"tell: " + extra_text(ExtraText::folder_missing, f.view.folder)});
    }
    {
        SCOPED_TRACE("a game folder: busy, then finished");
        PresenterFlow f;
        InstallPresenter(f.view, f.services, f.package).install();
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(f.view.said, (std::vector<std::string>{"busy", "finished: "}));
        // Only the leading bytes are compared, since an IMG archive stores entries in whole
        // sectors and the entry read back can be longer than the model.
        EXPECT_EQ(f.entry("admiral.dff").substr(0, mod.size()), mod);
    }
    {
        SCOPED_TRACE("Mod Loader there: asked, cancelled, nothing changed and the button stays");
        PresenterFlow f;
        ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), f.game));
        const std::string stock = f.entry("admiral.dff");
        f.view.mod_loader_choice.cancelled = true;
        InstallPresenter(f.view, f.services, f.package).install();
        EXPECT_EQ(f.view.said, std::vector<std::string>{"mod loader?"});
        EXPECT_EQ(f.entry("admiral.dff"), stock);
    }
    {
        SCOPED_TRACE("Mod Loader there: asked, taken; the answer holds for the next try");
        PresenterFlow f;
        ASSERT_TRUE(tool::add_fake_mod_loader(native_file_system(), f.game));
        const std::string stock = f.entry("admiral.dff");
        // Named, unlike the temporaries elsewhere, because its remembered answer is read after
        // install().
        InstallPresenter presenter(f.view, f.services, f.package);
        presenter.install();
        // ASSERT guards the indexing below; a failure leaves the whole test, so later scenarios do
        // not run.
        ASSERT_EQ(f.view.said.size(), 3u);
        EXPECT_EQ(f.view.said[0], "mod loader?");
        EXPECT_EQ(f.view.said[1], "busy");
        EXPECT_NE(f.view.said[2].find("\\modloader\\"), std::string::npos) << f.view.said[2];
        EXPECT_EQ(f.entry("admiral.dff"), stock);
        EXPECT_EQ(presenter.mod_loader_answer(), std::optional<bool>(true));
    }
    {
        SCOPED_TRACE("a folder this user may not change: the offer quotes what the system refused");
        PresenterFlow f;
        const std::string stock = f.entry("admiral.dff");
        test::ProtectedFileSystem guarded(native_file_system(), f.game);
        // Replaced before the presenter is built. The presenter is a temporary that is gone before
        // guarded is destroyed.
        f.services.fs = &guarded;
        InstallPresenter(f.view, f.services, f.package).install();
        ASSERT_EQ(f.view.said.size(), 3u);
        EXPECT_EQ(f.view.said[0], "busy");
        // rfind with position 0 can match only at the start, so 0 means the text begins this way.
        // Which file under the game folder was refused is left open.
        EXPECT_EQ(f.view.said[1].rfind("administrator? cannot change \"" + f.game + "\\", 0), 0u) << f.view.said[1];
        EXPECT_TRUE(f.view.said[1].ends_with("\": Access is denied.")) << f.view.said[1];
        // The scripted view turned the offer down, so the flow hands the window back instead of
        // finishing.
        EXPECT_EQ(f.view.said[2], "ready");
        EXPECT_EQ(f.entry("admiral.dff"), stock);
    }
    {
        SCOPED_TRACE("a model of another kind: refused before anything is asked");
        PresenterFlow f;
        f.view.model = ChosenModel::named("Katana");
        InstallPresenter(f.view, f.services, f.package).install();
        // A single record proves that neither "busy" nor a question came with the refusal.
        ASSERT_EQ(f.view.said.size(), 1u);
        EXPECT_NE(f.view.said[0].find("not of the kind"), std::string::npos) << f.view.said[0];
    }
}

}  // namespace
}  // namespace mv::ui
