#include "explorer_band.h"

#include "i18n.h"
#include "viewfile.h"

#include <algorithm>

namespace {

// "Stage 3 of 6: Paso 3 T  = , running product T2·R·T1" and the stage's matrix in the
// reports' digits, one row a line.
void addStage(std::vector<BandLine>& band, const ExplorerState& state, const ShownStage& stage)
{
    const std::string heading =
        stage.product.empty()
            ? formatText(_("Stage %d of %d: %s"), state.stage, stage.last, stage.title.c_str())
            : formatText(_("Stage %d of %d: %s   running product %s"), state.stage, stage.last,
                         stage.title.c_str(), stage.product.c_str());
    band.push_back({{heading, BandInk::Text}});
    if (state.stage == 0 || !stage.matrixShown) return;
    for (int r = 0; r < 4; ++r) {
        std::string row = "    ";
        for (int c = 0; c < 4; ++c) {
            char value[REPORT_VALUE_MAX];
            const int length = formatReportValue(stage.matrix.e[4 * r + c], value);
            std::string text(value, static_cast<size_t>(length));
            // Right-aligned in 14 characters, and always a space before: a wide number never
            // runs into the one before it.
            row += std::string(static_cast<size_t>(std::max(1, 14 - length)), ' ') + text;
        }
        band.push_back({{row, BandInk::Text}});
    }
}

// The number of characters of a UTF-8 text (continuation bytes not counted).
int characters(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// The selected number as the band shows it, its typing while typing: "[-30]", "[-30.1_]",
// cut to its last characters when it would not fit a line.
std::string selectedText(const ExplorerState& state, int columns)
{
    std::string shown = state.typing ? state.typed + "_"
                                     : shortestDecimal(viewNumber(state.view, state.selected));
    const int room = std::max(4, columns - 2);
    if (characters(shown) > room) shown = "..." + shown.substr(shown.size() - (room - 3));
    return "[" + shown + "]";
}

}  // namespace

std::vector<BandLine> numbersLines(const ExplorerState& state, int columns)
{
    const char* const groups[] = {"vrp", "vpn", "vup", "prp", "window", "front", "back"};
    const int first[] = {0, 3, 6, 9, 12, 16, 17, VIEW_NUMBER_COUNT};
    // Each number as shown, and the room it takes: every number counted with the brackets
    // of the selection, so that moving the selection never moves a line break.
    struct Item {
        std::string text;
        int room;
        bool selected;
    };
    std::vector<BandLine> lines;
    BandLine line;
    std::string pending;  // text of the line not yet in a span
    int used = 0;         // the line's characters so far, counted by room
    auto flush = [&] {
        if (!pending.empty()) line.push_back({pending, BandInk::Text});
        pending.clear();
    };
    auto newLine = [&] {
        flush();
        lines.push_back(line);
        line.clear();
        used = 0;
    };
    auto put = [&](const Item& item) {
        if (item.selected) {
            flush();
            line.push_back({item.text, BandInk::Selected});
        } else {
            pending += item.text;
        }
    };
    for (int g = 0; g < 7; ++g) {
        std::vector<Item> items;
        int groupRoom = characters(groups[g]);
        for (int i = first[g]; i < first[g + 1]; ++i) {
            const bool selected = i == state.selected;
            const std::string text =
                selected ? selectedText(state, columns) : shortestDecimal(viewNumber(state.view, i));
            const int room = selected ? characters(text) : characters(text) + 2;
            items.push_back({text, room, selected});
            groupRoom += 1 + room;
        }
        // Whole groups on a line, three spaces apart; a group longer than a line alone, cut
        // between its numbers.
        if (used > 0 && used + 3 + groupRoom > columns) newLine();
        if (used > 0) {
            pending += "   ";
            used += 3;
        }
        pending += groups[g];
        used += characters(groups[g]);
        for (const Item& item : items) {
            if (used + 1 + item.room > columns && used > 0) {
                newLine();
                pending += "  ";
                used = 2;
            } else {
                pending += " ";
                used += 1;
            }
            put(item);
            used += item.room;
        }
    }
    newLine();
    return lines;
}

namespace {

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
    for (BandLine& line : numbersLines(state, columns)) band.push_back(line);
    addWrapped(band,
               formatText(_("kind %s, %s method. %s"), kindLabel(state.kind),
                          methodName(state.method), verdict.c_str()),
               BandInk::Text, columns);
    for (const std::string& w : warnings) addWrapped(band, w, BandInk::Warning, columns);
    if (!state.notice.empty()) {
        addWrapped(band, state.notice, state.noticeIsError ? BandInk::Warning : BandInk::Text,
                   columns);
    }
    return band;
}
