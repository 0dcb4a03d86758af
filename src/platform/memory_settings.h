// A settings store held in memory, for tests. Names of keys and values compare without regard to
// ASCII case, as in the registry. Operations can be made to fail to reach the callers' error paths.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace mv {

class MemorySettingsStore final : public SettingsStore {
public:
    Result<std::unique_ptr<SettingsKey>> open_key(const std::string& path, bool create) override;

    bool has_key(const std::string& path) const;
    std::optional<std::string> value(const std::string& path, const std::string& name) const;
    // Creates the key when missing.
    void set_value(const std::string& path, const std::string& name, const std::string& value);
    // A value of another type than string: present, but unreadable as text.
    void set_non_string_value(const std::string& path, const std::string& name);

    bool fail_open = false;    // every open fails, as for a key without access rights
    bool fail_writes = false;  // every write fails
    int opens = 0;             // keys opened so far
    int open_keys = 0;         // keys opened and not yet closed

private:
    friend class MemorySettingsKey;
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Value {
        std::string text;
        bool is_string = true;
    };
    using Values = std::map<std::string, Value, NoCase>;
    std::map<std::string, Values, NoCase> keys_;
};

}  // namespace mv
