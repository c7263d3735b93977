/*
 * Makes the PDF bytes of a class's handouts and of their answer key. addHandouts checks the
 * options first and, when they hold, leaves a closure in the request. When run, that closure picks
 * the roster columns, builds one Handout per student from the roster and the exercise text, and
 * gives them all to a drawing entry loaded from a module. The drawing comes back through a
 * callback into strings, which the closure adds to the caller's list of files. The key's numbers
 * come from the exact normalization, while headings and the product's text come from the ordinary
 * one.
 */
#include "handouts_run.h"

#include "answers.h"
#include "asked_steps.h"
#include "check.h"
#include "exact_steps.h"
#include "exercise.h"
#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "progress_line.h"
#include "quiz_bank.h"
#include "quote.h"
#include "viewfile.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Adds to the closure's string, so a PDF may arrive in several pieces; the string has to start out
// empty.
void appendBytes(void* closure, const char* data, size_t length)
{
    static_cast<std::string*>(closure)->append(data, length);
}

// The normalization of the first exercise of kind and method: the names of its steps are
// every exercise's of that kind and method.
ViewNormalization sampleNormalization(ProjectionKind kind, NormalizationMethod method)
{
    const ViewReading reading = parseViewText(exerciseViewFile(0, kind, method), "");
    ViewNormalization n;
    buildNormalization(reading.settings.view, kind, method, n);
    return n;
}

// An element every view shares, as printed in the grids: whole values whole.
std::string sharedNumber(float value, int decimals)
{
    // A whole 1 prints as "1" and a negative zero as "0", since the cast drops its sign. The bound
    // keeps the cast within the range of long; larger and infinite values go to keyNumber, and so
    // does NaN, which equals nothing.
    if (value == std::round(value) && std::fabs(value) < 1e6) {
        return std::to_string(static_cast<long>(value));
    }
    return keyNumber(writtenValue(value), decimals);
}

// The wording ProgressLine is given when it is made, in the user's language.
std::string pagesDrawn(int done, int count)
{
    return formatText(_("page %d of %d drawn"), done, count);
}

// Where the module says how far the drawing is.
void drawnPage(void* closure, int done, int count)
{
    // closure must be the ProgressLine placed in the request right after this function.
    static_cast<ProgressLine*>(closure)->done(done, count);
}

// Compares byte by byte; the casts are needed because tolower is undefined for negative values,
// which a plain char above 127 may be.
bool sameLetters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A text of blanks alone gives "". For "  id " the first letter is at 2 and the last at 3, so two
// characters are kept.
std::string trimmedSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// --decimals for the handouts: a whole number in the bank's range, as --quiz takes it.
bool handoutDecimals(const std::string& text, int& decimals)
{
    // Without the option decimals is left alone, so the caller's default stands.
    if (text.empty()) return true;
    // Exactly one digit is taken: "12", "+3" and " 3" are all refused.
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
    decimals = text[0] - '0';
    return decimals >= MIN_QUIZ_DECIMALS && decimals <= MAX_QUIZ_DECIMALS;
}

bool endsWithPdf(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".pdf";
}

}  // namespace

std::string keyNumber(double value, int decimals)
{
    // Rounded as a decimal, half away from zero at a tie, as --check rounds the exact value.
    std::string s = std::isfinite(value) ? roundedText(value, decimals) : std::to_string(value);
    // At 3 decimals -0.0004 would print as "-0.000"; with nothing but "-", "0" and "." in it, it
    // loses the minus. "-0.010" and "-inf" keep theirs.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::optional<std::vector<size_t>> printedColumns(const std::vector<std::string>& header,
                                                  size_t idColumn, const std::string& list,
                                                  std::string& error)
{
    // One flag per column, so that naming a column twice prints it once and the roster's order
    // wins: with columns id, name, group the list "group, id" gives indexes 0 and 2.
    std::vector<bool> printed(header.size(), false);
    if (list.empty()) {
        for (size_t c = 0; c < header.size(); ++c) printed[c] = c == idColumn || namesStudents(header[c]);
    } else {
        std::string known;
        for (const std::string& name : header) known += (known.empty() ? "" : ", ") + quotedText(name);
        size_t start = 0;
        // The last item ends at list.size(), which puts start one past it and ends the loop. A
        // trailing comma, as in "id,", leaves start equal to the size and so yields one more,
        // empty item, which is looked up like the others.
        while (start <= list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            const std::string item = trimmedSpaces(list.substr(start, comma - start));
            size_t found = header.size();
            // Stops at the first match, so of two columns with the same name the earlier is
            // printed.
            for (size_t c = 0; c < header.size() && found == header.size(); ++c) {
                if (sameLetters(item, trimmedSpaces(header[c]))) found = c;
            }
            if (found == header.size()) {
                error = formatText(_("%s is no column of the roster; its columns are %s"),
                                   quotedText(item).c_str(), known.c_str());
                return std::nullopt;
            }
            printed[found] = true;
            start = comma + 1;
        }
    }
    std::vector<size_t> columns;
    for (size_t c = 0; c < header.size(); ++c) {
        if (printed[c]) columns.push_back(c);
    }
    return columns;
}

Handout handoutOf(const Roster& roster, size_t s, const std::string& exercise,
                  const std::vector<size_t>& columns, const std::string& title,
                  const std::string& note, const std::string& stepList, int decimals)
{
    // s is used unchecked and must be below the number of students.
    const std::vector<std::string>& student = roster.students[s];
    Handout h;
    h.id = student[roster.idColumn];
    h.title = title;
    h.note = note;
    h.heading = _("Exercise: the normalizing transformation of your view");
    std::vector<std::string> printedHeader;
    for (const size_t c : columns) {
        h.fields.push_back({roster.header[c], student[c]});
        // Only the printed headers are gathered, because the signature line depends on what the
        // page shows, not on all that the roster holds.
        printedHeader.push_back(roster.header[c]);
    }
    // No line to sign on where a printed column names the student.
    if (!rosterNamesStudents(printedHeader, printedHeader.size())) h.signature = _("Name and signature:");
    h.viewHeading = _("Your view, as a view file:");
    // A final newline adds no empty line: "a\nb\n" gives "a" and "b". Empty lines in the middle
    // are kept.
    for (size_t at = 0; at < exercise.size();) {
        size_t end = exercise.find('\n', at);
        if (end == std::string::npos) end = exercise.size();
        h.viewLines.push_back(exercise.substr(at, end - at));
        at = end + 1;
    }
    // decimals is passed twice: P_ chooses the singular or plural sentence by it, and formatText
    // puts it in.
    h.task = formatText(P_("Work out each matrix below for your view and write every element "
                           "with %d decimal, one number in each box. The numbers already "
                           "printed are the same in every view.",
                           "Work out each matrix below for your view and write every element "
                           "with %d decimals, one number in each box. The numbers already "
                           "printed are the same in every view.",
                           decimals),
                        decimals);

    // Read back from the same text the student gets, so that the key answers exactly the view
    // printed.
    const ViewReading reading = parseViewText(exercise, "exercise");
    const ViewSettings& settings = reading.settings;
    h.view = settings.view;
    ViewNormalization n;
    buildNormalization(settings.view, settings.kind, settings.method, n);
    const ExactNormalization exact = buildExactNormalization(writtenView(settings), settings.kind, settings.method);
    std::string error;
    // A list that does not parse falls back to every step without a message here; addHandouts has
    // refused such a list before any handout is made.
    const std::optional<AskedSteps> parsed =
        stepList.empty() ? std::nullopt : parseAskedSteps(stepList, n, error);
    const AskedSteps asked = parsed ? *parsed : everyStep(n);
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    h.product = totalProductText(n);
    std::vector<int> matrices = asked.steps;
    // The total goes by the index one past the last step: with 4 steps these are 0 to 3 and the
    // total is 4. askedHeading and the shared tables are indexed the same way.
    if (asked.total) matrices.push_back(n.stepCount);
    for (const int k : matrices) {
        HandoutGrid grid;
        grid.title = askedHeading(n, k);
        // The test on k comes first because exact.steps has no matrix for the total's index.
        const ExactMatrix& key = k < n.stepCount ? exact.steps[k].matrix : exact.total;
        for (int i = 0; i < 16; ++i) {
            // A shared element is printed in the handout and the key alike. Any other goes only
            // into the key, and its cell is left for the student to fill in.
            if (shared.shared[k][i]) {
                grid.cells[i] = grid.keys[i] = sharedNumber(shared.value[k][i], decimals);
            } else {
                grid.keys[i] = keyNumber(key.e[i], decimals);
            }
        }
        h.grids.push_back(grid);
    }
    return h;
}

void addHandouts(const HandoutOptions& options, ExerciseSetRequest& request,
                 std::vector<std::string>& errors)
{
    // Errors that were already in the list do not count against these options; only a longer list
    // stops the function below.
    const size_t before = errors.size();
    const Paper* paper = &PAPER_A4;
    if (!options.paper.empty()) {
        paper = paperNamed(options.paper);
        if (paper == nullptr) {
            errors.push_back(formatText(_("--paper: unknown paper %s, use a4 or letter"),
                                        quotedText(options.paper).c_str()));
        }
    }
    if (!options.steps.empty()) {
        std::string error;
        // The step names depend on the kind and method, so the list is tried on a sample. The
        // parsed result is dropped, and handoutOf parses the list again for each student.
        if (!parseAskedSteps(options.steps, sampleNormalization(request.kind, request.method), error)) {
            errors.push_back("--steps: " + error);
        }
    }
    int decimals = DEFAULT_QUIZ_DECIMALS;
    if (!handoutDecimals(options.decimals, decimals)) {
        errors.push_back(formatText(_("--decimals: %s is not a count of decimals for the "
                                      "handouts, use %d to %d (e.g. --decimals 4)"),
                                    quotedText(options.decimals).c_str(), MIN_QUIZ_DECIMALS,
                                    MAX_QUIZ_DECIMALS));
    }
    for (const auto& [option, path] : {std::pair<const char*, const std::string*>{"--handouts", &options.handouts},
                                       {"--handout-keys", &options.keys}}) {
        if (!path->empty() && !endsWithPdf(*path)) {
            errors.push_back(formatText(_("%s: %s is no .pdf file name; the handouts are PDF"),
                                        option, quotedText(*path).c_str()));
        }
    }
    if (!options.keys.empty() && options.keys == options.handouts) {
        errors.push_back(_("--handout-keys: the same file as --handouts; the keys need a file of "
                           "their own"));
    }
    // Reached after all the checks, so the user sees every mistake at once. It must stay ahead of
    // paper->name, since paper is null for an unknown name, and it leaves request.more as it was.
    if (errors.size() != before) return;

    // The closure runs after this function has returned, so it captures by value; these locals
    // keep the whole options and request out of the copy.
    const std::string steps = options.steps, fields = options.fields, note = options.note;
    // Without --title, the course text heads the page, as it names the course.
    const std::string title = options.title.empty() ? options.course : options.title;
    const std::string handoutsPath = options.handouts, keysPath = options.keys;
    const ProjectionKind kind = request.kind;
    const NormalizationMethod method = request.method;
    // Only the pointer is captured, so the name it points to must outlive the closure.
    const char* paperName = paper->name;
    // Returns false with error set before files or said are touched, so a failed run adds no file
    // and no message.
    request.more = [=](const Roster& roster, const std::vector<std::string>& exercises,
                       std::vector<ExerciseSetRequest::MadeFile>& files, std::string& said,
                       std::string& error) {
        ProgressLine progress(pagesDrawn);
        std::string loadError;
        auto draw = reinterpret_cast<HandoutsEntry>(
            loadModuleEntry(SHEET_MODULE, HANDOUTS_ENTRY, loadError));
        if (draw == nullptr) {
            error = "--handouts: " + formatText(_("cannot load the sheet drawing: %s"), loadError.c_str());
            return false;
        }
        std::string columnsError;
        // Checked this late because the column names are known only once the roster is at hand.
        const std::optional<std::vector<size_t>> columns =
            printedColumns(roster.header, roster.idColumn, fields, columnsError);
        if (!columns) {
            error = "--fields: " + columnsError;
            return false;
        }
        std::vector<Handout> handouts;
        handouts.reserve(exercises.size());
        for (size_t s = 0; s < exercises.size(); ++s) {
            // Exercise s belongs to student s, so the exercises must come in the roster's order.
            handouts.push_back(handoutOf(roster, s, exercises[s], *columns, title, note, steps, decimals));
        }
        // The request borrows these strings, the handouts and the progress line by pointer, so all
        // must live until draw returns. With no path for the keys it gets a null pointer in place
        // of keyBytes.
        std::string handoutBytes, keyBytes;
        // The request is large (its error text); kept off the stack.
        auto drawn = std::make_unique<HandoutsRequest>();
        *drawn = HandoutsRequest{handouts.data(), handouts.size(), kind, method, paperName,
                                 decimals, appendBytes, &handoutBytes,
                                 keysPath.empty() ? nullptr : &keyBytes, drawnPage, &progress,
                                 0, 0, {}};
        const int status = draw(drawn.get());
        // Before the status is looked at, so the progress line is ended on a failure too.
        progress.finish();
        if (status != 0) {
            error = "--handouts: " + std::string(drawn->error);
            return false;
        }
        files.push_back({"--handouts", handoutsPath, std::move(handoutBytes)});
        said += formatText(P_("%d page of handouts written to %s", "%d pages of handouts written to %s",
                              drawn->pages),
                           drawn->pages, printableText(handoutsPath).c_str()) + "\n";
        if (!keysPath.empty()) {
            files.push_back({"--handout-keys", keysPath, std::move(keyBytes)});
            said += formatText(P_("%d page of handout keys written to %s",
                                  "%d pages of handout keys written to %s", drawn->keyPages),
                               drawn->keyPages, printableText(keysPath).c_str()) + "\n";
        }
        return true;
    };
}
