// The explorer's two panes in GL: the world on the left, the chosen stage on the right,
// both through the state's orbit camera, in window pixels (y down).
#pragma once

#include "explorer_band.h"
#include "explorer_state.h"
#include "sheet_layout.h"

#include <vector>

// What the panes draw, worked out once per view, kind and method.
struct ExplorerPanes {
    std::vector<SheetStage> stages;
};
ExplorerPanes explorerPanes(const ViewSpec& view, ProjectionKind kind,
                            const ViewNormalization& normalization);

// The band's description of stage.
ShownStage shownStage(const ExplorerPanes& panes, int stage);

// Draws both panes side by side over the top width x height pixels of a window
// windowHeight high; the right pane shows the state's stage, morphing into it from the one
// before while morph < 1.
void drawPanes(const ExplorerPanes& panes, const ExplorerState& state, double morph, int width,
               int height, int windowHeight);
