// Whether the site's browser toolbar is already installed, so that the finished screen does not
// offer it again. Each interface offers its own toolbar program, and each leaves its own marker
// in the user's settings:
//   Russian (language 0)  the key "Software\\Marvenko Toolbar"
//   every other language  a value named by the toolbar's CLSID under
//                         "Software\\Microsoft\\Internet Explorer\\Toolbar\\WebBrowser"
// Only the marker of the given language is looked at.
#pragma once

#include "platform/settings_store.h"

namespace mv {

inline constexpr const char* kRussianToolbarKey = "Software\\Marvenko Toolbar";
inline constexpr const char* kBrowserToolbarKey = "Software\\Microsoft\\Internet Explorer\\Toolbar\\WebBrowser";

// True when the marker for `language` is there: the window then unticks CheckBoxToolbar. The
// browser's toolbar key is created when missing, as the browser itself would have it; the Russian
// key is only looked for. A key that cannot be opened counts as no marker.
bool toolbar_already_installed(SettingsStore& store, int language);

}  // namespace mv
