#include "output_file.h"

#include "i18n.h"
#include "quote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Links followed before the path counts as a loop, as the kernel counts them.
constexpr int MAX_LINKS = 40;

std::string systemReason(int error)
{
    return std::strerror(error);
}

// The folder that holds path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a path names once its links are followed.
enum class Found { Nothing, Regular, Through, Refused };

// Whether the file is this run's standard output or error (as /dev/stdout or a shell's
// "> file" makes it), which a replaced file would cut off from the rest of the output.
// Its descriptor, 1 or 2, or -1 for another file.
int standardStream(const struct stat& file)
{
    for (int fd = 1; fd <= 2; ++fd) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) {
            return fd;
        }
    }
    return -1;
}

// Follows path's links to target and says what is there; for Refused, why in reason.
Found follow(const std::string& path, std::string& target, struct stat& info, std::string& reason)
{
    target = path;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode) && standardStream(info) >= 0) return Found::Through;
        if (S_ISREG(info.st_mode)) {
            // The file the links end at, whose folder takes the temporary.
            char* resolved = realpath(path.c_str(), nullptr);
            if (resolved == nullptr) {
                reason = systemReason(errno);
                return Found::Refused;
            }
            target = resolved;
            std::free(resolved);
            return Found::Regular;
        }
        // Opened by its own path: /dev/stdout's link into /proc names no file.
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return Found::Through;
        reason = S_ISDIR(info.st_mode)    ? _("it is a folder")
                 : S_ISSOCK(info.st_mode) ? _("it is a socket")
                 : S_ISBLK(info.st_mode)  ? _("it is a block device")
                                          : _("it is not a file");
        return Found::Refused;
    }
    if (errno != ENOENT) {
        reason = systemReason(errno);
        return Found::Refused;
    }
    // Nothing there, or a link to nothing: the file is made where the last link points.
    for (int links = 0;; ++links) {
        if (lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) return Found::Nothing;
            reason = systemReason(errno);
            return Found::Refused;
        }
        if (!S_ISLNK(info.st_mode) || links == MAX_LINKS) {
            reason = systemReason(ELOOP);  // what stat found missing is there now: a race
            return Found::Refused;
        }
        char named[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), named, sizeof named);
        if (length < 0 || static_cast<size_t>(length) >= sizeof named) {
            reason = systemReason(length < 0 ? errno : ENAMETOOLONG);
            return Found::Refused;
        }
        const std::string link(named, static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        target = link[0] == '/' ? link : folderOf(target) + "/" + link;
    }
}

// Writes all of bytes to fd: "" or the reason.
std::string writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemReason(errno);
        if (n == 0) return systemReason(EIO);
        done += static_cast<size_t>(n);
    }
    return "";
}

// The mode a new file gets: what open(..., 0666) would give under the umask.
mode_t newFileMode()
{
    const mode_t mask = umask(0);  // read, then put back
    umask(mask);
    return 0666 & ~mask;
}

// Writes bytes through to what path names now: "" or the reason. A standard stream's own
// file is written through its descriptor, at its place, after what the stream holds;
// anything else is opened as it is (no O_CREAT).
std::string writeThrough(const std::string& path, std::string_view bytes)
{
    struct stat info;
    const int stream =
        stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? standardStream(info) : -1;
    if (stream >= 0) {
        std::fflush(nullptr);
        return writeAll(stream, bytes);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    std::string reason = writeAll(fd, bytes);
    if (close(fd) != 0 && reason.empty()) reason = systemReason(errno);
    return reason;
}

// Puts temporary at target without replacing anything there: "" or the reason.
std::string placeNew(const std::string& temporary, const std::string& target)
{
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return "";
    }
    if (errno != EINVAL && errno != ENOSYS) return systemReason(errno);
    // A file system without the flag: a hard link is made only where nothing is.
    if (link(temporary.c_str(), target.c_str()) != 0) return systemReason(errno);
    unlink(temporary.c_str());
    return "";
}

// The folder's entry for a renamed file reaches the disk too; a failure here loses
// nothing that a crash would not, so it is not an error.
void syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string prepareFile(const std::string& path, std::string_view bytes, Overwrite overwrite,
                        PendingFile& pending)
{
    pending = PendingFile{};
    pending.path = path;
    pending.overwrite = overwrite;
    struct stat info;
    std::string reason;
    const Found found = follow(path, pending.target, info, reason);
    if (found == Found::Refused) return reason;
    if (found == Found::Through) {
        pending.through = true;
        return writeThrough(pending.target, bytes);
    }
    if (found == Found::Regular) {
        if (overwrite == Overwrite::Never) return systemReason(EEXIST);
        // Root may write anything; a file nobody may write is still not replaced.
        if ((info.st_mode & 0222) == 0) return _("it is read-only");
        if (access(pending.target.c_str(), W_OK) != 0) return systemReason(errno);
    }

    std::string temporary = folderOf(pending.target) + "/.view-steps-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    reason = writeAll(fd, bytes);
    // A replaced file keeps its mode, and its owner where the writer may give it.
    const mode_t mode = found == Found::Regular ? (info.st_mode & 07777) : newFileMode();
    if (reason.empty() && fchmod(fd, mode) != 0) reason = systemReason(errno);
    if (reason.empty() && found == Found::Regular && geteuid() == 0 &&
        fchown(fd, info.st_uid, info.st_gid) != 0) {
        reason = systemReason(errno);
    }
    if (reason.empty() && fsync(fd) != 0) reason = systemReason(errno);
    if (close(fd) != 0 && reason.empty()) reason = systemReason(errno);
    if (!reason.empty()) {
        unlink(temporary.c_str());
        return reason;
    }
    pending.temporary = temporary;
    return "";
}

std::string commitFile(PendingFile& pending)
{
    std::string reason;
    if (pending.through) return "";  // written when prepared
    if (pending.temporary.empty()) return systemReason(EINVAL);
    if (pending.overwrite == Overwrite::Never) {
        reason = placeNew(pending.temporary, pending.target);
    } else if (rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
        reason = systemReason(errno);
    }
    if (reason.empty()) {
        syncFolder(folderOf(pending.target));
    } else {
        unlink(pending.temporary.c_str());
    }
    pending.temporary.clear();
    return reason;
}

void discardFile(PendingFile& pending)
{
    if (!pending.temporary.empty()) unlink(pending.temporary.c_str());
    pending.temporary.clear();
}

std::string writeWholeFile(const std::string& path, std::string_view bytes, Overwrite overwrite)
{
    PendingFile pending;
    const std::string reason = prepareFile(path, bytes, overwrite, pending);
    return reason.empty() ? commitFile(pending) : reason;
}

std::string cannotWriteText(const std::string& path, const std::string& reason)
{
    return formatText(_("cannot write %s: %s"), printableText(path).c_str(), reason.c_str());
}

std::string writeFileAsMade(const std::string& path, const std::function<bool(const WritePiece&)>& make,
                            bool& made)
{
    made = false;
    std::string target, reason;
    struct stat info;
    const Found found = follow(path, target, info, reason);
    if (found == Found::Refused) return reason;
    if (found == Found::Regular) {
        if ((info.st_mode & 0222) == 0) return _("it is read-only");
        if (access(target.c_str(), W_OK) != 0) return systemReason(errno);
    }
    std::string temporary;
    int fd = -1;
    if (found == Found::Through) {
        const int stream = stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? standardStream(info) : -1;
        if (stream >= 0) std::fflush(nullptr);
        fd = stream >= 0 ? dup(stream) : open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        temporary = folderOf(target) + "/.view-steps-XXXXXX";
        fd = mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0) return systemReason(errno);
    made = make([&](std::string_view piece) {
        if (reason.empty()) reason = writeAll(fd, piece);
        return reason;
    });
    if (made && !temporary.empty()) {
        const mode_t mode = found == Found::Regular ? (info.st_mode & 07777) : newFileMode();
        if (fchmod(fd, mode) != 0) reason = systemReason(errno);
        if (reason.empty() && found == Found::Regular && geteuid() == 0 &&
            fchown(fd, info.st_uid, info.st_gid) != 0) {
            reason = systemReason(errno);
        }
        if (reason.empty() && fsync(fd) != 0) reason = systemReason(errno);
    }
    if (close(fd) != 0 && reason.empty()) reason = systemReason(errno);
    if (!made || !reason.empty()) {
        made = made && reason.empty();
        if (!temporary.empty()) unlink(temporary.c_str());
        return reason;
    }
    if (!temporary.empty()) {
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            reason = systemReason(errno);
            unlink(temporary.c_str());
            return reason;
        }
        syncFolder(folderOf(target));
    }
    return "";
}
