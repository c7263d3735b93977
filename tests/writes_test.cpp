// Every file view-steps writes, written as root into what a path may name: a link, a link
// to nothing, a FIFO, character devices made with mknod (/dev/null's and /dev/full's), a
// block device, a folder, a socket, a read-only file and a full disk. Root may replace
// anything, so these are the runs where only the writer's own rules keep a file safe.
#include "output_file.h"
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

mode_t typeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

std::string linkText(const std::string& path)
{
    char text[4096];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

// A FIFO's reader, on its own thread: everything written until the writer closes it.
struct FifoReader {
    std::string path;
    std::string got;
    std::thread thread;
    explicit FifoReader(const std::string& fifo)
        : path(fifo), thread([this, fifo] {
              const int fd = open(fifo.c_str(), O_RDONLY);
              char buffer[65536];
              ssize_t n;
              while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
              if (fd >= 0) close(fd);
          })
    {
    }
    // What was read, once the writer is gone; a reader still waiting for one (nothing wrote
    // to the FIFO) is let go with nothing.
    std::string finish()
    {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        thread.join();
        return got;
    }
};

// A socket bound at path, as a server leaves one; closed, the name stays a socket.
void makeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// One way of writing a file: the argument list that writes into folder's file called name,
// what standard error starts with when that fails, and the bytes it writes.
struct Output {
    std::string option;
    std::string name;
    std::function<std::vector<std::string>(const std::string& folder)> args;
    std::string prefix;
    std::string bytes;
};

// What a path may name, made in a fresh folder, and what must hold after the write.
enum class Thing { Regular, Link, LinkToNothing, Fifo, NullDevice, FullDevice, BlockDevice, Folder, Socket, ReadOnly };

struct Place {
    Thing thing;
    const char* what;
    const char* reason;  // empty: written
};
const Place PLACES[] = {
    {Thing::Regular, "a regular file, mode 0640", ""},
    {Thing::Link, "a link to a file in another folder", ""},
    {Thing::LinkToNothing, "a link to a file not there yet", ""},
    {Thing::Fifo, "a FIFO", ""},
    {Thing::NullDevice, "a character device as /dev/null", ""},
    {Thing::FullDevice, "a character device as /dev/full", "No space left on device"},
    {Thing::BlockDevice, "a block device", "it is a block device"},
    {Thing::Folder, "a folder", "it is a folder"},
    {Thing::Socket, "a socket", "it is a socket"},
    {Thing::ReadOnly, "a read-only file", "it is read-only"},
};

const std::string OLD = "old contents\n";

// Makes the thing at folder/name.
void make(Thing thing, const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    ASSERT_EQ(mkdir((folder + "/other").c_str(), 0755), 0);
    switch (thing) {
    case Thing::Regular: writeFile(path, OLD, 0640); break;
    case Thing::Link:
        writeFile(folder + "/other/real", OLD, 0640);
        ASSERT_EQ(symlink("other/real", path.c_str()), 0);
        break;
    case Thing::LinkToNothing: ASSERT_EQ(symlink("other/new", path.c_str()), 0); break;
    case Thing::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Thing::NullDevice: ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); break;
    case Thing::FullDevice: ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); break;
    case Thing::BlockDevice: ASSERT_EQ(mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0); break;
    case Thing::Folder: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    case Thing::Socket: makeSocket(path); break;
    case Thing::ReadOnly: writeFile(path, OLD, 0444); break;
    }
}

// What folder holds after a write of bytes to folder/name: what the thing requires.
void checkAfter(Thing thing, const std::string& folder, const std::string& name,
                const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    std::set<std::string> expected = {name, "other"};
    switch (thing) {
    case Thing::Regular: {
        EXPECT_EQ(typeOf(path), S_IFREG);
        EXPECT_EQ(fileText(path), bytes);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced file's mode is kept";
        break;
    }
    case Thing::Link:
    case Thing::LinkToNothing: {
        const std::string real = thing == Thing::Link ? "real" : "new";
        EXPECT_EQ(typeOf(path), S_IFLNK);
        EXPECT_EQ(linkText(path), "other/" + real);
        EXPECT_EQ(fileText(folder + "/other/" + real), bytes);
        EXPECT_EQ(filesIn(folder + "/other"), std::set<std::string>{real}) << "a temporary is left";
        break;
    }
    case Thing::Fifo: EXPECT_EQ(typeOf(path), S_IFIFO); break;
    case Thing::NullDevice:
    case Thing::FullDevice: EXPECT_EQ(typeOf(path), S_IFCHR); break;
    case Thing::BlockDevice: EXPECT_EQ(typeOf(path), S_IFBLK); break;
    case Thing::Folder:
        EXPECT_EQ(typeOf(path), S_IFDIR);
        EXPECT_EQ(filesIn(path), std::set<std::string>{});
        break;
    case Thing::Socket: EXPECT_EQ(typeOf(path), S_IFSOCK); break;
    case Thing::ReadOnly:
        EXPECT_EQ(typeOf(path), S_IFREG);
        EXPECT_EQ(fileText(path), OLD);
        break;
    }
    EXPECT_EQ(filesIn(folder), expected) << "something besides the thing itself is left";
}

bool root()
{
    return geteuid() == 0;
}

#define SKIP_UNLESS_ROOT()                                                                      \
    if (!root()) GTEST_SKIP() << "needs root: mknod makes the devices, and only root's runs "   \
                                 "show that a read-only file is kept by the writer's own rule"

// The outputs of view-steps, each with the bytes a plain run writes.
std::vector<Output> outputs(const std::string& base)
{
    const std::string roster = base + "/roster.csv", ex = base + "/ex", answers = base + "/answers";
    writeFile(roster, "id\nana\n");
    mkdir(answers.c_str(), 0755);
    EXPECT_EQ(viewSteps({"--exercise-set", roster, "--out", ex, "--keys", base + "/keys"}).exitStatus, 0);
    // The bytes of each, from a plain run: the summary on stderr, the rest as files.
    const std::string summary = viewSteps({"--grade", ex, "--answers", answers}).err;
    EXPECT_EQ(viewSteps({"--stages", base + "/plain.svg"}).exitStatus, 0);
    int fresh = 0;
    return {
        {"--summary", "summary.txt",
         [=](const std::string& f) {
             return std::vector<std::string>{"--grade", ex, "--answers", answers, "--summary", f + "/summary.txt"};
         },
         "--summary: ", summary},
        {"--stages", "sheet.svg",
         [](const std::string& f) { return std::vector<std::string>{"--stages", f + "/sheet.svg"}; }, "--stages: ",
         fileText(base + "/plain.svg")},
        {"--out", "ana.view",
         [=](const std::string& f) {
             return std::vector<std::string>{"--exercise-set", roster, "--out", f, "--force"};
         },
         "", fileText(ex + "/ana.view")},
        {"--keys", "ana.txt",
         [=](const std::string& f) mutable {
             return std::vector<std::string>{"--exercise-set", roster, "--out",
                                             base + "/keys-ex" + std::to_string(fresh++), "--keys", f, "--force"};
         },
         "", fileText(base + "/keys/ana.txt")},
    };
}

TEST(Writes, EveryOutputOptionIntoEveryKindOfPath)
{
    SKIP_UNLESS_ROOT();
    const std::string base = freshFolder("writes-options");
    for (const Output& output : outputs(base)) {
        ASSERT_FALSE(output.bytes.empty()) << output.option;
        for (const Place& place : PLACES) {
            SCOPED_TRACE(output.option + " into " + place.what);
            const std::string folder = freshFolder("writes-case");
            make(place.thing, folder, output.name);
            std::unique_ptr<FifoReader> reader;
            if (place.thing == Thing::Fifo) reader = std::make_unique<FifoReader>(folder + "/" + output.name);
            const CommandResult r = viewSteps(output.args(folder));
            if (reader) {
                EXPECT_EQ(reader->finish(), output.bytes);
            }
            if (std::string(place.reason).empty()) {
                EXPECT_EQ(r.exitStatus, 0) << r.err;
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(r.exitStatus, 2);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, output.prefix + "cannot write " + folder + "/" + output.name + ": " +
                                     place.reason + "\n");
            }
            checkAfter(place.thing, folder, output.name, output.bytes);
        }
    }
}

TEST(Writes, DevFullItselfIsWrittenThroughAndFails)
{
    SKIP_UNLESS_ROOT();
    const std::string base = freshFolder("writes-devfull");
    const std::vector<Output> all = outputs(base);
    std::vector<std::string> args = all[0].args(base);
    args.back() = "/dev/full";
    const CommandResult full = viewSteps(args);
    EXPECT_EQ(full.exitStatus, 2);
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.err, "--summary: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(typeOf("/dev/full"), S_IFCHR);
    // /dev/stdout, a pipe here, takes the summary before the grade sheet.
    args.back() = "/dev/stdout";
    const CommandResult out = viewSteps(args);
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_EQ(out.out.substr(0, all[0].bytes.size()), all[0].bytes);
    EXPECT_EQ(out.out.substr(all[0].bytes.size(), 6), "\xEF\xBB\xBFid,");
}

// A full disk: a small tmpfs filled to the last block. Every output fails with ENOSPC,
// the old file stays as it was and no temporary is left.
TEST(Writes, AFullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    SKIP_UNLESS_ROOT();
    const std::string base = freshFolder("writes-fulldisk");
    const std::vector<Output> all = outputs(base);
    for (const Output& output : all) {
        SCOPED_TRACE(output.option);
        const std::string disk = freshFolder("writes-disk");
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        writeFile(disk + "/" + output.name, OLD);
        // Filled: the filler grows until the disk says no.
        const int fd = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
        const CommandResult r = viewSteps(output.args(disk));
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, output.prefix + "cannot write " + disk + "/" + output.name +
                             ": No space left on device\n");
        EXPECT_EQ(fileText(disk + "/" + output.name), OLD);
        EXPECT_EQ(filesIn(disk), (std::set<std::string>{"filler", output.name}));
        umount(disk.c_str());
    }
}

// Each file reaches the disk before it takes its name: its temporary, beside it, flushed
// (fsync) before the rename, and the folder's entries after them. fsync_log, preloaded, logs
// every fsync view-steps makes; ASan's own check of the preload order is off for it.
TEST(Writes, EachFileIsFlushedBeforeItTakesItsName)
{
    const std::string folder = freshFolder("writes-fsync");
    writeFile(folder + "/roster.csv", "id\nana\nbeto\n");
    const std::string log = folder + "/fsync.log";
    const CommandResult r = runCommandWith(
        {"LD_PRELOAD=" FSYNC_LOG_PATH, "FSYNC_LOG=" + log, "ASAN_OPTIONS=verify_asan_link_order=0"},
        {VIEW_STEPS_PATH, "--exercise-set", folder + "/roster.csv", "--out", folder + "/ex"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(folder + "/ex"), (std::set<std::string>{"ana.view", "beto.view"}));
    std::set<std::string> temporaries;
    size_t lastFile = 0, lastFolder = 0, line = 0, folders = 0;
    std::istringstream lines(fileText(log));
    for (std::string entry; std::getline(lines, entry);) {
        ++line;
        if (entry.rfind("file ", 0) == 0) {
            EXPECT_EQ(entry.rfind("file " + folder + "/ex/.view-steps-", 0), 0u) << entry;
            temporaries.insert(entry);
            lastFile = line;
        } else if (entry == "folder " + folder + "/ex") {
            lastFolder = line;
            ++folders;
        }
    }
    EXPECT_EQ(temporaries.size(), 2u) << fileText(log);
    EXPECT_GT(lastFolder, lastFile) << fileText(log);
    // The folder once for all its files, after the last of them: a class of thousands is not
    // flushed file by file.
    EXPECT_EQ(folders, 1u) << fileText(log);
}

// One file written alone (the sheet of stages, the quiz) takes its name after its flush, and
// its folder's entry after that.
TEST(Writes, AFileWrittenAloneIsFlushedAndThenItsFolder)
{
    const std::string folder = freshFolder("writes-fsync-alone");
    const std::string log = folder + "/fsync.log";
    const CommandResult r = runCommandWith(
        {"LD_PRELOAD=" FSYNC_LOG_PATH, "FSYNC_LOG=" + log, "ASAN_OPTIONS=verify_asan_link_order=0"},
        {VIEW_STEPS_PATH, "--stages", folder + "/sheet.svg"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string entries = fileText(log);
    const size_t file = entries.find("file " + folder + "/.view-steps-");
    const size_t entry = entries.find("folder " + folder + "\n");
    ASSERT_NE(file, std::string::npos) << entries;
    ASSERT_NE(entry, std::string::npos) << entries;
    EXPECT_LT(file, entry) << entries;
}

// A flush that fails (a disk that loses a write) is a file not written: exit 2 naming it,
// and nothing of the run left, its folders neither.
TEST(Writes, AFailedFlushWritesNothing)
{
    const std::string folder = freshFolder("writes-fsync-fails");
    writeFile(folder + "/roster.csv", "id\nana\nbeto\n");
    const CommandResult r = runCommandWith(
        {"LD_PRELOAD=" FSYNC_LOG_PATH, "FSYNC_FAILS=1", "ASAN_OPTIONS=verify_asan_link_order=0"},
        {VIEW_STEPS_PATH, "--exercise-set", folder + "/roster.csv", "--out", folder + "/ex"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot write " + folder + "/ex/ana.view: Input/output error\n");
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"roster.csv"});
}

// The writer itself, as the explorer's w and p call it.
TEST(Writes, TheWriterSaysWhyAndKeepsEveryRule)
{
    SKIP_UNLESS_ROOT();
    const std::string bytes = "vrp 1 2 3\n";
    for (const Place& place : PLACES) {
        SCOPED_TRACE(place.what);
        const std::string folder = freshFolder("writes-writer");
        make(place.thing, folder, "house-explored.view");
        const std::string path = folder + "/house-explored.view";
        std::unique_ptr<FifoReader> reader;
        if (place.thing == Thing::Fifo) reader = std::make_unique<FifoReader>(path);
        EXPECT_EQ(writeWholeFile(path, bytes), place.reason);
        if (reader) {
            EXPECT_EQ(reader->finish(), bytes);
        }
        checkAfter(place.thing, folder, "house-explored.view", bytes);
    }
    // Never: an existing file, or a link to one, is not replaced; nothing there is made.
    const std::string folder = freshFolder("writes-never");
    writeFile(folder + "/kept", OLD);
    ASSERT_EQ(symlink("kept", (folder + "/link").c_str()), 0);
    EXPECT_EQ(writeWholeFile(folder + "/kept", bytes, Overwrite::Never), "File exists");
    EXPECT_EQ(writeWholeFile(folder + "/link", bytes, Overwrite::Never), "File exists");
    EXPECT_EQ(writeWholeFile(folder + "/new", bytes, Overwrite::Never), "");
    EXPECT_EQ(fileText(folder + "/kept"), OLD);
    EXPECT_EQ(fileText(folder + "/new"), bytes);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"kept", "link", "new"}));
    // A prepared file that is discarded leaves the path as it was.
    PendingFile pending;
    ASSERT_EQ(prepareFile(folder + "/kept", bytes, Overwrite::Replace, pending), "");
    discardFile(pending);
    EXPECT_EQ(fileText(folder + "/kept"), OLD);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"kept", "link", "new"}));
    EXPECT_EQ(cannotWriteText("a\x1b" "b", "it is a folder"), "cannot write a\\x1bb: it is a folder");
}

}  // namespace
