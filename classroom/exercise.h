// Exercises: well-posed views with numbers a student can work by hand.
#pragma once

#include "viewing.h"

#include <cstdint>
#include <string>

// A view file for the seed: small integers (prp.z with at most one decimal), vpn not
// parallel to vup, a window wider and taller than zero, front ahead of back; for the
// perspective kinds the centre of projection in front of the front plane and off the view
// plane, and vrp.z != 0 so that the documented shear is defined. The numbers come from
// std::mt19937's raw outputs through a mapping of our own, so a seed gives the same file
// with every standard library. The first line is a comment naming the seed, kind and method;
// with student given, it names the student instead of the seed, so that it can be handed out.
std::string exerciseViewFile(uint32_t seed, ProjectionKind kind, NormalizationMethod method,
                             const std::string& student = "");
