// Checking a student's worked matrices against the computed steps.
#pragma once

#include "viewing.h"

#include <string>
#include <string_view>
#include <vector>

// One matrix from the answers: its title as written and its sixteen values, row-major.
struct AnsweredMatrix {
    std::string title;  // as the normalization prints it, e.g. "Paso 4 Sh = "
    int line;           // where its title is
    double values[16];
};

// The answers file as read: the matrices given, or every error in it, as
// "NAME:LINE: message". titles are the ones the answers may use, as printed.
struct AnswerReading {
    std::vector<AnsweredMatrix> answers;
    std::vector<std::string> errors;
};

// Reads answers in the report layout: a title line, then four rows of four numbers.
// Banner lines of asterisks are optional, blank lines and spacing free, titles matched
// with their spacing ignored, steps in any order, any count of decimals.
AnswerReading parseAnswers(std::string_view text, const std::string& name,
                           const std::vector<std::string>& titles);

// The titles a normalization's reports carry, in order, the total's last.
std::vector<std::string> reportTitles(const ViewNormalization& normalization);

// The outcome of a check: one line per step of the normalization, in its order, and
// whether every step was given and correct.
struct CheckResult {
    std::vector<std::string> lines;
    bool allCorrect;
};

// Compares each given step with the computed one, element by element, within tolerance.
// A wrong step names its first wrong element and, where the whole matrix matches one, a
// common slip: the transpose, one row or column with the wrong sign, the product in the
// wrong order (the total), or the other method's formula. view, kind and method are
// those that built normalization.
CheckResult checkAnswers(const std::vector<AnsweredMatrix>& answers,
                         const ViewNormalization& normalization, const ViewSpec& view,
                         ProjectionKind kind, NormalizationMethod method, double tolerance);
