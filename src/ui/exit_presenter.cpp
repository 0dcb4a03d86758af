#include "ui/exit_presenter.h"

namespace mv::ui {

ExitReport ExitPresenter::finish() {
    ExitReport report;
    if (services_.fs && services_.shell && services_.settings) {
        ExitRequest request;
        request.fs = services_.fs;
        request.shell = services_.shell;
        request.settings = services_.settings;
        request.game_index = services_.game_index;
        request.install_type = view_.install_type();
        request.language = view_.interface_language();
        request.executable = services_.executable;
        request.toolbar = toolbar_;
        request.choices = view_.exit_choices();
        report = finish_extras(request);
    }
    view_.fade_out();
    return report;
}

}  // namespace mv::ui
