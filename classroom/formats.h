// The normalization in forms for handouts and autograders: LaTeX and JSON.
#pragma once

#include "viewing.h"

#include <string>

// Each step as "\[ T_1 = \begin{bmatrix} ... \end{bmatrix} \]" with the reports' digits,
// then the total named as its product; a fragment for a document that loads amsmath.
std::string latexReport(const ViewNormalization& normalization, ProjectionKind kind,
                        NormalizationMethod method);

// The view as used, the kind, the method, the steps (title, symbol, rows) and the total,
// each value the shortest text that reads back as the same float; non-finite values as
// the strings "nan", "inf" and "-inf".
std::string jsonReport(const ViewSpec& view, const ViewNormalization& normalization,
                       ProjectionKind kind, NormalizationMethod method);
