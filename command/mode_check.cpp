// --check: a student's answers to the user's view, checked step by step.
#include "modes.h"

#include "check.h"
#include "class_files.h"
#include "i18n.h"
#include "mode_support.h"
#include "quote.h"
#include "view_request.h"

#include <cstdio>

// check ANSWERS [VIEW_FILE] (--check ANSWERS): one line per step; exit 0 only when every
// step is given and correct.
int runCheck(const Options& o)
{
    if (o.file == "-" && o.check == "-") {
        std::fprintf(stderr, "%s", _("--check: standard input already holds the view (-); give "
                                     "the answers as a file\n"));
        return EXIT_BAD_INPUT;
    }
    Request q;
    ViewNormalization n;
    if (!openView(o, q, n)) return EXIT_BAD_INPUT;
    if (const std::string problem = keyProblem(q.settings.view, n, q.method); !problem.empty()) {
        std::fprintf(stderr, "--check: %s\n", problem.c_str());
        return EXIT_BAD_INPUT;
    }
    // The command says what a student who forgot the exercise's file is checked against.
    if (!o.command.empty() && o.file.empty()) {
        std::fprintf(stderr, "%s", _("check: no view file given, checking against the built-in view\n"));
    }
    std::vector<std::string> errors;
    Acceptance rule = acceptanceFromFlags(o.decimals, o.tolerance, errors);
    rule.strictTotal = o.strictTotal;
    if (!errors.empty()) {
        printErrors(errors);
        return EXIT_BAD_INPUT;
    }
    const std::string shown = o.check == "-" ? standardInputName() : printableText(o.check);
    std::string text;
    std::string error;
    if (!readTextFile(o.check, text, error)) {
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), error.c_str());
        return EXIT_BAD_INPUT;
    }
    const AnswerReading answers = parseAnswers(text, shown, reportTitles(n));
    if (answers.fileErrors > 0) {
        printErrors(answers.errors);
        return EXIT_BAD_INPUT;
    }
    printErrors(answers.notes);
    if (answers.answers.empty()) {
        std::fprintf(stderr, _("%s: no answers in it\n"), shown.c_str());
        return EXIT_BAD_INPUT;
    }
    const CheckResult result = checkAnswers(answers.answers, n, writtenView(q.settings), q.settings.kind,
                                            q.method, rule);
    std::string out;
    for (const std::string& line : result.lines) out += line + "\n";
    writeOut(out);
    return finishOutput(result.allCorrect ? EXIT_DONE : EXIT_ANSWERS_WRONG);
}
