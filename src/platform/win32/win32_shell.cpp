// The Windows shell: the user's special folders and opening addresses, wide-character throughout.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/shell.h"
#include "platform/win32/wide.h"

namespace mv {
namespace {

class Win32Shell final : public Shell {
public:
    Result<std::string> special_folder(SpecialFolder which) override {
        int csidl = CSIDL_PERSONAL;
        switch (which) {
            case SpecialFolder::documents: csidl = CSIDL_PERSONAL; break;
            case SpecialFolder::desktop: csidl = CSIDL_DESKTOPDIRECTORY; break;
            case SpecialFolder::favorites: csidl = CSIDL_FAVORITES; break;
            case SpecialFolder::programs: csidl = CSIDL_PROGRAMS; break;
        }
        wchar_t path[MAX_PATH + 1] = {};
        if (!SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE) || !path[0])
            return make_error("the shell does not name the user's folder (CSIDL " + std::to_string(csidl) + ")");
        return win::narrow(path);
    }

    Status open_address(const std::string& address) override {
        auto r = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", win::widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (r <= 32) return make_error("cannot open \"" + address + "\" (shell error " + std::to_string(r) + ")");
        return {};
    }
};

}  // namespace

Shell& native_shell() {
    static Win32Shell shell;
    return shell;
}

}  // namespace mv
