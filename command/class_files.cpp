#include "class_files.h"

#include "grading.h"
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

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The names in dir of regular files (or links to them) ending in suffix, not hidden, with
// the suffix cut off, sorted byte by byte; false with the reason in error otherwise.
bool namesIn(const std::string& dir, const std::string& suffix, std::vector<std::string>& names,
             std::string& error)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) {
        error = printableText(dir) + ": " + systemError("cannot open the folder");
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name[0] == '.' || !endsWith(name, suffix)) continue;
        // The listing says what most entries are; a link or an unknown one is looked up.
        struct stat info;
        const bool regular = entry->d_type == DT_REG ||
                             ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                              stat(joined(dir, name).c_str(), &info) == 0 && S_ISREG(info.st_mode));
        if (regular) names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return true;
}

// A file's contents for grading: read, missing (not in its folder's listing), or why it
// failed.
FileContents contentsOf(const std::string& path, bool listed)
{
    FileContents file;
    if (!listed) return file;
    std::string error;
    if (readTextFile(path, file.text, error)) {
        file.state = FileContents::State::Read;
    } else {
        file.state = FileContents::State::Failed;
        file.error = error;
    }
    return file;
}

// Writes text to a new file at path whole: false with the reason, and no file, otherwise.
// Messages call the file shown: the name it is written for.
bool writeNewFile(const std::string& path, const std::string& text, const std::string& shown,
                  std::string& error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        error = printableText(shown) + ": " + systemError("cannot create");
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool whole = done == text.size();
    if (!whole) error = printableText(shown) + ": " + systemError("cannot write");
    if (close(fd) != 0 && whole) {
        error = printableText(shown) + ": " + systemError("cannot write");
        unlink(path.c_str());
        return false;
    }
    if (!whole) unlink(path.c_str());
    return whole;
}

// Where a file is first written before it takes its name: beside it, hidden.
std::string temporaryBeside(const std::string& dir, const std::string& name)
{
    return joined(dir, "." + name + "." + std::to_string(getpid()) + ".tmp");
}

// Writes every file (name -> text) into dir, each whole, all or none: each first to a
// hidden temporary beside it, then all renamed; on any failure the temporaries go.
bool writeAllOrNone(const std::string& dir, const std::vector<std::string>& names,
                    const std::vector<std::string>& texts, std::string& error)
{
    std::vector<std::string> written;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string temporary = temporaryBeside(dir, names[i]);
        if (!writeNewFile(temporary, texts[i], joined(dir, names[i]), error)) {
            for (const std::string& t : written) unlink(t.c_str());
            return false;
        }
        written.push_back(temporary);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (rename(written[i].c_str(), joined(dir, names[i]).c_str()) != 0) {
            error = printableText(joined(dir, names[i])) + ": " + systemError("cannot write");
            for (size_t j = i; j < names.size(); ++j) unlink(written[j].c_str());
            return false;
        }
    }
    return true;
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

// Writes each student's feedback as dir/ID.txt, the folder made when missing, all or none;
// false with the reason otherwise.
bool writeFeedback(const std::string& dir, const std::vector<StudentGrade>& grades, std::string& error)
{
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 && mkdir(dir.c_str(), 0777) != 0) {
        error = printableText(dir) + ": " + systemError("cannot make the folder");
        return false;
    }
    std::vector<std::string> names, texts;
    for (const StudentGrade& grade : grades) {
        names.push_back(grade.id + ANSWERS_SUFFIX);
        texts.push_back(feedbackText(grade));
    }
    return writeAllOrNone(dir, names, texts, error);
}

const char* kindName(ProjectionKind kind)
{
    return kind == PROJ_PARALLEL ? "1" : kind == PROJ_PERSPECTIVE ? "2" : "3";
}

}  // namespace

ClassOutcome writeExerciseSet(const ExerciseSetRequest& request)
{
    const RosterReading reading = readRoster(request.roster);
    if (!reading.errors.empty()) return refused(reading.errors);
    const Roster& roster = reading.roster;
    const std::vector<std::string> texts =
        rosterExercises(roster, request.course, request.kind, request.method);
    std::vector<std::string> names;
    for (const std::vector<std::string>& student : roster.students) {
        names.push_back(student[roster.idColumn] + VIEW_SUFFIX);
    }

    const std::string dir = folder(request.out);
    struct stat info;
    const bool existed = stat(dir.c_str(), &info) == 0;
    if (existed && !S_ISDIR(info.st_mode)) {
        return refused({"--out: " + printableText(dir) + " is not a folder"});
    }
    if (existed && !request.force) {
        std::vector<std::string> errors;
        for (const std::string& name : names) {
            if (lstat(joined(dir, name).c_str(), &info) == 0) {
                errors.push_back(printableText(joined(dir, name)) +
                                 ": already there; --force overwrites it");
            }
        }
        if (!errors.empty()) return refused(errors);
    }
    if (!existed && mkdir(dir.c_str(), 0777) != 0) {
        return refused({"--out: " + printableText(dir) + ": " + systemError("cannot make the folder")});
    }
    std::string error;
    if (!writeAllOrNone(dir, names, texts, error)) {
        if (!existed) rmdir(dir.c_str());
        return refused({error});
    }
    const std::string methodName =
        request.method == NormalizationMethod::Textbook ? "textbook" : "documented";
    return {EXIT_DONE, std::to_string(names.size()) +
                           (names.size() == 1 ? " exercise" : " exercises") + " written to " +
                           printableText(dir) + "/, one ID.view per student (kind " +
                           kindName(request.kind) + ", " + methodName + " method)\n"};
}

ClassOutcome gradeClass(const GradeRequest& request)
{
    const std::string exercises = folder(request.exercises), answers = folder(request.answers);
    std::vector<std::string> viewIds, answerIds;
    std::string error;
    if (!namesIn(exercises, VIEW_SUFFIX, viewIds, error) ||
        !namesIn(answers, ANSWERS_SUFFIX, answerIds, error)) {
        return refused({error});
    }

    // The students: the roster's, in its order, or the exercises', sorted by id.
    std::vector<StudentGrade> grades;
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
                notes.push_back(printableText(joined(exercises, id + VIEW_SUFFIX)) +
                                ": not on the roster");
            }
        }
    } else {
        if (viewIds.empty()) {
            return refused({printableText(exercises) + ": no exercises (ID.view) in it"});
        }
        for (const std::string& id : viewIds) {
            StudentGrade grade;
            grade.id = id;
            grades.push_back(grade);
        }
    }
    const std::set<std::string> students(viewIds.begin(), viewIds.end());
    const std::set<std::string> answered(answerIds.begin(), answerIds.end());
    for (const std::string& id : answerIds) {
        if (students.count(id) == 0) {
            notes.push_back(printableText(joined(answers, id + ANSWERS_SUFFIX)) +
                            ": no exercise " + printableText(id + VIEW_SUFFIX));
        }
    }

    int status = EXIT_DONE;
    const std::string shownExercises = printableText(exercises), shownAnswers = printableText(answers);
    for (StudentGrade& grade : grades) {
        const std::string viewPath = joined(exercises, grade.id + VIEW_SUFFIX);
        const std::string answersPath = joined(answers, grade.id + ANSWERS_SUFFIX);
        const std::string shownId = printableText(grade.id);
        StudentGrade graded = gradeStudent(
            grade.id, contentsOf(viewPath, students.count(grade.id) != 0),
            joined(shownExercises, shownId + VIEW_SUFFIX),
            contentsOf(answersPath, answered.count(grade.id) != 0),
            joined(shownAnswers, shownId + ANSWERS_SUFFIX), request.rule);
        graded.rosterFields = std::move(grade.rosterFields);
        grade = std::move(graded);
        if (grade.unreadable) status = EXIT_UNREADABLE;
    }

    if (!request.feedback.empty() && !writeFeedback(folder(request.feedback), grades, error)) {
        return refused({"--feedback: " + error});
    }
    const std::string summary = gradeSummary(grades, notes);
    if (request.summary.empty()) {
        std::fputs(summary.c_str(), stderr);
    } else {
        // Written whole beside its final name, then renamed over it.
        const std::string path = request.summary;
        const size_t slash = path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string temporary = temporaryBeside(dir, name);
        if (!writeNewFile(temporary, summary, path, error)) return refused({"--summary: " + error});
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            const std::string why = systemError("cannot write");
            unlink(temporary.c_str());
            return refused({"--summary: " + printableText(path) + ": " + why});
        }
    }
    return {status, gradeSheetCsv(rosterHeader, grades)};
}
