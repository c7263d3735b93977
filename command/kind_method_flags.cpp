/*
 * Turns a flag's text into a projection kind or a method; an empty text leaves the caller's value
 * and the errors alone, and an unknown one keeps the value but adds a message.
 */
#include "kind_method_flags.h"

#include "viewfile.h"

void kindFlag(const std::string& text, ProjectionKind& kind, std::vector<std::string>& errors)
{
    if (text.empty()) return;
    if (std::optional<ProjectionKind> parsed = parseProjectionKind(text)) {
        kind = *parsed;
    } else {
        errors.push_back("--kind: " + unknownKindText(text));
    }
}

void methodFlag(const std::string& text, NormalizationMethod& method,
                std::vector<std::string>& errors)
{
    if (text.empty()) return;
    if (std::optional<NormalizationMethod> parsed = parseMethod(text)) {
        method = *parsed;
    } else {
        errors.push_back("--method: " + unknownMethodText(text));
    }
}
