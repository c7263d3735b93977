// Preloaded into view-steps by writes_test (LD_PRELOAD): every fsync is logged, then done.
// One line per call into the file FSYNC_LOG names: "file PATH" or "folder PATH", what the
// descriptor is and its path at the time of the call.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return real(fd);
}
