#include "class_files.h"

#include "exit_status.h"
#include "grading.h"
#include "hand_ins.h"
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

// One entry of a folder: its name, whether it is a regular file, and whether a link (never
// followed: nothing outside the folder is read).
struct Entry {
    std::string name;
    bool regular;
    bool link;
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
        // The listing says what most entries are; an unknown one is looked up, links not followed.
        struct stat info;
        const bool known = entry->d_type != DT_UNKNOWN || lstat(joined(dir, name).c_str(), &info) != 0;
        const bool regular = known ? entry->d_type == DT_REG : S_ISREG(info.st_mode);
        const bool link = known ? entry->d_type == DT_LNK : S_ISLNK(info.st_mode);
        entries.push_back({name, regular, link});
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
    const std::string method = methodName(request.method);
    std::string said = formatText(P_("%zu exercise written to %s/, one ID.view per student (kind "
                                     "%s, %s method)",
                                     "%zu exercises written to %s/, one ID.view per student (kind "
                                     "%s, %s method)",
                                     exercises),
                                  exercises, printableText(out).c_str(), kindName(request.kind),
                                  method.c_str()) + "\n";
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

namespace {

// A hand-in given to a student: how messages name it, how near its name is to the student's
// (0 ID.txt, 1 the id with an ending of another case or form, 2 the id in another letter case
// or Unicode form, 3 a near miss or a Moodle hand-in not named as the id), and what it is.
struct Attached {
    const HandIn* handIn;
    std::string shown;
    int rank;
    bool nearMiss;
    AnswersForm form;
    std::string ambiguous;  // not empty: the hand-in may be this student's or another's, why
};

// A Moodle participant, for the worksheet and the feedback zip.
struct Participant {
    std::string number;
    std::string fullName;
};

// What a roster column holds about a person, by its header.
enum class NameColumn { None, Full, First, Last, Email };
NameColumn nameColumn(const std::string& header)
{
    const std::string key = personKey(header);
    for (const char* full : {"name", "full name", "fullname", "nombre completo", "nombre y apellidos",
                             "apellidos y nombre", "apellidos, nombre", "alumno", "estudiante", "student"}) {
        if (key == full) return NameColumn::Full;
    }
    for (const char* first : {"first name", "firstname", "given name", "nombre", "nombres"}) {
        if (key == first) return NameColumn::First;
    }
    for (const char* last : {"surname", "last name", "lastname", "family name", "apellido", "apellidos",
                             "apellido(s)"}) {
        if (key == last) return NameColumn::Last;
    }
    if (key.find("email") != std::string::npos || key.find("e-mail") != std::string::npos ||
        key.find("correo") != std::string::npos) {
        return NameColumn::Email;
    }
    return NameColumn::None;
}

// The roster's people by name and by email (each folded) and the ids they stand for: a
// full-name column as written and, for "Surname, Name", as "Name Surname"; each first name
// with each surname, either way round; the id itself.
struct PeopleIndex {
    std::map<std::string, std::set<std::string>> byName, byEmail;
};
PeopleIndex peopleIndex(const Roster* roster, const std::vector<StudentGrade>& grades)
{
    PeopleIndex index;
    for (const StudentGrade& grade : grades) index.byName[personKey(grade.id)].insert(grade.id);
    if (roster == nullptr) return index;
    std::vector<NameColumn> kinds;
    for (const std::string& header : roster->header) kinds.push_back(nameColumn(header));
    const bool surnames = std::count(kinds.begin(), kinds.end(), NameColumn::Last) > 0;
    for (const std::vector<std::string>& student : roster->students) {
        const std::string& id = student[roster->idColumn];
        for (size_t c = 0; c < student.size(); ++c) {
            const std::string& value = student[c];
            if (value.empty()) continue;
            const NameColumn kind = kinds[c] == NameColumn::First && !surnames ? NameColumn::Full : kinds[c];
            if (kind == NameColumn::Email) index.byEmail[personKey(value)].insert(id);
            if (kind == NameColumn::Full) {
                index.byName[personKey(value)].insert(id);
                const size_t comma = value.find(',');
                if (comma != std::string::npos) {
                    index.byName[personKey(value.substr(comma + 1) + " " + value.substr(0, comma))].insert(id);
                }
            }
            if (kind != NameColumn::First) continue;
            for (size_t l = 0; l < student.size(); ++l) {
                if (kinds[l] != NameColumn::Last || student[l].empty()) continue;
                index.byName[personKey(value + " " + student[l])].insert(id);
                index.byName[personKey(student[l] + " " + value)].insert(id);
            }
        }
    }
    return index;
}

// The ids in a set, apart by ", ", for messages.
std::string idList(const std::set<std::string>& ids)
{
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ", ") + printableText(id);
    return list;
}

// Why an entry that is not a readable answers file is not graded.
std::string whyNotGraded(const Attached& attached)
{
    if (!attached.ambiguous.empty()) return attached.ambiguous;
    const HandIn& handIn = *attached.handIn;
    switch (handIn.kind) {
    case HandIn::Kind::Link:
        return _("a link");
    case HandIn::Kind::Folder:
    case HandIn::Kind::NotFile:
        return _("not a file");
    case HandIn::Kind::TooLong:
        return _("too long for an answers file");
    case HandIn::Kind::Unreadable:
        return formatText(_("cannot be read: %s"), handIn.bytes.c_str());
    case HandIn::Kind::File:
        break;
    }
    return _("not an answers file: save the answers as text");
}

// The hand-in graded among a student's files: the nearest name, the text one of those,
// or, among near misses and Moodle's hand-ins not named as the id, the only one; nullptr when
// two or more are left (said in why) or none is an answers file.
const Attached* chosenHandIn(const std::vector<Attached>& files, std::string& why)
{
    std::vector<const Attached*> best;
    for (const Attached& a : files) {
        if (a.handIn->kind != HandIn::Kind::File || a.form == AnswersForm::None || !a.ambiguous.empty()) continue;
        if (!best.empty() && a.rank > best.front()->rank) continue;
        if (!best.empty() && a.rank < best.front()->rank) best.clear();
        best.push_back(&a);
    }
    if (best.empty()) return nullptr;
    std::vector<const Attached*> texts;
    for (const Attached* a : best) {
        if (a->form == AnswersForm::Text) texts.push_back(a);
    }
    if (texts.size() == 1) return texts.front();
    if (best.size() == 1 || best.front()->rank < 3) return best.front();
    const std::vector<const Attached*>& named = texts.empty() ? best : texts;
    std::string names;
    for (size_t n = 0; n < named.size(); ++n) {
        const MoodleName moodle = moodleName(named[n]->handIn->name);
        names += (n == 0 ? "" : n + 1 == named.size() ? _(" and ") : ", ") +
                 printableText(moodle.moodle ? moodle.file : named[n]->handIn->name);
    }
    why = formatText(_("two answers files: %s; name the one to grade as the exercise id"), names.c_str());
    return nullptr;
}

// Moodle's participants and the roster's students they are: by the worksheet, or by the
// download's names.
struct Participants {
    std::map<std::string, std::string> studentOf;  // participant number -> id
    std::map<std::string, Participant> of;         // id -> who Moodle has
    std::map<std::string, size_t> rowOf;           // id -> its worksheet row
};

// The ids index holds for key, none when it holds none.
std::set<std::string> idsIn(const std::map<std::string, std::set<std::string>>& index, const std::string& key)
{
    const auto found = index.find(key);
    return found == index.end() ? std::set<std::string>() : found->second;
}

// Each worksheet row's student: the one of the same ID number, else email, else full name;
// a row that names none, or several, said in notes.
Participants worksheetParticipants(const Worksheet& worksheet, const PeopleIndex& people,
                                   const std::map<std::string, std::string>& studentByKey,
                                   std::vector<std::string>& notes)
{
    Participants participants;
    for (size_t r = 1; r < worksheet.rows.size(); ++r) {
        const std::vector<WorksheetField>& row = worksheet.rows[r];
        auto field = [&](size_t column) { return column < row.size() ? row[column].value : std::string(); };
        std::set<std::string> ids;
        if (const auto found = studentByKey.find(nameKey(field(worksheet.idNumber)));
            !field(worksheet.idNumber).empty() && found != studentByKey.end()) {
            ids = {found->second};
        }
        if (ids.empty() && !field(worksheet.email).empty()) ids = idsIn(people.byEmail, personKey(field(worksheet.email)));
        if (ids.empty()) ids = idsIn(people.byName, personKey(field(worksheet.fullName)));
        const std::string& number = worksheet.participants[r - 1];
        const std::string who = printableText(field(worksheet.identifier)) + " (" + printableText(field(worksheet.fullName)) + ")";
        if (ids.size() > 1) {
            notes.push_back(formatText(_("--moodle-worksheet: %s: the name of %s on the roster; an ID number "
                                         "or email column tells them apart"),
                                       who.c_str(), idList(ids).c_str()));
        } else if (ids.empty()) {
            notes.push_back(formatText(_("--moodle-worksheet: %s: no student of the roster has this "
                                         "ID number, email or full name"),
                                       who.c_str()));
        } else {
            const std::string& id = *ids.begin();
            participants.studentOf[number] = id;
            participants.of[id] = {number, field(worksheet.fullName)};
            participants.rowOf[id] = r;
        }
    }
    return participants;
}

// Who the students are, for the hand-ins: their ids by folded name, their exercises, their
// names and emails.
struct Students {
    const std::map<std::string, std::string>& byKey;  // nameKey -> id
    const std::map<std::string, std::string>& viewOf;  // id -> its exercise's stem
    const PeopleIndex& people;
};

// Each student's hand-ins, and the notes on those that are nobody's.
struct HandInsByStudent {
    std::map<std::string, std::vector<Attached>> files;
    std::vector<std::pair<std::string, std::string>> notes;  // (the hand-in's name, the note)
};

// Gives every hand-in to its student: a plain answers file by its name (to a student with an
// exercise), a Moodle hand-in by its participant number (the worksheet's) or full name, to
// every student of a name several share; participants learns who Moodle's hand-ins are.
// True when a Moodle hand-in is nobody's.
bool attachHandIns(const std::vector<HandIn>& handIns, const std::string& shownAnswers, const Students& students,
                   Participants& participants, HandInsByStudent& attached)
{
    bool stray = false;
    for (const HandIn& h : handIns) {
        const std::string shown = joined(shownAnswers, printableText(h.name));
        const MoodleName moodle = moodleName(h.name);
        if (moodle.moodle) {
            // The worksheet's word for the participant, or else the full name's.
            std::set<std::string> ids;
            const auto found = participants.studentOf.find(moodle.participant);
            if (found != participants.studentOf.end()) {
                ids = {found->second};
            } else {
                ids = idsIn(students.people.byName, personKey(moodle.fullName));
            }
            if (ids.empty()) {
                stray = true;
                attached.notes.emplace_back(h.name, formatText(_("%s: handed in by %s, participant %s, who is no "
                                                                 "student of the roster; not graded"),
                                                               shown.c_str(), quotedText(moodle.fullName).c_str(),
                                                               moodle.participant.c_str()));
                continue;
            }
            // A name that several students share is each one's, not graded.
            if (ids.size() > 1) {
                const std::string why = formatText(_("%s is the name of %s on the roster: --moodle-worksheet "
                                                     "tells them apart"),
                                                   quotedText(moodle.fullName).c_str(), idList(ids).c_str());
                for (const std::string& id : ids) attached.files[id].push_back({&h, shown, 3, false, AnswersForm::None, why});
                continue;
            }
            const std::string& id = *ids.begin();
            participants.of.emplace(id, Participant{moodle.participant, moodle.fullName});
            const PlainName plain = plainName(moodle.file);
            const bool named = !plain.stem.empty() && !plain.nearMiss && nameKey(plain.stem) == nameKey(id);
            const AnswersForm form = moodle.plugin == "onlinetext" ? AnswersForm::Html : answersForm(moodle.file);
            attached.files[id].push_back({&h, shown, named ? 1 : 3, false, form, ""});
            continue;
        }
        const PlainName plain = h.name[0] == '.' || h.name.find('/') != std::string::npos ? PlainName() : plainName(h.name);
        const auto student = plain.stem.empty() ? students.byKey.end() : students.byKey.find(nameKey(plain.stem));
        if (student == students.byKey.end() || students.viewOf.count(student->second) == 0) {
            const bool answersFile = h.kind == HandIn::Kind::File && answersForm(h.name) == AnswersForm::Text && !plain.stem.empty();
            attached.notes.emplace_back(
                h.name, h.kind == HandIn::Kind::Link || h.kind == HandIn::Kind::NotFile
                            ? formatText(_("%s: not graded: %s"), shown.c_str(),
                                         whyNotGraded({&h, shown, 3, false, AnswersForm::None, ""}).c_str())
                        : answersFile ? formatText(_("%s: no exercise %s"), shown.c_str(),
                                                   printableText(plain.stem + VIEW_SUFFIX).c_str())
                                      : formatText(_("%s: not an answers file (ID.txt)"), shown.c_str()));
            continue;
        }
        const std::string& id = student->second;
        const size_t dot = h.name.rfind('.');
        const bool structural = plain.stem.size() != dot;  // something between the stem and the ending
        const int rank = h.name == id + ANSWERS_SUFFIX ? 0 : structural ? 3 : plain.stem == id ? 1 : 2;
        attached.files[id].push_back({&h, shown, rank, plain.nearMiss, answersForm(h.name), ""});
    }
    return stray;
}

// A student graded from their hand-ins (files): the one chosen read and graded, or "handed in,
// not graded" for the first when none can be, or missing when there are none. absent is how
// messages call the answers file of a student who handed in nothing; notes takes the other
// hand-ins, each said once.
StudentGrade gradeHandIns(const std::string& id, const FileContents& exercise, const std::string& shownView,
                          const std::vector<Attached>& files, const std::string& absent, const Acceptance& rule,
                          std::vector<std::pair<std::string, std::string>>& notes)
{
    std::string why;
    const Attached* chosen = chosenHandIn(files, why);
    StudentGrade graded;
    if (chosen != nullptr) {
        const HandInText text = handInText(*chosen->handIn, chosen->form);
        if (text.noRows) {
            graded = handedInNotGraded(gradeStudent(id, exercise, shownView, FileContents(), chosen->shown, rule),
                                       chosen->shown, _("handed in as PDF, not graded: save the answers as text"));
        } else {
            graded = gradeStudent(id, exercise, shownView, text.contents, chosen->shown, rule);
        }
        if (chosen->nearMiss) {
            graded.notes.push_back(formatText(_("%s: graded as the answers of %s (%s)"), chosen->shown.c_str(),
                                              printableText(id).c_str(), printableText(id + ANSWERS_SUFFIX).c_str()));
        }
        if (!text.note.empty()) graded.notes.push_back(chosen->shown + ": " + text.note);
    } else {
        graded = gradeStudent(id, exercise, shownView, FileContents(), absent, rule);
        if (!files.empty()) {
            const Attached& first = files.front();
            graded = handedInNotGraded(std::move(graded), first.shown, why.empty() ? whyNotGraded(first) : why);
        }
    }
    for (const Attached& a : files) {
        if (&a == chosen || (chosen == nullptr && &a == &files.front())) continue;
        const bool answersFile = a.handIn->kind == HandIn::Kind::File && a.form != AnswersForm::None;
        if (!answersFile) {
            notes.emplace_back(a.handIn->name,
                               formatText(_("%s: not graded: %s"), a.shown.c_str(), whyNotGraded(a).c_str()));
        } else if (chosen != nullptr) {
            notes.emplace_back(a.handIn->name, formatText(_("%s: %s is graded for the same student"), a.shown.c_str(),
                                                          printableText(chosen->handIn->name).c_str()));
        }
    }
    return graded;
}

// The worksheet with each of its students' Grade (when graded: steps right of steps asked,
// scaled to the row's maximum) and Feedback comments; false with the sentence for a maximum
// that is not a number.
bool worksheetBytes(const Worksheet& worksheet, const Participants& participants,
                    const std::vector<StudentGrade>& grades, std::string& bytes, std::string& error)
{
    std::vector<WorksheetFill> fills;
    for (const StudentGrade& grade : grades) {
        const auto row = participants.rowOf.find(grade.id);
        if (row == participants.rowOf.end()) continue;
        const bool graded = !grade.noExercise && !grade.unreadable && !grade.answersMissing &&
                            !grade.handedInNotGraded && !grade.steps.empty();
        const std::string& maximum = worksheet.rows[row->second][worksheet.maximum].value;
        const std::string mark = graded ? moodleGrade(grade.right, grade.steps.size(), maximum) : "";
        if (graded && mark.empty()) {
            error = formatText(_("--moodle-worksheet: row %zu: the maximum grade %s is not a number"), row->second + 1,
                               quotedText(maximum).c_str());
            return false;
        }
        fills.push_back({row->second, graded, mark, feedbackHtml(feedbackText(grade))});
    }
    bytes = filledWorksheet(worksheet, fills);
    return true;
}

// Each feedback of a student Moodle knows, named for "Upload multiple feedback files in a zip".
std::vector<std::pair<std::string, std::string>> feedbackZipFiles(const Participants& participants,
                                                                  const std::vector<StudentGrade>& grades)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const StudentGrade& grade : grades) {
        const auto who = participants.of.find(grade.id);
        if (who == participants.of.end()) continue;
        files.emplace_back(feedbackFileName(who->second.fullName, who->second.number, "feedback.txt"), feedbackText(grade));
    }
    return files;
}

// The worksheet at path, read and checked; errors as the reader gives them.
WorksheetReading readWorksheetFile(const std::string& path)
{
    const std::string name = "--moodle-worksheet: " + printableText(path);
    std::string text, error;
    if (!readTextFile(path, text, error)) return {{}, {name + ": " + error}};
    return readWorksheet(std::move(text), name);
}

}  // namespace

ClassOutcome gradeClass(const GradeRequest& request)
{
    const std::string exercises = folder(request.exercises), answers = folder(request.answers);
    std::vector<Entry> viewEntries;
    std::vector<HandIn> handIns;
    std::string error;
    if (!entriesOf(exercises, viewEntries, error) || !listHandIns(answers, handIns, error)) {
        return refused({error});
    }
    std::vector<std::string> notes;
    std::vector<std::string> viewIds;
    for (const Entry& e : viewEntries) {
        if (e.regular && e.name[0] != '.' && endsWith(e.name, VIEW_SUFFIX)) {
            viewIds.push_back(e.name.substr(0, e.name.size() - std::strlen(VIEW_SUFFIX)));
        } else if (e.name[0] != '.' && endsWith(e.name, VIEW_SUFFIX)) {
            // A link or what is not a regular file is never read: nothing outside the folder.
            notes.push_back(formatText(_("%s: not graded: %s"), printableText(joined(exercises, e.name)).c_str(),
                                       e.link ? _("a link") : _("not a file")));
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
    std::vector<std::string> rosterHeader;
    RosterReading rosterReading;
    if (!request.roster.empty()) {
        rosterReading = readRoster(request.roster, request.idColumn);
        if (!rosterReading.errors.empty()) return refused(rosterReading.errors);
        const Roster& roster = rosterReading.roster;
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
    const PeopleIndex people = peopleIndex(request.roster.empty() ? nullptr : &rosterReading.roster, grades);
    int status = EXIT_DONE;

    std::map<std::string, std::string> studentByKey;  // key -> id
    for (const StudentGrade& grade : grades) studentByKey.emplace(nameKey(grade.id), grade.id);
    Worksheet worksheet;
    Participants participants;
    if (!request.worksheet.empty()) {
        WorksheetReading reading = readWorksheetFile(request.worksheet);
        if (!reading.errors.empty()) return refused(reading.errors);
        worksheet = std::move(reading.worksheet);
        participants = worksheetParticipants(worksheet, people, studentByKey, notes);
    }
    const std::string shownExercises = printableText(exercises), shownAnswers = printableText(answers);
    HandInsByStudent attached;
    if (attachHandIns(handIns, shownAnswers, {studentByKey, viewOf, people}, participants, attached)) {
        status = EXIT_UNREADABLE;
    }
    for (StudentGrade& grade : grades) {
        const auto view = viewOf.find(grade.id);
        const std::string viewName = (view != viewOf.end() ? view->second : grade.id) + VIEW_SUFFIX;
        StudentGrade graded = gradeHandIns(grade.id, contentsOf(joined(exercises, viewName), view != viewOf.end()),
                                           joined(shownExercises, printableText(viewName)), attached.files[grade.id],
                                           joined(shownAnswers, printableText(grade.id + ANSWERS_SUFFIX)), request.rule,
                                           attached.notes);
        graded.rosterFields = std::move(grade.rosterFields);
        grade = std::move(graded);
        const bool stepUnreadable = std::any_of(grade.stepProblems.begin(), grade.stepProblems.end(),
                                                [](const std::string& p) { return !p.empty(); });
        if (grade.unreadable || grade.noExercise || stepUnreadable || grade.handedInNotGraded) status = EXIT_UNREADABLE;
    }

    // The hand-ins' notes in the order of their names, after the others.
    std::stable_sort(attached.notes.begin(), attached.notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, note] : attached.notes) notes.push_back(std::move(note));

    // Moodle's files: the worksheet filled, the feedback zip.
    std::string worksheetOut, feedbackZip;
    if (!request.worksheetOut.empty() && !worksheetBytes(worksheet, participants, grades, worksheetOut, error)) {
        return refused({error});
    }
    if (!request.feedbackZip.empty()) {
        const std::vector<std::pair<std::string, std::string>> files = feedbackZipFiles(participants, grades);
        if (files.empty()) {
            return refused({_("--feedback-zip: no student is a participant of the download or the worksheet, so no "
                              "feedback goes to Moodle; nothing was written")});
        }
        if (!zipBytes(files, feedbackZip, error)) {
            return refused({"--feedback-zip: " + cannotWriteText(request.feedbackZip, error)});
        }
    }

    // The feedback, the sheet, the summary and Moodle's files: none of them on an input, and
    // all of them written or none.
    OutputPlan plan;
    plan.reads("--grade", request.exercises);
    plan.reads("--answers", request.answers);
    plan.reads("--roster", request.roster);
    plan.reads("--moodle-worksheet", request.worksheet);
    if (!request.feedback.empty()) planFeedback(plan, folder(request.feedback), grades);
    std::string sheet = gradeSheetCsv(rosterHeader, grades, request.maxMark);
    if (endsWith(request.sheet, XLSX_SUFFIX, true) &&
        !workbookBytes(gradeSheet(rosterHeader, grades, request.maxMark), sheet, error)) {
        return refused({"--sheet: " + cannotWriteText(request.sheet, error)});
    }
    std::string summary = gradeSummary(grades, notes);
    if (!request.summary.empty()) plan.writes("--summary", request.summary, std::move(summary));
    if (!request.sheet.empty()) plan.writes("--sheet", request.sheet, std::move(sheet));
    if (!request.worksheetOut.empty()) plan.writes("--out", request.worksheetOut, std::move(worksheetOut));
    if (!request.feedbackZip.empty()) plan.writes("--feedback-zip", request.feedbackZip, std::move(feedbackZip));
    if (const std::string said = plan.put(); !said.empty()) return refused({said});
    plan.keep();
    if (request.summary.empty()) std::fputs(summary.c_str(), stderr);
    return {status, request.sheet.empty() ? sheet : ""};
}
