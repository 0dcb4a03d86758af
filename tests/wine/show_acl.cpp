// Prints what the system keeps of who may change a file or folder, for the Wine check of the
// uninstaller's hand-over folder; and tries to write into a folder as the user's unelevated
// programs would.
//
// usage: show_acl.exe PATH...            one line "PATH<TAB>owner and DACL as SDDL" each
//        show_acl.exe --write FOLDER     one line saying how many of these were refused:
//                                        a new file in FOLDER, then the same as the process's
//                                        unelevated (linked) token where the system has one
// Ends with 1 when something could not be read at all.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

int show(const wchar_t* path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD err = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, &sd);
    if (err != ERROR_SUCCESS) {
        std::wprintf(L"%ls\tunreadable (error %lu)\n", path, err);
        return 1;
    }
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
        std::wprintf(L"%ls\tno SDDL (error %lu)\n", path, GetLastError());
        LocalFree(sd);
        return 1;
    }
    std::wprintf(L"%ls\t%ls\n", path, text);
    LocalFree(text);
    LocalFree(sd);
    return 0;
}

// "refused" or "written" (the file is deleted again).
const wchar_t* try_write(const std::wstring& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"refused";
    CloseHandle(h);
    return L"written";
}

int write_into(const std::wstring& folder) {
    std::wprintf(L"as this process: %ls", try_write(folder + L"\\probe-as-is.tmp"));
    HANDLE token = nullptr, linked_token = nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size) && linked.LinkedToken) {
        linked_token = linked.LinkedToken;
        TOKEN_ELEVATION_TYPE type{};
        GetTokenInformation(linked_token, TokenElevationType, &type, sizeof type, &size);
        if (type == TokenElevationTypeLimited && ImpersonateLoggedOnUser(linked_token)) {
            std::wprintf(L"; as the unelevated token: %ls", try_write(folder + L"\\probe-unelevated.tmp"));
            RevertToSelf();
        } else {
            std::wprintf(L"; no unelevated token to act as");
        }
        CloseHandle(linked_token);
    } else {
        std::wprintf(L"; no linked token");
    }
    if (token) CloseHandle(token);
    std::wprintf(L"\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--write") return write_into(argv[2]);
    int status = 0;
    for (int i = 1; i < argc; ++i) status |= show(argv[i]);
    return argc > 1 ? status : 2;
}
