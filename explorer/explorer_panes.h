// The explorer's two panes in GL: the world on the left, the chosen stage on the right,
// both through the state's orbit camera, each a short loop over the drawing model's
// primitives. Window pixels, x to the right and y down from the top-left corner.
#pragma once

#include "drawing.h"
#include "explorer_band.h"
#include "explorer_state.h"

#include <string>

// UTF-8 text in the bitmap fonts' Latin-1 (the products' "·"); other characters as "?".
std::string bitmapText(const std::string& utf8);

// The band's description of a stage of the drawing.
ShownStage shownStage(const ViewDrawing& drawing, int stage);

// Draws both panes side by side over the top width x height pixels of a window
// windowHeight high; the right pane shows the state's stage, morphing into it from the one
// before while morph < 1.
void drawPanes(const ViewDrawing& drawing, const ExplorerState& state, double morph, int width,
               int height, int windowHeight);
