#include "grading.h"

#include "roster.h"
#include "viewfile.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

const char* cellOf(const StudentGrade& grade, const StepCheck& step)
{
    if (grade.unreadable) return "unreadable";
    switch (step.verdict) {
    case Verdict::Correct:
        return "correct";
    case Verdict::Wrong:
        return "wrong";
    case Verdict::NotAnswered:
        break;
    }
    return "not answered";
}

// "14 students (12%)": a count of students and its share of all, to the nearest percent.
std::string share(size_t count, size_t all)
{
    const size_t percent = all == 0 ? 0 : (200 * count + all) / (2 * all);
    return std::to_string(count) + (count == 1 ? " student (" : " students (") +
           std::to_string(percent) + "%)";
}

StudentGrade unreadable(StudentGrade grade, const std::string& problem)
{
    grade.unreadable = true;
    grade.problem = problem;
    return grade;
}

}  // namespace

StudentGrade gradeStudent(const std::string& id, const FileContents& view,
                          const std::string& viewName, const FileContents& answers,
                          const std::string& answersName, const Acceptance& rule)
{
    StudentGrade grade;
    grade.id = id;
    if (view.state != FileContents::State::Read) {
        return unreadable(grade, viewName + ": " + (view.state == FileContents::State::Missing
                                                        ? std::string("no such exercise")
                                                        : view.error));
    }
    const ViewReading reading = parseViewText(view.text, viewName);
    if (!reading.errors.empty()) return unreadable(grade, reading.errors.front());
    const ViewSettings& settings = reading.settings;
    ViewNormalization n;
    buildNormalization(settings.view, settings.kind, settings.method, n);

    // Every step "not answered" until answers say otherwise.
    std::vector<AnsweredMatrix> given;
    if (answers.state == FileContents::State::Failed) {
        grade.steps = checkSteps(given, n, settings.view, settings.kind, settings.method, rule);
        return unreadable(grade, answersName + ": " + answers.error);
    }
    if (answers.state == FileContents::State::Read) {
        AnswerReading answered = parseAnswers(answers.text, answersName, reportTitles(n));
        if (!answered.errors.empty()) {
            grade.steps = checkSteps(given, n, settings.view, settings.kind, settings.method, rule);
            return unreadable(grade, answered.errors.front());
        }
        given = std::move(answered.answers);
    }
    grade.answersMissing = answers.state == FileContents::State::Missing;
    grade.steps = checkSteps(given, n, settings.view, settings.kind, settings.method, rule);
    for (const StepCheck& step : grade.steps) {
        if (step.verdict == Verdict::Correct) ++grade.right;
        if (grade.firstSlip.empty()) grade.firstSlip = step.slip.name;
    }
    return grade;
}

namespace {

const char TOTAL_COLUMN[] = "Transformacion Total";

// The column of each printed title: the bare titles in order of first appearance, the
// total's last, and the printed titles seen with their bare ones (a class has few of them).
struct ColumnIndex {
    std::vector<std::string> columns;
    std::vector<std::pair<std::string, std::string>> printed;

    size_t of(const std::string& title)
    {
        const std::string* bare = nullptr;
        for (const auto& [seen, column] : printed) {
            if (seen == title) bare = &column;
        }
        if (bare == nullptr) bare = &printed.emplace_back(title, bareTitle(title)).second;
        auto found = std::find(columns.begin(), columns.end(), *bare);
        if (found == columns.end()) {
            const bool totalLast = !columns.empty() && columns.back() == TOTAL_COLUMN;
            found = columns.insert(totalLast ? columns.end() - 1 : columns.end(), *bare);
        }
        return static_cast<size_t>(found - columns.begin());
    }
};

ColumnIndex columnIndex(const std::vector<StudentGrade>& grades)
{
    ColumnIndex index;
    for (const StudentGrade& grade : grades) {
        for (const StepCheck& step : grade.steps) index.of(step.title);
    }
    return index;
}

}  // namespace

std::vector<std::string> gradeColumns(const std::vector<StudentGrade>& grades)
{
    return columnIndex(grades).columns;
}

std::string gradeSheetCsv(const std::vector<std::string>& rosterHeader,
                          const std::vector<StudentGrade>& grades)
{
    ColumnIndex index = columnIndex(grades);
    const std::vector<std::string>& columns = index.columns;
    std::vector<std::string> header = {"id"};
    header.insert(header.end(), rosterHeader.begin(), rosterHeader.end());
    header.insert(header.end(), columns.begin(), columns.end());
    header.insert(header.end(), {"steps right", "first slip"});
    std::string csv = csvRecord(header);
    for (const StudentGrade& grade : grades) {
        std::vector<std::string> record = {grade.id};
        record.insert(record.end(), grade.rosterFields.begin(), grade.rosterFields.end());
        // A roster shorter than the header (a student off the roster) leaves cells empty.
        record.resize(1 + rosterHeader.size());
        const size_t first = record.size();
        record.resize(first + columns.size(),
                      grade.unreadable && grade.steps.empty() ? "unreadable" : "");
        for (const StepCheck& step : grade.steps) {
            record[first + index.of(step.title)] = cellOf(grade, step);
        }
        record.push_back(std::to_string(grade.right));
        record.push_back(grade.firstSlip);
        csv += csvRecord(record);
    }
    return csv;
}

std::string gradeSummary(const std::vector<StudentGrade>& grades,
                         const std::vector<std::string>& notes)
{
    const size_t all = grades.size();
    size_t missing = 0, failed = 0;
    std::map<std::string, size_t> slips;  // name -> students who made it
    ColumnIndex index = columnIndex(grades);
    // Per column, the students right and the students whose exercise has that step.
    std::vector<size_t> right(index.columns.size(), 0), having(index.columns.size(), 0);
    std::string missingIds, problems;
    for (const StudentGrade& grade : grades) {
        for (const StepCheck& step : grade.steps) ++having[index.of(step.title)];
        if (grade.unreadable) {
            ++failed;
            problems += "  " + grade.id + ": " + grade.problem + "\n";
            continue;
        }
        if (grade.answersMissing) {
            ++missing;
            missingIds += (missingIds.empty() ? "" : ", ") + grade.id;
        }
        std::set<std::string> made;
        for (const StepCheck& step : grade.steps) {
            if (!step.slip.name.empty()) made.insert(step.slip.name);
            if (step.verdict == Verdict::Correct) ++right[index.of(step.title)];
        }
        for (const std::string& name : made) ++slips[name];
    }
    const size_t read = all - missing - failed;
    std::string t = std::to_string(all) + (all == 1 ? " student: " : " students: ") +
                     std::to_string(read) + (read == 1 ? " answers file read, " : " answers files read, ") +
                     std::to_string(missing) + " missing (every step not answered), " +
                     std::to_string(failed) + " unreadable.\n";

    t += "\nRight, per step:\n";
    for (size_t c = 0; c < index.columns.size(); ++c) {
        t += "  " + index.columns[c] + ": " + share(right[c], having[c]) + "\n";
    }

    // Most frequent first; a tie in the order of the names.
    std::vector<std::pair<std::string, size_t>> ranked(slips.begin(), slips.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    t += ranked.empty() ? "\nSlips: none named.\n" : "\nSlips, most frequent first:\n";
    for (const auto& [name, count] : ranked) t += "  " + name + ": " + share(count, all) + "\n";

    if (!problems.empty()) t += "\nCould not be read:\n" + problems;
    if (!missingIds.empty()) t += "\nNo answers file: " + missingIds + "\n";
    if (!notes.empty()) {
        t += "\nNot graded:\n";
        for (const std::string& note : notes) t += "  " + note + "\n";
    }
    return t;
}
