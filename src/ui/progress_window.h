// The progress window TForm_progress: a title, the phase line and a bar, written by the engines
// through the progress protocol (install/progress.h) and repainted at once on every change.
#pragma once

#include "install/progress.h"
#include "ui/model.h"

namespace mv::ui {

class ProgressWindow : public Form, public ProgressSink {
public:
    explicit ProgressWindow(Backend& backend);

    void set_title(const std::string& text) override;
    void set_line(const std::string& text) override;
    int position() const override;
    void set_position(int position) override;
    void show() override { Form::show(); }
    void hide() override { Form::hide(); }

private:
    // Held as the layout makes them.
    Control* Label_title_ = nullptr;
    Control* Label_descr_ = nullptr;
    Control* ProgressBar1_ = nullptr;
};

}  // namespace mv::ui
