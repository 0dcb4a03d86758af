// The manual installation as the window leads the player through it, apart from the window's
// controls: the mod's files and a ReadMe go into a folder of the player's through the one
// installation every front end runs (install/installation.h), and the window is told how it ended
// (`ManualView`). The game is never touched, so a refusal only gives the button back.
#pragma once

#include <string>

#include "install/installation.h"
#include "ui/install_presenter.h"

namespace mv::ui {

// What the manual installation needs of the window.
class ManualView {
public:
    virtual ~ManualView() = default;
    // The folder below which the mod's folder is made (the path box), UTF-8.
    virtual std::string target_folder_text() const = 0;
    // The interface language (0 Russian to 3 German): the ReadMe's, its folders' and the progress texts'.
    virtual int interface_language() const = 0;
    virtual void tell(const std::string& text) = 0;
    // While the files are written the main button does nothing; `ready_again` gives it back.
    virtual void busy() = 0;
    virtual void ready_again() = 0;
    virtual void hide_progress() = 0;
    virtual ProgressSink* progress() = 0;
    // Written whole: the finished screen, with the toolbar programs where the run found them.
    virtual void finished_manually(const ManualOutcome& written) = 0;
};

class ManualPresenter {
public:
    // The run's context and the replaced model come from the automatic installation's presenter,
    // as a manual installation asks for the same model in the same program.
    ManualPresenter(ManualView& view, const InstallPresenter& install) : view_(view), install_(install) {}

    // The main button of a manual installation.
    void install();

private:
    ManualView& view_;
    const InstallPresenter& install_;
};

}  // namespace mv::ui
