// What a run writes, planned before anything is: every output beside every input of the run,
// so that no output lands on an input, and all the outputs written or none.
//
// An output is a file, or a folder (made with every missing folder above it) and the files
// it will hold; an input is a file or a folder the run reads, a folder with every entry in
// it. They are compared by the file on disk (device and inode, links followed), whatever the
// spelling: "answers", "./answers/" and a link to it are one folder, and a hard link to the
// roster is the roster.
#pragma once

#include "output_file.h"

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class OutputPlan {
public:
    // A file or a folder the run reads; option names it in messages ("--answers"; empty: the
    // view file). A path that is not there is no input.
    void reads(const std::string& option, const std::string& path);
    // A folder the files below it go into, made with every missing folder above it.
    void makes(const std::string& option, const std::string& folder);
    // A file and its whole contents; option names it in messages, and with said heads the
    // sentence of a file that cannot be written (an exercise set's files go without).
    void writes(const std::string& option, const std::string& path, std::string bytes,
                Overwrite overwrite = Overwrite::Replace, bool said = true);

    // The sentence that names an output and the input it would replace, or two outputs that
    // are one file, or "".
    std::string clash();
    // Every file written and put in place: "" (then keep or takeBack), or the sentence that
    // says why not, with nothing written, no temporary and no folder made left. A clash is
    // said before anything is written. On a terminal, a long run shows its progress on stderr.
    std::string put();
    // What put wrote is final.
    void keep();
    // What put wrote is undone: every file as it was, the folders made removed.
    void takeBack();
    // Files written through (a FIFO, a device) cannot be taken back.
    ~OutputPlan();

private:
    struct Identity {
        dev_t dev;
        ino_t ino;
        bool operator<(const Identity& other) const
        {
            return dev != other.dev ? dev < other.dev : ino < other.ino;
        }
    };
    struct Input {
        std::string option;
        std::string path;  // the file, or the folder's entry, as read
        bool folder;
    };
    struct File {
        std::string option;
        std::string path;
        std::string bytes;
        Overwrite overwrite;
        bool said;
    };
    void showProgress(size_t done, size_t total);

    std::vector<Input> inputs_;
    std::vector<std::pair<std::string, std::string>> folders_;  // option, folder
    std::vector<File> files_;
    std::vector<PendingFile> pending_;
    std::vector<std::string> made_;
    bool checked_ = false;
    std::string clash_;
    std::chrono::steady_clock::time_point started_, shown_;
    bool terminal_ = false;  // stderr is a terminal, where progress is shown
    bool showing_ = false;
};

// The folder's path without trailing slashes ("/" stays), so that names join with one.
std::string folderPath(std::string path);

// dir and name joined by one slash.
std::string joinedPath(const std::string& dir, const std::string& name);
