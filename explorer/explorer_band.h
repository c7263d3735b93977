// The explorer's text band, as lines of coloured text: what the shown stage is and does,
// the view's numbers with the selected one marked, kind, method, the verdict, warnings
// and the answer to the last key. Pure: the window and the page only draw the spans.
#pragma once

#include "explorer_state.h"

#include <string>
#include <vector>

enum class BandInk { Text, Selected, Warning };
struct BandSpan {
    std::string text;
    BandInk ink;
    bool operator==(const BandSpan& other) const { return text == other.text && ink == other.ink; }
};
using BandLine = std::vector<BandSpan>;

// The stage the right pane shows, as the band names it.
struct ShownStage {
    std::string title;    // the report title, e.g. "Paso 4 Sh = "
    std::string product;  // the running product, e.g. "SH·T2·R·T1"; empty for the world
    Matrix4 matrix{};     // the running product itself
    int last = 0;         // the number of the last stage
    bool matrixShown = true;  // false while an exercise's answers are withheld
};

// The band for state showing stage, with the one-line verdict of --explain and the
// view's warnings; no line longer than columns characters.
std::vector<BandLine> explorerBand(const ExplorerState& state, const ShownStage& stage,
                                   const std::string& verdict,
                                   const std::vector<std::string>& warnings, int columns);

// The view's eighteen numbers as "vrp 16 0 54   vpn 1 0 1 ...", the selected one (or its
// typing) marked "[...]", in lines of at most columns characters: whole "key value" groups
// on a line while they fit. Every number takes the room of its brackets, so that moving
// the selection never moves a line break; only new values can.
std::vector<BandLine> numbersLines(const ExplorerState& state, int columns);

// text cut at spaces into lines of at most columns characters (a longer word alone).
std::vector<std::string> wrapText(const std::string& text, int columns);
