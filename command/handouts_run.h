// --handouts FILE.pdf [--handout-keys FILE.pdf] beside --exercise-set: one printed handout
// per student and, page for page, the teacher's key, written with the exercises.
#pragma once

#include "class_files.h"
#include "handout_layout.h"
#include "roster.h"

#include <string>
#include <vector>

// The handout options as given (each empty when not given).
struct HandoutOptions {
    std::string handouts;  // FILE.pdf
    std::string keys;      // the keys' FILE.pdf
    std::string paper;     // a4 or letter
    std::string steps;     // the matrices asked, as parseAskedSteps reads them
    std::string decimals;  // 0 to 6, default 3
    std::string course;    // the course text, printed at the top of every handout
};

// Checks the options for request's kind and method, adding "--OPTION: ..." to errors for
// each that is wrong (an unknown paper or step, decimals out of range, a name that is not a
// .pdf), and sets request.more so that the exercise set's run draws and writes the PDFs
// with its files, all or none.
void addHandouts(const HandoutOptions& options, ExerciseSetRequest& request,
                 std::vector<std::string>& errors);

// The handout of the student on line s of roster, whose exercise view file is exercise: the
// texts in the chosen language, the grids of the asked steps (stepList as --steps reads it,
// empty: every step and the total) with every element the kind and method share printed,
// and the key's elements rounded to decimals.
Handout handoutOf(const Roster& roster, size_t s, const std::string& exercise,
                  const std::string& course, const std::string& stepList, int decimals);

// value rounded to decimals decimals as a key prints it, "-0.000" written "0.000".
std::string keyNumber(double value, int decimals);
