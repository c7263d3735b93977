// Which matrices an exercise asks for (--steps), and the elements that every exercise of a
// kind and method shares: what the quiz bank and the printed handouts leave blank and what
// they print.
#pragma once

#include "viewing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The matrices asked: indices into ViewNormalization::steps in the order they are applied,
// and whether the total is asked too.
struct AskedSteps {
    std::vector<int> steps;
    bool total = false;
};

// Every step of normalization and the total: what is asked when --steps is not given.
AskedSteps everyStep(const ViewNormalization& normalization);

// The names a list may use for normalization's matrices, in order: each step's symbol as
// a product names it ("T1", "R", "T2", "SH", "S", "M"; "Tpar", "Spar" for the parallel
// kind) and "total".
std::vector<std::string> stepNames(const ViewNormalization& normalization);

// The heading of matrix k of normalization (the total at k = stepCount) where a handout or
// a question asks for it: its title as the reports print it, and for a step its symbol
// beside it, so that two titles alike are told apart: "Paso 4 Tpar (Tpar)", "Paso 3 T (T2)".
std::string askedHeading(const ViewNormalization& normalization, int k);

// What the total of normalization is the product of, in the reader's language: "The total
// is S·SH·T2·R·T1.", and where the documented kind 3 puts M, shown in no step, on top of the
// steps, M itself as a given: "The total is M·S·SH·T2·R·T1; M, the same in every view, has
// the rows 1 0 0 0, 0 1 0 0, 0 0 1 0 and 0 0 -1 0."
std::string totalProductText(const ViewNormalization& normalization);

// An exercise view file as --exercise hands it out: where its kind and method hide M from the
// steps, its first line (a comment) goes on to say totalProductText; else the file as it is.
std::string exerciseWithProduct(const std::string& file);

// The matrices list names, comma-separated ("R,total", "t1, sh"): names as stepNames gives
// them, in any letter case, with spaces around them; each asked once, in the steps' order
// whatever the list's. Nothing when the list is empty or a name is not one of
// normalization's, with error saying which and listing the names.
std::optional<AskedSteps> parseAskedSteps(std::string_view list,
                                          const ViewNormalization& normalization,
                                          std::string& error);

// The elements that every exercise of kind and method has alike, as floats: for step k
// (the total at k = stepCount) and row-major element i, shared[k][i] tells whether it is
// the same in every exercise view, and value[k][i] is that value (the 0s and 1s each step
// always has, and the like). Worked out over the views of the first 256 exercise seeds.
struct SharedElements {
    int stepCount = 0;
    bool shared[ViewNormalization::MAX_STEPS + 1][16] = {};
    float value[ViewNormalization::MAX_STEPS + 1][16] = {};
};
SharedElements sharedElements(ProjectionKind kind, NormalizationMethod method);
