#include "ui/elevation_presenter.h"

#include "language/extra_texts.h"
#include "platform/shell.h"

namespace mv::ui {

CommandLine ElevationPresenter::continuation() const {
    CommandLine line;
    line.continue_run = true;
    line.language = view_.interface_language();
    line.game_folder = view_.game_folder_text();
    if (!view_.removal()) {
        line.replace = view_.chosen_model_text();
        // The answer given here is not asked for again (a remembered one is read again).
        line.mod_loader = install_.mod_loader_answer();
    }
    line.use_virtual_store = install_.use_virtual_store();
    return line;
}

// Another program of this user could swap the uninstaller's copy in the temporary folder for its
// own before the permission is given, and have that run as administrator; the uninstaller where
// it lies hands over again from there.
const std::string& ElevationPresenter::program() const {
    return services_.uninstaller_home.empty() ? services_.executable : services_.uninstaller_home;
}

bool ElevationPresenter::offer(const std::string& detail) {
    // Without a shell nothing could be started: the question would only raise a hope.
    if (!services_.shell || !view_.ask_yes_no(extra_text(ExtraText::ask_administrator, detail))) {
        view_.tell(extra_text(ExtraText::not_elevated));
        return false;
    }
    Status started = services_.shell->start_elevated(program(), compose_command_line(continuation()));
    if (!started) {
        view_.tell(extra_text(ExtraText::not_elevated) + "\n\n" + started.message());
        return false;
    }
    // The new instance shows this window again and carries on; this one is done.
    view_.hand_over();
    return true;
}

}  // namespace mv::ui
