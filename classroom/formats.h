// The normalization in forms for handouts and autograders: LaTeX and JSON.
#pragma once

#include "viewing.h"

#include <string>

// Each step as "\[ T_1 = \begin{bmatrix} ... \end{bmatrix} \]" with the reports' digits,
// then the total named as its product; a fragment for a document that loads amsmath. The
// documented kind 3's M, applied but not reported, is listed before the total and marked so:
// the listed matrices multiply to the total.
std::string latexReport(const ViewNormalization& normalization, ProjectionKind kind,
                        NormalizationMethod method);

// The view as used, the kind, the method, the steps (title, symbol, rows) and the total,
// each value the shortest text that reads back as the same float; non-finite values as
// the strings "nan", "inf" and "-inf". The documented kind 3's M, applied but not reported,
// is the last step, with a null title and "reported": false: the steps multiply to the total.
std::string jsonReport(const ViewSpec& view, const ViewNormalization& normalization,
                       ProjectionKind kind, NormalizationMethod method);

// The view in OpenGL's terms (opengl_terms.h) for handouts: the calls' arguments as a
// comment, then V, H (kind 1), the glFrustum or glOrtho matrix, P·V and F as bmatrix
// environments with the reports' digits, and the bridge P·V = scale·F·N.
std::string latexOpenGlReport(const ViewSpec& view, ProjectionKind kind,
                              NormalizationMethod method);

// The same for autograders: the view, kind and method (the bridge is the textbook's for
// both), lookAt's eye, center and up, the projection's call and six arguments,
// glu_perspective's fovy and aspect when it applies (else null), the matrices as rows
// (view_matrix, shear, clip, projection, product, canonical_to_clip, textbook_total), the
// scale, and the eight corners, canonical and ndc.
std::string jsonOpenGlReport(const ViewSpec& view, ProjectionKind kind,
                             NormalizationMethod method);
