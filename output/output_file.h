// Writing a whole file at a path the user gave, without ever destroying what is there.
//
// What the path names decides how it is written:
// - nothing, or a regular file: the bytes go into a new temporary file in the same folder,
//   are flushed to the disk (fsync) and the temporary is renamed over the path. Readers see
//   the old file or the new one, never half of one; when anything fails (a full disk) the
//   old file, or no file, is left, and no temporary. A replaced file keeps its mode (a new
//   one gets 0666 less the umask). A file without write permission is refused, even for
//   root.
// - a symbolic link: followed to the file it names, which is written as above in its own
//   folder; the link stays a link.
// - a FIFO or a character device (/dev/stdout, /dev/null, a terminal), or the regular
//   file that is this run's standard output or error (/dev/stdout, "> file", written
//   through that stream's descriptor, after what it holds): written through, never
//   replaced; a failed or short write (ENOSPC on /dev/full) is
//   an error.
// - a folder, a socket or a block device: an error; nothing is touched.
//
// Temporaries are named .view-steps-XXXXXX. Until a file is kept, the run can take it back:
// a replaced file's old contents wait under such a name too. On SIGINT, SIGTERM or SIGHUP
// every file not yet kept is taken back, every temporary removed and every folder made for
// the files removed if empty, and the run ends by the signal as it would have. A writing run
// holds a shared lock (flock) on each folder it writes temporaries into; removeLeftovers
// removes only what no live run holds.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Whether a regular file already at the path may be replaced.
enum class Overwrite {
    Replace,  // the usual: the new contents take the path's place
    Never,    // an existing file (or a link to one) is an error, "File exists"
};

// A file written as far as its temporary, not yet in its place: several files can be made
// ready, flushed together, put in place and then kept, or all taken back. What is written
// through (a FIFO, a device) cannot be taken back: it is written when committed.
struct PendingFile {
    std::string path;     // as the user gave it, for messages
    std::string target;   // where the bytes go: path with its links followed
    bool through = false; // written through, when committed
    std::string throughBytes;
    Overwrite overwrite = Overwrite::Replace;
    size_t slot = static_cast<size_t>(-1);  // the run's record of its temporary and backup
};

// Makes bytes ready to be the contents of path: "" and pending filled, or the reason it
// cannot be written (strerror's text or "it is a folder"), with nothing left behind. The
// temporary is written but not yet flushed.
std::string prepareFile(const std::string& path, std::string_view bytes, Overwrite overwrite,
                        PendingFile& pending);

// Flushes the prepared temporaries to the disk, a few at a time: "" or the reason, with
// failed the index of the file that failed. Flushing them together costs a fraction of
// flushing each as it is written.
std::string flushFiles(std::vector<PendingFile>& pending, size_t& failed);

// Puts a prepared file in its place (or writes it through), flushed first if flushFiles has
// not: "" or the reason. A replaced file's old contents are kept aside until keepFile or
// takeBackFile. With syncFolder, the folder's entry is flushed too; else syncFolders does it.
std::string commitFile(PendingFile& pending, bool syncFolder = true);

// Flushes each folder's entries (the renames of committed files) to the disk.
void syncFolders(const std::vector<std::string>& folders);

// The file put in place is final: the old contents kept aside are dropped.
void keepFile(PendingFile& pending);

// Undoes what prepareFile and commitFile did: the temporary removed, a replaced file's old
// contents put back, a new file removed; the path as it was (a file written through stays).
void takeBackFile(PendingFile& pending);

// A prepared file not put in place: its temporary removed.
void discardFile(PendingFile& pending);

// prepareFile, commitFile and keepFile: "" once bytes are the whole contents of path, else
// the reason, the path as it was.
std::string writeWholeFile(const std::string& path, std::string_view bytes,
                           Overwrite overwrite = Overwrite::Replace);

// The folder that holds path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);

// Makes dir and every missing folder above it, each recorded for an interruption and added
// to made (outermost first); "" or the sentence that says why not, which names option.
std::string makeFolders(const std::string& option, const std::string& dir,
                        std::vector<std::string>& made);

// The folders made for a run that wrote nothing, removed innermost first.
void removeFolders(std::vector<std::string>& made);

// The folders made are the run's to keep: an interruption no longer removes them.
void keepFolders(std::vector<std::string>& made);

// Removes the temporaries (.view-steps-XXXXXX) a crashed run left in folder, when no live run
// holds the folder; a folder that is not there or cannot be locked is left alone.
void removeLeftovers(const std::string& folder);

// Whether name is what a temporary of this writer is called.
bool isTemporaryName(std::string_view name);

// The sentence for a file that could not be written: "cannot write PATH: REASON", the path
// made printable.
std::string cannotWriteText(const std::string& path, const std::string& reason);
