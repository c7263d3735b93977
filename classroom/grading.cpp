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

std::vector<std::string> gradeColumns(const std::vector<StudentGrade>& grades)
{
    std::vector<std::string> columns;
    for (const StudentGrade& grade : grades) {
        for (const StepCheck& step : grade.steps) {
            const std::string title = bareTitle(step.title);
            if (std::find(columns.begin(), columns.end(), title) == columns.end()) {
                columns.push_back(title);
            }
        }
    }
    return columns;
}

std::string gradeSheetCsv(const std::vector<std::string>& rosterHeader,
                          const std::vector<StudentGrade>& grades)
{
    const std::vector<std::string> columns = gradeColumns(grades);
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
            const auto column = std::find(columns.begin(), columns.end(), bareTitle(step.title));
            record[first + static_cast<size_t>(column - columns.begin())] = cellOf(grade, step);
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
    std::map<std::string, size_t> right;  // bare title -> students who got it right
    std::string missingIds, problems;
    for (const StudentGrade& grade : grades) {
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
            if (step.verdict == Verdict::Correct) ++right[bareTitle(step.title)];
        }
        for (const std::string& name : made) ++slips[name];
    }
    const size_t read = all - missing - failed;
    std::string t = std::to_string(all) + (all == 1 ? " student: " : " students: ") +
                     std::to_string(read) + (read == 1 ? " answers file read, " : " answers files read, ") +
                     std::to_string(missing) + " missing (every step not answered), " +
                     std::to_string(failed) + " unreadable.\n";

    t += "\nRight, per step:\n";
    for (const std::string& column : gradeColumns(grades)) {
        t += "  " + column + ": " + share(right[column], all) + "\n";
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
