// The --kind and --method flags as every command reads them: a name of views/viewfile.h's
// tables, or a refusal that names the flag and the names it takes.
#pragma once

#include "viewing.h"

#include <string>
#include <vector>

// --kind, when given, into kind; an error otherwise.
void kindFlag(const std::string& text, ProjectionKind& kind, std::vector<std::string>& errors);

// --method, when given, into method; an error when it names neither.
void methodFlag(const std::string& text, NormalizationMethod& method,
                std::vector<std::string>& errors);
