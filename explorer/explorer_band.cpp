#include "explorer_band.h"

#include <algorithm>

namespace {

// "Stage 3 of 6: Paso 3 T  = , running product T2·R·T1" and the stage's matrix in the
// reports' digits, one row a line.
void addStage(std::vector<BandLine>& band, const ExplorerState& state, const ShownStage& stage)
{
    std::string heading = "Stage " + std::to_string(state.stage) + " of " +
                          std::to_string(stage.last) + ": " + stage.title;
    if (!stage.product.empty()) heading += "   running product " + stage.product;
    band.push_back({{heading, BandInk::Text}});
    if (state.stage == 0) return;
    for (int r = 0; r < 4; ++r) {
        std::string row = "    ";
        for (int c = 0; c < 4; ++c) {
            char value[REPORT_VALUE_MAX];
            const int length = formatReportValue(stage.matrix.e[4 * r + c], value);
            std::string text(value, static_cast<size_t>(length));
            row += std::string(static_cast<size_t>(std::max(0, 14 - length)), ' ') + text;
        }
        band.push_back({{row, BandInk::Text}});
    }
}

// "vrp 16 0 54   vpn 1 0 1 ..." with the selected number (or its typing) marked.
BandLine numbersLine(const ExplorerState& state)
{
    const char* const groups[] = {"vrp", "vpn", "vup", "prp", "window", "front", "back"};
    const int first[] = {0, 3, 6, 9, 12, 16, 17, VIEW_NUMBER_COUNT};
    BandLine line;
    std::string pending;
    for (int g = 0; g < 7; ++g) {
        pending += std::string(g == 0 ? "" : "   ") + groups[g];
        for (int i = first[g]; i < first[g + 1]; ++i) {
            pending += " ";
            if (i != state.selected) {
                pending += shortestDecimal(viewNumber(state.view, i));
                continue;
            }
            line.push_back({pending, BandInk::Text});
            pending.clear();
            const std::string shown = state.typing ? state.typed + "_"
                                                   : shortestDecimal(viewNumber(state.view, i));
            line.push_back({"[" + shown + "]", BandInk::Selected});
        }
    }
    line.push_back({pending, BandInk::Text});
    return line;
}

// text as band lines of one ink, cut at spaces to fit the columns.
void addWrapped(std::vector<BandLine>& band, const std::string& text, BandInk ink, int columns)
{
    for (const std::string& piece : wrapText(text, columns)) band.push_back({{piece, ink}});
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int columns)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<BandLine> explorerBand(const ExplorerState& state, const ShownStage& stage,
                                   const std::string& verdict,
                                   const std::vector<std::string>& warnings, int columns)
{
    std::vector<BandLine> band;
    addStage(band, state, stage);
    band.push_back(numbersLine(state));
    const char* const kindNames[] = {"", "1 (parallel)", "2 (perspective)",
                                     "3 (perspective-to-parallel)"};
    const int kind = state.kind == PROJ_PARALLEL || state.kind == PROJ_PERSPECTIVE ? state.kind : 3;
    addWrapped(band, std::string("kind ") + kindNames[kind] + ", " + methodName(state.method) +
                         " method. " + verdict, BandInk::Text, columns);
    for (const std::string& w : warnings) addWrapped(band, w, BandInk::Warning, columns);
    if (!state.notice.empty()) {
        addWrapped(band, state.notice, state.noticeIsError ? BandInk::Warning : BandInk::Text,
                   columns);
    }
    return band;
}
