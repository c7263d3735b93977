// Grading a whole class: each student's answers checked against their own exercise, the
// grade sheet as CSV, and a summary of what the class got right and which slips it made.
// Pure functions; the files are read at the edge.
#pragma once

#include "check.h"

#include <string>
#include <string_view>
#include <vector>

// A file as the edge found it: read (its text), missing, or failed (why).
struct FileContents {
    enum class State { Read, Missing, Failed };
    State state = State::Missing;
    std::string text;
    std::string error;  // for Failed: "cannot open: Permission denied"
};

// One student's grade.
struct StudentGrade {
    std::string id;
    std::vector<std::string> rosterFields;  // the roster's other columns, in its order
    // Graded: the answers were read (or there were none: every step "not answered").
    // Unreadable: the exercise or the answers could not be read; problem says why.
    bool unreadable = false;
    bool answersMissing = false;
    bool noExercise = false;  // no DIR/ID.view for this roster student: nothing to grade
    // Handed in, not graded: the student handed in files, none of which could be graded
    // (a link, a picture, two answers files, a PDF without rows); problem is "FILE (why)".
    bool handedInNotGraded = false;
    std::string problem;      // why unreadable; for noExercise, the exercise's path and so
    std::vector<StepCheck> steps;  // the exercise's steps, the total last; empty when the exercise could not be read
    // Per step, the first of its numbers that could not be read ("NAME:LINE: message"), or
    // empty: such a step is "unreadable", the others graded.
    std::vector<std::string> stepProblems;
    int right = 0;  // steps correct, and a total that follows from wrong steps unless strictTotal
    std::vector<std::string> slips;  // every slip named, in step order, each once
    std::vector<AnsweredMatrix> extras;  // matrices of the answers that are no step of the exercise
    std::vector<AnsweredMatrix> givenDivision;  // an M where the exercise gives it (isGivenDivision)
    bool strictTotal = false;  // the rule's: a total that follows from wrong steps is not right
    std::vector<std::string> notes;  // how the answers were found or read, "FILE: how", for the summary
};

// Grades a student: view is the exercise (DIR/ID.view), answers the answers file
// (ANSWERS/ID.txt), each with the name messages call it; the steps are those of the
// exercise's kind and method, checked under rule as --check does.
StudentGrade gradeStudent(const std::string& id, const FileContents& view,
                          const std::string& viewName, const FileContents& answers,
                          const std::string& answersName, const Acceptance& rule);

// The grade of a student who handed in file (as its name is shown) and whose hand-in could not
// be graded, for why ("a link", "two answers files: …"): graded's steps, every one "handed in,
// not graded", none right.
StudentGrade handedInNotGraded(StudentGrade graded, const std::string& file, const std::string& why);

// The step columns of a grade sheet: each step title (bare, "Paso 2 R") in the order the
// students' exercises have them, the ones of every kind and method given, the total last.
std::vector<std::string> gradeColumns(const std::vector<StudentGrade>& grades);

// The mark of every step right, in hundredths: --max-mark 10 is 1000.
constexpr long DEFAULT_MAX_MARK = 1000;

// The hundredths of a --max-mark: a number above 0 and at most 1000 with at most two
// decimals after a point or a comma ("10", "7.5", "7,5"); false for any other text.
bool readMaxMark(std::string_view text, long& hundredths);

// A student's mark out of maxMark hundredths: right / asked of it, to the hundredth
// (a half up), in decimal, "8.33"; empty when nothing was asked.
std::string markText(int right, size_t asked, long maxMark);

// The grade sheet as a table: the header, then a record per student, every record as long
// as the header (see gradeSheetCsv); the fields as they are, before any spreadsheet rule.
// number marks the columns that hold numbers ("steps asked", "steps right", "mark").
struct GradeSheet {
    std::vector<std::vector<std::string>> records;
    std::vector<bool> number;
};
GradeSheet gradeSheet(const std::vector<std::string>& rosterHeader,
                      const std::vector<StudentGrade>& grades, long maxMark = DEFAULT_MAX_MARK);

// The grade sheet, CSV as RFC 4180 writes it after the byte-order mark by which
// spreadsheets know UTF-8 ("CSV UTF-8"): the header (id, rosterHeader, one column per
// step, "steps asked", "steps right", "mark", "slips", "problem"), then a record per
// student in the order given. A step cell is "correct", "wrong", "follows from your steps", "not answered"
// or "unreadable" ("no exercise" for every step of a roster student without one, "handed in,
// not graded" for every step of one whose hand-in could not be graded); empty for
// a step the student's exercise does not have. "steps asked"
// counts the exercise's steps with the total (7 for a textbook kind 3), "mark" is markText
// of the steps right (empty for a student whose files could not be read), "slips" holds
// every slip named, apart by "; ", and "problem" why a file could not be read.
std::string gradeSheetCsv(const std::vector<std::string>& rosterHeader,
                          const std::vector<StudentGrade>& grades, long maxMark = DEFAULT_MAX_MARK);

// The summary, text: how many students, files read, missing and unreadable (and handed in,
// not graded, when any is); per step, how
// many got it right, out of the students whose exercise has that step; per slip, how many made it, most frequent first ("R transposed: 14
// students (12%)"); the students whose files could not be read, with why; the matrices
// given that are no step of the exercise; then notes (one line each) from the edge, e.g.
// files that match no student. The students handed in and not graded come with their file
// and why, and the notes of how a student's answers were found or read. Each id listed and
// each line is csvSafe, as a spreadsheet may read the summary.
std::string gradeSummary(const std::vector<StudentGrade>& grades,
                         const std::vector<std::string>& notes);

// The text handed back to a student: every step's verdict, every wrong element with what
// was given and what expected, the slip named, a renumbered title, the matrices that are no
// step, and the steps right; or why the files could not be read.
std::string feedbackText(const StudentGrade& grade);
