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

// What keeps OpenGL from taking the view as it is, one line per problem, each starting
// "warning: ": for the perspective kinds glFrustum needs 0 < near < far, near = prp.z -
// front and far = prp.z - back, so the centre of projection between front and back, or a
// near plane at or behind the eye, is said; glOrtho takes any near and far. Empty when
// OpenGL takes it.
std::vector<std::string> openGlWarnings(const ViewSpec& view, ProjectionKind kind);
