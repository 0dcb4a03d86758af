// The automatic installation or removal as the window leads the player through it, apart from the
// window's controls: what it asks, in which order, and what it makes of the outcome. It drives the
// installation every front end runs (install/installation.h); the window shows what it is told
// (`InstallView`) and knows nothing of the rules.
#pragma once

#include <optional>
#include <string>

#include "install/installation.h"
#include "language/language.h"
#include "ui/model.h"
#include "ui/state.h"

namespace mv::ui {

// What the install flow needs of the window.
class InstallView {
public:
    virtual ~InstallView() = default;
    // The game folder as the player left it, and the replaced model the window shows: a picker's
    // catalogue row, or the mod's own model.
    virtual std::string game_folder_text() const = 0;
    virtual const ChosenModel& chosen_model() const = 0;
    // An uninstaller's window.
    virtual bool removal() const = 0;
    // The folder tests' texts, as the window shows its language table's texts.
    virtual std::string language_text(Text t) const = 0;
    virtual void tell(const std::string& text) = 0;
    virtual bool confirm(const std::string& text) = 0;
    virtual bool retry(const std::string& text) = 0;
    // The Mod Loader question: the first answer (Mod Loader) or the second, and whether to remember.
    virtual Backend::Choice choose_mod_loader() = 0;
    // While a run works the main button does nothing; `ready_again` gives it back.
    virtual void busy() = 0;
    virtual void ready_again() = 0;
    virtual void hide_progress() = 0;
    // A folder this user may not change: offers to go on as administrator, quoting what the system
    // refused in its own words (`detail`); true when another instance carries on (this one is done).
    virtual bool offer_administrator(const std::string& detail) = 0;
    virtual void finished(const EngineOutcome& made) = 0;
    virtual EngineEvents& engine_events() = 0;
    virtual ProgressSink* progress() = 0;
};

class InstallPresenter {
public:
    // `services` and `package` are the window's, set once the window is made.
    InstallPresenter(InstallView& view, const InstallServices& services, const std::optional<PackageContents>& package)
        : view_(view), services_(services), package_(package) {}

    // The main button of an automatic installation or removal.
    void install();
    // A run from this window: its context, and the chosen model as the one to replace unless it is
    // the mod's own (an installer's only; the picker offers only models this mod may replace).
    InstallationRequest request(bool removal) const;
    // What the player should know before pressing the button, for the folder and the model the
    // window shows now: the installations of that model the folder holds and what the run does with
    // them (install/installation.h, installations_notice). Empty when there are none, or the folder
    // holds no game. Looks only: nothing changes.
    std::string notice() const;

    // Answers given before (a run started again as administrator carries them over).
    const std::optional<bool>& mod_loader_answer() const { return mod_loader_answer_; }
    void set_mod_loader_answer(std::optional<bool> answer) { mod_loader_answer_ = answer; }
    bool use_virtual_store() const { return use_virtual_store_; }
    void set_use_virtual_store() { use_virtual_store_ = true; }

private:
    // Whether to install as a Mod Loader mod: none when the player cancelled.
    std::optional<bool> ask_mod_loader(const ModLoaderOffer& offer);

    InstallView& view_;
    const InstallServices& services_;
    const std::optional<PackageContents>& package_;
    std::optional<bool> mod_loader_answer_;
    bool use_virtual_store_ = false;
};

}  // namespace mv::ui
