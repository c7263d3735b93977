#include "quiz_run.h"

#include "exit_status.h"
#include "exercise.h"
#include "explain.h"
#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "output_file.h"
#include "quiz_bank.h"
#include "quote.h"
#include "viewfile.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// The world's pictures in the bank, in pixels: wide enough for the legend, small in the file.
constexpr int QUIZ_PICTURE_WIDTH = 900;

// text as a whole number from low to high, else nothing.
bool wholeNumber(const std::string& text, int low, int high, int& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto parsed = std::from_chars(first, last, value);
    return parsed.ec == std::errc() && parsed.ptr == last && value >= low && value <= high;
}

void deliverPicture(void* closure, int index, const unsigned char* bytes, size_t size)
{
    auto& variants = *static_cast<std::vector<QuizVariant>*>(closure);
    variants[static_cast<size_t>(index)].picture.assign(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

int runQuiz(const QuizCommand& command)
{
    std::vector<std::string> errors;
    QuizSettings settings;
    int count = 0;
    if (!wholeNumber(command.count, 1, 1000000, count)) {
        errors.push_back(formatText(_("--quiz: %s is not a number of questions, use a whole "
                                      "number from 1 upward (e.g. --quiz 200)"),
                                    quotedText(command.count).c_str()));
    }
    if (command.out.empty()) {
        errors.push_back(_("--quiz: needs --out FILE.xml, the file for the question bank"));
    }
    if (!command.kind.empty()) {
        if (const std::optional<ProjectionKind> kind = parseProjectionKind(command.kind)) {
            settings.kind = *kind;
        } else {
            errors.push_back(formatText(_("--kind: unknown kind %s, use 1, 2, 3, parallel, "
                                          "perspective or perspective-to-parallel"),
                                        quotedText(command.kind).c_str()));
        }
    }
    if (!command.method.empty()) {
        if (const std::optional<NormalizationMethod> method = parseMethod(command.method)) {
            settings.method = *method;
        } else {
            errors.push_back(formatText(_("--method: unknown method %s, use documented or textbook"),
                                        quotedText(command.method).c_str()));
        }
    }
    if (!command.decimals.empty() &&
        !wholeNumber(command.decimals, MIN_QUIZ_DECIMALS, MAX_QUIZ_DECIMALS, settings.decimals)) {
        errors.push_back(formatText(_("--decimals: %s is not a count of decimals for a question "
                                      "bank, use %d to %d (e.g. --decimals 4)"),
                                    quotedText(command.decimals).c_str(), MIN_QUIZ_DECIMALS,
                                    MAX_QUIZ_DECIMALS));
    }
    // The steps a list may name are those of every exercise of the kind and method.
    const ViewReading sample = parseViewText(exerciseViewFile(0, settings.kind, settings.method), "");
    ViewNormalization steps;
    buildNormalization(sample.settings.view, settings.kind, settings.method, steps);
    settings.asked = everyStep(steps);
    if (!command.steps.empty()) {
        std::string error;
        if (const std::optional<AskedSteps> asked = parseAskedSteps(command.steps, steps, error)) {
            settings.asked = *asked;
        } else {
            errors.push_back("--steps: " + error);
        }
    }
    if (!errors.empty()) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return EXIT_BAD_INPUT;
    }
    settings.course = command.course;
    settings.pageUrl = command.pageUrl;

    const std::vector<std::string> files =
        quizViewFiles(command.course, settings.kind, settings.method, count);
    std::vector<QuizVariant> variants(files.size());
    std::vector<ViewSpec> views(files.size());
    std::vector<ViewNormalization> normalizations(files.size());
    std::vector<std::string> headings(files.size());
    std::vector<const char*> headingTexts(files.size());
    const std::string courseName = command.course.empty() ? "view-steps" : printableText(command.course);
    const char* method = settings.method == NormalizationMethod::Textbook ? "textbook" : "documented";
    for (size_t i = 0; i < files.size(); ++i) {
        variants[i].viewFile = files[i];
        views[i] = parseViewText(files[i], "").settings.view;
        buildNormalization(views[i], settings.kind, settings.method, normalizations[i]);
        variants[i].explanation =
            explainNormalization(views[i], settings.kind, settings.method, normalizations[i]);
        const std::string name = formatText(_("%s: variant %d"), courseName.c_str(), static_cast<int>(i) + 1);
        headings[i] = formatText(_("view-steps: %s, kind %d, %s method"), name.c_str(),
                                 static_cast<int>(settings.kind), method);
        headingTexts[i] = headings[i].c_str();
    }

    std::string error;
    auto draw = reinterpret_cast<WorldPicturesEntry>(
        loadModuleEntry(SHEET_MODULE, WORLD_PICTURES_ENTRY, error));
    if (draw == nullptr) {
        std::fprintf(stderr, _("--quiz: cannot load the pictures' drawing: %s\n"), error.c_str());
        return EXIT_BAD_INPUT;
    }
    WorldPicturesRequest request{count,    views.data(),    normalizations.data(), settings.kind,
                                 headingTexts.data(), QUIZ_PICTURE_WIDTH, deliverPicture,
                                 &variants, {}};
    if (draw(&request) != 0) {
        std::fprintf(stderr, "--quiz: %s\n", request.error);
        return EXIT_BAD_INPUT;
    }
    if (const std::string reason = writeWholeFile(command.out, quizBankXml(settings, variants));
        !reason.empty()) {
        std::fprintf(stderr, "%s\n", cannotWriteText(command.out, reason).c_str());
        return EXIT_BAD_INPUT;
    }
    return EXIT_DONE;
}
