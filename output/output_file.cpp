#include "output_file.h"

#include "i18n.h"
#include "quote.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Links followed before the path counts as a loop, as the kernel counts them.
constexpr int MAX_LINKS = 40;

// What every temporary is called: the prefix and mkostemp's six letters or digits.
constexpr char TEMPORARY_PREFIX[] = ".view-steps-";
constexpr size_t TEMPORARY_LETTERS = 6;

// Temporaries flushed at once by flushFiles: the disk's queue fills with a few.
constexpr unsigned FLUSH_THREADS = 4;

// The signals that end a run from outside (Ctrl-C, kill, a closed terminal), after which
// nothing of the run's may be left half-done.
constexpr int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};

std::string systemReason(int error)
{
    return std::strerror(error);
}

// What the run has on disk that is not final yet, one record per prepared file, for taking
// it back: by the program, or by the signal handler, which reads it only when no record is
// being changed.
struct Record {
    std::string temporary;  // the written temporary, until it takes its name
    std::string target;
    std::string backup;     // a replaced file's old contents, aside, until the file is kept
    dev_t dev = 0;          // the temporary's file, to know it at target once put in place
    ino_t ino = 0;
    bool placedNew = false;  // put where nothing was
    bool flushed = false;
    bool live = false;
};
std::vector<Record> records;
std::vector<size_t> freeRecords;
std::vector<std::string> madeFolders;  // outermost first

volatile sig_atomic_t changing = 0;  // a record is being changed: the handler waits
volatile sig_atomic_t caught = 0;    // the signal that came meanwhile
struct sigaction previous[sizeof INTERRUPTIONS / sizeof INTERRUPTIONS[0]];

// Undoes one record with calls a signal handler may make.
void undo(const Record& r)
{
    if (!r.live) return;
    if (!r.temporary.empty()) unlink(r.temporary.c_str());
    if (!r.backup.empty()) {
        rename(r.backup.c_str(), r.target.c_str());
    } else if (r.placedNew) {
        struct stat info;
        if (lstat(r.target.c_str(), &info) == 0 && info.st_dev == r.dev && info.st_ino == r.ino) {
            unlink(r.target.c_str());
        }
    }
}

// Takes back everything not final, newest first, and ends the run by sig: through the
// handler that was there before (another copy of this writer, in a module), or as the
// signal's default does.
[[noreturn]] void endBy(int sig)
{
    for (size_t i = records.size(); i-- > 0;) undo(records[i]);
    for (size_t i = madeFolders.size(); i-- > 0;) rmdir(madeFolders[i].c_str());
    for (size_t s = 0; s < sizeof INTERRUPTIONS / sizeof INTERRUPTIONS[0]; ++s) {
        if (INTERRUPTIONS[s] != sig) continue;
        // Never SIG_IGN: a signal the run ignores is not caught.
        const struct sigaction& before = previous[s];
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL) before.sa_handler(sig);
    }
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void onInterruption(int sig)
{
    if (changing) {
        caught = sig;
        return;
    }
    endBy(sig);
}

// The handlers, installed once, by the first file prepared; a signal the run was started
// ignoring (nohup) stays ignored.
void catchInterruptions()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    for (const int sig : INTERRUPTIONS) sigaddset(&action.sa_mask, sig);
    for (size_t s = 0; s < sizeof INTERRUPTIONS / sizeof INTERRUPTIONS[0]; ++s) {
        sigaction(INTERRUPTIONS[s], nullptr, &previous[s]);
        if (!(previous[s].sa_flags & SA_SIGINFO) && previous[s].sa_handler == SIG_IGN) continue;
        sigaction(INTERRUPTIONS[s], &action, nullptr);
    }
}

// While one lives, the records may change: a signal waits until it is gone.
struct Changing {
    Changing()
    {
        changing = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~Changing()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        changing = 0;
        if (caught) endBy(caught);
    }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
};

// A record for a new temporary (called while Changing).
size_t newRecord()
{
    if (!freeRecords.empty()) {
        const size_t slot = freeRecords.back();
        freeRecords.pop_back();
        return slot;
    }
    records.emplace_back();
    return records.size() - 1;
}

// The record done with (called while Changing).
void dropRecord(PendingFile& pending)
{
    if (pending.slot >= records.size()) return;
    records[pending.slot] = Record{};
    freeRecords.push_back(pending.slot);
    pending.slot = static_cast<size_t>(-1);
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

// A second name for target's file, a temporary's, in its folder: the name, or "" when none
// could be made (nothing at target, or a file system without hard links).
std::string linkAside(const std::string& target)
{
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = folderOf(target) + "/" + TEMPORARY_PREFIX + "XXXXXX";
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return "";
        close(fd);
        unlink(name.c_str());
        if (link(target.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) return "";
    }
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

// Flushes a written temporary by its name: "" or the reason.
std::string flushTemporary(const std::string& temporary)
{
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    std::string reason = fsync(fd) == 0 ? "" : systemReason(errno);
    close(fd);
    return reason;
}

// A shared lock on folder for the rest of the run, so that no other run takes this run's
// temporaries there for a crash's leftovers; a folder that cannot be locked goes without.
void holdFolder(const std::string& folder)
{
    static std::set<std::string> held;
    if (!held.insert(folder).second) return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isTemporaryName(std::string_view name)
{
    const size_t prefix = sizeof TEMPORARY_PREFIX - 1;
    if (name.size() != prefix + TEMPORARY_LETTERS || name.substr(0, prefix) != TEMPORARY_PREFIX) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<long>(prefix), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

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
        pending.throughBytes = bytes;
        return "";
    }
    if (found == Found::Regular) {
        if (overwrite == Overwrite::Never) return systemReason(EEXIST);
        // Root may write anything; a file nobody may write is still not replaced.
        if ((info.st_mode & 0222) == 0) return _("it is read-only");
        if (access(pending.target.c_str(), W_OK) != 0) return systemReason(errno);
    }

    catchInterruptions();
    const std::string folder = folderOf(pending.target);
    holdFolder(folder);
    std::string temporary = folder + "/" + TEMPORARY_PREFIX + "XXXXXX";
    int fd = -1;
    {
        const Changing changing;
        fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return systemReason(errno);
        pending.slot = newRecord();
        Record& record = records[pending.slot];
        record.live = true;
        record.temporary = temporary;
        record.target = pending.target;
    }
    reason = writeAll(fd, bytes);
    // A replaced file keeps its mode, and its owner where the writer may give it.
    const mode_t mode = found == Found::Regular ? (info.st_mode & 07777) : newFileMode();
    if (reason.empty() && fchmod(fd, mode) != 0) reason = systemReason(errno);
    if (reason.empty() && found == Found::Regular && geteuid() == 0 &&
        fchown(fd, info.st_uid, info.st_gid) != 0) {
        reason = systemReason(errno);
    }
    struct stat written;
    if (reason.empty() && fstat(fd, &written) != 0) reason = systemReason(errno);
    if (close(fd) != 0 && reason.empty()) reason = systemReason(errno);
    if (!reason.empty()) {
        discardFile(pending);
        return reason;
    }
    records[pending.slot].dev = written.st_dev;
    records[pending.slot].ino = written.st_ino;
    return "";
}

std::string flushFiles(std::vector<PendingFile>& pending, size_t& failed)
{
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::string reason;
    failed = pending.size();
    auto work = [&] {
        // The signals are the main thread's, which takes the run back.
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : INTERRUPTIONS) sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        for (size_t i; (i = next++) < pending.size();) {
            if (pending[i].slot >= records.size()) continue;
            const std::string why = flushTemporary(records[pending[i].slot].temporary);
            if (why.empty()) continue;
            const std::lock_guard<std::mutex> lock(mutex);
            if (i < failed) {
                failed = i;
                reason = why;
            }
        }
    };
    std::vector<std::thread> threads;
    const size_t count = std::min<size_t>(FLUSH_THREADS, pending.size());
    for (size_t t = 0; t < count; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    if (!reason.empty()) return reason;
    for (const PendingFile& p : pending) {
        if (p.slot < records.size()) records[p.slot].flushed = true;
    }
    return "";
}

std::string commitFile(PendingFile& pending, bool syncFolder)
{
    if (pending.through) {
        std::string reason = writeThrough(pending.target, pending.throughBytes);
        pending.throughBytes.clear();
        pending.throughBytes.shrink_to_fit();
        return reason;
    }
    if (pending.slot >= records.size() || records[pending.slot].temporary.empty()) {
        return systemReason(EINVAL);
    }
    Record& record = records[pending.slot];
    if (!record.flushed) {
        if (std::string reason = flushTemporary(record.temporary); !reason.empty()) return reason;
        record.flushed = true;
    }
    std::string reason;
    {
        const Changing changing;
        if (pending.overwrite == Overwrite::Never) {
            reason = placeNew(record.temporary, record.target);
            record.placedNew = reason.empty();
        } else {
            // The old contents, if any, stay under a second name until the file is kept.
            record.backup = linkAside(record.target);
            if (rename(record.temporary.c_str(), record.target.c_str()) != 0) {
                reason = systemReason(errno);
                if (!record.backup.empty()) unlink(record.backup.c_str());
                record.backup.clear();
            } else {
                record.placedNew = record.backup.empty();
            }
        }
        if (reason.empty()) record.temporary.clear();
    }
    if (reason.empty() && syncFolder) ::syncFolder(folderOf(record.target));
    return reason;
}

void syncFolders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) syncFolder(folder);
}

void keepFile(PendingFile& pending)
{
    if (pending.slot >= records.size()) return;
    const Changing changing;
    Record& record = records[pending.slot];
    if (!record.temporary.empty()) unlink(record.temporary.c_str());
    if (!record.backup.empty()) unlink(record.backup.c_str());
    dropRecord(pending);
}

void takeBackFile(PendingFile& pending)
{
    if (pending.slot >= records.size()) return;
    const Changing changing;
    undo(records[pending.slot]);
    dropRecord(pending);
}

void discardFile(PendingFile& pending)
{
    takeBackFile(pending);
}

std::string writeWholeFile(const std::string& path, std::string_view bytes, Overwrite overwrite)
{
    PendingFile pending;
    std::string reason = prepareFile(path, bytes, overwrite, pending);
    if (reason.empty()) reason = commitFile(pending);
    if (reason.empty()) {
        keepFile(pending);
    } else {
        takeBackFile(pending);
    }
    return reason;
}

std::string makeFolders(const std::string& option, const std::string& dir,
                        std::vector<std::string>& made)
{
    catchInterruptions();
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        const std::string prefix = dir.substr(0, at);
        struct stat info;
        if (stat(prefix.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            return formatText(_("%s: %s is not a folder"), option.c_str(),
                              printableText(prefix).c_str());
        }
        const Changing changing;
        if (mkdir(prefix.c_str(), 0777) != 0) {
            return formatText(_("%s: cannot make the folder %s: %s"), option.c_str(),
                              printableText(prefix).c_str(), std::strerror(errno));
        }
        madeFolders.push_back(prefix);
        made.push_back(prefix);
    }
    return "";
}

void removeFolders(std::vector<std::string>& made)
{
    for (auto f = made.rbegin(); f != made.rend(); ++f) rmdir(f->c_str());
    keepFolders(made);
}

void keepFolders(std::vector<std::string>& made)
{
    const Changing changing;
    for (const std::string& folder : made) {
        const auto found = std::find(madeFolders.begin(), madeFolders.end(), folder);
        if (found != madeFolders.end()) madeFolders.erase(found);
    }
    made.clear();
}

void removeLeftovers(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A live run holds the folder shared: its temporaries are not leftovers.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    const int listed = dup(fd);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr && listed >= 0) close(listed);
    std::vector<std::string> leftovers;
    while (listing != nullptr) {
        const dirent* entry = readdir(listing);
        if (entry == nullptr) break;
        struct stat info;
        if (isTemporaryName(entry->d_name) &&
            fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            leftovers.push_back(entry->d_name);
        }
    }
    if (listing != nullptr) closedir(listing);
    for (const std::string& name : leftovers) unlinkat(fd, name.c_str(), 0);
    close(fd);  // and the lock with it
}

std::string cannotWriteText(const std::string& path, const std::string& reason)
{
    return formatText(_("cannot write %s: %s"), printableText(path).c_str(), reason.c_str());
}
