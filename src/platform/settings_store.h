// The settings store: string values under named keys of the current user's settings (on Windows,
// keys below HKEY_CURRENT_USER in the registry). The installer keeps its settings under the key
// "Marvenko"; the toolbar presence test looks at keys of other programs.
//
// Every operation opens its key, works on it and closes it again: no key stays open between
// operations. Texts are UTF-8 inside the core; each implementation converts at its boundary.
//
// Implementations: platform/win32 (the registry), MemorySettingsStore (tests), and on Linux a
// store that lives for one run only.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"

namespace mv {

class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    virtual bool has_value(const std::string& name) = 0;
    // Fails for a missing value and for one that holds no string.
    virtual Result<std::string> read_string(const std::string& name) = 0;
    // Creates or replaces a string value.
    virtual Status write_string(const std::string& name, const std::string& value) = 0;
    // Closing is also done by dropping the key.
    virtual void close() = 0;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Opens a key by its path below the user's root ("Marvenko", "Software\\Marvenko Toolbar"),
    // with full access. With `create` a missing key is created with its parents; without it a
    // missing key is an error.
    virtual Result<std::unique_ptr<SettingsKey>> open_key(const std::string& path, bool create) = 0;
};

// The store of the machine the program runs on.
SettingsStore& native_settings_store();

}  // namespace mv
