#include "platform/win32/own_process.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide.h"

namespace mv::win {

std::string own_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> command_arguments() {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return out;
    for (int i = 1; i < count; ++i) out.push_back(narrow(argv[i]));
    LocalFree(argv);
    return out;
}

}  // namespace mv::win
