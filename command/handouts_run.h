// --handouts FILE.pdf [--handout-keys FILE.pdf] beside --exercise-set: one printed handout
// per student and, page for page, the teacher's key, written with the exercises.
#pragma once

#include "class_files.h"
#include "handout_layout.h"
#include "roster.h"

#include <optional>
#include <string>
#include <vector>

// The handout options as given (each empty when not given).
struct HandoutOptions {
    std::string handouts;  // FILE.pdf
    std::string keys;      // the keys' FILE.pdf
    std::string paper;     // a4 or letter
    std::string steps;     // the matrices asked, as parseAskedSteps reads them
    std::string decimals;  // 1 to 6, default 3
    std::string course;    // the course text, which makes the views; the title by default
    std::string fields;    // the roster columns printed, apart by commas; default the id and names
    std::string title;     // printed at the top of every handout, instead of the course text
    std::string note;      // a line of instructions under the title
};

// Checks the options for request's kind and method, adding "--OPTION: ..." to errors for
// each that is wrong (an unknown paper or step, decimals out of range, a name that is not a
// .pdf), and sets request.more so that the exercise set's run draws and writes the PDFs
// with its files, all or none.
void addHandouts(const HandoutOptions& options, ExerciseSetRequest& request,
                 std::vector<std::string>& errors);

// The roster columns a handout prints, by index in the roster's order: those list names
// (apart by commas, any letter case, spaces around ignored), or with list empty the id's
// and every column that names the students (namesStudents). Nothing when a name is no
// column of header, with error saying which and listing the columns.
std::optional<std::vector<size_t>> printedColumns(const std::vector<std::string>& header,
                                                  size_t idColumn, const std::string& list,
                                                  std::string& error);

// The handout of the student on line s of roster, whose exercise view file is exercise: the
// texts in the chosen language, the title and the note, the columns printed, the grids of
// the asked steps (stepList as --steps reads it, empty: every step and the total) with every
// element the kind and method share printed, the key's elements rounded to decimals, and
// what the total is the product of.
Handout handoutOf(const Roster& roster, size_t s, const std::string& exercise,
                  const std::vector<size_t>& columns, const std::string& title,
                  const std::string& note, const std::string& stepList, int decimals);

// value rounded to decimals decimals as a key prints it, "-0.000" written "0.000".
std::string keyNumber(double value, int decimals);
