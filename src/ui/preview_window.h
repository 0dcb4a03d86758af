// The two picture preview windows TForm2 and TForm4: one implementation, two instances that take
// turns over the main window's picture area.
#pragma once

#include "ui/main_window.h"

namespace mv::ui {

// The controls of a preview that behaviour uses, held as the layout makes them.
struct PreviewControls {
    Control* Image2 = nullptr;  // the picture
    Control *Image_close2 = nullptr, *Image_close = nullptr, *Label_close = nullptr;
};

class PreviewWindow : public Form {
public:
    // number: 2 for TForm2 (shadow frame 4, fade preview 1), 4 for TForm4 (frame 5, preview 2).
    PreviewWindow(Backend& backend, int number, MainWindow& main, ShadowPieces& shadows);

    int number() const { return number_; }
    int frame() const { return number_ == 2 ? 4 : 5; }
    bool close_hover() const { return close_hover_; }
    const PreviewControls& layout() const { return layout_; }

    void insert_shadow_controls();
    void Image1MouseDown(Control& sender, const MouseEvent& e);
    void Image1MouseMove(Control& sender, const MouseEvent& e);
    void Image_closeMouseMove();
    void Image_close2Click();

private:
    // The main window opens a preview fading in.
    friend class MainWindow;
    FadeState& fade() { return main_.preview_fade(number_); }
    Timer& fade_timer() { return main_.preview_fade_timer(number_); }

    int number_;
    MainWindow& main_;
    ShadowPieces& shadows_;
    PreviewControls layout_;
    int x0_ = 0, y0_ = 0;
    bool close_hover_ = false;
};

}  // namespace mv::ui
