// A stand-in for the site's toolbar program in the end-to-end checks: started by Finish, it writes
// a marker file, so the check can see that the program was extracted whole and started. The marker
// goes where MARVENKO_TOOLBAR_MARKER says, else beside the program as toolbar-ran.txt.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t buf[32768];
    std::wstring marker;
    DWORD n = GetEnvironmentVariableW(L"MARVENKO_TOOLBAR_MARKER", buf, 32768);
    if (n > 0 && n < 32768) {
        marker.assign(buf, n);
    } else {
        n = GetModuleFileNameW(nullptr, buf, 32768);
        marker.assign(buf, n);
        marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"toolbar-ran.txt";
    }
    HANDLE f = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    GetModuleFileNameW(nullptr, buf, 32768);
    std::string text = "toolbar started\r\n";
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    return 0;
}
