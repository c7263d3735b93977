/*
 * Turns a refused command line into translated lines that name the option or argument at fault.
 * commandLineErrorLines takes one of two paths: arguments the parser could not place are each
 * compared with the known options or commands to suggest a near name, and other refusals are
 * explained through the option found in the parser's message. spacedListLine works apart from
 * that, on the raw arguments, and looks for a list broken up by spaces. The functions share no
 * state and can be called in any order.
 */
#include "command_line_errors.h"

#include "i18n.h"
#include "quote.h"
#include "viewfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string lowerCase(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& names)
{
    const std::string lower = lowerCase(word);
    std::string best;
    int bestCost = 0;
    for (const std::string& name : names) {
        // The name's own length also bounds the cost: a name of three characters accepts a cost of
        // 2 at most, while one of five or more accepts up to 4.
        const int cost = slipCost(lower, lowerCase(name));
        // Two slips at most, and never a replacement of most of the word.
        if (cost > 4 || cost >= static_cast<int>(name.size())) continue;
        // The strict comparison leaves a tie with the name listed earlier, so the order of names
        // matters.
        if (best.empty() || cost < bestCost) {
            best = name;
            bestCost = cost;
        }
    }
    return best;
}

namespace {

// The option an unknown one was likely meant for: the nearest name, in any letter case and
// with one dash or two ("--chek", "--Kind", "-kind", "--KIND=2", "--stage"); empty when none.
std::string meantOption(const std::string& argument, const std::vector<std::string>& options)
{
    std::string name = argument.substr(0, argument.find('='));
    // "-kind" becomes "--kind" before the comparison, so the missing dash adds nothing to the
    // cost. A lone "-" stays as it is.
    if (name.size() > 1 && name[0] == '-' && name[1] != '-') name.insert(0, "-");
    std::vector<std::string> longOptions;
    for (const std::string& option : options) {
        // Short options and a bare "--" are never suggested.
        if (option.size() > 2 && option.compare(0, 2, "--") == 0) longOptions.push_back(option);
    }
    return nearestName(name, longOptions);
}

// The line for an argument the parser could not place: an option it does not know, or a
// word beyond the one view file.
std::string unplacedLine(const std::string& argument, const std::vector<std::string>& options,
                         const std::vector<std::string>& commands)
{
    // Only the output uses the printable form; the comparisons below take the argument as typed.
    const std::string shown = printableText(argument);
    // A lone "-" counts as a word, not as an option.
    if (argument.size() > 1 && argument[0] == '-') {
        const std::string meant = meantOption(argument, options);
        return meant.empty()
                   ? formatText(_("%s: unknown option"), shown.c_str())
                   : formatText(_("%s: unknown option, did you mean %s?"), shown.c_str(),
                                meant.c_str());
    }
    if (const std::string meant = nearestName(argument, commands); !meant.empty()) {
        return formatText(_("%s: one argument too many; did you mean the command %s, written "
                            "first?"),
                          shown.c_str(), meant.c_str());
    }
    return formatText(_("%s: one argument too many; view-steps reads one view file"),
                      shown.c_str());
}

// The first of options that the message names as a word of its own ("--kind: ...",
// "... for --explain"); empty when none.
std::string namedOption(const std::string& message, const std::vector<std::string>& options)
{
    // The end of the message counts as a boundary too. A dash does not, so "--grade" is not found
    // inside "--grade-all".
    const auto apart = [&](size_t at) {
        return at >= message.size() || std::strchr(" :,=", message[at]) != nullptr;
    };
    size_t first = std::string::npos;
    std::string named;
    for (const std::string& option : options) {
        for (size_t at = message.find(option); at != std::string::npos;
             at = message.find(option, at + 1)) {
            // The earliest position in the message wins, whatever the order of options.
            if ((at == 0 || apart(at - 1)) && apart(at + option.size()) && at < first) {
                first = at;
                named = option;
            }
        }
    }
    return named;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::vector<std::string> commandLineErrorLines(const CommandLineError& error,
                                               const std::vector<std::string>& options,
                                               const std::vector<std::string>& commands)
{
    std::vector<std::string> lines;
    if (error.kind == CommandLineError::Extras) {
        for (const std::string& argument : error.unplaced) {
            lines.push_back(unplacedLine(argument, options, commands));
        }
        // With no unplaced arguments to report, control falls through to the message, so the
        // result is never empty.
        if (!lines.empty()) return lines;
    }
    const std::string option = namedOption(error.message, options);
    if (option.empty()) {
        lines.push_back(_("the command line cannot be read; the options are in --help"));
        return lines;
    }
    // N_ only marks the text for the translation catalogue; the lookup happens once, at the end,
    // on the format chosen.
    const char* format = N_("%s: cannot be read as given");
    if (error.kind == CommandLineError::ArgumentMismatch) {
        // These tests depend on the English wording of CLI11. Any mismatch they do not recognise
        // is reported as a missing value.
        if (contains(error.message, "At Most")) {
            format = N_("%s: given more than once");
        } else if (contains(error.message, "flag override")) {
            format = N_("%s: takes no value");
        } else {
            format = N_("%s: the value is missing");
        }
    } else if (error.kind == CommandLineError::Conversion) {
        format = N_("%s: takes no value");
    }
    lines.push_back(formatText(_(format), option.c_str()));
    return lines;
}

std::string spacedListLine(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& listOptions)
{
    // Adding to i instead of subtracting from size() keeps an empty vector from wrapping round,
    // and ensures that arguments[i + 1] exists.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (std::find(listOptions.begin(), listOptions.end(), name) == listOptions.end()) continue;
        // The list: the value, and every word after it while the one before ends in a comma.
        size_t next = i + 1;
        std::string list = equals != std::string::npos ? argument.substr(equals + 1) : "";
        // For "--vrp 1, 2, 3" the list starts as "1," and next moves to "2,". The loop below then
        // makes "1,2," and "1,2,3", where it stops for want of a final comma.
        if (equals == std::string::npos) list = arguments[next++];
        if (list.empty() || list.back() != ',') continue;
        // Only a leading "--" ends the list early, so a negative number such as "-2" is still
        // joined.
        while (next < arguments.size() && !list.empty() && list.back() == ',' &&
               arguments[next].rfind("--", 0) != 0) {
            list += arguments[next++];
        }
        return formatText(_("%s: a list is written without spaces, as %s %s"), name.c_str(),
                          name.c_str(), printableText(list).c_str());
    }
    return "";
}
