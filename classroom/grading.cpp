/*
 * Turns each student's exercise and answers, already read into memory, into a grade, and a list of
 * grades into a table, a CSV text, a class summary and a feedback text. gradeStudent rebuilds the
 * normalization from the view, has checkSteps judge the answers against it, and sorts the outcome
 * into steps, slips and extras; handedInNotGraded can then override that grade. The reports only
 * read the finished grades. They rely on stepProblems being as long as steps, and they test the
 * noExercise, unreadable and handedInNotGraded flags before trusting the verdicts. The sheet and
 * the summary take their step columns from the same columnIndex, so they agree on names and order.
 */
#include "grading.h"

#include "i18n.h"
#include "quote.h"
#include "roster.h"
#include "viewfile.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// A step cell's texts, translated once for the whole sheet.
struct CellTexts {
    const char* unreadable = _("unreadable");
    const char* correct = _("correct");
    const char* wrong = _("wrong");
    const char* follows = _("follows from your steps");
    const char* notAnswered = _("not answered");
    const char* noExercise = _("no exercise");
    const char* notGraded = _("handed in, not graded");

    // The order of the tests is the rule: a hand-in that was not graded hides everything else,
    // then an unreadable file or an unreadable number in this step, and only then does the verdict
    // count. s indexes steps and stepProblems alike, so both must have the same length.
    const char* of(const StudentGrade& grade, size_t s) const
    {
        const StepCheck& step = grade.steps[s];
        if (grade.handedInNotGraded) return notGraded;
        if (grade.unreadable || !grade.stepProblems[s].empty()) return unreadable;
        switch (step.verdict) {
        case Verdict::Correct:
            return correct;
        case Verdict::Wrong:
            return wrong;
        case Verdict::FollowsFromSteps:
            return follows;
        case Verdict::NotAnswered:
            break;
        }
        return notAnswered;
    }
};

// "14 students (12%)": a count of students and its share of all, to the nearest percent.
std::string share(size_t count, size_t all)
{
    // Rounds to the nearest in whole numbers by adding half the divisor first: 1 of 8 is (200 + 8)
    // / 16 = 13, so 12.5% goes up. With nobody to count, the share is 0 instead of a division by
    // zero.
    const size_t percent = all == 0 ? 0 : (200 * count + all) / (2 * all);
    return formatText(P_("%zu student (%zu%%)", "%zu students (%zu%%)", count), count, percent);
}

// Whether the step counts as right: correct, or a total that follows from the steps given
// unless the rule is strict about it.
bool countsRight(const StepCheck& step, bool strictTotal)
{
    // The student's own count in gradeStudent and the class count in gradeSummary both come
    // through here, so a change to the rule reaches both.
    return step.verdict == Verdict::Correct ||
           (step.verdict == Verdict::FollowsFromSteps && !strictTotal);
}

// Works on a copy and leaves the steps as they stand. Their number tells the two cases apart
// later: no steps when the exercise failed, the full list when only the answers did.
StudentGrade unreadable(StudentGrade grade, const std::string& problem)
{
    grade.unreadable = true;
    grade.problem = problem;
    return grade;
}

}  // namespace

// Works in stages, each of which may end the grading: the exercise is read and its normalization
// built, then the answers are parsed, then the steps are checked. An exit before the normalization
// is accepted leaves steps empty; the later exits call allSteps first, so the sheet still knows
// which steps were asked.
StudentGrade gradeStudent(const std::string& id, const FileContents& view,
                          const std::string& viewName, const FileContents& answers,
                          const std::string& answersName, const Acceptance& rule)
{
    StudentGrade grade;
    grade.id = id;
    grade.strictTotal = rule.strictTotal;
    // A missing exercise is no error of reading: it gets its own flag, and problem holds just the
    // path, which feedbackText puts in its message.
    if (view.state == FileContents::State::Missing) {
        grade.noExercise = true;
        grade.problem = viewName;
        return grade;
    }
    if (view.state != FileContents::State::Read) return unreadable(grade, viewName + ": " + view.error);
    const ViewReading reading = parseViewText(view.text, viewName);
    if (!reading.errors.empty()) return unreadable(grade, reading.errors.front());
    const ViewSettings& settings = reading.settings;
    ViewNormalization n;
    buildNormalization(settings.view, settings.kind, settings.method, n);
    // Needs n already built, and runs before any step is checked, so a view refused here leaves
    // the grade without steps.
    const std::string keyFault = keyProblem(settings.view, n, settings.method);
    if (!keyFault.empty()) return unreadable(grade, viewName + ": " + keyFault);

    // Every step "not answered" until answers say otherwise.
    std::vector<AnsweredMatrix> given;
    // Captures given by reference, so each call checks what it holds at that moment: nothing on
    // the two early exits, the parsed answers on the last call. It also sizes stepProblems to
    // match steps, which the readers of a grade index together.
    auto allSteps = [&]() {
        grade.steps = checkSteps(given, n, writtenView(settings), settings.kind, settings.method, rule);
        grade.stepProblems.assign(grade.steps.size(), "");
    };
    if (answers.state == FileContents::State::Failed) {
        allSteps();
        return unreadable(grade, answersName + ": " + answers.error);
    }
    // A step with a number that cannot be read is set aside, unreadable; the others graded.
    std::vector<AnsweredMatrix> setAside;
    if (answers.state == FileContents::State::Read) {
        AnswerReading answered = parseAnswers(answers.text, answersName, reportTitles(n));
        // An error of the file as a whole rejects all the answers, unlike a bad number in one
        // matrix, which costs just its own step.
        if (answered.fileErrors > 0) {
            allSteps();
            return unreadable(grade, answered.errors.front());
        }
        given.reserve(answered.answers.size());
        // Only a matrix with both a problem and a title is set aside, because the title is what
        // ties the problem to a step. One with a problem but no title stays in given and ends up
        // among the extras or the given divisions below.
        for (AnsweredMatrix& a : answered.answers) {
            (a.problem.empty() || a.title.empty() ? given : setAside).push_back(std::move(a));
        }
    }
    grade.answersMissing = answers.state == FileContents::State::Missing;
    allSteps();
    // These matrices were kept from checkSteps, so their problem is attached afterwards, to the
    // step with exactly the same printed title. It must follow allSteps, which resets
    // stepProblems.
    for (const AnsweredMatrix& a : setAside) {
        for (size_t s = 0; s < grade.steps.size(); ++s) {
            if (grade.steps[s].title == a.title) grade.stepProblems[s] = a.problem;
        }
    }
    for (const StepCheck& step : grade.steps) {
        if (countsRight(step, rule.strictTotal)) ++grade.right;
        const std::string& slip = step.slip.name;
        // A linear search keeps the slips in step order while dropping repeats. gradeSummary
        // depends on this: it adds one per name and student, so a repeat would count the student
        // twice.
        if (!slip.empty() && std::find(grade.slips.begin(), grade.slips.end(), slip) == grade.slips.end()) {
            grade.slips.push_back(slip);
        }
    }
    // Moves the untitled matrices out of given, so it has to come after allSteps, which reads
    // them.
    for (AnsweredMatrix& a : given) {
        if (a.title.empty()) (isGivenDivision(a, n) ? grade.givenDivision : grade.extras).push_back(std::move(a));
    }
    return grade;
}

StudentGrade handedInNotGraded(StudentGrade graded, const std::string& file, const std::string& why)
{
    // A student without an exercise, or with unreadable work, keeps that state; the flags are
    // meant to exclude each other, and gradeSummary counts each student in one group.
    if (graded.noExercise || graded.unreadable) return graded;
    graded.handedInNotGraded = true;
    // Cleared because files were handed in after all; the student then belongs to the group for
    // grading by hand, not to those without answers.
    graded.answersMissing = false;
    graded.problem = formatText(_("%s (%s)"), file.c_str(), why.c_str());
    graded.right = 0;
    graded.slips.clear();
    graded.extras.clear();
    graded.givenDivision.clear();
    // Emptied but kept as long as steps, since gradeSheet reads an entry for each step.
    graded.stepProblems.assign(graded.steps.size(), "");
    return graded;
}

namespace {

// Compared with the bare titles to find the total, so it must match the text bareTitle gives for
// it, letter for letter.
const char TOTAL_COLUMN[] = "Transformacion Total";

// The column of each printed title: the bare titles in order of first appearance, the
// total's last. A class has few printed titles, each looked up once per student's step.
struct ColumnIndex {
    std::vector<std::string> columns;
    std::unordered_map<std::string, size_t> columnOf;  // printed title -> its column

    // Throws std::out_of_range for a title not indexed, so look up only steps of the grades the
    // index was built from.
    size_t of(const std::string& title) const { return columnOf.at(title); }
};

// Works in two passes: the first settles the order of the bare titles, the second maps each
// printed title to its final position. Several printed titles may share one bare title and so one
// column.
ColumnIndex columnIndex(const std::vector<StudentGrade>& grades)
{
    ColumnIndex index;
    // Each printed title seen, with its bare one.
    std::unordered_map<std::string, std::string> bareOf;
    for (const StudentGrade& grade : grades) {
        for (const StepCheck& step : grade.steps) {
            if (bareOf.count(step.title) != 0) continue;
            const std::string& bare = bareOf.emplace(step.title, bareTitle(step.title)).first->second;
            if (std::find(index.columns.begin(), index.columns.end(), bare) != index.columns.end()) continue;
            // Once the total is in, new columns go just before it: with A and the total present, B
            // gives A, B, total. If the total itself comes later, it is simply appended.
            const bool totalLast = !index.columns.empty() && index.columns.back() == TOTAL_COLUMN;
            index.columns.insert(totalLast ? index.columns.end() - 1 : index.columns.end(), bare);
        }
    }
    // Positions are taken only now because an insertion before the total shifts it: in the example
    // above it moves from 1 to 2.
    for (const auto& [printed, bare] : bareOf) {
        const auto column = std::find(index.columns.begin(), index.columns.end(), bare);
        index.columnOf.emplace(printed, static_cast<size_t>(column - index.columns.begin()));
    }
    return index;
}

}  // namespace

std::vector<std::string> gradeColumns(const std::vector<StudentGrade>& grades)
{
    return columnIndex(grades).columns;
}

bool readMaxMark(std::string_view text, long& hundredths)
{
    constexpr long MOST = 100000;  // 1000, in hundredths
    long whole = 0;
    size_t at = 0;
    // The bound on whole stops the loop soon after the limit is passed, so a long run of digits
    // cannot overflow. At most 1000009 can result, and any digit left over is refused below as
    // neither separator nor end.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && whole <= MOST; ++at) {
        whole = whole * 10 + (text[at] - '0');
    }
    // At least one digit must come before the separator: ".5" is refused.
    if (at == 0) return false;
    long fraction = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        // Counts everything after the separator, so "10." and "7.125" are refused here, and a
        // stray character among one or two is refused in the loop.
        const size_t digits = text.size() - at - 1;
        if (digits < 1 || digits > 2) return false;
        for (size_t d = at + 1; d < text.size(); ++d) {
            if (text[d] < '0' || text[d] > '9') return false;
            fraction = fraction * 10 + (text[d] - '0');
        }
        // A single decimal means tenths: "7.5" gives 5, then 50, and so 750 hundredths.
        if (digits == 1) fraction *= 10;
    } else if (at != text.size()) {
        return false;
    }
    hundredths = whole * 100 + fraction;
    // The range is checked after the assignment, so hundredths may have been changed although the
    // result is false; use it only on true. "0" and "1000.01" (100001) both fail here.
    return hundredths > 0 && hundredths <= MOST;
}

std::string markText(int right, size_t asked, long maxMark)
{
    if (asked == 0) return "";
    // right × maxMark / asked hundredths, a half rounded up, in whole numbers.
    const long long twice = 2LL * right * maxMark, all = static_cast<long long>(asked);
    // For 5 of 6 at 1000: (10000 + 6) / 12 = 833, shown as "8.33". For 1 of 16: (2000 + 16) / 32 =
    // 63, so 62.5 goes up and is shown as "0.63".
    const long long mark = (twice + all) / (2 * all);
    const std::string cents = std::to_string(mark % 100);
    // Pads the hundredths to two digits, so 1000 reads "10.00" and 105 reads "1.05".
    return std::to_string(mark / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

// Each record is built in the header's order: id, roster fields, step cells, then the five closing
// columns. Every part is brought to a fixed width before the next is appended, which keeps the
// columns aligned whatever steps a student has.
GradeSheet gradeSheet(const std::vector<std::string>& rosterHeader,
                      const std::vector<StudentGrade>& grades, long maxMark)
{
    const ColumnIndex index = columnIndex(grades);
    const std::vector<std::string>& columns = index.columns;
    const CellTexts cells;
    std::vector<std::string> header = {"id"};
    header.insert(header.end(), rosterHeader.begin(), rosterHeader.end());
    header.insert(header.end(), columns.begin(), columns.end());
    header.insert(header.end(), {_("steps asked"), _("steps right"), _("mark"), _("slips"), _("problem")});
    GradeSheet sheet;
    sheet.number.assign(header.size(), false);
    // Counted from the end because the number of roster and step columns varies. The offsets 5, 4
    // and 3 are the steps asked, the steps right and the mark; adding or moving a closing column
    // means changing them too.
    sheet.number[header.size() - 5] = sheet.number[header.size() - 4] = sheet.number[header.size() - 3] = true;
    sheet.records.push_back(header);
    for (const StudentGrade& grade : grades) {
        std::vector<std::string> record;
        record.reserve(header.size());
        record.push_back(grade.id);
        record.insert(record.end(), grade.rosterFields.begin(), grade.rosterFields.end());
        // A roster shorter than the header (a student off the roster) leaves cells empty.
        record.resize(1 + rosterHeader.size());
        // The roster part has just been cut or filled to the header's width, so the step cells
        // start at the same place for every student.
        const size_t first = record.size();
        // Fills all step cells with a default that the loop below overwrites for the steps the
        // student has. An exercise that could not be read has no steps, so "unreadable" stays in
        // every column; an unreadable answers file does have steps, and the columns of other
        // exercises stay empty.
        record.resize(first + columns.size(), grade.noExercise                              ? cells.noExercise
                                              : grade.unreadable && grade.steps.empty() ? cells.unreadable
                                                                                        : "");
        std::string stepProblems;
        for (size_t s = 0; s < grade.steps.size(); ++s) {
            record[first + index.of(grade.steps[s].title)] = cells.of(grade, s);
            const std::string& problem = grade.stepProblems[s];
            if (!problem.empty()) stepProblems += (stepProblems.empty() ? "" : "; ") + problem;
        }
        record.push_back(std::to_string(grade.steps.size()));
        record.push_back(std::to_string(grade.right));
        // Left blank so that work nobody could grade does not read as a zero. A student without an
        // answers file does get "0.00", and one without an exercise gets a blank from markText, as
        // no steps were asked.
        record.push_back(grade.unreadable || grade.handedInNotGraded ? "" : markText(grade.right, grade.steps.size(), maxMark));
        std::string slips;
        for (const std::string& slip : grade.slips) slips += (slips.empty() ? "" : "; ") + slip;
        record.push_back(slips);
        // The reason for the whole student comes before the problems of single steps. A student
        // without an exercise gets an empty field here, the step cells having said so already.
        record.push_back(grade.unreadable          ? grade.problem
                         : grade.handedInNotGraded ? formatText(_("handed in, not graded: %s"), grade.problem.c_str())
                                                   : stepProblems);
        sheet.records.push_back(std::move(record));
    }
    return sheet;
}

std::string gradeSheetCsv(const std::vector<std::string>& rosterHeader,
                          const std::vector<StudentGrade>& grades, long maxMark)
{
    std::string csv = "\xEF\xBB\xBF";
    for (const std::vector<std::string>& record : gradeSheet(rosterHeader, grades, maxMark).records) {
        csv += csvRecord(record);
    }
    return csv;
}

// One pass over the grades gathers the counts and the text of each section; the sections are then
// written in a fixed order, and the optional ones are left out when empty.
std::string gradeSummary(const std::vector<StudentGrade>& grades,
                         const std::vector<std::string>& notes)
{
    const size_t all = grades.size();
    size_t missing = 0, failed = 0, noExercise = 0, notGraded = 0;
    std::map<std::string, size_t> slips;  // name -> students who made it
    const ColumnIndex index = columnIndex(grades);
    // Per column, the students right and the students whose exercise has that step.
    std::vector<size_t> right(index.columns.size(), 0), having(index.columns.size(), 0);
    std::string missingIds, problems, extras, noExerciseIds, handedIn, graded;
    for (const StudentGrade& grade : grades) {
        // An unreadable student's steps count among those asked, never among those right.
        for (const StepCheck& step : grade.steps) {
            const size_t column = index.of(step.title);
            ++having[column];
            if (!grade.unreadable && countsRight(step, grade.strictTotal)) ++right[column];
        }
        // This branch and the two that follow end the student's turn, so each student falls into
        // at most one group, and slips and extras are gathered only from graded work.
        if (grade.noExercise) {
            ++noExercise;
            noExerciseIds += (noExerciseIds.empty() ? "" : ", ") + csvSafe(printableText(grade.id));
            continue;
        }
        // Placed after the first exit and before the other two, so the notes also appear for
        // students whose work was unreadable or left ungraded.
        for (const std::string& note : grade.notes) graded += "  " + note + "\n";
        if (grade.handedInNotGraded) {
            ++notGraded;
            handedIn += "  " + printableText(grade.id) + ": " + grade.problem + "\n";
            continue;
        }
        if (grade.unreadable) {
            ++failed;
            problems += "  " + printableText(grade.id) + ": " + grade.problem + "\n";
            continue;
        }
        // Unreadable numbers in single steps are listed with the unreadable files, but the student
        // still counts as read.
        for (const std::string& problem : grade.stepProblems) {
            if (!problem.empty()) problems += "  " + printableText(grade.id) + ": " + problem + "\n";
        }
        if (grade.answersMissing) {
            ++missing;
            missingIds += (missingIds.empty() ? "" : ", ") + csvSafe(printableText(grade.id));
        }
        for (const std::string& name : grade.slips) ++slips[name];
        for (const AnsweredMatrix& extra : grade.extras) {
            extras += "  " + printableText(grade.id) + ": " +
                      formatText(_("%s (line %d)"), printableText(extra.written).c_str(), extra.line) + "\n";
        }
    }
    // What remains after the four groups, which do not overlap: of 30 students with 2 missing, 1
    // unreadable, 3 without an exercise and 4 not graded, 20 were read. An overlap would make this
    // too small, or wrap around, as the type is unsigned.
    const size_t read = all - missing - failed - noExercise - notGraded;
    std::string t = formatText(P_("%zu student: ", "%zu students: ", all), all);
    if (notGraded == 0) {
        t += formatText(P_("%zu answers file read, %zu missing (every step not answered), %zu unreadable.",
                           "%zu answers files read, %zu missing (every step not answered), %zu unreadable.", read),
                        read, missing, failed);
    } else {
        t += formatText(P_("%zu answers file read, %zu missing (every step not answered), %zu unreadable, "
                           "%zu handed in but not graded.",
                           "%zu answers files read, %zu missing (every step not answered), %zu unreadable, "
                           "%zu handed in but not graded.",
                           read),
                        read, missing, failed, notGraded);
    }
    t += "\n";

    t += "\n" + std::string(_("Right, per step:")) + "\n";
    for (size_t c = 0; c < index.columns.size(); ++c) {
        // The share here is of the students whose exercise has the step, while the slips below are
        // shared over all students in the list.
        t += "  " + index.columns[c] + ": " + share(right[c], having[c]) + "\n";
    }

    // Most frequent first; a tie in the order of the names.
    std::vector<std::pair<std::string, size_t>> ranked(slips.begin(), slips.end());
    // The map hands over the names sorted, and a stable sort keeps that order among equal counts.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    t += "\n" + std::string(ranked.empty() ? _("Slips: none named.") : _("Slips, most frequent first:")) + "\n";
    for (const auto& [name, count] : ranked) t += "  " + name + ": " + share(count, all) + "\n";

    if (!handedIn.empty()) {
        t += "\n" + std::string(_("Handed in, not graded (grade these by hand):")) + "\n" + handedIn;
    }
    if (!problems.empty()) t += "\n" + std::string(_("Could not be read:")) + "\n" + problems;
    if (!extras.empty()) t += "\n" + std::string(_("Not steps of the exercise, not graded:")) + "\n" + extras;
    if (!missingIds.empty()) t += "\n" + formatText(_("No answers file: %s"), missingIds.c_str()) + "\n";
    if (!noExerciseIds.empty()) {
        t += "\n" + formatText(_("No exercise (ID.view), not graded: %s"), noExerciseIds.c_str()) + "\n";
    }
    if (!graded.empty()) t += "\n" + std::string(_("Graded, with a note:")) + "\n" + graded;
    if (!notes.empty()) {
        t += "\n" + std::string(_("Not graded:")) + "\n";
        for (const std::string& note : notes) t += "  " + note + "\n";
    }
    // Its lists of ids apart by commas, and every line, as a spreadsheet may split them.
    return csvSafe(t);
}

namespace {

// The feedback's lines for one step: its verdict, the slip, each wrong element; problem,
// when not empty, why its numbers could not be read.
std::string stepFeedback(const StepCheck& step, const std::string& problem)
{
    const std::string bare = bareTitle(step.title);
    // Points into bare, which must therefore stay alive and unchanged until the end of the
    // function.
    const char* title = bare.c_str();
    // Comes before the verdict, because a step with unreadable numbers was never checked and its
    // verdict would not tell the student why.
    if (!problem.empty()) return formatText(_("%s: could not be read: %s"), title, problem.c_str()) + "\n";
    std::string t;
    switch (step.verdict) {
    case Verdict::Correct:
        t = formatText(_("%s: correct"), title) + "\n";
        break;
    case Verdict::NotAnswered:
        t = formatText(_("%s: not answered"), title) + "\n";
        break;
    case Verdict::FollowsFromSteps:
        t = formatText(_("%s: follows from your steps: it is the product of the steps you gave, "
                         "but they are not all right"),
                       title) + "\n";
        break;
    case Verdict::Wrong:
        t = formatText(P_("%s: wrong, %zu element", "%s: wrong, %zu elements", step.wrong.size()), title,
                       step.wrong.size()) + "\n";
        if (!step.slip.name.empty()) {
            t += "  " + formatText(_("%s (%s)"), step.slip.sentence.c_str(), step.slip.name.c_str()) + "\n";
        }
        for (const WrongElement& w : step.wrong) {
            // The index runs along the rows of a 4×4 matrix from 0: 6 gives 6 / 4 + 1 = row 2 and
            // 6 % 4 + 1 = column 3.
            t += "  " + withDecimalsAsked(formatText(_("row %d, column %d: %s given, %s expected"), w.index / 4 + 1,
                                                     w.index % 4 + 1, printableText(w.given).c_str(),
                                                     shownExpected(w.expected, step.decimalComma).c_str()),
                                          w) + "\n";
        }
        break;
    }
    // Added under any verdict when the student's title was matched to a step under another name,
    // so that a wrong match can be noticed.
    if (!step.writtenTitle.empty()) {
        t += "  " + formatText(_("written as %s on line %d, and graded as %s"),
                               quotedText(step.writtenTitle).c_str(), step.line, title) + "\n";
    }
    return t;
}

}  // namespace

// The three states without a grade each give one explanation and return, so the step list and the
// final count appear only for graded work.
std::string feedbackText(const StudentGrade& grade)
{
    std::string t = formatText(_("Feedback for %s"), printableText(grade.id).c_str()) + "\n\n";
    if (grade.noExercise) {
        t += formatText(_("No exercise of yours was found (%s), so nothing was graded."),
                        grade.problem.c_str()) + "\n";
        return t;
    }
    if (grade.unreadable) {
        t += formatText(_("Your work could not be graded: %s"), grade.problem.c_str()) + "\n";
        return t;
    }
    if (grade.handedInNotGraded) {
        t += formatText(_("You handed in your work, but it was not graded: %s. It will be graded by hand."),
                        grade.problem.c_str()) + "\n";
        return t;
    }
    // Does not return: the steps still follow, each as not answered, so the student sees what was
    // asked.
    if (grade.answersMissing) t += std::string(_("No answers file was handed in.")) + "\n\n";
    for (size_t s = 0; s < grade.steps.size(); ++s) t += stepFeedback(grade.steps[s], grade.stepProblems[s]);
    for (const AnsweredMatrix& m : grade.givenDivision) t += givenDivisionLine(m) + "\n";
    for (const AnsweredMatrix& extra : grade.extras) t += extraLine(extra) + "\n";
    // The plural follows the steps asked, not those right: "1 of 7 steps right", but "1 of 1 step
    // right".
    t += "\n" + formatText(P_("%d of %zu step right.", "%d of %zu steps right.", grade.steps.size()),
                            grade.right, grade.steps.size()) + "\n";
    return t;
}
