#include "extras/toolbar_presence.h"

#include <string>

#include "base/site.h"

namespace mv {

bool toolbar_already_installed(SettingsStore& store, int language) {
    if (language != 0) {
        auto key = store.open_key(kBrowserToolbarKey, true);
        if (!key) return false;
        bool present = (*key)->has_value(std::string(toolbar_clsid()));
        (*key)->close();
        return present;
    }
    auto key = store.open_key(kRussianToolbarKey, false);
    if (!key) return false;
    (*key)->close();
    return true;
}

}  // namespace mv
