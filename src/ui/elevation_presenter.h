// Going on as administrator, as the window offers it when the game folder refused a write: the
// question, the command line that carries the player's answers over to the elevated instance
// (ui/command_line.h, /CONTINUE), the start through the shell, and what the player is told when it
// does not happen. The window asks and tells what it is given (`ElevationView`); the instance
// started shows the same window and presses its button at once.
#pragma once

#include <string>

#include "ui/command_line.h"
#include "ui/install_presenter.h"

namespace mv::ui {

// What going on as administrator needs of the window.
class ElevationView {
public:
    virtual ~ElevationView() = default;
    // Where the player was: the game folder, the replaced model's display name (UTF-8), an
    // uninstaller's window or not, and the interface language (0 Russian to 3 German).
    virtual std::string game_folder_text() const = 0;
    virtual std::string chosen_model_text() const = 0;
    virtual bool removal() const = 0;
    virtual int interface_language() const = 0;
    virtual bool ask_yes_no(const std::string& text) = 0;
    virtual void tell(const std::string& text) = 0;
    // The elevated instance carries on: this one ends.
    virtual void hand_over() = 0;
};

class ElevationPresenter {
public:
    // `services` are the window's; `install` keeps the answers the player gave (the Mod Loader
    // question, the VirtualStore copies), which the elevated instance is not to ask again.
    ElevationPresenter(ElevationView& view, const InstallServices& services, const InstallPresenter& install)
        : view_(view), services_(services), install_(install) {}

    // Asks whether to go on as administrator, quoting what the system refused in its own words
    // (`detail`), and on Yes starts the program again that way; true when this instance is done.
    bool offer(const std::string& detail);
    // The command line the elevated instance is started with: where the player is now.
    CommandLine continuation() const;
    // The program started elevated: an uninstaller run from its copy in the temporary folder is
    // started from where it lies, never the copy.
    const std::string& program() const;

private:
    ElevationView& view_;
    const InstallServices& services_;
    const InstallPresenter& install_;
};

}  // namespace mv::ui
