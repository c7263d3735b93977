// Reading a student's worked matrices: the answers file as students write it.
//
// An answers file gives matrices in the reports' layout: a title line, then four rows of
// four numbers. Students write it loosely, and all of this reads:
//   - the title with or without "=", with any spacing, in any letter case, "Transformacion"
//     or "Transformación"; banner lines of asterisks or none;
//   - rows separated by spaces, tabs, commas or semicolons, with brackets or parentheses
//     around them: "1 0 0 -18", "1, 0, 0, -18", "[1; 0; 0; -18]";
//   - what editors and word processors put in: a no-break, narrow no-break or thin space
//     (U+00A0, U+202F, U+2009) is a space, the minus sign U+2212 a minus; in a row apart by
//     spaces, tabs or semicolons a comma between two digits is a decimal point
//     ("0,7071 0 -0,7071 0"); a field with two such commas ("0,5,0") is ambiguous, an error;
//   - any count of decimals, scientific notation, and nan / inf as the reports print them;
//     a number beyond float's range (1e39, 1e400) is an error;
//   - "#" comments, blank lines, a UTF-8 byte-order mark, CRLF line ends; lines of text
//     before the first title (a name, "Práctica 3"), skipped with a note;
//   - steps in any order and any subset of them; a step title with the wrong number
//     ("Paso 5 S" where the step is "Paso 4 S") is that step when its letters name one step
//     only; any other "Paso N ..." title is a matrix that is no step of the exercise, read and
//     set aside.
#pragma once

#include "viewing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A number as a student writes it: its value, and how many decimals the text gives (digits
// after the point less the exponent, at least 0: "0.70711" gives 5, "7.07107e-1" gives 6,
// "-18" gives 0).
struct WrittenNumber {
    double value;
    int decimals;
    bool outOfRange = false;  // finite as written, but beyond float's range (1e39, 1e-50)
};

// The number in token (an optional sign, digits with an optional point, an optional
// exponent; or nan / inf), whatever the locale; nothing when token is not one whole number.
std::optional<WrittenNumber> readWrittenNumber(std::string_view token);

// A number of an answers file: as readWrittenNumber reads it, or a fraction, two such
// numbers apart by "/" with no sign after it ("-1/6"), whose value is the quotient, held
// to six decimals (the exact value of the fraction, not a rounding of it).
std::optional<WrittenNumber> readAnswerNumber(std::string_view token);

// One matrix from the answers: the step it answers, its title as written and its sixteen
// values, row-major, each with the decimals and the text written.
struct AnsweredMatrix {
    std::string title;    // the step's title as printed, "Paso 4 Sh = "; empty: no step
    std::string written;  // the title as written, bare: "Paso 5 S"
    bool renumbered;      // written with another step number than title's
    int line;             // where its title is
    double values[16];
    int decimals[16];
    std::string texts[16];  // as written, with a decimal comma or U+2212 as read: "-36.61"
    // The first of its rows that could not be read, as "NAME:LINE: message" (every message of
    // that line, apart by "; "), or its count of rows; empty when every row read (the values
    // of one that did not are unset).
    std::string problem;
};

// The answers file as read: the matrices given, and its errors, as "NAME:LINE: message" (or
// "NAME: message" for the whole file: UTF-16 text, or bytes that are not UTF-8 in a file
// that does not read), the first 20 and then "NAME: and N more errors". fileErrors counts
// the errors that are not a row of a matrix (its problem: a number that is none, a row too
// short or too long, too few or too many rows): with none, the other matrices are graded.
// notes: the lines of text before the first title, skipped ("NAME:LINE: skipped ...").
struct AnswerReading {
    std::vector<AnsweredMatrix> answers;
    std::vector<std::string> errors;
    size_t fileErrors = 0;
    std::vector<std::string> notes;
};

// Reads the answers in text (see the top of this file). titles are the ones the answers may
// use, as printed; name is what messages call the file.
AnswerReading parseAnswers(std::string_view text, const std::string& name,
                           const std::vector<std::string>& titles);

// Whether a matrix is titled as M, "Paso N M" with any number N and any spacing or case.
bool titledAsDivision(const AnsweredMatrix& matrix);

// The titles a normalization's reports carry, in order, the total's last.
std::vector<std::string> reportTitles(const ViewNormalization& normalization);

// A printed title without its trailing " = " or spaces, for messages: "Paso 4 Sh".
std::string bareTitle(const std::string& title);
