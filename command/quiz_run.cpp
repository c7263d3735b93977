/*
 * Turns the quiz command's text options into a question bank on disk. runQuiz checks the options
 * first and gathers their messages, so one run reports several mistakes together. It then loads
 * the picture drawing from a module and hands writeFileAsMade a callback that produces the bank
 * piece by piece, in batches. Pictures come back through deliverPicture into the batch's variants,
 * and must be there before the questions are written. A drawing failure travels out of the
 * callback in the shared error string, apart from a failure to write.
 */
#include "quiz_run.h"

#include "exit_status.h"
#include "exercise.h"
#include "explain.h"
#include "i18n.h"
#include "kind_method_flags.h"
#include "module_interface.h"
#include "module_loader.h"
#include "output_file.h"
#include "progress_line.h"
#include "quiz_bank.h"
#include "quote.h"
#include "viewfile.h"

#include <charconv>
#include <cstdio>
#include <vector>


namespace {

// The world's pictures in the bank, in pixels: the width Moodle shows them at, so that a
// bank of 200 stays under the usual upload limit.
constexpr int QUIZ_PICTURE_WIDTH = 640;
// Questions made and written at a time: their pictures are drawn in one call.
constexpr int QUIZ_BATCH = 50;

// text as a whole number from low to high, else nothing.
bool wholeNumber(const std::string& text, int low, int high, int& value)
{
    // from_chars skips no leading blanks and stops at the first character that doesn't fit, so the
    // test against last refuses "12x". Empty text fails as well. A number outside low to high is
    // still stored in value, so a caller must not use value after false.
    const char* first = text.data();
    const char* last = first + text.size();
    const auto parsed = std::from_chars(first, last, value);
    return parsed.ec == std::errc() && parsed.ptr == last && value >= low && value <= high;
}

// Called back during the drawing, with the batch's variants as closure. index counts within the
// batch, not the bank, and must be below the batch's size. The bytes are copied, so the drawer may
// reuse its buffer afterwards.
void deliverPicture(void* closure, int index, const unsigned char* bytes, size_t size)
{
    auto& variants = *static_cast<std::vector<QuizVariant>*>(closure);
    variants[static_cast<size_t>(index)].picture.assign(reinterpret_cast<const char*>(bytes), size);
}

std::string questionsDone(int done, int count)
{
    return formatText(_("question %d of %d"), done, count);
}

}  // namespace

int runQuiz(const QuizCommand& command)
{
    std::vector<std::string> errors;
    QuizSettings settings;
    int count = 0;
    if (!wholeNumber(command.count, 1, MAX_QUIZ_QUESTIONS, count)) {
        errors.push_back(formatText(_("--quiz: %s is not a number of questions, use a whole "
                                      "number from 1 to %d, the most a bank Moodle imports "
                                      "holds (e.g. --quiz 200)"),
                                    quotedText(command.count).c_str(), MAX_QUIZ_QUESTIONS));
    }
    if (command.out.empty()) {
        errors.push_back(_("--quiz: needs --out FILE.xml, the file for the question bank"));
    }
    kindFlag(command.kind, settings.kind, errors);
    methodFlag(command.method, settings.method, errors);
    // An empty option skips the parse and keeps the default in settings.
    if (!command.decimals.empty() &&
        !wholeNumber(command.decimals, MIN_QUIZ_DECIMALS, MAX_QUIZ_DECIMALS, settings.decimals)) {
        errors.push_back(formatText(_("--decimals: %s is not a count of decimals for a question "
                                      "bank, use %d to %d (e.g. --decimals 4)"),
                                    quotedText(command.decimals).c_str(), MIN_QUIZ_DECIMALS,
                                    MAX_QUIZ_DECIMALS));
    }
    // Both "steps" and no option at all leave the default weights alone.
    if (command.weights == "elements") {
        settings.weights = QuizWeights::Elements;
    } else if (!command.weights.empty() && command.weights != "steps") {
        errors.push_back(formatText(_("--weights: unknown weights %s, use steps or elements"),
                                    quotedText(command.weights).c_str()));
    }
    // The steps a list may name are those of every exercise of the kind and method.
    const ViewReading sample = parseViewText(exerciseViewFile(0, settings.kind, settings.method), "");
    ViewNormalization steps;
    buildNormalization(sample.settings.view, settings.kind, settings.method, steps);
    // Every step is asked unless a list is given and parses.
    settings.asked = everyStep(steps);
    if (!command.steps.empty()) {
        std::string error;
        if (const std::optional<AskedSteps> asked = parseAskedSteps(command.steps, steps, error)) {
            settings.asked = *asked;
        } else {
            errors.push_back("--steps: " + error);
        }
    }
    // Nothing has been loaded or written up to here, so a refused option leaves no output behind.
    if (!errors.empty()) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return EXIT_BAD_INPUT;
    }
    settings.course = command.course;
    settings.pageUrl = command.pageUrl;
    settings.exam = command.exam;

    std::string error;
    // The cast is unchecked: the module's function must have exactly the signature of
    // WorldPicturesEntry.
    auto draw = reinterpret_cast<WorldPicturesEntry>(
        loadModuleEntry(SHEET_MODULE, WORLD_PICTURES_ENTRY, error));
    if (draw == nullptr) {
        std::fprintf(stderr, _("--quiz: cannot load the pictures' drawing: %s\n"), error.c_str());
        return EXIT_BAD_INPUT;
    }
    // The view files for the whole bank are made at once; only pictures, normalizations and
    // explanations are limited to a batch.
    const std::vector<std::string> files =
        quizViewFiles(command.course, settings.kind, settings.method, count);
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    const char* method = methodName(settings.method);
    ProgressLine progress(questionsDone);

    // One batch of questions at a time: made, handed to the file, let go.
    const auto makeBank = [&](const WritePiece& write) {
        // write returns an empty string on success, so any text in it ends the bank with false.
        if (!write(quizBankHead(settings, count)).empty()) return false;
        for (int first = 0; first < count; first += QUIZ_BATCH) {
            // The last batch may be shorter: 120 questions go as 50, 50 and 20.
            const int size = std::min(QUIZ_BATCH, count - first);
            std::vector<QuizVariant> variants(static_cast<size_t>(size));
            std::vector<ViewSpec> views(static_cast<size_t>(size));
            std::vector<ViewNormalization> normalizations(static_cast<size_t>(size));
            for (size_t i = 0; i < variants.size(); ++i) {
                // Questions are numbered from 1 across batches: the second batch starts at first =
                // 50, so its first question is number 51 and takes files[50].
                const int number = first + static_cast<int>(i) + 1;
                variants[i].viewFile = files[static_cast<size_t>(number - 1)];
                views[i] = parseViewText(variants[i].viewFile, "").settings.view;
                buildNormalization(views[i], settings.kind, settings.method, normalizations[i]);
                variants[i].explanation =
                    explainNormalization(views[i], settings.kind, settings.method, normalizations[i]);
            }
            // The request holds bare pointers into these vectors, so they must keep their size
            // until draw returns.
            WorldPicturesRequest request{size, views.data(), normalizations.data(), settings.kind,
                                         QUIZ_PICTURE_WIDTH, deliverPicture, &variants, {}};
            if (draw(&request) != 0) {
                error = std::string("--quiz: ") + request.error;
                return false;
            }
            for (size_t i = 0; i < variants.size(); ++i) {
                const int number = first + static_cast<int>(i) + 1;
                if (!write(quizQuestionXml(settings, variants[i], number, shared)).empty()) return false;
            }
            progress.done(first + size, count);
        }
        return write(quizBankTail()).empty();
    };
    bool made = false;
    const std::string reason = writeFileAsMade(command.out, makeBank, made);
    // Taken back before any message, or the message would land on the progress text.
    progress.finish();
    // Tested before made, because a failed drawing also makes the callback return false and would
    // otherwise be reported as a file that cannot be written.
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    if (!made || !reason.empty()) {
        std::fprintf(stderr, "%s\n", cannotWriteText(command.out, reason).c_str());
        return EXIT_BAD_INPUT;
    }
    std::printf("%s\n", formatText(P_("%d question written to %s (kind %d, %s method)",
                                      "%d questions written to %s (kind %d, %s method)",
                                      static_cast<unsigned long>(count)),
                                   count, printableText(command.out).c_str(),
                                   static_cast<int>(settings.kind), method).c_str());
    // Output is buffered, so a failed print may show only at the flush; the exit status then
    // reports it, though the bank is already written.
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_BAD_INPUT;
}
