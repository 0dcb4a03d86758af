// The settings store as the windows use it, on the machine's own store, shell and files.
#pragma once

#include "ui/state.h"

namespace mv::app {

ui::SettingsAccess native_settings_access();

}  // namespace mv::app
