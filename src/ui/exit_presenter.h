// Finish on the finished screen, apart from the window's controls: the extras the player ticked
// (extras/exit_extras.h: the site shortcuts, the remembered installation type, the toolbar program
// of the language at this moment), then the window's fade-out. The window gives its check boxes
// (`ExitView`); what the run recorded of the toolbar programs is kept here from its end.
#pragma once

#include <cstdint>

#include "extras/exit_extras.h"
#include "ui/state.h"

namespace mv::ui {

// What Finish needs of the window.
class ExitView {
public:
    virtual ~ExitView() = default;
    // The check boxes as they stand when Finish is pressed.
    virtual ExitChoices exit_choices() const = 0;
    // The interface language now (0 Russian to 3 German), and the installation type shown.
    virtual int interface_language() const = 0;
    virtual std::int32_t install_type() const = 0;
    // The main window's fade-out, at whose end the program ends.
    virtual void fade_out() = 0;
};

class ExitPresenter {
public:
    // `services` are the window's, set once the window is made.
    ExitPresenter(ExitView& view, const InstallServices& services) : view_(view), services_(services) {}

    // Where the installation or manual installation that ended found the toolbar programs.
    void set_toolbar(const ToolbarPositions& toolbar) { toolbar_ = toolbar; }
    // Finish: the ticked extras, each only when its box is ticked, then the fade-out. An extra
    // that could not be done is not worth holding the player at the last screen: the report says
    // it, the player is shown nothing.
    ExitReport finish();

private:
    ExitView& view_;
    const InstallServices& services_;
    ToolbarPositions toolbar_;
};

}  // namespace mv::ui
