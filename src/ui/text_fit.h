// Whether every text of a window fits where it is drawn: inside its control (a label that does
// not size itself to its text) and inside the skin's panel it belongs to (Control::frame). The
// margins come from the backend's measurements, so the same check runs on the fake backend's
// fixed widths in the unit tests and on the real fonts under Windows or Wine.
#pragma once

#include <string>
#include <vector>

#include "ui/model.h"

namespace mv::ui {

// The system's vertical scroll bar in the windows' own units (96 DPI; the renderer scales it with
// the window, so it is this wide at every DPI).
inline constexpr int kScrollBarWidth = 17;

struct TextFit {
    std::string control;
    std::string text;
    // Pixels to spare on the tightest side; below 0 the text runs that far out.
    int room = 0;
};

// Every visible label with a caption, measured where it stands now.
std::vector<TextFit> measure_text_fit(const Form& form);

}  // namespace mv::ui
