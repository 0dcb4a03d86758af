// The authors' program as a whole: its window, the installer's 24 model pickers (the same windows,
// pictures and all, that a player chooses from), the preview of the installer's main window, and
// the presenter that ties them together.
#pragma once

#include <memory>
#include <vector>

#include "studio/preview.h"
#include "studio/studio_presenter.h"
#include "studio/studio_window.h"
#include "ui/picker_window.h"

namespace mv::studio {

class Studio {
public:
    Studio(ui::Backend& backend, StudioServices services, int language);

    StudioWindow& window() { return window_; }
    StudioPresenter& presenter() { return presenter_; }
    StudioPreview& preview() { return preview_; }
    ui::PickerWindow& picker(int index) { return *pickers_.at(static_cast<std::size_t>(index)); }

private:
    void open_picker(const std::string& model);
    void show_preview();

    ui::Backend& backend_;
    StudioWindow window_;
    StudioPresenter presenter_;
    StudioPreview preview_;
    std::vector<std::unique_ptr<ui::PickerWindow>> pickers_;
};

}  // namespace mv::studio
