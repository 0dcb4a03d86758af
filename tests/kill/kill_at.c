/* Preloaded into the tool (LD_PRELOAD) to cut a run short at a chosen file change, as a power
 * cut or a killed process would. A "change point" is a libc call that may change a file or folder:
 * writes to regular files, length changes, renames, deletions, folder creation and removal,
 * flushes, and opens that may create or empty a file. The call is counted before it is made.
 *
 *   MV_KILL_AT=K       the process sends itself SIGKILL just before its K-th change point, so that
 *                      call never happens (K counts from 1);
 *   MV_KILL_COUNT=FILE nothing is killed; the number of change points the run made is written to
 *                      FILE when the process exits normally.
 *   MV_SLOW_MS=M       nothing is killed; each change point waits M milliseconds first, so that a
 *                      second process can be started while this one is half-way.
 *
 * Both variables are taken out of the environment at load time, so programs the tool starts do not
 * count or die on the tool's behalf. A change point reached from inside another wrapped call (a
 * libc function built on another) is counted once. Writes to terminals and pipes do not count:
 * they change no file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static unsigned long kill_at;       /* 0: never */
static char count_file[4096];       /* empty: do not record the count */
static unsigned long points;
static unsigned long slow_ms;       /* 0: no waiting */
static __thread int inside;         /* a wrapped call is under way on this thread */

#define REAL(ret, name, params)                                             \
    static ret(*real_##name) params;                                        \
    static void resolve_##name(void) {                                      \
        if (!real_##name) real_##name = (ret(*) params)dlsym(RTLD_NEXT, #name); \
    }

__attribute__((constructor)) static void kill_at_load(void) {
    const char* k = getenv("MV_KILL_AT");
    const char* c = getenv("MV_KILL_COUNT");
    const char* w = getenv("MV_SLOW_MS");
    if (k && *k) kill_at = strtoul(k, NULL, 10);
    if (w && *w) slow_ms = strtoul(w, NULL, 10);
    if (c && *c && strlen(c) < sizeof count_file) strcpy(count_file, c);
    unsetenv("MV_KILL_AT");
    unsetenv("MV_KILL_COUNT");
    unsetenv("MV_SLOW_MS");
}

/* Called before each change point; returns only when the run is to go on. */
static void change_point(void) {
    unsigned long n = __atomic_add_fetch(&points, 1, __ATOMIC_SEQ_CST);
    if (slow_ms) usleep((useconds_t)(slow_ms * 1000));
    if (kill_at && n == kill_at) {
        kill(getpid(), SIGKILL);
        for (;;) pause();
    }
}

/* Data written to fd changes a file only when fd is one (or a folder, for a flush). */
static int changes_file(int fd, int folders_too) {
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    return S_ISREG(st.st_mode) || (folders_too && S_ISDIR(st.st_mode));
}

static int open_changes(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }

static int fopen_changes(const char* mode) {
    return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

/* Brackets a wrapped call: counts it when `changes` holds and no outer wrapped call already did. */
#define BEGIN(changes)                         \
    int outer_ = !inside;                      \
    if (outer_) {                              \
        int counts_ = (changes);               \
        inside = 1;                            \
        if (counts_) change_point();           \
    }
#define END() \
    if (outer_) inside = 0

#define WRAP_FD(ret, name, params, args, folders_too)      \
    REAL(ret, name, params)                                \
    ret name params {                                      \
        resolve_##name();                                  \
        BEGIN(changes_file(fd, folders_too));             \
        ret r = real_##name args;                          \
        END();                                             \
        return r;                                          \
    }

#define WRAP_ALWAYS(ret, name, params, args)               \
    REAL(ret, name, params)                                \
    ret name params {                                      \
        resolve_##name();                                  \
        BEGIN(1);                                          \
        ret r = real_##name args;                          \
        END();                                             \
        return r;                                          \
    }

WRAP_FD(ssize_t, write, (int fd, const void* buf, size_t n), (fd, buf, n), 0)
WRAP_FD(ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t pos), (fd, buf, n, pos), 0)
WRAP_FD(ssize_t, pwrite64, (int fd, const void* buf, size_t n, off64_t pos), (fd, buf, n, pos), 0)
WRAP_FD(ssize_t, writev, (int fd, const struct iovec* iov, int cnt), (fd, iov, cnt), 0)
WRAP_FD(ssize_t, pwritev, (int fd, const struct iovec* iov, int cnt, off_t pos), (fd, iov, cnt, pos), 0)
WRAP_FD(ssize_t, pwritev64, (int fd, const struct iovec* iov, int cnt, off64_t pos), (fd, iov, cnt, pos), 0)
WRAP_FD(int, ftruncate, (int fd, off_t size), (fd, size), 0)
WRAP_FD(int, ftruncate64, (int fd, off64_t size), (fd, size), 0)
WRAP_FD(int, fsync, (int fd), (fd), 1)
WRAP_FD(int, fdatasync, (int fd), (fd), 1)
WRAP_FD(int, fchmod, (int fd, mode_t mode), (fd, mode), 1)

WRAP_ALWAYS(int, truncate, (const char* path, off_t size), (path, size))
WRAP_ALWAYS(int, truncate64, (const char* path, off64_t size), (path, size))
WRAP_ALWAYS(int, rename, (const char* from, const char* to), (from, to))
WRAP_ALWAYS(int, renameat, (int fd1, const char* from, int fd2, const char* to), (fd1, from, fd2, to))
WRAP_ALWAYS(int, renameat2, (int fd1, const char* from, int fd2, const char* to, unsigned flags),
            (fd1, from, fd2, to, flags))
WRAP_ALWAYS(int, unlink, (const char* path), (path))
WRAP_ALWAYS(int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
WRAP_ALWAYS(int, mkdir, (const char* path, mode_t mode), (path, mode))
WRAP_ALWAYS(int, mkdirat, (int dir, const char* path, mode_t mode), (dir, path, mode))
WRAP_ALWAYS(int, rmdir, (const char* path), (path))
WRAP_ALWAYS(int, chmod, (const char* path, mode_t mode), (path, mode))
WRAP_ALWAYS(int, fchmodat, (int dir, const char* path, mode_t mode, int flags), (dir, path, mode, flags))
WRAP_ALWAYS(int, creat, (const char* path, mode_t mode), (path, mode))
WRAP_ALWAYS(int, creat64, (const char* path, mode_t mode), (path, mode))

/* open and its relatives take the mode only with O_CREAT or O_TMPFILE. */
#define OPEN_MODE(flags, mode)                                   \
    mode_t mode = 0;                                             \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                       \
        va_list ap;                                              \
        va_start(ap, flags);                                     \
        mode = (mode_t)va_arg(ap, int);                          \
        va_end(ap);                                              \
    }

#define WRAP_OPEN(name)                                          \
    REAL(int, name, (const char* path, int flags, ...))          \
    int name(const char* path, int flags, ...) {                 \
        OPEN_MODE(flags, mode)                                   \
        resolve_##name();                                        \
        BEGIN(open_changes(flags));                              \
        int r = real_##name(path, flags, mode);                  \
        END();                                                   \
        return r;                                                \
    }
#define WRAP_OPENAT(name)                                        \
    REAL(int, name, (int dir, const char* path, int flags, ...)) \
    int name(int dir, const char* path, int flags, ...) {        \
        OPEN_MODE(flags, mode)                                   \
        resolve_##name();                                        \
        BEGIN(open_changes(flags));                              \
        int r = real_##name(dir, path, flags, mode);             \
        END();                                                   \
        return r;                                                \
    }
WRAP_OPEN(open)
WRAP_OPEN(open64)
WRAP_OPENAT(openat)
WRAP_OPENAT(openat64)

/* What a fortified build calls in place of open when the flags are not known at compile time. */
#define WRAP_OPEN_2(name)                                        \
    REAL(int, name, (const char* path, int flags))               \
    int name(const char* path, int flags) {                      \
        resolve_##name();                                        \
        BEGIN(open_changes(flags));                              \
        int r = real_##name(path, flags);                        \
        END();                                                   \
        return r;                                                \
    }
#define WRAP_OPENAT_2(name)                                      \
    REAL(int, name, (int dir, const char* path, int flags))      \
    int name(int dir, const char* path, int flags) {             \
        resolve_##name();                                        \
        BEGIN(open_changes(flags));                              \
        int r = real_##name(dir, path, flags);                   \
        END();                                                   \
        return r;                                                \
    }
WRAP_OPEN_2(__open_2)
WRAP_OPEN_2(__open64_2)
WRAP_OPENAT_2(__openat_2)
WRAP_OPENAT_2(__openat64_2)

#define WRAP_FOPEN(name)                                         \
    REAL(FILE*, name, (const char* path, const char* mode))      \
    FILE* name(const char* path, const char* mode) {             \
        resolve_##name();                                        \
        BEGIN(fopen_changes(mode));                              \
        FILE* r = real_##name(path, mode);                       \
        END();                                                   \
        return r;                                                \
    }
WRAP_FOPEN(fopen)
WRAP_FOPEN(fopen64)

__attribute__((destructor)) static void kill_at_unload(void) {
    if (!count_file[0]) return;
    resolve_open();
    resolve_write();
    int fd = real_open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char text[32];
    int len = snprintf(text, sizeof text, "%lu\n", __atomic_load_n(&points, __ATOMIC_SEQ_CST));
    if (len > 0) (void)real_write(fd, text, (size_t)len);
    close(fd);
}
