// Entry point of the installer. For now it opens its own executable, checks that the package
// lies within the file and shows what it carries; the windows come on top of this.
#include <windows.h>

#include <string>

#include "app/stub_constants.h"
#include "base/codepage.h"
#include "package/package.h"
#include "platform/win32/wide.h"

namespace {

std::wstring executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void show(const std::string& utf8, UINT flags) {
    MessageBoxW(nullptr, mv::win::widen(utf8).c_str(), L"Marvenko", MB_OK | flags);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string exe = mv::win::narrow(executable_path());
    auto& fs = mv::native_file_system();
    auto file = fs.open(exe, mv::OpenMode::read);
    if (!file) {
        show("Cannot open the installer's own file: " + file.message(), MB_ICONERROR);
        return 0;
    }
    auto size = (*file)->size();
    if (!size || mv::package_offset() <= 0 || static_cast<std::uint64_t>(mv::package_offset()) >= *size) {
        show("This installer carries no mod package.", MB_ICONERROR);
        return 0;
    }
    auto contents = mv::read_package(**file, static_cast<std::uint64_t>(mv::package_offset()), mv::game_index());
    if (!contents) {
        show("This installer is damaged and cannot be used.\n\n" + contents.message(), MB_ICONERROR);
        return 0;
    }
    show(mv::win::ansi_to_utf8(contents->header.mod_name.text()), MB_ICONINFORMATION);
    return 1;
}
