#include "class_files.h"

#include "exit_status.h"
#include "grading.h"
#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "output_file.h"
#include "output_plan.h"
#include "quote.h"
#include "roster.h"
#include "roster_file.h"
#include "viewfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

constexpr const char VIEW_SUFFIX[] = ".view";
constexpr const char ANSWERS_SUFFIX[] = ".txt";
constexpr const char XLSX_SUFFIX[] = ".xlsx";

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

// A file name's stem as the id it stands for: composed and folded as idKey has it, so that
// "ZOË" and "zoë" are one student.
std::string nameKey(const std::string& stem)
{
    return idKey(stem);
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

// The roster at path, read and checked, its ids in the column idColumn names (or the usual
// ones); errors as the reader gives them.
RosterReading readRoster(const std::string& path, const std::string& idColumn)
{
    return readRosterFile(path, idColumn);
}

const char* kindName(ProjectionKind kind)
{
    return kind == PROJ_PARALLEL ? "1" : kind == PROJ_PERSPECTIVE ? "2" : "3";
}

// Each student's feedback as dir/ID.txt, into the plan: the folder made if missing.
void planFeedback(OutputPlan& plan, const std::string& dir, const std::vector<StudentGrade>& grades)
{
    plan.makes("--feedback", dir);
    for (const StudentGrade& grade : grades) {
        plan.writes("--feedback", joined(dir, grade.id + ANSWERS_SUFFIX), feedbackText(grade));
    }
}

// The grade sheet as an .xlsx workbook's bytes, the spreadsheet rule kept (a field a
// spreadsheet would run starts with '); false with the reason otherwise. The spreadsheet
// module writes the workbook into an anonymous file in memory, which is read back here,
// so that the safe writer puts the whole of it in place or nothing.
bool workbookBytes(const GradeSheet& sheet, std::string& bytes, std::string& error)
{
    auto write = reinterpret_cast<XlsxEntry>(loadModuleEntry(XLSX_MODULE, XLSX_ENTRY, error));
    if (write == nullptr) return false;
    const size_t rows = sheet.records.size(), columns = sheet.number.size();
    std::vector<std::string> texts;
    texts.reserve(rows * columns);
    for (const std::vector<std::string>& record : sheet.records) {
        for (const std::string& field : record) {
            // XML takes no control character but tab and line ends, and only UTF-8.
            std::string plain = field;
            for (char& c : plain) {
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            }
            texts.push_back(spreadsheetSafe(printableText(plain) == plain ? field : printableText(field)));
        }
    }
    std::vector<const char*> cells;
    for (const std::string& text : texts) cells.push_back(text.c_str());
    std::vector<unsigned char> numbers(sheet.number.begin(), sheet.number.end());
    const int fd = memfd_create("view-steps-sheet.xlsx", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The sheet's name is read by a person, as its column names are: it speaks their language.
    XlsxRequest request{path.c_str(), cells.data(), numbers.data(), rows, columns, _("Grades"), {}};
    bool written = write(&request) == 0;
    if (!written) error = request.error;
    bytes.clear();
    char buffer[65536];
    ssize_t got = 0;
    if (written && lseek(fd, 0, SEEK_SET) == 0) {
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    }
    if (written && (got < 0 || bytes.empty())) {
        written = false;
        error = std::strerror(errno);
    }
    close(fd);
    return written;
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
    const RosterReading reading = readRoster(request.roster, request.idColumn);
    if (!reading.errors.empty()) return refused(reading.errors);
    const Roster& roster = reading.roster;
    const std::vector<std::string> texts =
        rosterExercises(roster, request.course, request.kind, request.method);
    const std::string out = folder(request.out), keys = folder(request.keys);
    std::vector<SetFile> files;
    for (size_t s = 0; s < roster.students.size(); ++s) {
        const std::string& id = roster.students[s][roster.idColumn];
        files.push_back({joined(out, id + VIEW_SUFFIX), texts[s], "--out"});
        if (!request.keys.empty()) {
            files.push_back({joined(keys, id + ANSWERS_SUFFIX), answerKey(texts[s]), "--keys"});
        }
    }

    OutputPlan plan;
    plan.reads("--exercise-set", request.roster);
    plan.makes("--out", out);
    if (!request.keys.empty()) plan.makes("--keys", keys);
    std::vector<ExerciseSetRequest::MadeFile> made;
    std::string madeSaid;
    if (request.more) {
        std::string error;
        if (!request.more(roster, texts, made, madeSaid, error)) return refused({error});
    }

    // Files already there: the same contents are left alone; other contents only with force.
    std::vector<std::string> errors;
    std::vector<SetFile*> toWrite;
    size_t unchanged = 0;
    for (SetFile& file : files) {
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
    const Overwrite overwrite = request.force ? Overwrite::Replace : Overwrite::Never;
    for (SetFile* file : toWrite) {
        plan.writes(file->option, file->path, std::move(file->text), overwrite, false);
    }
    for (ExerciseSetRequest::MadeFile& m : made) plan.writes(m.option, m.path, std::move(m.bytes));

    // Every file first written beside its place, then all put in place, or none; said once
    // they are in place, and taken back when that cannot be said.
    if (const std::string error = plan.put(); !error.empty()) return refused({error});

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
    if (toWrite.empty()) {
        said = formatText(P_("nothing written: the %zu file was already there with the same contents",
                             "nothing written: all %zu files were already there with the same contents",
                             unchanged),
                          unchanged) + "\n";
    } else if (unchanged > 0) {
        said += formatText(P_("%zu of them was already there with the same contents, left as it was",
                              "%zu of them were already there with the same contents, left as they were",
                              unchanged),
                           unchanged) + "\n";
    }
    said += madeSaid;
    if (request.announce && !request.announce(said)) {
        plan.takeBack();
        return {EXIT_BAD_INPUT, ""};
    }
    plan.keep();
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
    // Each id's exercise, by the name's stem: the id itself, or else the one name that is the
    // id in another letter case or Unicode form.
    std::map<std::string, std::string> viewOf, viewByKey;  // id -> stem; key -> the first stem
    for (const std::string& stem : viewIds) viewByKey.emplace(nameKey(stem), stem);
    const std::set<std::string> stems(viewIds.begin(), viewIds.end());
    auto findView = [&](const std::string& id) {
        if (stems.count(id) != 0) return viewOf[id] = id;
        const auto found = viewByKey.find(nameKey(id));
        if (found != viewByKey.end()) viewOf[id] = found->second;
        return found != viewByKey.end() ? found->second : std::string();
    };

    // The students: the roster's, in its order, or the exercises', sorted by id.
    std::vector<StudentGrade> grades;
    grades.reserve(viewIds.size());
    std::vector<std::string> rosterHeader, notes;
    if (!request.roster.empty()) {
        const RosterReading reading = readRoster(request.roster, request.idColumn);
        if (!reading.errors.empty()) return refused(reading.errors);
        const Roster& roster = reading.roster;
        for (size_t c = 0; c < roster.header.size(); ++c) {
            if (c != roster.idColumn) rosterHeader.push_back(roster.header[c]);
        }
        std::set<std::string> onRoster;  // the stems of the roster's exercises
        for (const std::vector<std::string>& student : roster.students) {
            StudentGrade grade;
            grade.id = student[roster.idColumn];
            for (size_t c = 0; c < student.size(); ++c) {
                if (c != roster.idColumn) grade.rosterFields.push_back(student[c]);
            }
            onRoster.insert(findView(grade.id));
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
            grade.id = findView(id);
            grades.push_back(grade);
        }
    }

    // The answers: ID.txt for a student with an exercise, the name in any letter case or
    // Unicode form, ID.txt itself first, then the names exactly as the id, then the others;
    // every other entry grades no student and is said so.
    std::map<std::string, std::string> studentByKey;  // key -> id
    for (const StudentGrade& grade : grades) {
        if (viewOf.count(grade.id) != 0) studentByKey.emplace(nameKey(grade.id), grade.id);
    }
    auto isAnswers = [](const Entry& e) {
        return e.regular && e.name[0] != '.' && endsWith(e.name, ANSWERS_SUFFIX, true);
    };
    auto stemOf = [](const std::string& name) { return name.substr(0, name.size() - std::strlen(ANSWERS_SUFFIX)); };
    std::map<std::string, std::string> answerFiles;  // id -> the file's name
    for (const int pass : {0, 1, 2}) {
        for (const Entry& e : answerEntries) {
            if (!isAnswers(e)) continue;
            const std::string stem = stemOf(e.name);
            const auto student = studentByKey.find(nameKey(stem));
            if (student == studentByKey.end()) continue;
            const bool exactId = student->second == stem;
            const int rank = exactId ? (endsWith(e.name, ANSWERS_SUFFIX) ? 0 : 1) : 2;
            if (rank == pass) answerFiles.emplace(student->second, e.name);
        }
    }
    std::set<std::string> used;
    for (const auto& [id, name] : answerFiles) used.insert(name);
    for (const Entry& e : answerEntries) {
        if (used.count(e.name) != 0) continue;
        const std::string shown = printableText(joined(answers, e.name));
        const std::string stem = stemOf(e.name);
        const auto student = studentByKey.find(nameKey(stem));
        if (!isAnswers(e)) {
            notes.push_back(formatText(_("%s: not an answers file (ID.txt)"), shown.c_str()));
        } else if (student != studentByKey.end()) {
            notes.push_back(formatText(_("%s: %s is graded for the same student"), shown.c_str(),
                                       printableText(answerFiles.at(student->second)).c_str()));
        } else {
            notes.push_back(formatText(_("%s: no exercise %s"), shown.c_str(),
                                       printableText(stem + VIEW_SUFFIX).c_str()));
        }
    }

    int status = EXIT_DONE;
    const std::string shownExercises = printableText(exercises), shownAnswers = printableText(answers);
    for (StudentGrade& grade : grades) {
        const auto answered = answerFiles.find(grade.id);
        const std::string answersName =
            answered != answerFiles.end() ? answered->second : grade.id + ANSWERS_SUFFIX;
        const auto view = viewOf.find(grade.id);
        const std::string viewName = (view != viewOf.end() ? view->second : grade.id) + VIEW_SUFFIX;
        StudentGrade graded = gradeStudent(
            grade.id, contentsOf(joined(exercises, viewName), view != viewOf.end()),
            joined(shownExercises, printableText(viewName)),
            contentsOf(joined(answers, answersName), answered != answerFiles.end()),
            joined(shownAnswers, printableText(answersName)), request.rule);
        graded.rosterFields = std::move(grade.rosterFields);
        grade = std::move(graded);
        const bool stepUnreadable = std::any_of(grade.stepProblems.begin(), grade.stepProblems.end(),
                                                [](const std::string& p) { return !p.empty(); });
        if (grade.unreadable || grade.noExercise || stepUnreadable) status = EXIT_UNREADABLE;
    }

    // The feedback, the sheet and the summary: none of them on an input, and all of them
    // written or none.
    OutputPlan plan;
    plan.reads("--grade", request.exercises);
    plan.reads("--answers", request.answers);
    plan.reads("--roster", request.roster);
    if (!request.feedback.empty()) planFeedback(plan, folder(request.feedback), grades);
    std::string sheet = gradeSheetCsv(rosterHeader, grades, request.maxMark);
    if (endsWith(request.sheet, XLSX_SUFFIX, true) &&
        !workbookBytes(gradeSheet(rosterHeader, grades, request.maxMark), sheet, error)) {
        return refused({"--sheet: " + cannotWriteText(request.sheet, error)});
    }
    std::string summary = gradeSummary(grades, notes);
    if (!request.summary.empty()) plan.writes("--summary", request.summary, std::move(summary));
    if (!request.sheet.empty()) plan.writes("--sheet", request.sheet, std::move(sheet));
    if (const std::string said = plan.put(); !said.empty()) return refused({said});
    plan.keep();
    if (request.summary.empty()) std::fputs(summary.c_str(), stderr);
    return {status, request.sheet.empty() ? sheet : ""};
}
