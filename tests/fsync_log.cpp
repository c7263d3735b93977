// Preloaded into view-steps by writes_test (LD_PRELOAD): every fsync is logged, then done.
// One line per call into the file FSYNC_LOG names: "file PATH" or "folder PATH", what the
// descriptor is and its path at the time of the call. With FSYNC_FAILS set, a regular file's
// fsync fails with EIO instead, as on a disk that loses a write.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (const char* log = std::getenv("FSYNC_LOG")) {
        char link[64];
        char path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        struct stat info;
        const char* what = fstat(fd, &info) != 0 ? "unknown" : S_ISDIR(info.st_mode) ? "folder"
                           : S_ISREG(info.st_mode) ? "file" : "other";
        const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (out >= 0) {
            dprintf(out, "%s %.*s\n", what, static_cast<int>(length > 0 ? length : 0), path);
            close(out);
        }
    }
    struct stat info;
    if (std::getenv("FSYNC_FAILS") != nullptr && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
