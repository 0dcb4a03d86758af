// Linux file system. Game folders copied from Windows (or living in a Wine or Proton prefix) keep
// Windows names whose case rarely matches what the installer writes, so a path component that does
// not exist with its exact case takes the directory entry that matches it without regard to case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/files.h"

namespace mv {
namespace {

std::string describe(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + std::strerror(err);
}

Error failure(const std::string& what, const std::string& path, int err) {
    return make_error(describe(what, path, err),
                      err == EACCES || err == EPERM ? ErrorCode::access_denied : ErrorCode::failed);
}

bool exists_exact(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Maps a backslash path to a native one, resolving components case-insensitively.
std::string native_path(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty()) return p;
    std::string out;
    std::size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j + 1;
        if (comp.empty()) continue;
        std::string base = out.empty() ? "." : out;
        std::string candidate = (out.empty() || out.back() == '/') ? out + comp : out + "/" + comp;
        if (comp != "." && comp != ".." && !exists_exact(candidate)) {
            if (DIR* d = ::opendir(base.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (::strcasecmp(e->d_name, comp.c_str()) == 0) {
                        candidate = (out.empty() || out.back() == '/') ? out + e->d_name
                                                                       : out + "/" + e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        out = candidate;
    }
    return out;
}

// Every wait for the disk (a file's or a folder's fsync) is counted, and the bytes written. With
// MV_COUNT_FLUSHES set in the environment the process writes both to stderr as it ends
// ("flushes: N, bytes written: B"), which is how bench/install-cycle.sh sees what a run would cost
// on a disk where a flush is slow; otherwise nothing is shown.
std::atomic<unsigned long long> flushes{0}, bytes_written{0};

struct FlushReport {
    ~FlushReport() {
        if (std::getenv("MV_COUNT_FLUSHES"))
            std::fprintf(stderr, "flushes: %llu, bytes written: %llu\n", flushes.load(), bytes_written.load());
    }
} flush_report;

int counted_fsync(int fd) {
    ++flushes;
    return ::fsync(fd);
}

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path, bool append) : fd_(fd), path_(std::move(path)), append_(append) {}
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto b = static_cast<char*>(buf);
        while (done < n) {
            ssize_t r = ::pread(fd_, b + done, n - done, static_cast<off_t>(pos + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return failure("cannot read", path_, errno);
            }
            if (r == 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }

    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        std::size_t done = 0;
        auto b = static_cast<const char*>(buf);
        while (done < n) {
            ssize_t r = append_ ? ::write(fd_, b + done, n - done)
                                : ::pwrite(fd_, b + done, n - done, static_cast<off_t>(pos + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return failure("cannot write", path_, errno);
            }
            if (r == 0) return failure("cannot write", path_, ENOSPC);
            done += static_cast<std::size_t>(r);
            bytes_written += static_cast<unsigned long long>(r);
        }
        return {};
    }

    Result<std::uint64_t> size() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return failure("cannot examine", path_, errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    Status sync() override {
        if (counted_fsync(fd_) != 0) return failure("cannot flush", path_, errno);
        return {};
    }

    Status resize(std::uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return failure("cannot change the length of", path_, errno);
        return {};
    }

    Status close() override {
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) return failure("cannot close", path_, errno);
        return {};
    }

private:
    int fd_;
    std::string path_;
    bool append_;
};

// A lock on the folder itself, held by an open descriptor: nothing is made in the folder, and the
// system lets go when the process ends in any way.
class PosixLock final : public FileLock {
public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override { ::close(fd_); }

private:
    int fd_;
};

// Opens without waiting: a pipe named like a file would otherwise hold the open until something
// writes into it.
int open_nonblocking(const std::string& native, int flags, mode_t perms = 0666) {
    int fd = ::open(native.c_str(), flags | O_NONBLOCK, perms);
    if (fd < 0) return fd;
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

class PosixFileSystem final : public FileSystem {
public:
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::read: flags |= O_RDONLY; break;
            case OpenMode::read_write: flags |= O_RDWR; break;
            case OpenMode::create_truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
            case OpenMode::create_exclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
            case OpenMode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        }
        std::string native = native_path(path);
        int fd = open_nonblocking(native, flags);
        if (fd < 0) return failure("cannot open", path, errno);
        struct stat st;
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (S_ISDIR(st.st_mode)) return failure("cannot open", path, EISDIR);
            return make_error("cannot open \"" + path + "\": it is a device or pipe, not a file");
        }
        return std::unique_ptr<File>(new PosixFile(fd, path, mode == OpenMode::append));
    }

    bool file_exists(const std::string& path) override {
        std::string native = native_path(path);
        int fd = open_nonblocking(native, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st;
        bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        return regular;
    }

    bool folder_exists(const std::string& path) override {
        DIR* d = ::opendir(native_path(path).c_str());
        if (!d) return false;
        ::closedir(d);
        return true;
    }

    Result<std::uint64_t> size_of(const std::string& path) override {
        struct stat st;
        if (::stat(native_path(path).c_str(), &st) != 0)
            return failure("cannot examine", path, errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    Status create_folders(const std::string& path) override {
        std::string native = native_path(path);
        for (std::size_t i = 1; i <= native.size(); ++i) {
            if (i < native.size() && native[i] != '/') continue;
            std::string prefix = native.substr(0, i);
            if (prefix.empty() || prefix == "/") continue;
            if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return failure("cannot create folder", path, errno);
        }
        struct stat st;
        if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return failure("cannot create folder", path, ENOTDIR);
        return {};
    }

    Status remove_file(const std::string& path) override {
        if (::unlink(native_path(path).c_str()) != 0)
            return failure("cannot delete", path, errno);
        return {};
    }

    Status remove_folder(const std::string& path) override {
        if (::rmdir(native_path(path).c_str()) != 0)
            return failure("cannot remove the folder", path, errno);
        return {};
    }

    Status replace_file(const std::string& from, const std::string& to) override {
        if (::rename(native_path(from).c_str(), native_path(to).c_str()) != 0)
            return failure("cannot replace", to, errno);
        return {};
    }

    Status set_normal_attributes(const std::string& path) override {
        std::string native = native_path(path);
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return failure("cannot examine", path, errno);
        if ((st.st_mode & S_IWUSR) == 0 && ::chmod(native.c_str(), st.st_mode | S_IWUSR) != 0)
            return failure("cannot make writable", path, errno);
        return {};
    }

    Status sync_folder(const std::string& path) override {
        int fd = ::open(native_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failure("cannot open the folder", path, errno);
        int r = counted_fsync(fd);
        int err = errno;
        ::close(fd);
        if (r != 0) return failure("cannot flush the folder", path, err);
        return {};
    }

    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        DIR* d = ::opendir(native_path(path).c_str());
        if (!d) return failure("cannot list", path, errno);
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.emplace_back(e->d_name);
        }
        ::closedir(d);
        return names;
    }

    Result<std::unique_ptr<FileLock>> try_lock(const std::string& path) override {
        int fd = ::open(native_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failure("cannot open the folder", path, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(fd);
            if (err != EWOULDBLOCK) return failure("cannot lock", path, err);
            return make_error("\"" + path + "\" is held by another run", ErrorCode::busy);
        }
        return std::unique_ptr<FileLock>(new PosixLock(fd));
    }

    Result<std::string> link_below(const std::string& root, const std::string& path) override {
        std::string base = native_path(root);
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string native = native_path(path);
        if (native.size() <= base.size() + 1 || native.compare(0, base.size(), base) != 0 ||
            (base != "/" && native[base.size()] != '/'))
            return std::string();
        std::size_t at = base.size() + 1;
        while (at <= native.size()) {
            std::size_t end = native.find('/', at);
            if (end == std::string::npos) end = native.size();
            if (end > at) {
                std::string prefix = native.substr(0, end);
                struct stat st;
                if (::lstat(prefix.c_str(), &st) != 0) {
                    if (errno == ENOENT || errno == ENOTDIR) return std::string();
                    return failure("cannot examine", prefix, errno);
                }
                if (S_ISLNK(st.st_mode)) return prefix;
            }
            at = end + 1;
        }
        return std::string();
    }

    bool regular_file(const std::string& path) override {
        struct stat st;
        return ::lstat(native_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

}  // namespace

FileSystem& native_file_system() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace mv
