#include "app/services.h"

#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "settings/settings.h"

namespace mv::app {

ui::SettingsAccess native_settings_access() {
    ui::SettingsAccess access;
    access.startup_read = [](std::int8_t install_mode) {
        StartupSettings read =
            read_startup_settings(native_settings_store(), native_shell(), native_file_system(), install_mode);
        return ui::StartupSettings{read.install_type, read.edit1_text, read.hide_install_type_controls};
    };
    access.stored_language = []() -> std::optional<unsigned> {
        std::optional<int> stored = read_language(native_settings_store());
        if (!stored) return std::nullopt;
        return static_cast<unsigned>(*stored);
    };
    // A language that cannot be stored is asked for again at the next start; nothing to tell.
    access.store_language = [](unsigned index) { (void)store_language(native_settings_store(), static_cast<int>(index)); };
    return access;
}

}  // namespace mv::app
