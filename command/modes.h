// view-steps' modes: what the command line asks for (Options, filled in by main.cpp's
// parse from option_table.cpp's tables) and one run per mode, each in a file of its own
// (mode_*.cpp). A new mode takes the next bit in Mode, a row in COMMAND_TABLE and one in
// OPTION_TABLE for its older spelling, a case in main's dispatch, and its run declared here
// and written in its own mode_NAME.cpp.
#pragma once

#include "exit_status.h"
#include "viewfile.h"

#include <string>

// The modes, one bit each, so that a row can name the set of modes it works in.
using ModeSet = unsigned;

// What view-steps is asked to do: one mode per run, chosen by its command or, in the older
// spelling, its option (none chooses the reports). A new mode takes the next bit.
enum Mode : ModeSet {
    REPORTS = 1u << 0,   // the text reports, explained on request
    EXPORT = 1u << 1,    // --format latex or json
    CHECK = 1u << 2,     // --check ANSWERS
    SHOW = 1u << 3,      // --show
    EXERCISE = 1u << 4,  // --exercise SEED
    EXPLORE = 1u << 5,   // --explore
    EXERCISE_SET = 1u << 6,  // --exercise-set ROSTER: an exercise per student
    GRADE = 1u << 7,         // --grade DIR: a class's answers into one grade sheet
    QUIZ = 1u << 8,          // --quiz N: a Moodle question bank of N views
    OPENGL = 1u << 9,        // --opengl: the view in OpenGL's terms
};

// The command line's values, as given (empty when not given); each mode reads its own.
struct Options {
    Mode mode = REPORTS;  // from the table
    std::string command;  // the command's name ("check"); empty in the older spelling
    std::string file;
    std::string kind;
    std::string method;  // empty when not given
    std::string vrp, vpn, vup, prp, window, front, back;  // the view's flags
    bool explain = false;
    bool opengl = false;
    std::string format = "text";
    std::string exercise;  // the seed
    std::string check;     // the answers file
    std::string tolerance;
    std::string decimals;
    std::string stages;  // the sheet's path, when given
    std::string size;
    std::string paper;  // a PDF sheet's paper, when given
    std::string exerciseSet;  // the roster
    std::string out;          // the exercises' folder
    std::string keys;         // the answer keys' folder, when given
    std::string course;
    bool force = false;
    std::string grade;    // the exercises' folder
    std::string answers;  // the answers' folder
    std::string roster;   // for the grade sheet's order and columns
    std::string idColumn;  // the roster's ids' column, when given
    std::string maxMark;   // the mark of every step right, when given
    std::string summary;  // the summary's file, when given
    std::string feedback;  // the folder of each student's feedback, when given
    std::string sheet;     // the grade sheet's file, when given: .xlsx or CSV
    std::string moodleWorksheet;  // Moodle's grading worksheet, when given
    std::string feedbackZip;      // the feedback zip for Moodle, when given
    bool strictTotal = false;
    std::string quiz;     // the number of questions of the bank
    std::string steps;    // the steps a question asks, when given
    std::string pageUrl;  // the web page's address, when given
    std::string handouts;     // the handouts' PDF, when given
    std::string handoutKeys;  // the keys' PDF, when given
    std::string fields;       // the handouts' printed columns, when given
    std::string title;        // the handouts' title, when given
    std::string note;         // the handouts' line of instructions, when given
    bool exam = false;        // --quiz questions without the page's invitation and link
    std::string weights;      // --quiz's sharing of points, when given
};

// The flag of view key (KEY_VRP ... KEY_BACK) as given.
inline const std::string& viewField(const Options& o, int key)
{
    static constexpr std::string Options::*FIELDS[KEY_KIND] = {
        &Options::vrp, &Options::vpn, &Options::vup, &Options::prp,
        &Options::window, &Options::front, &Options::back};
    return o.*FIELDS[key];
}

// Each mode's run, from the options the table has accepted for it: its output written and
// its exit status returned (EXIT_DONE, EXIT_ANSWERS_WRONG or EXIT_BAD_INPUT).

// mode_reports.cpp: the text reports of the view, explained on request (--explain), and
// the sheet of stages beside them (--stages).
int runReports(const Options& o);
// mode_reports.cpp: --format latex or json, the reports for handouts or autograders.
int runExport(const Options& o);
// mode_check.cpp: --check ANSWERS, a student's matrices against the view's.
int runCheck(const Options& o);
// mode_class.cpp: --exercise SEED, one exercise view file on stdout.
int runExercise(const Options& o);
// mode_class.cpp: --exercise-set ROSTER, an exercise per student (and the answer keys).
int runExerciseSet(const Options& o);
// mode_class.cpp: --grade DIR, a class's answers into one grade sheet.
int runGrade(const Options& o);
// mode_windows.cpp: --show, the window that draws the house through the total.
int runShow(const Options& o);
// mode_windows.cpp: --explore, the explorer window.
int runExplore(const Options& o);
// mode_opengl.cpp: --opengl, the view in OpenGL's terms (--format text, latex or json).
int runOpenGl(const Options& o);
