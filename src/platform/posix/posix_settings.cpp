// Linux has no per-user registry, and the installer itself runs only on Windows: the tool and
// the tests that ask for the native store get one that keeps its values for the run only.
#include "platform/memory_settings.h"

namespace mv {

SettingsStore& native_settings_store() {
    static MemorySettingsStore store;
    return store;
}

}  // namespace mv
