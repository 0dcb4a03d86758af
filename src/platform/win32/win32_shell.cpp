// The Windows shell: the user's special folders and opening addresses, wide-character throughout.
#include <windows.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/shell.h"
#include "platform/win32/wide.h"

namespace mv {
namespace {

// A known folder as it is, never created: the system's own folders are there or not at all.
Result<std::string> known_folder(REFKNOWNFOLDERID id, const char* what) {
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    std::wstring text = SUCCEEDED(hr) && path ? path : L"";
    CoTaskMemFree(path);
    if (text.empty()) return make_error(std::string("the shell does not name the ") + what + " folder");
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return win::narrow(text);
}

// The system's own Program Files: a 32-bit process on 64-bit Windows is shown the (x86) one under
// that name, and only the environment names the other.
Result<std::string> native_program_files() {
    wchar_t value[MAX_PATH + 1] = {};
    DWORD n = GetEnvironmentVariableW(L"ProgramW6432", value, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) return win::narrow(std::wstring(value, n));
    return known_folder(FOLDERID_ProgramFiles, "Program Files");
}

class Win32Shell final : public Shell {
public:
    Result<std::string> special_folder(SpecialFolder which) override {
        if (which == SpecialFolder::temp) {
            wchar_t temp[MAX_PATH + 2] = {};
            DWORD n = GetTempPathW(MAX_PATH + 1, temp);
            if (n == 0 || n > MAX_PATH + 1) return make_error("the temporary folder is not known");
            std::wstring t(temp, n);
            while (t.size() > 3 && (t.back() == L'\\' || t.back() == L'/')) t.pop_back();
            return win::narrow(t);
        }
        switch (which) {
            case SpecialFolder::local_app_data: return known_folder(FOLDERID_LocalAppData, "local application data");
            case SpecialFolder::program_files: return native_program_files();
            case SpecialFolder::program_files_x86: return known_folder(FOLDERID_ProgramFilesX86, "Program Files (x86)");
            case SpecialFolder::windows: return known_folder(FOLDERID_Windows, "Windows");
            default: break;
        }
        int csidl = CSIDL_PERSONAL;
        switch (which) {
            case SpecialFolder::temp:
            case SpecialFolder::local_app_data:
            case SpecialFolder::program_files:
            case SpecialFolder::program_files_x86:
            case SpecialFolder::windows: break;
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

    Status start_elevated(const std::string& program, const std::string& arguments) override {
        std::wstring file = win::widen(program), params = win::widen(arguments);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"runas";
        info.lpFile = file.c_str();
        info.lpParameters = params.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&info)) return {};
        DWORD err = GetLastError();
        if (err == ERROR_CANCELLED) return make_error("the administrator's permission was not given");
        return make_error("cannot start \"" + program + "\" as administrator: " + win::error_text(err));
    }

    Status open_address(const std::string& address) override {
        auto r = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", win::widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (r <= 32) return make_error("cannot open \"" + address + "\" (shell error " + std::to_string(r) + ")");
        return {};
    }

    bool can_make_shortcuts() const override { return true; }

    // A shell link through COM, with the wide-character interface so any path survives.
    Status create_shortcut(const std::string& link_path, const std::string& target,
                           const std::string& working_folder) override {
        HRESULT init = CoInitialize(nullptr);
        IShellLinkW* link = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link));
        if (SUCCEEDED(hr)) {
            link->SetPath(win::widen(target).c_str());
            link->SetWorkingDirectory(win::widen(working_folder).c_str());
            IPersistFile* file = nullptr;
            hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
            if (SUCCEEDED(hr)) {
                hr = file->Save(win::widen(link_path).c_str(), TRUE);
                file->Release();
            }
            link->Release();
        }
        if (SUCCEEDED(init)) CoUninitialize();
        if (FAILED(hr))
            return make_error("cannot create the shortcut \"" + link_path + "\" (error " + std::to_string(hr) + ")");
        return {};
    }
};

}  // namespace

Shell& native_shell() {
    static Win32Shell shell;
    return shell;
}

}  // namespace mv
