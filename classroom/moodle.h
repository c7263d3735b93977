// A Moodle assignment's files, both ways: the names its "Download all submissions" gives the
// hand-ins, the answers file a name stands for, the text of an online-text hand-in, the
// assignment's grading worksheet (CSV) read and filled back for "Upload grading worksheet",
// and the names of "Upload multiple feedback files in a zip". Pure functions over text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A hand-in's path inside Moodle's download, "Full Name_PARTICIPANT_assignsubmission_PLUGIN_"
// then "/NAME" (a folder per student) or "NAME" (flat files): the full name as Moodle wrote it
// (its apostrophes and underscores dropped), the assignment's participant number, the plugin
// ("file", "onlinetext") and the file's name as the student gave it. moodle is false, the rest
// empty, for a path not so named.
struct MoodleName {
    bool moodle = false;
    std::string fullName;
    std::string participant;
    std::string plugin;
    std::string file;
};
MoodleName moodleName(std::string_view path);

// What a hand-in is, by the ending of its name in any letter case: plain text (.txt),
// Moodle's online text (.html, .htm), a word processor's document (.docx, .odt), a PDF, or
// none of these (a picture, a spreadsheet, a name with no ending).
enum class AnswersForm { None, Text, Html, Docx, Odt, Pdf };
AnswersForm answersForm(std::string_view name);

// The id a plain answers file's name stands for and whether the name only nearly says it:
// "ana.txt" is ana's; so, nearly, are "ana.TXT", "ana.txt.txt", "ana .txt", "ana(1).txt",
// "ana (2).txt" and "ana.txt.docx" (an ending doubled, a space before the ending, the copy
// number a browser adds, the ending in capitals). The stem of a name of no AnswersForm is
// empty.
struct PlainName {
    std::string stem;
    bool nearMiss = false;
};
PlainName plainName(std::string_view name);

// The text of Moodle's online-text hand-in (its HTML): a line for each paragraph, line break,
// list item or table row, the tags left out, the entities (&amp;, &nbsp;, &#8722; …) as the
// characters they stand for.
std::string onlineText(std::string_view html);

// Whether text holds a row of four numbers as an answers file gives them ("1 0 0 -18",
// "[1; 0; 0; -18]"): what a PDF's text must hold to be read as answers.
bool hasNumberRows(std::string_view text);

// The assignment's grading worksheet as Moodle's "Download grading worksheet" writes it: CSV
// with a header naming its columns in English or Spanish ("Identifier" / "Identificador",
// "Full name" / "Nombre completo", "Email address" / "Dirección de correo", "ID number" /
// "Número de ID", "Grade" / "Calificación", "Maximum Grade" / "Calificación máxima",
// "Feedback comments" / "Comentarios de retroalimentación", in any letter case), a row per
// participant whose Identifier is "Participant N" or "Participante N". Every field is kept as
// its bytes in text (begin, end: quotes included) beside its value, so that a filled
// worksheet keeps every other byte as it came.
struct WorksheetField {
    size_t begin;
    size_t end;
    std::string value;
};
constexpr size_t NO_COLUMN = static_cast<size_t>(-1);
struct Worksheet {
    std::string text;
    std::vector<std::vector<WorksheetField>> rows;  // the header first
    size_t identifier = NO_COLUMN, fullName = NO_COLUMN, email = NO_COLUMN, idNumber = NO_COLUMN,
           grade = NO_COLUMN, maximum = NO_COLUMN, feedback = NO_COLUMN;
    std::vector<std::string> participants;  // per row below the header, its number
};
struct WorksheetReading {
    Worksheet worksheet;
    std::vector<std::string> errors;  // "NAME:LINE: message" or "NAME: message"
};
// Reads the worksheet in text; name is what messages call it. Identifier, Grade, Maximum
// grade and Feedback comments must be there.
WorksheetReading readWorksheet(std::string text, const std::string& name);

// The worksheet with, for row r (1 for the first participant) given a grade or feedback in
// fills, those fields replaced (quoted as CSV needs) and every other byte as it came.
struct WorksheetFill {
    size_t row;
    bool graded;           // false: the Grade field kept as it came
    std::string grade;     // the Grade field's new value
    std::string feedback;  // the Feedback comments field's new value
};
std::string filledWorksheet(const Worksheet& worksheet, const std::vector<WorksheetFill>& fills);

// A grade as Moodle shows it: right steps out of asked, scaled to maximum (the worksheet's
// "10.00", "10,00", "100"), to two decimals, half up, with maximum's decimal mark; worked on
// decimal digits, exactly. Empty when maximum is not a plain positive decimal or asked is 0.
std::string moodleGrade(int right, size_t asked, std::string_view maximum);

// Text as the HTML of the Feedback comments column: each paragraph (apart by blank lines) a
// <p>, its lines apart by <br>, each line as the quiz bank's htmlText makes it safe.
std::string feedbackHtml(std::string_view text);

// A feedback file's name for "Upload multiple feedback files in a zip": as the download
// names a flat hand-in, "Full Name_PARTICIPANT_assignsubmission_file_FILE", the name's
// underscores as spaces and its & < > " ` | ' : \ / dropped.
std::string feedbackFileName(const std::string& fullName, const std::string& participant,
                             const std::string& file);
