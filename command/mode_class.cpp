// The class: an exercise from a seed, an exercise per student of a roster, and a class's
// answers graded into one grade sheet.
#include "modes.h"

#include "class_files.h"
#include "exercise.h"
#include "asked_steps.h"
#include "grading.h"
#include "handouts_run.h"
#include "i18n.h"
#include "mode_support.h"
#include "output_file.h"
#include "quote.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>

namespace {

// A class mode's standard output written, and its status as finishOutput judges it.
int finishClass(const ClassOutcome& outcome)
{
    writeOut(outcome.out);
    return finishOutput(outcome.status);
}

// The CSV sheet as a terminal shows it: without the byte-order mark, each line's control
// bytes (a roster field's escape sequences) written as \xNN, as every message writes them.
std::string terminalSheet(const std::string& csv)
{
    std::string_view rest(csv);
    if (rest.compare(0, 3, "\xEF\xBB\xBF") == 0) rest.remove_prefix(3);
    std::string shown;
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        shown += printableText(line) + (end == std::string_view::npos ? "" : "\r\n");
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    return shown;
}

}  // namespace

// --exercise SEED: a view file for the seed, the kind and the method.
int runExercise(const Options& o)
{
    std::vector<std::string> errors;
    uint32_t seed = 0;
    const char* first = o.exercise.data();
    const char* last = first + o.exercise.size();
    const auto parsed = std::from_chars(first, last, seed);
    if (parsed.ec != std::errc() || parsed.ptr != last) {
        errors.push_back(formatText(_("--exercise: %s is not a seed, use a whole number from 0 "
                                      "to 4294967295"),
                                    quotedText(o.exercise).c_str()));
    }
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    kindFlag(o.kind, kind, errors);
    NormalizationMethod method = NormalizationMethod::Documented;
    methodFlag(o.method, method, errors);
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    writeOut(exerciseWithProduct(exerciseViewFile(seed, kind, method)));
    return finishOutput(EXIT_DONE);
}

// --exercise-set ROSTER --out DIR [--keys DIR]: an exercise file per student, and a key.
int runExerciseSet(const Options& o)
{
    ExerciseSetRequest request;
    std::vector<std::string> errors;
    if (o.out.empty()) {
        errors.push_back(_("--exercise-set: needs --out DIR, the folder for the exercises"));
    }
    kindFlag(o.kind, request.kind, errors);
    methodFlag(o.method, request.method, errors);
    if (!o.handouts.empty()) {
        addHandouts({o.handouts, o.handoutKeys, o.paper, o.steps, o.decimals, o.course, o.fields,
                     o.title, o.note},
                    request, errors);
    }
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    request.roster = o.exerciseSet;
    request.out = o.out;
    request.keys = o.keys;
    request.course = o.course;
    request.idColumn = o.idColumn;
    request.force = o.force;
    // The files are put in place only once standard output has taken what it says.
    request.announce = announceOut;
    return finishClass(writeExerciseSet(request));
}

// --grade DIR --answers ANSWERS_DIR: the grade sheet on stdout, the summary on stderr.
int runGrade(const Options& o)
{
    GradeRequest request;
    std::vector<std::string> errors;
    if (o.answers.empty()) {
        errors.push_back(_("--grade: needs --answers DIR, the folder of ID.txt"));
    }
    if (!o.out.empty() && o.moodleWorksheet.empty()) {
        errors.push_back(_("--out: with --grade, only with --moodle-worksheet, the worksheet it fills"));
    }
    request.rule = acceptanceFromFlags(o.decimals, o.tolerance, errors);
    request.rule.strictTotal = o.strictTotal;
    if (!o.maxMark.empty() && !readMaxMark(o.maxMark, request.maxMark)) {
        errors.push_back(formatText(_("--max-mark: %s is not a mark, use a number above 0 and up to 1000 "
                                      "with at most two decimals (e.g. 10 or 7.5)"),
                                    quotedText(o.maxMark).c_str()));
    }
    if (!o.idColumn.empty() && o.roster.empty()) errors.push_back(_("--id-column: only with --roster"));
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    request.feedback = o.feedback;
    request.exercises = o.grade;
    request.answers = o.answers;
    request.roster = o.roster;
    request.summary = o.summary;
    request.idColumn = o.idColumn;
    request.sheet = o.sheet;
    request.worksheet = o.moodleWorksheet;
    request.worksheetOut = o.out;
    request.feedbackZip = o.feedbackZip;
    // What a crashed run left among the files read is neither graded nor listed.
    removeLeftovers(o.grade);
    removeLeftovers(o.answers);
    ClassOutcome outcome = gradeClass(request);
    if (isatty(STDOUT_FILENO)) outcome.out = terminalSheet(outcome.out);
    return finishClass(outcome);
}
