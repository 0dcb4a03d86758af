#include "ui/manual_presenter.h"

#include "language/extra_texts.h"

namespace mv::ui {

void ManualPresenter::install() {
    InstallationRequest ask = install_.request(false);
    if (!ask.fs) return;
    view_.busy();
    ask.manual = ManualChoice{view_.target_folder_text(), view_.interface_language()};
    ask.progress = view_.progress();
    Prepared prepared = prepare_installation(ask);
    InstallationOutcome outcome = prepared.plan ? run_installation(*prepared.plan) : prepared.refusal;
    view_.hide_progress();
    if (!outcome) {
        // The game is never touched by a manual installation: the player may fix the folder and
        // write it again.
        view_.tell(outcome.message);
        view_.ready_again();
        return;
    }
    // Nothing went into the game: the player is told where the files and the ReadMe are.
    view_.tell(extra_text(ExtraText::manual_done, outcome.manual->target_folder));
    view_.finished_manually(*outcome.manual);
}

}  // namespace mv::ui
