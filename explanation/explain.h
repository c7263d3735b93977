// The --explain text: what a student works out by hand beside the matrices.
#pragma once

#include "viewing.h"

#include <string>

// The frame u, v, n; CW; DOP; d and zmin where the kind uses them; the eight corners of the
// view volume in (u, v, n) and where the total puts them; and whether they land on the
// kind's canonical volume, and if not, why. normalization is built from the other three.
std::string explainNormalization(const ViewSpec& view, ProjectionKind kind,
                                 NormalizationMethod method,
                                 const ViewNormalization& normalization);

// The last line of the --explain text, without its newline: "Lands on the canonical ..."
// when every corner of the view volume lands where the kind's canonical volume has it,
// else "Does not land on ...: " and why. A view that draws a warning (viewWarnings) never
// simply lands: the line then says what is wrong. normalization is built from the others.
std::string explainVerdict(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                           const ViewNormalization& normalization);
