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

// The two bitmap fonts: the panes' labels (Helvetica 12) and the band's (9 by 15).
enum class TextFont { Label, Band };

// Makes the fonts' glyph textures once, at the first frame of a window at least 224 pixels
// high; call before the frame is cleared, whose pixels it uses.
void prepareFonts(int windowHeight);

// UTF-8 text in the font from its baseline's left end at (x, y), in the current colour.
void drawBitmapText(TextFont font, double x, double y, const std::string& utf8);

// The band's description of a stage of the drawing.
ShownStage shownStage(const ViewDrawing& drawing, int stage);

// Draws both panes side by side over the top width x height pixels of a window
// windowHeight high; the right pane shows the state's stage, morphing into it from the one
// before while morph < 1.
void drawPanes(const ViewDrawing& drawing, const ExplorerState& state, double morph, int width,
               int height, int windowHeight);
