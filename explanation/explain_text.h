// How the explanations write their numbers and name the view volume's corners, shared by
// --explain's text (explain) and the OpenGL terms (opengl_explain).
#pragma once

#include "stages.h"

#include <string>

namespace explain_text {

// A value as the reports print it, "%f" with an unsigned zero.
std::string number(double value);

// An exact value (the frame, CW, corners) at full double precision rounded to six
// decimals; below half a unit of the sixth decimal, "0.000000".
std::string exact(double value);

// "(x, y, z)", each exact.
std::string triple(Point3 p);

// The name of corner i (0 to 7, viewVolumeCorners' order) in the chosen language, all
// eight of one width: "front umin vmin".
std::string cornerName(size_t i);

}  // namespace explain_text
