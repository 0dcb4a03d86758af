// What the system's file dialogs are given and hand back, worked out apart from the window
// system so that it is tested without one.
#pragma once

#include <string>
#include <vector>

#include "ui/model.h"

namespace mv::ui {

// The files an Open dialog chose, from its answer split at the NULs: a single part is a whole
// path; more are a folder and the names chosen in it (several files chosen at once).
std::vector<std::string> chosen_files(const std::vector<std::string>& parts);

// The extension a Save As dialog gives a name typed without one: the first filter's first
// pattern's ("*.dff;*.txd" gives "dff"); none where that pattern names no single extension.
std::string default_extension(const std::vector<Backend::FileFilter>& filters);

}  // namespace mv::ui
