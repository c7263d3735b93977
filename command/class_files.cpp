#include "class_files.h"

#include "grading.h"
#include "i18n.h"
#include "output_file.h"
#include "quote.h"
#include "roster.h"
#include "viewfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_UNREADABLE = 1;
constexpr int EXIT_BAD_INPUT = 2;

constexpr const char VIEW_SUFFIX[] = ".view";
constexpr const char ANSWERS_SUFFIX[] = ".txt";

// The folder's path without trailing slashes ("/" stays), so that names join with one.
std::string folder(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string joined(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Whether name ends in suffix after at least one byte; with anyCase, ASCII letter case aside.
bool endsWith(const std::string& name, const std::string& suffix, bool anyCase = false)
{
    if (name.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char a = name[name.size() - suffix.size() + i], b = suffix[i];
        if (a != b && !(anyCase && a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b)) return false;
    }
    return true;
}

// One entry of a folder: its name and whether it is a regular file (or a link to one).
struct Entry {
    std::string name;
    bool regular;
};

// Every entry of dir but "." and "..", sorted byte by byte; false with the reason otherwise.
bool entriesOf(const std::string& dir, std::vector<Entry>& entries, std::string& error)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) {
        error = formatText(_("%s: cannot open the folder: %s"), printableText(dir).c_str(),
                           std::strerror(errno));
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The listing says what most entries are; a link or an unknown one is looked up.
        struct stat info;
        const bool regular = entry->d_type == DT_REG ||
                             ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                              stat(joined(dir, name).c_str(), &info) == 0 && S_ISREG(info.st_mode));
        entries.push_back({name, regular});
    }
    closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// The whole file at path into text by open and read alone, as a class's thousands of small
// files are best read (no stdio buffer, no fstat); false when anything goes otherwise (it
// cannot be opened or read, or it is too long), for readTextFile to say why.
bool readPlainly(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    bool read = true;
    text.clear();
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            read = got == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > MAX_VIEW_FILE_BYTES) {
            read = false;
            break;
        }
    }
    close(fd);
    return read;
}

// A file's contents for grading: read, missing (not in its folder's listing), or why it
// failed.
FileContents contentsOf(const std::string& path, bool listed)
{
    FileContents file;
    if (!listed) return file;
    if (readPlainly(path, file.text)) {
        file.state = FileContents::State::Read;
        return file;
    }
    std::string error;
    if (readTextFile(path, file.text, error)) {
        file.state = FileContents::State::Read;
    } else {
        file.state = FileContents::State::Failed;
        file.error = error;
    }
    return file;
}

ClassOutcome refused(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return {EXIT_BAD_INPUT, ""};
}

// The roster at path, read and checked; errors as the reader gives them.
RosterReading readRoster(const std::string& path)
{
    const std::string name = printableText(path);
    std::string text, error;
    if (!readTextFile(path, text, error)) return {{}, {name + ": " + error}};
    return parseRoster(text, name);
}

const char* kindName(ProjectionKind kind)
{
    return kind == PROJ_PARALLEL ? "1" : kind == PROJ_PERSPECTIVE ? "2" : "3";
}

// Makes dir and every missing folder above it, each added to made (outermost first);
// "" or the sentence that says why not. option names the option in the message.
std::string makeFolders(const std::string& option, const std::string& dir,
                        std::vector<std::string>& made)
{
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        const std::string prefix = dir.substr(0, at);
        struct stat info;
        if (stat(prefix.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            return formatText(_("%s: %s is not a folder"), option.c_str(),
                              printableText(prefix).c_str());
        }
        if (mkdir(prefix.c_str(), 0777) != 0) {
            return formatText(_("%s: cannot make the folder %s: %s"), option.c_str(),
                              printableText(prefix).c_str(), std::strerror(errno));
        }
        made.push_back(prefix);
    }
    return "";
}

// The folders made for a run that wrote nothing, removed innermost first.
void removeFolders(const std::vector<std::string>& made)
{
    for (auto f = made.rbegin(); f != made.rend(); ++f) rmdir(f->c_str());
}

// Writes each student's feedback as dir/ID.txt, every missing folder made, all or none;
// false with the sentence that says why otherwise, which names --feedback.
bool writeFeedback(const std::string& dir, const std::vector<StudentGrade>& grades, std::string& error)
{
    std::vector<std::string> made;
    error = makeFolders("--feedback", dir, made);
    if (!error.empty()) {
        removeFolders(made);
        return false;
    }
    std::vector<PendingFile> pending(grades.size());
    for (size_t g = 0; g < grades.size(); ++g) {
        const std::string path = joined(dir, grades[g].id + ANSWERS_SUFFIX);
        const std::string reason = prepareFile(path, feedbackText(grades[g]), Overwrite::Replace, pending[g]);
        if (!reason.empty()) {
            for (size_t p = 0; p < g; ++p) discardFile(pending[p]);
            removeFolders(made);
            error = "--feedback: " + cannotWriteText(path, reason);
            return false;
        }
    }
    for (size_t g = 0; g < pending.size(); ++g) {
        const std::string reason = commitFile(pending[g]);
        if (!reason.empty()) {
            for (size_t p = g + 1; p < pending.size(); ++p) discardFile(pending[p]);
            error = "--feedback: " + cannotWriteText(pending[g].path, reason);
            return false;
        }
    }
    return true;
}

// Whether path is a regular file (through its links) holding exactly text.
bool holdsExactly(const std::string& path, const std::string& text)
{
    std::string held, error;
    return readTextFile(path, held, error) && held == text;
}

// A file of an exercise set: where it goes and what it holds.
struct SetFile {
    std::string path;
    std::string text;
    std::string option;  // for a made file: the option that names it; empty for an exercise or key
};

// The exercise's answer key: its reports, exactly as view-steps prints them for the file.
std::string answerKey(const std::string& exercise)
{
    const ViewReading reading = parseViewText(exercise, "exercise");
    ViewNormalization n;
    buildNormalization(reading.settings.view, reading.settings.kind, reading.settings.method, n);
    return viewNormalizationText(n);
}

}  // namespace

ClassOutcome writeExerciseSet(const ExerciseSetRequest& request)
{
    const RosterReading reading = readRoster(request.roster);
    if (!reading.errors.empty()) return refused(reading.errors);
    const Roster& roster = reading.roster;
    const std::vector<std::string> texts =
        rosterExercises(roster, request.course, request.kind, request.method);
    const std::string out = folder(request.out), keys = folder(request.keys);
    std::vector<SetFile> files;
    for (size_t s = 0; s < roster.students.size(); ++s) {
        const std::string& id = roster.students[s][roster.idColumn];
        files.push_back({joined(out, id + VIEW_SUFFIX), texts[s], ""});
        if (!request.keys.empty()) {
            files.push_back({joined(keys, id + ANSWERS_SUFFIX), answerKey(texts[s]), ""});
        }
    }

    std::vector<ExerciseSetRequest::MadeFile> made;
    std::string madeSaid;
    if (request.more) {
        std::string error;
        if (!request.more(roster, texts, made, madeSaid, error)) return refused({error});
    }

    // Files already there: the same contents are left alone; other contents only with force.
    std::vector<std::string> errors;
    std::vector<const SetFile*> toWrite;
    size_t unchanged = 0;
    for (const SetFile& file : files) {
        struct stat info;
        if (stat(file.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (holdsExactly(file.path, file.text)) {
                ++unchanged;
                continue;
            }
            if (!request.force) {
                errors.push_back(formatText(_("%s: already there with other contents; --force "
                                              "replaces it"),
                                            printableText(file.path).c_str()));
                continue;
            }
        }
        toWrite.push_back(&file);
    }
    if (!errors.empty()) return refused(errors);
    // The made files replace whatever is at their paths.
    std::vector<SetFile> madeFiles;
    for (ExerciseSetRequest::MadeFile& m : made) {
        madeFiles.push_back({m.path, std::move(m.bytes), m.option});
    }
    for (const SetFile& file : madeFiles) toWrite.push_back(&file);

    std::vector<std::string> folders;
    std::string error = makeFolders("--out", out, folders);
    if (error.empty() && !request.keys.empty()) error = makeFolders("--keys", keys, folders);
    if (!error.empty()) {
        removeFolders(folders);
        return refused({error});
    }
    // Every file first written beside its place, then all put in place, or none.
    const Overwrite overwrite = request.force ? Overwrite::Replace : Overwrite::Never;
    std::vector<PendingFile> pending(toWrite.size());
    auto abandon = [&](size_t prepared) {
        for (size_t p = 0; p < prepared; ++p) discardFile(pending[p]);
        removeFolders(folders);
    };
    for (size_t f = 0; f < toWrite.size(); ++f) {
        const SetFile& file = *toWrite[f];
        const std::string reason = prepareFile(
            file.path, file.text, file.option.empty() ? overwrite : Overwrite::Replace, pending[f]);
        if (!reason.empty()) {
            abandon(f);
            const std::string said = cannotWriteText(file.path, reason);
            return refused({file.option.empty() ? said : file.option + ": " + said});
        }
    }

    const size_t exercises = roster.students.size();
    const std::string methodName =
        request.method == NormalizationMethod::Textbook ? "textbook" : "documented";
    std::string said = formatText(P_("%zu exercise written to %s/, one ID.view per student (kind "
                                     "%s, %s method)",
                                     "%zu exercises written to %s/, one ID.view per student (kind "
                                     "%s, %s method)",
                                     exercises),
                                  exercises, printableText(out).c_str(), kindName(request.kind),
                                  methodName.c_str()) + "\n";
    if (!request.keys.empty()) {
        said += formatText(P_("%zu answer key written to %s/, one ID.txt per student",
                              "%zu answer keys written to %s/, one ID.txt per student", exercises),
                           exercises, printableText(keys).c_str()) + "\n";
    }
    if (unchanged > 0) {
        said += formatText(P_("%zu of them was already there with the same contents, left as it was",
                              "%zu of them were already there with the same contents, left as they were",
                              unchanged),
                           unchanged) + "\n";
    }
    said += madeSaid;
    if (request.announce && !request.announce(said)) {
        abandon(pending.size());
        return {EXIT_BAD_INPUT, ""};
    }
    for (size_t f = 0; f < pending.size(); ++f) {
        const std::string reason = commitFile(pending[f]);
        if (!reason.empty()) {
            for (size_t p = f + 1; p < pending.size(); ++p) discardFile(pending[p]);
            const std::string said = cannotWriteText(pending[f].path, reason);
            return refused({toWrite[f]->option.empty() ? said : toWrite[f]->option + ": " + said});
        }
    }
    return {EXIT_DONE, ""};
}

ClassOutcome gradeClass(const GradeRequest& request)
{
    const std::string exercises = folder(request.exercises), answers = folder(request.answers);
    std::vector<Entry> viewEntries, answerEntries;
    std::string error;
    if (!entriesOf(exercises, viewEntries, error) || !entriesOf(answers, answerEntries, error)) {
        return refused({error});
    }
    std::vector<std::string> viewIds;
    for (const Entry& e : viewEntries) {
        if (e.regular && e.name[0] != '.' && endsWith(e.name, VIEW_SUFFIX)) {
            viewIds.push_back(e.name.substr(0, e.name.size() - std::strlen(VIEW_SUFFIX)));
        }
    }
    const std::set<std::string> students(viewIds.begin(), viewIds.end());

    // The answers: ID.txt in any letter case, ID.txt itself first when both are there;
    // every other entry grades no student and is said so.
    std::map<std::string, std::string> answerFiles;  // id -> the file's name
    std::vector<std::string> notGraded;
    for (const bool exactFirst : {true, false}) {
        for (const Entry& e : answerEntries) {
            if (!e.regular || e.name[0] == '.' || !endsWith(e.name, ANSWERS_SUFFIX, true)) continue;
            if (endsWith(e.name, ANSWERS_SUFFIX) != exactFirst) continue;
            const std::string id = e.name.substr(0, e.name.size() - std::strlen(ANSWERS_SUFFIX));
            if (students.count(id) == 0) continue;
            answerFiles.emplace(id, e.name);
        }
    }
    std::set<std::string> used;
    for (const auto& [id, name] : answerFiles) used.insert(name);

    // The students: the roster's, in its order, or the exercises', sorted by id.
    std::vector<StudentGrade> grades;
    grades.reserve(viewIds.size());
    std::vector<std::string> rosterHeader, notes;
    if (!request.roster.empty()) {
        const RosterReading reading = readRoster(request.roster);
        if (!reading.errors.empty()) return refused(reading.errors);
        const Roster& roster = reading.roster;
        for (size_t c = 0; c < roster.header.size(); ++c) {
            if (c != roster.idColumn) rosterHeader.push_back(roster.header[c]);
        }
        std::set<std::string> onRoster;
        for (const std::vector<std::string>& student : roster.students) {
            StudentGrade grade;
            grade.id = student[roster.idColumn];
            for (size_t c = 0; c < student.size(); ++c) {
                if (c != roster.idColumn) grade.rosterFields.push_back(student[c]);
            }
            onRoster.insert(grade.id);
            grades.push_back(grade);
        }
        for (const std::string& id : viewIds) {
            if (onRoster.count(id) == 0) {
                notes.push_back(formatText(_("%s: not on the roster"),
                                           printableText(joined(exercises, id + VIEW_SUFFIX)).c_str()));
            }
        }
    } else {
        if (viewIds.empty()) {
            return refused({formatText(_("%s: no exercises (ID.view) in it"),
                                       printableText(exercises).c_str())});
        }
        for (const std::string& id : viewIds) {
            StudentGrade grade;
            grade.id = id;
            grades.push_back(grade);
        }
    }
    for (const Entry& e : answerEntries) {
        if (used.count(e.name) != 0) continue;
        const std::string shown = printableText(joined(answers, e.name));
        const bool answersName = e.regular && e.name[0] != '.' && endsWith(e.name, ANSWERS_SUFFIX, true);
        const std::string id = e.name.substr(0, e.name.size() - std::strlen(ANSWERS_SUFFIX));
        if (!answersName) {
            notes.push_back(formatText(_("%s: not an answers file (ID.txt)"), shown.c_str()));
        } else if (answerFiles.count(id) != 0) {
            notes.push_back(formatText(_("%s: %s is graded for the same student"), shown.c_str(),
                                       printableText(answerFiles.at(id)).c_str()));
        } else {
            notes.push_back(formatText(_("%s: no exercise %s"), shown.c_str(),
                                       printableText(id + VIEW_SUFFIX).c_str()));
        }
    }

    int status = EXIT_DONE;
    const std::string shownExercises = printableText(exercises), shownAnswers = printableText(answers);
    for (StudentGrade& grade : grades) {
        const auto answered = answerFiles.find(grade.id);
        const std::string answersName =
            answered != answerFiles.end() ? answered->second : grade.id + ANSWERS_SUFFIX;
        const std::string shownId = printableText(grade.id);
        StudentGrade graded = gradeStudent(
            grade.id, contentsOf(joined(exercises, grade.id + VIEW_SUFFIX), students.count(grade.id) != 0),
            joined(shownExercises, shownId + VIEW_SUFFIX),
            contentsOf(joined(answers, answersName), answered != answerFiles.end()),
            joined(shownAnswers, printableText(answersName)), request.rule);
        graded.rosterFields = std::move(grade.rosterFields);
        grade = std::move(graded);
        if (grade.unreadable) status = EXIT_UNREADABLE;
    }

    if (!request.feedback.empty() && !writeFeedback(folder(request.feedback), grades, error)) {
        return refused({error});
    }
    const std::string summary = gradeSummary(grades, notes);
    if (request.summary.empty()) {
        std::fputs(summary.c_str(), stderr);
    } else if (const std::string reason = writeWholeFile(request.summary, summary); !reason.empty()) {
        return refused({"--summary: " + cannotWriteText(request.summary, reason)});
    }
    return {status, gradeSheetCsv(rosterHeader, grades)};
}
