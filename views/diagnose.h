// What makes a view ill-posed, said in terms of the matrices it produces.
#pragma once

#include "viewing.h"

#include <string>
#include <vector>

// One line per problem, each starting "warning: ", each said once; empty for a well-posed
// view. The normalization is the one built from view, kind and method.
std::vector<std::string> viewWarnings(const ViewSpec& view, ProjectionKind kind,
                                      NormalizationMethod method,
                                      const ViewNormalization& normalization);
