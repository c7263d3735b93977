/*
 * Judges the options of one run against the table in two passes. The first walks the table to
 * settle the mode, and the second walks the given options and checks each against that mode, so
 * the order of the passes matters. Misfits become translated messages gathered in the verdict, and
 * judging goes on after an error, so one call can report several.
 */
#include "option_table.h"

#include "i18n.h"

#include <algorithm>

namespace {

const OptionRule* ruleOf(const std::vector<OptionRule>& table, const std::string& option)
{
    for (const OptionRule& rule : table) {
        // Compares text, since one side is a std::string. The pointer returned points into the
        // table, so the table must outlive it unchanged.
        if (option == rule.option) return &rule;
    }
    return nullptr;
}

bool isGiven(const std::vector<GivenOption>& given, const char* option)
{
    return std::any_of(given.begin(), given.end(),
                       [&](const GivenOption& g) { return g.option == option; });
}

// "--check or --grade": the options that choose any of modes.
std::string choosersOf(const std::vector<OptionRule>& table, ModeSet modes)
{
    std::vector<std::string> names;
    for (const OptionRule& rule : table) {
        if ((rule.chooses & modes) != 0) names.push_back(rule.option);
    }
    std::string text;
    // Three names grow as "a", "a, b", "a, b or c". The test for i == 0 comes first so that a
    // single name stands alone, without "or".
    for (size_t i = 0; i < names.size(); ++i) {
        // TRANSLATORS: the last two of a list of options, "--show, --explore or --check".
        text = i == 0 ? names[i] : i + 1 == names.size()
                                       ? formatText(_("%s or %s"), text.c_str(), names[i].c_str())
                                       : text + ", " + names[i];
    }
    return text;
}

// The message for an option that has no effect in the chosen mode.
std::string refusal(const std::vector<OptionRule>& table, const std::string& option,
                    const OptionRule& rule, const OptionRule* chooser)
{
    // No mode option was given, so there is none to blame; the message names those that would make
    // this option work.
    if (chooser == nullptr) {
        return formatText(_("%s: only with %s"), option.c_str(),
                          choosersOf(table, rule.modes).c_str());
    }
    if (option == VIEW_FILE_OPTION) {
        return formatText(_("%s: takes no view file"), chooser->option);
    }
    return formatText(_("%s: not with %s"), option.c_str(), chooser->option);
}

}  // namespace

OptionVerdict judgeOptions(const std::vector<OptionRule>& table, ModeSet defaultMode,
                           const std::vector<GivenOption>& given)
{
    OptionVerdict verdict{defaultMode, {}};
    std::vector<std::string>& errors = verdict.errors;
    // The mode: the first mode option given; any other one given with it is refused.
    const OptionRule* chooser = nullptr;
    // Walks the table, not the command line: of two mode options given, the one in the earlier row
    // wins, whatever order the user typed them in.
    for (const OptionRule& rule : table) {
        if (rule.chooses == 0 || !isGiven(given, rule.option)) continue;
        if (chooser == nullptr) {
            chooser = &rule;
            verdict.mode = rule.chooses;
        } else {
            errors.push_back(formatText(_("%s: not with %s"), rule.option, chooser->option));
        }
    }
    for (const GivenOption& g : given) {
        const OptionRule* rule = ruleOf(table, g.option);
        if (rule == nullptr) continue;
        if (g.takesValue && g.value.empty()) {
            errors.push_back(g.option == VIEW_FILE_OPTION
                                 ? std::string(_("the view file name is empty"))
                                 : formatText(_("%s: the value is empty"), g.option.c_str()));
        }
        // Mode options were settled in the first pass; going on would report a refused one a
        // second time.
        if (rule->chooses != 0) continue;
        if ((rule->modes & verdict.mode) == 0) {
            errors.push_back(refusal(table, g.option, *rule, chooser));
        } else if (rule->needs != nullptr && !isGiven(given, rule->needs)) {
            errors.push_back(formatText(_("%s: only with %s"), g.option.c_str(), rule->needs));
        }
    }
    return verdict;
}
