// The settings store in the registry of the current user, through the wide-character functions:
// the registry keeps its strings in UTF-16, so values written by earlier versions in the ANSI code
// page come back already converted, and a folder with any characters survives the round trip.
#include <windows.h>

#include "platform/settings_store.h"
#include "platform/win32/registry.h"
#include "platform/win32/wide.h"

namespace mv {
namespace {

std::string describe(const std::string& what, const std::string& name, LONG err) {
    return what + " \"" + name + "\": " + win::error_text(static_cast<DWORD>(err));
}

class RegistryKey final : public SettingsKey {
public:
    RegistryKey(HKEY h, std::string path) : h_(h), path_(std::move(path)) {}
    ~RegistryKey() override { close(); }

    bool has_value(const std::string& name) override {
        if (!h_) return false;
        return RegQueryValueExW(h_, win::widen(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    Result<std::string> read_string(const std::string& name) override {
        if (!h_) return make_error("the settings key \"" + path_ + "\" is closed");
        const std::wstring wname = win::widen(name);
        std::wstring buf(64, L'\0');
        for (;;) {
            DWORD type = 0;
            DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
            LONG err = RegQueryValueExW(h_, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes);
            if (err == ERROR_MORE_DATA) {
                // The value may grow between two calls; ask again with the size it reported.
                buf.assign(bytes / sizeof(wchar_t) + 2, L'\0');
                continue;
            }
            if (err != ERROR_SUCCESS) return make_error(describe("cannot read the setting", name, err));
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return make_error("the setting \"" + name + "\" holds no text");
            // A stored string need not end with its terminator; it ends at the first one it has.
            buf.resize(bytes / sizeof(wchar_t));
            std::size_t nul = buf.find(L'\0');
            if (nul != std::wstring::npos) buf.resize(nul);
            return win::narrow(buf);
        }
    }

    Status write_string(const std::string& name, const std::string& value) override {
        if (!h_) return make_error("the settings key \"" + path_ + "\" is closed");
        const std::wstring wvalue = win::widen(value);
        LONG err = RegSetValueExW(h_, win::widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wvalue.c_str()),
                                  static_cast<DWORD>((wvalue.size() + 1) * sizeof(wchar_t)));
        if (err != ERROR_SUCCESS) return make_error(describe("cannot store the setting", name, err));
        return {};
    }

    void close() override {
        if (h_) RegCloseKey(h_);
        h_ = nullptr;
    }

private:
    HKEY h_;
    std::string path_;
};

class RegistryStore final : public SettingsStore {
public:
    explicit RegistryStore(std::string root) : root_(std::move(root)) {}

    Result<std::unique_ptr<SettingsKey>> open_key(const std::string& path, bool create) override {
        const std::string full = root_.empty() ? path : root_ + "\\" + path;
        const std::wstring wpath = win::widen(full);
        HKEY h = nullptr;
        LONG err = create ? RegCreateKeyExW(HKEY_CURRENT_USER, wpath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &h, nullptr)
                          : RegOpenKeyExW(HKEY_CURRENT_USER, wpath.c_str(), 0, KEY_ALL_ACCESS, &h);
        if (err != ERROR_SUCCESS) return make_error(describe("cannot open the settings key", full, err));
        return std::unique_ptr<SettingsKey>(new RegistryKey(h, full));
    }

private:
    std::string root_;
};

}  // namespace

std::unique_ptr<SettingsStore> registry_settings_store(const std::string& root) {
    return std::make_unique<RegistryStore>(root);
}

SettingsStore& native_settings_store() {
    static RegistryStore store("");
    return store;
}

}  // namespace mv
