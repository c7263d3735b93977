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
