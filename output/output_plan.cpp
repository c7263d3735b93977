/*
 * Collects the inputs and outputs of a run, refuses the plan if an output would land on an input
 * or on another output, then writes all files as one unit that can be undone. Paths are first
 * recorded in inputs_, folders_ and files_; clash compares them by device and inode, and put calls
 * it before touching the disk. put then makes the folders, prepares each file, flushes them
 * together and commits them one by one, keeping its undo state in pending_ and made_. After a
 * successful put that state waits for keep or takeBack, and the destructor settles for keep.
 */
#include "output_plan.h"

#include "i18n.h"
#include "quote.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

// A run shows its progress once it has taken this long, and then this often.
constexpr auto PROGRESS_AFTER = std::chrono::seconds(2);
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(200);

// The files a plan writes, in the order they are put in place: files first, then what is
// written through, which cannot be taken back if a later file failed.
std::vector<size_t> commitOrder(const std::vector<PendingFile>& pending)
{
    // The indices returned serve both pending and the plan's files_, which run in parallel. With
    // through set to {false, true, false} the order is 0, 2, 1.
    std::vector<size_t> order;
    for (const bool through : {false, true}) {
        for (size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].through == through) order.push_back(i);
        }
    }
    return order;
}

// The message of a file that could not be written: "OPTION: cannot write ..." or without
// the option when it is not said.
std::string failedText(const std::string& option, bool said, const std::string& path,
                       const std::string& reason)
{
    const std::string text = cannotWriteText(path, reason);
    return said && !option.empty() ? option + ": " + text : text;
}

}  // namespace

std::string folderPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "answers//" becomes "answers", "//" becomes "/", and an empty path stays empty because the
    // size test comes before back().
    return path;
}

std::string joinedPath(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void OutputPlan::reads(const std::string& option, const std::string& path)
{
    // The false is provisional: clash looks at the disk and records the path as a folder if it is
    // one.
    if (!path.empty()) inputs_.push_back({option, path, false});
}

void OutputPlan::makes(const std::string& option, const std::string& folder)
{
    folders_.emplace_back(option, folderPath(folder));
}

void OutputPlan::writes(const std::string& option, const std::string& path, std::string bytes,
                        Overwrite overwrite, bool said)
{
    files_.push_back({option, path, std::move(bytes), overwrite, said});
}

// The inputs as found on disk: each file, each folder and every entry in it.
std::string OutputPlan::clash()
{
    // The answer is worked out once and remembered, so put does not scan again after an earlier
    // call. Every reads, makes and writes must therefore come before the first clash.
    if (checked_) return clash_;
    checked_ = true;
    // emplace leaves an existing key alone, so a file reached through two inputs is reported under
    // the option that was recorded first.
    std::map<Identity, Input> found;
    for (const Input& input : inputs_) {
        struct stat info;
        if (stat(input.path.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) found.emplace(Identity{info.st_dev, info.st_ino}, input);
        if (!S_ISDIR(info.st_mode)) continue;
        found.emplace(Identity{info.st_dev, info.st_ino}, Input{input.option, input.path, true});
        DIR* listing = opendir(input.path.c_str());
        if (listing == nullptr) continue;
        const std::string folder = folderPath(input.path);
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat file;
            if (entry->d_type == DT_REG) {
                // The listing's inode, on the folder's device: no look-up for most entries.
                file.st_dev = info.st_dev;
                file.st_ino = entry->d_ino;
            } else if (fstatat(dirfd(listing), entry->d_name, &file, 0) != 0 || !S_ISREG(file.st_mode)) {
                // Reached for links and for entries whose type the listing does not tell. The flag
                // 0 makes fstatat follow links, so a link counts as the regular file it points to,
                // while subfolders are passed over.
                continue;
            }
            found.emplace(Identity{file.st_dev, file.st_ino},
                          Input{input.option, joinedPath(folder, name), false});
        }
        closedir(listing);
    }
    for (const auto& [option, folder] : folders_) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        const auto input = found.find(Identity{info.st_dev, info.st_ino});
        // Only the input folder itself counts here; a made folder that exists but is no input
        // folder goes on to the file checks below.
        if (input == found.end() || !input->second.folder) continue;
        clash_ = formatText(_("%s %s would write into %s, the folder that %s reads; nothing was "
                              "written"),
                            option.c_str(), printableText(folder).c_str(),
                            printableText(input->second.path).c_str(), input->second.option.c_str());
        return clash_;
    }
    for (const File& file : files_) {
        struct stat info;
        if (stat(file.path.c_str(), &info) != 0) continue;
        const auto input = found.find(Identity{info.st_dev, info.st_ino});
        if (input == found.end() || input->second.folder) continue;
        const std::string shown = printableText(file.path), read = printableText(input->second.path);
        clash_ = input->second.option.empty()
                     ? formatText(_("%s %s would replace the view file %s; nothing was written"),
                                  file.option.c_str(), shown.c_str(), read.c_str())
                     : formatText(_("%s %s would replace %s, which %s reads; nothing was written"),
                                  file.option.c_str(), shown.c_str(), read.c_str(),
                                  input->second.option.c_str());
        return clash_;
    }
    // Two outputs that are one file: the file as it is, or where a new one would be made.
    std::map<Identity, size_t> existing;
    std::map<std::pair<Identity, std::string>, size_t> made;
    std::map<std::string, Identity> folders;
    for (size_t f = 0; f < files_.size(); ++f) {
        const File& file = files_[f];
        struct stat info;
        // Staying equal to f means no earlier output shares this file.
        size_t other = f;
        if (stat(file.path.c_str(), &info) == 0) {
            // A FIFO or a device may be named by several outputs, since nothing there is replaced.
            if (!S_ISREG(info.st_mode)) continue;
            // emplace returns the entry already there when the key is taken: if files 0 and 2 are
            // hard links to one file, f = 2 gets back 0 and the clash is found.
            other = existing.emplace(Identity{info.st_dev, info.st_ino}, f).first->second;
        } else {
            const std::string folder = folderOf(file.path);
            auto known = folders.find(folder);
            if (known == folders.end()) {
                if (stat(folder.c_str(), &info) != 0) continue;
                known = folders.emplace(folder, Identity{info.st_dev, info.st_ino}).first;
            }
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
            // is the name.
            const std::string name = file.path.substr(file.path.find_last_of('/') + 1);
            other = made.emplace(std::make_pair(known->second, name), f).first->second;
        }
        if (other == f) continue;
        clash_ = formatText(_("%s %s and %s %s would be one file; nothing was written"),
                            files_[other].option.c_str(), printableText(files_[other].path).c_str(),
                            file.option.c_str(), printableText(file.path).c_str());
        return clash_;
    }
    return clash_;
}

void OutputPlan::showProgress(size_t done, size_t total)
{
    const auto now = std::chrono::steady_clock::now();
    if (!terminal_ || now - started_ < PROGRESS_AFTER || (showing_ && now - shown_ < PROGRESS_EVERY)) return;
    showing_ = true;
    shown_ = now;
    const size_t files = files_.size();
    // Whole percent, rounded down: 2 steps done of 12 give 200 / 12 = 16. The total is 0 for a
    // plan without files, hence the guard against dividing by it.
    const int percent = static_cast<int>(100 * done / (total == 0 ? 1 : total));
    std::fprintf(stderr, "\r%s",
                 formatText(P_("writing %zu file: %d%%", "writing %zu files: %d%%", files), files, percent)
                     .c_str());
    std::fflush(stderr);
}

std::string OutputPlan::put()
{
    started_ = std::chrono::steady_clock::now();
    terminal_ = isatty(STDERR_FILENO) != 0;
    if (std::string said = clash(); !said.empty()) return said;
    // Every return after the writing has begun goes through here, so that a progress line is
    // blanked before the caller prints anything.
    auto cleared = [this](const std::string& error) {
        if (showing_) std::fprintf(stderr, "\r%*s\r", 60, "");
        showing_ = false;
        return error;
    };
    for (const auto& [option, folder] : folders_) {
        std::string error = makeFolders(option, folder, made_);
        if (!error.empty()) {
            removeFolders(made_);
            return error;
        }
    }
    // What a crashed run left where these files go is gone before they are written.
    std::set<std::string> places;
    for (const auto& [option, folder] : folders_) places.insert(folder);
    for (const File& file : files_) places.insert(folderOf(file.path));
    for (const std::string& place : places) removeLeftovers(place);

    // Three steps for each file: written beside its place, flushed, put in place.
    const size_t total = 3 * files_.size();
    // One slot for each file at the same index, which lets a failure in pending_ be named through
    // files_.
    pending_.assign(files_.size(), PendingFile{});
    for (size_t f = 0; f < files_.size(); ++f) {
        File& file = files_[f];
        const std::string reason = prepareFile(file.path, file.bytes, file.overwrite, pending_[f]);
        if (!reason.empty()) {
            // Drops the failed slot and the untouched ones after it: a failure at f = 2 leaves
            // slots 0 and 1 for takeBack.
            pending_.resize(f);
            takeBack();
            return cleared(failedText(file.option, file.said, file.path, reason));
        }
        // The contents are released as soon as they are prepared, to hold down memory; the plan
        // cannot write them a second time.
        file.bytes.clear();
        file.bytes.shrink_to_fit();
        showProgress(f + 1, total);
    }
    size_t failed = 0;
    if (const std::string reason = flushFiles(pending_, failed); !reason.empty()) {
        const File& file = files_[failed];
        takeBack();
        return cleared(failedText(file.option, file.said, file.path, reason));
    }
    showProgress(2 * files_.size(), total);
    std::set<std::string> targets;
    size_t done = 0;
    // A failure here takes back the files already committed along with those still waiting, as
    // both are in pending_.
    for (const size_t f : commitOrder(pending_)) {
        if (const std::string reason = commitFile(pending_[f], false); !reason.empty()) {
            const File& file = files_[f];
            takeBack();
            return cleared(failedText(file.option, file.said, file.path, reason));
        }
        if (!pending_[f].through) targets.insert(folderOf(pending_[f].target));
        showProgress(2 * files_.size() + ++done, total);
    }
    // Folders are synced after the last commit, and the set makes that once for each folder
    // however many files it received.
    syncFolders({targets.begin(), targets.end()});
    return cleared("");
}

void OutputPlan::keep()
{
    // Emptying pending_ afterwards leaves the destructor's own keep no files to handle.
    for (PendingFile& p : pending_) keepFile(p);
    pending_.clear();
    keepFolders(made_);
}

void OutputPlan::takeBack()
{
    // Undone last to first, and the folders only afterwards, since a folder must be empty before
    // it can be removed. The test i-- > 0 compares before it decrements, so the unsigned index
    // stops cleanly at 0.
    for (size_t i = pending_.size(); i-- > 0;) takeBackFile(pending_[i]);
    pending_.clear();
    removeFolders(made_);
}

OutputPlan::~OutputPlan()
{
    keep();
}
