// The language chooser TForm_language: four rows of a flag and a language's own name.
#pragma once

#include "ui/main_window.h"

namespace mv::ui {

class LanguageWindow : public Form {
public:
    LanguageWindow(Backend& backend, MainWindow& main, SettingsAccess settings);

    // The start-up step: applies the stored language, or keeps the main window back and asks.
    // Runs once every window exists. Returns true when the main window is to be shown.
    bool apply_stored_language();
    void Chose_language(unsigned index);
    void FormClose();
    // Shown from the main window's flag, with the language in use marked.
    void show_for(unsigned current);

private:
    MainWindow& main_;
    SettingsAccess settings_;
};

}  // namespace mv::ui
