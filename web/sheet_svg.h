// The sheet of every stage as SVG, laid out as view-steps --stages lays out its sheets and
// drawn from the same drawing model's primitives.
#pragma once

#include "drawing.h"

#include <string>

// A standalone SVG document width units wide: the heading, the legend, then one row per
// stage with its title and its top, side and cabinet panels.
std::string sheetSvg(const ViewDrawing& drawing, const std::string& heading, double width);
