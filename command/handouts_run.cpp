#include "handouts_run.h"

#include "answers.h"
#include "asked_steps.h"
#include "check.h"
#include "exact_steps.h"
#include "exercise.h"
#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "quote.h"
#include "viewfile.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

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
    if (value == std::round(value) && std::fabs(value) < 1e6) {
        return std::to_string(static_cast<long>(value));
    }
    return keyNumber(writtenValue(value), decimals);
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
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

Handout handoutOf(const Roster& roster, size_t s, const std::string& exercise,
                  const std::string& course, const std::string& stepList, int decimals)
{
    const std::vector<std::string>& student = roster.students[s];
    Handout h;
    h.id = student[roster.idColumn];
    h.course = course;
    h.heading = _("Exercise: the normalizing transformation of your view");
    for (size_t c = 0; c < roster.header.size(); ++c) h.fields.push_back({roster.header[c], student[c]});
    if (!rosterNamesStudents(roster.header, roster.idColumn)) h.signature = _("Name and signature:");
    h.viewHeading = _("Your view, as a view file:");
    for (size_t at = 0; at < exercise.size();) {
        size_t end = exercise.find('\n', at);
        if (end == std::string::npos) end = exercise.size();
        h.viewLines.push_back(exercise.substr(at, end - at));
        at = end + 1;
    }
    h.task = formatText(P_("Work out each matrix below for your view and write every element "
                           "with %d decimal, one number in each box. The numbers already "
                           "printed are the same in every view.",
                           "Work out each matrix below for your view and write every element "
                           "with %d decimals, one number in each box. The numbers already "
                           "printed are the same in every view.",
                           decimals),
                        decimals);

    const ViewReading reading = parseViewText(exercise, "exercise");
    const ViewSettings& settings = reading.settings;
    h.view = settings.view;
    ViewNormalization n;
    buildNormalization(settings.view, settings.kind, settings.method, n);
    const ExactNormalization exact = buildExactNormalization(writtenView(settings), settings.kind, settings.method);
    std::string error;
    const std::optional<AskedSteps> parsed =
        stepList.empty() ? std::nullopt : parseAskedSteps(stepList, n, error);
    const AskedSteps asked = parsed ? *parsed : everyStep(n);
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    const std::vector<std::string> titles = reportTitles(n);
    std::vector<int> matrices = asked.steps;
    if (asked.total) matrices.push_back(n.stepCount);
    for (const int k : matrices) {
        HandoutGrid grid;
        grid.title = bareTitle(titles[static_cast<size_t>(k)]);
        const ExactMatrix& key = k < n.stepCount ? exact.steps[k].matrix : exact.total;
        for (int i = 0; i < 16; ++i) {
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
        if (!parseAskedSteps(options.steps, sampleNormalization(request.kind, request.method), error)) {
            errors.push_back("--steps: " + error);
        }
    }
    const Acceptance rule = acceptanceFromFlags(options.decimals, "", errors);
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
    if (errors.size() != before) return;

    const std::string course = options.course, steps = options.steps;
    const std::string handoutsPath = options.handouts, keysPath = options.keys;
    const int decimals = rule.floorDecimals;
    const ProjectionKind kind = request.kind;
    const NormalizationMethod method = request.method;
    const char* paperName = paper->name;
    request.more = [=](const Roster& roster, const std::vector<std::string>& exercises,
                       std::vector<ExerciseSetRequest::MadeFile>& files, std::string& said,
                       std::string& error) {
        std::string loadError;
        auto draw = reinterpret_cast<HandoutsEntry>(
            loadModuleEntry(SHEET_MODULE, HANDOUTS_ENTRY, loadError));
        if (draw == nullptr) {
            error = "--handouts: " + formatText(_("cannot load the sheet drawing: %s"), loadError.c_str());
            return false;
        }
        std::vector<Handout> handouts;
        handouts.reserve(exercises.size());
        for (size_t s = 0; s < exercises.size(); ++s) {
            handouts.push_back(handoutOf(roster, s, exercises[s], course, steps, decimals));
        }
        std::string handoutBytes, keyBytes;
        // The request is large (its error text); kept off the stack.
        auto drawn = std::make_unique<HandoutsRequest>();
        *drawn = HandoutsRequest{handouts.data(), handouts.size(), kind, method, paperName,
                                 decimals, appendBytes, &handoutBytes,
                                 keysPath.empty() ? nullptr : &keyBytes, 0, {}};
        if (draw(drawn.get()) != 0) {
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
                                  "%d pages of handout keys written to %s", drawn->pages),
                               drawn->pages, printableText(keysPath).c_str()) + "\n";
        }
        return true;
    };
}
