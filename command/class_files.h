// view-steps' work on a whole class, at the edge: a folder of exercises from a roster, and a
// folder of answers graded into one sheet. Folders and files are handled here; everything
// computed (ids, seeds, exercises, grades, the CSV and the summary) is in classroom/.
#pragma once

#include "check.h"
#include "viewing.h"

#include <functional>
#include <string>
#include <vector>

struct Roster;

// What a class mode leaves: its exit status and what goes to standard output.
struct ClassOutcome {
    int status;
    std::string out;
};

// --exercise-set ROSTER --out DIR [--keys DIR] [--kind] [--method] [--course TEXT] [--force].
struct ExerciseSetRequest {
    std::string roster;  // the roster's path
    std::string out;     // the folder; made, with every missing folder above it
    std::string keys;    // the answer keys' folder, likewise; empty: no keys
    std::string course;
    std::string idColumn;  // the ids' column as --id-column names it; empty: the usual names
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    NormalizationMethod method = NormalizationMethod::Documented;
    bool force = false;  // replace existing files whose contents differ
    // Says what is about to be put in place, on standard output; false when that output
    // failed, and then no file is put in place.
    std::function<bool(const std::string&)> announce;
    // Files made from the roster and its exercise files (in roster order) and written with
    // them, all or none, each replacing what is at its path; false with the sentence that
    // says why (exit 2, nothing written). said is added to the announcement. Empty: none.
    struct MadeFile {
        std::string option;  // the option that names the file, for messages
        std::string path;
        std::string bytes;
    };
    std::function<bool(const Roster& roster, const std::vector<std::string>& exercises,
                       std::vector<MadeFile>& files, std::string& said, std::string& error)>
        more;
};

// Writes DIR/ID.view for every student of the roster, and with keys KEYS/ID.txt, the
// exercise's reports as --check reads them: all of them, or none after a refused roster,
// an existing file with other contents without force, a failed write or a failed
// announcement (said on stderr, exit 2). Files already there with the same contents are
// left as they are. On success, status 0, the announcement made.
ClassOutcome writeExerciseSet(const ExerciseSetRequest& request);

// --grade DIR --answers ANSWERS [--decimals N | --tolerance T] [--roster FILE] [--summary FILE].
struct GradeRequest {
    std::string exercises;  // DIR, holding ID.view
    std::string answers;    // ANSWERS, holding ID.txt
    std::string roster;     // empty: the students are DIR's exercises, sorted by id
    std::string idColumn;   // the roster's ids' column as --id-column names it; empty: the usual names
    long maxMark = 1000;    // the mark of every step right, in hundredths (--max-mark)
    std::string summary;    // empty: the summary goes to stderr
    std::string feedback;   // empty: no feedback files; else the folder of ID.txt, made if missing
    std::string sheet;      // empty: the sheet (CSV) for stdout; else its file, .xlsx or CSV
    std::string worksheet;     // Moodle's grading worksheet (CSV), for who each participant is; empty: none
    std::string worksheetOut;  // empty: none; else the worksheet filled (Grade, Feedback comments)
    std::string feedbackZip;   // empty: none; else the feedback files for Moodle, zipped
    Acceptance rule;
};

// Grades every student in one pass: the grade sheet (CSV) for stdout, or into the sheet file
// (an .xlsx workbook when its name ends so, whole or not at all), the summary on stderr
// or into the summary file, and with feedback each student's feedback as FEEDBACK/ID.txt
// (all of them or none). ANSWERS is a folder or Moodle's submissions zip (read in memory). An
// answers file is ID.txt in any letter case (ID.TXT), a near miss of it (ID.txt.txt, "ID .txt",
// ID(1).txt, ID.txt.docx, noted), ID.docx, ID.odt, ID.pdf, or a hand-in Moodle names for the
// student's participant number (by the worksheet) or full name (by the roster's name
// columns); every entry that grades no student is named under "Not graded". Links and what is
// not a regular file are never read. Names are matched to ids in any letter case and Unicode
// form (ZOË.txt, or zoë.txt decomposed, is zoë's). A student who handed in files of which none
// could be graded is "handed in, not graded", never missing. With worksheetOut, the worksheet
// filled for Moodle; with feedbackZip, the feedback in Moodle's names. Status 0 when every file
// was read, 1 when some student's file could not be (that student "unreadable"), or a
// student's hand-in was not graded, or a Moodle hand-in is nobody's; 2 for a folder, zip,
// roster or worksheet that cannot be read or an output that cannot be written (nothing for
// stdout then).
ClassOutcome gradeClass(const GradeRequest& request);
