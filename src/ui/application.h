// The program's 29 windows, created in their fixed order, and the start-up step that either
// applies the stored language or holds the main window back for the language chooser.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ui/language_window.h"
#include "ui/main_window.h"
#include "ui/picker_window.h"
#include "ui/preview_window.h"
#include "ui/progress_window.h"
#include "ui/startup.h"

namespace mv::ui {

class Application {
public:
    Application(Backend& backend, LanguageAccess language, SettingsAccess settings);

    // Creates the windows in order: Form1 (loading the package), Form2, Form4, Form5,
    // Form_language, Form6 to Form28, Form_progress. Fails when the package is unusable; the
    // message is for the player, and only the main window exists then.
    Status create_windows(const StartupEnvironment& env,
                          std::function<std::string(const std::string&)> expand_environment);
    // Once every window exists: the stored language is applied and the main window is shown
    // fading in, or the chooser is shown and the main window stays hidden. A language given (the
    // program started again by itself) is applied instead, and nothing is asked.
    void start(std::optional<unsigned> language = std::nullopt);

    const InstallerState& state() const { return state_; }
    MainWindow& main() { return *main_; }
    PreviewWindow& form2() { return *form2_; }
    PreviewWindow& form4() { return *form4_; }
    LanguageWindow& language_window() { return *language_window_; }
    ProgressWindow& progress() { return *progress_; }
    PickerWindow& picker(int number) { return *pickers_[static_cast<std::size_t>(number - 5)]; }
    // Every window in creation order.
    const std::vector<Form*>& windows() const { return order_; }

private:
    void retitle_pickers();
    void add_picker(const PickerSpec& spec, const mv::PickerWindow& table);

    Backend& backend_;
    LanguageAccess language_;
    SettingsAccess settings_;
    InstallerState state_;
    ShadowPieces shadows_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<PreviewWindow> form2_, form4_;
    std::unique_ptr<LanguageWindow> language_window_;
    std::vector<std::unique_ptr<PickerWindow>> pickers_;
    std::unique_ptr<ProgressWindow> progress_;
    std::vector<Form*> order_;
};

}  // namespace mv::ui
