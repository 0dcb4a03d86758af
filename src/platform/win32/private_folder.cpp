#include "platform/win32/private_folder.h"

#include <winternl.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/win32/wide.h"

namespace mv::win {
namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);

// ntdll is in every process before its first instruction: it is asked for by name, not imported,
// so the import list stays what the loader takes from the system folder anyway.
template <class F>
F ntdll_function(const char* name) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

// Opens (or makes) `name`, one component, inside the folder held by `root`: the Win32 functions
// take whole paths only, and a path is looked up again at every call, through whatever was
// swapped into it meanwhile. Returns a Win32 error code, 0 when `out` holds the handle.
DWORD open_in(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, PSECURITY_DESCRIPTOR descriptor, Handle& out) {
    static const auto create = ntdll_function<NtCreateFileFn>("NtCreateFile");
    static const auto to_error = ntdll_function<StatusToErrorFn>("RtlNtStatusToDosError");
    if (!create || !to_error) return ERROR_PROC_NOT_FOUND;
    if (name.empty() || name.size() > 0x7FFF / sizeof(wchar_t) || name.find_first_of(L"\\/") != std::wstring::npos)
        return ERROR_INVALID_NAME;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, descriptor);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    NTSTATUS status = create(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                             disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) return to_error(status);
    out.reset(h);
    return 0;
}

Handle open_folder(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Names compared as the file system compares them.
bool same_no_case(const wchar_t* a, std::size_t a_size, const wchar_t* b, std::size_t b_size) {
    return CompareStringOrdinal(a, static_cast<int>(a_size), b, static_cast<int>(b_size), TRUE) == CSTR_EQUAL;
}
bool same_no_case(const std::wstring& a, const std::wstring& b) { return same_no_case(a.data(), a.size(), b.data(), b.size()); }
bool starts_with_no_case(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && same_no_case(text.data(), prefix.size(), prefix.data(), prefix.size());
}

// What a folder's listing, read through its handle, says of one of its entries.
struct Entry {
    std::wstring name;
    DWORD attributes = 0;
};

std::vector<Entry> entries_of(HANDLE folder) {
    std::vector<Entry> entries;
    std::vector<ULONGLONG> buffer(8 * 1024);  // 64 KiB, aligned as the entries must be
    FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, which, buffer.data(), static_cast<DWORD>(buffer.size() * 8))) {
        which = FileIdBothDirectoryInfo;
        for (auto* at = reinterpret_cast<const BYTE*>(buffer.data());;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            Entry e{std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)), info->FileAttributes};
            if (e.name != L"." && e.name != L"..") entries.push_back(std::move(e));
            if (!info->NextEntryOffset) break;
            at += info->NextEntryOffset;
        }
    }
    return entries;
}

// The path of what a handle holds, as the file system names it (from the volume's root, no drive).
std::wstring name_of(HANDLE h) {
    std::vector<ULONGLONG> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / 8 + 1);
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!GetFileInformationByHandleEx(h, FileNameInfo, info, static_cast<DWORD>(buffer.size() * 8))) return {};
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

std::wstring name_inside(const std::wstring& folder, const std::wstring& entry) {
    return !folder.empty() && folder.back() == L'\\' ? folder + entry : folder + L"\\" + entry;
}

// Whether the entry, as opened (without following a reparse point), is a plain folder or file of
// its own in the folder it was listed in: that is what is then deleted through the handle. The
// listing and the handle's name are asked too, where a system opens a link's target in spite of
// the flag (Wine, with a Unix symbolic link: its handle shows the target's attributes and name).
bool opened_as_listed(HANDLE h, const Entry& listed, bool folder, const std::wstring& in_folder) {
    if (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    const bool is_folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    return !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_folder == folder && !in_folder.empty() &&
           same_no_case(name_of(h), name_inside(in_folder, listed.name));
}

bool delete_through(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Deletes the files in the folder held by `folder`, and then the folder when that left it empty.
// What is a reparse point, or a folder, is left where it is (and the folder with it).
void empty_and_delete(HANDLE folder) {
    const std::wstring folder_name = name_of(folder);
    for (const Entry& entry : entries_of(folder)) {
        Handle file;
        if (open_in(folder, entry.name, DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                    FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, file) != 0)
            continue;
        if (opened_as_listed(file.get(), entry, false, folder_name)) (void)delete_through(file.get());
    }
    (void)delete_through(folder);
}

// Whether the process acts with the Administrators group (elevated, or an administrator without
// User Account Control): its unelevated programs have the same user but not that group.
bool acts_as_administrator() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
           CheckTokenMembership(nullptr, sid, &member) && member;
}

std::wstring own_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    Handle held(token);
    DWORD size = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) return {};
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// Owner and protected DACL (no inherited ACEs): full access for the one identity the process acts
// as, nothing for anyone else; a folder's ACEs are inherited by what is made inside it. Every file
// is given one of its own as well, owner included: an owner may always rewrite a DACL.
Result<std::vector<BYTE>> own_descriptor(bool folder) {
    const std::wstring inherit = folder ? L"OICI" : L"";
    std::wstring sddl;
    if (acts_as_administrator()) {
        // Owned by the group: the user's own SID is in the tokens of the user's unelevated
        // programs as well.
        sddl = L"O:BAD:P(A;" + inherit + L";FA;;;BA)(A;" + inherit + L";FA;;;SY)";
    } else {
        const std::wstring user = own_user_sid();
        if (user.empty()) return make_error("the process's own user is not known: " + error_text(GetLastError()));
        sddl = L"O:" + user + L"D:P(A;" + inherit + L";FA;;;" + user + L")";
    }
    PSECURITY_DESCRIPTOR made = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, &size))
        return make_error("no security descriptor for a private folder: " + error_text(GetLastError()));
    std::vector<BYTE> bytes(static_cast<const BYTE*>(made), static_cast<const BYTE*>(made) + size);
    LocalFree(made);
    return bytes;
}

std::wstring random_hex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) return {};
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring hex;
    for (unsigned char b : random) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::wstring without_trailing_separator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

Result<PrivateFolder> PrivateFolder::create(const std::wstring& parent_path, const std::wstring& prefix) {
    const std::wstring parent = without_trailing_separator(parent_path);
    Handle parent_folder = open_folder(parent);
    if (!parent_folder) return make_error("cannot open \"" + narrow(parent) + "\": " + error_text(GetLastError()));
    auto descriptor = own_descriptor(true);
    if (!descriptor) return descriptor.error();
    const std::wstring random = random_hex(16);
    if (random.empty()) return make_error("the system gave no random numbers");
    const std::wstring name = prefix + random;
    // Made here, never opened where something of that name lies already; not shared for deletion,
    // so that it cannot be renamed away and another put in its place while it is held.
    Handle folder;
    DWORD err = open_in(parent_folder.get(), name,
                        FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | DELETE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE, descriptor->data(), folder);
    const std::wstring path = parent + L"\\" + name;
    if (err != 0) return make_error("cannot make \"" + narrow(path) + "\": " + error_text(err));
    return PrivateFolder(folder.release(), path);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : folder_(std::exchange(other.folder_, INVALID_HANDLE_VALUE)), path_(std::move(other.path_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    if (this != &other) {
        HandleCloser()(folder_);
        folder_ = std::exchange(other.folder_, INVALID_HANDLE_VALUE);
        path_ = std::move(other.path_);
    }
    return *this;
}

PrivateFolder::~PrivateFolder() { HandleCloser()(folder_); }

Status PrivateFolder::copy_in(const std::wstring& source, const std::wstring& name) {
    const std::string where = narrow(path_ + L"\\" + name);
    auto descriptor = own_descriptor(false);
    if (!descriptor) return descriptor.error();
    HANDLE from = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return make_error("cannot read \"" + narrow(source) + "\": " + error_text(GetLastError()));
    Handle reading(from);
    Handle to;
    if (DWORD err = open_in(folder_, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, FILE_CREATE,
                            FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, descriptor->data(), to))
        return make_error("cannot make \"" + where + "\": " + error_text(err));
    std::vector<BYTE> chunk(1 << 20);
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(from, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            DWORD err = GetLastError();
            (void)delete_through(to.get());
            return make_error("cannot read \"" + narrow(source) + "\": " + error_text(err));
        }
        if (got == 0) break;
        if (!WriteFile(to.get(), chunk.data(), got, &put, nullptr) || put != got) {
            DWORD err = GetLastError();
            (void)delete_through(to.get());
            return make_error("cannot write \"" + where + "\": " + error_text(err));
        }
    }
    return {};
}

void PrivateFolder::remove() {
    if (folder_ == INVALID_HANDLE_VALUE) return;
    empty_and_delete(folder_);
    HandleCloser()(std::exchange(folder_, INVALID_HANDLE_VALUE));
}

void remove_private_folders(const std::wstring& parent_path, const std::wstring& prefix, const std::wstring& keep) {
    Handle parent = open_folder(without_trailing_separator(parent_path));
    if (!parent) return;
    const std::wstring parent_name = name_of(parent.get());
    for (const Entry& entry : entries_of(parent.get())) {
        if (!starts_with_no_case(entry.name, prefix) || same_no_case(entry.name, keep)) continue;
        Handle folder;
        // Held unshared for deletion while it is emptied: nothing renames it or puts another in
        // its place meanwhile.
        if (open_in(parent.get(), entry.name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                    FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, folder) != 0)
            continue;
        if (opened_as_listed(folder.get(), entry, true, parent_name)) empty_and_delete(folder.get());
    }
}

}  // namespace mv::win
