/* Preloaded into the 32-bit wine processes of the i686 smoke run. The user-mode emulator of
 * Debian 12 passes MAP_FIXED_NOREPLACE on as a mere hint and answers with another address
 * instead of failing; wine then keeps its reservations in the wrong places and cannot map its
 * shared page at 0x7ffe0000. This maps with a hint and, where the emulator placed the mapping
 * elsewhere, undoes it and fails with EEXIST as the kernel does. Built without a C library's
 * headers (none for i386 need be installed): gcc -m32 -shared -nostdlib. */
typedef unsigned int size_t;
typedef long off_t;
typedef long long off64_t;

extern int *__errno_location(void);
extern long syscall(long number, ...);

#define SYS_munmap 91
#define SYS_mmap2 192
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
#define EINVAL 22
#define EEXIST 17

static void *map(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) {
    long r;
    if (offset & 4095) {
        *__errno_location() = EINVAL;
        return MAP_FAILED;
    }
    r = syscall(SYS_mmap2, addr, length, prot, flags & ~MAP_FIXED_NOREPLACE, fd, (long)(offset >> 12));
    if (r == -1) return MAP_FAILED;
    if ((flags & MAP_FIXED_NOREPLACE) && (void *)r != addr) {
        syscall(SYS_munmap, r, length);
        *__errno_location() = EEXIST;
        return MAP_FAILED;
    }
    return (void *)r;
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return map(addr, length, prot, flags, fd, offset);
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) {
    return map(addr, length, prot, flags, fd, offset);
}
