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
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Whether a regular file already at the path may be replaced.
enum class Overwrite {
    Replace,  // the usual: the new contents take the path's place
    Never,    // an existing file (or a link to one) is an error, "File exists"
};

// A file written as far as its temporary, not yet in its place: several files can be made
// ready and then all put in place, or all discarded. What is written through (a FIFO, a
// device) cannot wait or be taken back: it is written when prepared.
struct PendingFile {
    std::string path;       // as the user gave it, for messages
    std::string target;     // where the bytes go: path with its links followed
    std::string temporary;  // the written temporary; empty when written through
    bool through = false;   // written through already, when prepared
    Overwrite overwrite = Overwrite::Replace;
};

// Makes bytes ready to be the contents of path: "" and pending filled, or the reason it
// cannot be written (strerror's text or "it is a folder"), with nothing left behind.
std::string prepareFile(const std::string& path, std::string_view bytes, Overwrite overwrite,
                        PendingFile& pending);

// Puts a prepared file in its place (or writes it through): "" or the reason, the
// temporary removed either way.
std::string commitFile(PendingFile& pending);

// Removes a prepared file's temporary; the path is left as it was.
void discardFile(PendingFile& pending);

// prepareFile then commitFile: "" once bytes are the whole contents of path, else the
// reason, the path as it was.
std::string writeWholeFile(const std::string& path, std::string_view bytes,
                           Overwrite overwrite = Overwrite::Replace);

// Hands one piece of a file being made to where it goes: "" or the reason it cannot be written.
using WritePiece = std::function<std::string(std::string_view piece)>;

// writeWholeFile for a file too large to hold: make hands the pieces, in order, to the
// writer it is given, and returns false (stopping) when it cannot make them or a piece was
// refused. "" once the pieces are the whole contents of path; else the reason a piece could
// not be written, or "" with made false when make stopped by itself; the path as it was,
// and no temporary left, either way (a path written through keeps what reached it).
std::string writeFileAsMade(const std::string& path, const std::function<bool(const WritePiece&)>& make,
                            bool& made);

// The sentence for a file that could not be written: "cannot write PATH: REASON", the path
// made printable.
std::string cannotWriteText(const std::string& path, const std::string& reason);
