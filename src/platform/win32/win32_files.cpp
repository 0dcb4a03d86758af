// Windows file system through the wide-character APIs, so a game folder with any characters works.
#include <windows.h>
#include <restartmanager.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/wide.h"

namespace mv {
namespace {

std::string describe(const std::string& what, const std::string& path, DWORD err) {
    return what + " \"" + path + "\": " + win::error_text(err);
}

bool in_use_error(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

// The programs that hold a file open, as the Restart Manager knows them (the game's window title
// or its executable's description), joined with commas; empty where it cannot tell. The DLL is
// not one of Windows' known DLLs, so it is loaded from the system folder only, and only when a
// file turns out to be in use.
std::string holders_of(const std::string& path) {
    using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
    using EndSession = DWORD(WINAPI*)(DWORD);
    using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
    using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
    static HMODULE dll = win::load_system_dll(L"rstrtmgr.dll");
    if (!dll) return {};
    auto start = reinterpret_cast<StartSession>(reinterpret_cast<void*>(GetProcAddress(dll, "RmStartSession")));
    auto end = reinterpret_cast<EndSession>(reinterpret_cast<void*>(GetProcAddress(dll, "RmEndSession")));
    auto add = reinterpret_cast<RegisterResources>(reinterpret_cast<void*>(GetProcAddress(dll, "RmRegisterResources")));
    auto list = reinterpret_cast<GetList>(reinterpret_cast<void*>(GetProcAddress(dll, "RmGetList")));
    if (!start || !end || !add || !list) return {};
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (start(&session, 0, key) != ERROR_SUCCESS) return {};
    std::string names;
    std::wstring wide = win::widen(path);
    LPCWSTR files[] = {wide.c_str()};
    if (add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        RM_PROCESS_INFO info[8];
        UINT needed = 0, count = 8;
        DWORD reasons = 0;
        DWORD r = list(session, &needed, &count, info, &reasons);
        if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) {
            for (UINT i = 0; i < count && i < 8; ++i) {
                std::string name = win::narrow(info[i].strAppName);
                if (name.empty()) continue;
                names += (names.empty() ? "" : ", ") + name;
            }
        }
    }
    end(session);
    return names;
}

Error failure(const std::string& what, const std::string& path, DWORD err) {
    Error e = make_error(describe(what, path, err), err == ERROR_ACCESS_DENIED ? ErrorCode::access_denied
                                                    : in_use_error(err)        ? ErrorCode::in_use
                                                                               : ErrorCode::failed);
    if (e.is(ErrorCode::in_use)) {
        std::string holders = holders_of(path);
        if (!holders.empty()) e.message += " (" + holders + ")";
    }
    return e;
}

// A file in use is most often held for a moment: a virus scanner reading what was just written,
// an indexer. The operation is tried again for a few seconds before it counts as refused.
constexpr DWORD kInUseWaitMs = 5000;
constexpr DWORD kInUseStepMs = 100;

template <class Attempt>
bool retry_while_in_use(Attempt attempt) {
    DWORD waited = 0;
    for (;;) {
        if (attempt()) return true;
        DWORD err = GetLastError();
        if (!in_use_error(err) || waited >= kInUseWaitMs) {
            SetLastError(err);
            return false;
        }
        Sleep(kInUseStepMs);
        waited += kInUseStepMs;
    }
}

// Held until dropped: the file is opened with no sharing and goes when its handle is closed, which
// the system does for a process that ends in any way.
class Win32Lock final : public FileLock {
public:
    explicit Win32Lock(HANDLE h) : h_(h) {}
    ~Win32Lock() override { CloseHandle(h_); }

private:
    HANDLE h_;
};

class Win32File final : public File {
public:
    Win32File(HANDLE h, std::string path, bool append) : h_(h), path_(std::move(path)), append_(append) {}
    ~Win32File() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto b = static_cast<char*>(buf);
        while (done < n) {
            OVERLAPPED ov{};
            std::uint64_t at = pos + done;
            ov.Offset = static_cast<DWORD>(at);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD chunk = n - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n - done);
            DWORD got = 0;
            if (!ReadFile(h_, b + done, chunk, &got, &ov)) {
                DWORD err = GetLastError();
                if (err == ERROR_HANDLE_EOF) break;
                return failure("cannot read", path_, err);
            }
            if (got == 0) break;
            done += got;
        }
        return done;
    }

    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto b = static_cast<const char*>(buf);
        while (done < n) {
            OVERLAPPED ov{};
            std::uint64_t at = pos + done;
            ov.Offset = append_ ? 0xFFFFFFFF : static_cast<DWORD>(at);
            ov.OffsetHigh = append_ ? 0xFFFFFFFF : static_cast<DWORD>(at >> 32);
            DWORD chunk = n - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n - done);
            DWORD put = 0;
            if (!WriteFile(h_, b + done, chunk, &put, &ov))
                return failure("cannot write", path_, GetLastError());
            if (put == 0) return failure("cannot write", path_, ERROR_DISK_FULL);
            done += put;
        }
        return {};
    }

    Result<std::uint64_t> size() override {
        LARGE_INTEGER li;
        if (!GetFileSizeEx(h_, &li)) return failure("cannot examine", path_, GetLastError());
        return static_cast<std::uint64_t>(li.QuadPart);
    }

    Status sync() override {
        if (!FlushFileBuffers(h_)) return failure("cannot flush", path_, GetLastError());
        return {};
    }

    Status resize(std::uint64_t size) override {
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info))
            return failure("cannot change the length of", path_, GetLastError());
        return {};
    }

    Status close() override {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (h != INVALID_HANDLE_VALUE && !CloseHandle(h))
            return failure("cannot close", path_, GetLastError());
        return {};
    }

private:
    HANDLE h_;
    std::string path_;
    bool append_;
};

class Win32FileSystem final : public FileSystem {
public:
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
        switch (mode) {
            case OpenMode::read: break;
            case OpenMode::read_write: access |= GENERIC_WRITE; break;
            case OpenMode::create_truncate: access |= GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
            case OpenMode::create_exclusive: access |= GENERIC_WRITE; disposition = CREATE_NEW; break;
            case OpenMode::append: access = FILE_APPEND_DATA; disposition = OPEN_ALWAYS; break;
        }
        const std::wstring wide = win::widen(path);
        HANDLE h = INVALID_HANDLE_VALUE;
        retry_while_in_use([&] {
            h = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
            return h != INVALID_HANDLE_VALUE;
        });
        if (h == INVALID_HANDLE_VALUE) return failure("cannot open", path, GetLastError());
        return std::unique_ptr<File>(new Win32File(h, path, mode == OpenMode::append));
    }

    bool file_exists(const std::string& path) override {
        HANDLE h = CreateFileW(win::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    }

    bool folder_exists(const std::string& path) override {
        DWORD a = GetFileAttributesW(win::widen(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    Result<std::uint64_t> size_of(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA d;
        if (!GetFileAttributesExW(win::widen(path).c_str(), GetFileExInfoStandard, &d))
            return failure("cannot examine", path, GetLastError());
        return (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    }

    Status create_folders(const std::string& path) override {
        std::wstring w = win::widen(path);
        // A level that exists may still answer "access denied" (a drive root, a folder this user
        // may not change): it is stepped over, but remembered in case the folder is not made.
        DWORD last = ERROR_PATH_NOT_FOUND;
        for (std::size_t i = 0; i <= w.size(); ++i) {
            if (i < w.size() && w[i] != L'\\' && w[i] != L'/') continue;
            std::wstring prefix = w.substr(0, i);
            // Skip drive roots ("C:"), the server and share of a UNC path, and empty pieces.
            if (prefix.empty() || prefix.back() == L':' || prefix.back() == L'\\') continue;
            if (prefix.rfind(L"\\\\", 0) == 0 && std::count(prefix.begin(), prefix.end(), L'\\') < 4) continue;
            if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
                DWORD err = GetLastError();
                if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED)
                    return failure("cannot create folder", path, err);
                if (err == ERROR_ACCESS_DENIED) last = err;
            }
        }
        if (!folder_exists(path)) return failure("cannot create folder", path, last);
        return {};
    }

    Status remove_file(const std::string& path) override {
        const std::wstring wide = win::widen(path);
        if (!retry_while_in_use([&] { return DeleteFileW(wide.c_str()) != 0; }))
            return failure("cannot delete", path, GetLastError());
        return {};
    }

    Status remove_folder(const std::string& path) override {
        if (!RemoveDirectoryW(win::widen(path).c_str()))
            return failure("cannot remove the folder", path, GetLastError());
        return {};
    }

    Status replace_file(const std::string& from, const std::string& to) override {
        const std::wstring wide_from = win::widen(from), wide_to = win::widen(to);
        if (!retry_while_in_use([&] {
                return MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            }))
            return failure("cannot replace", to, GetLastError());
        return {};
    }

    Status set_normal_attributes(const std::string& path) override {
        if (!SetFileAttributesW(win::widen(path).c_str(), FILE_ATTRIBUTE_NORMAL))
            return failure("cannot reset attributes of", path, GetLastError());
        return {};
    }

    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(win::widen(path + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return failure("cannot list", path, GetLastError());
        std::vector<std::string> names;
        do {
            std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") names.push_back(win::narrow(n));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return names;
    }

    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override {
        // A folder cannot be held without shutting out the programs that list it: a hidden file
        // in it stands for it.
        const std::string file = path + "\\Marvenko.lock";
        HANDLE h = CreateFileW(win::widen(file).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            if (!in_use_error(err)) return failure("cannot open the lock file", file, err);
            return make_error("\"" + path + "\" is held by another run", ErrorCode::busy);
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            CloseHandle(h);
            return make_error("the lock file \"" + file + "\" is not a file");
        }
        return std::unique_ptr<FileLock>(new Win32Lock(h));
    }

    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        std::string base = file_key(root);
        while (!base.empty() && base.back() == '\\') base.pop_back();
        const std::string key = file_key(path);
        if (key.size() <= base.size() + 1 || key.compare(0, base.size(), base) != 0 || key[base.size()] != '\\')
            return std::string();
        // Each piece of the path as the caller spelt it, from the first below the root.
        for (std::size_t end = 0; end <= path.size(); ++end) {
            if (end < path.size() && path[end] != '\\' && path[end] != '/') continue;
            std::string prefix = path.substr(0, end);
            if (prefix.empty() || prefix.back() == '\\' || prefix.back() == '/') continue;
            if (file_key(prefix).size() <= base.size()) continue;
            DWORD a = GetFileAttributesW(win::widen(prefix).c_str());
            if (a == INVALID_FILE_ATTRIBUTES) return std::string();
            if (a & FILE_ATTRIBUTE_REPARSE_POINT) return prefix;
        }
        return std::string();
    }

    bool regular_file(const std::string& path) override {
        DWORD a = GetFileAttributesW(win::widen(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES &&
               !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
    }
};

}  // namespace

FileSystem& native_file_system() {
    static Win32FileSystem fs;
    return fs;
}

}  // namespace mv
