#include "handout_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace {

// Line heights and gaps, in points.
constexpr double LINE_SPACING = 1.25;  // a line's height over its text's size
constexpr double GAP = 10;             // between the parts of a page
constexpr double COLUMN_GAP = 16;      // between grids side by side
constexpr double ROW_GAP = 10;         // between rows of grids
constexpr double LABEL_GAP = 6;        // between a field's name and its value
constexpr double GRID_TITLE = 16;      // a grid's title band, above its cells
constexpr double PICTURE_WIDTH_MM = 62;
constexpr double SMALLEST_VIEW_TEXT = 7;

// The byte length of the UTF-8 character that starts with lead (1 for a stray byte).
size_t characterLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// word cut into pieces no wider than width, each at least one whole character.
void cutWord(const std::string& word, double width, double size, HandoutFont font,
             const MeasureText& measure, std::vector<std::string>& lines)
{
    std::string piece;
    for (size_t at = 0; at < word.size();) {
        const size_t length = std::min(characterLength(static_cast<unsigned char>(word[at])),
                                       word.size() - at);
        const std::string character = word.substr(at, length);
        if (!piece.empty() && measure(piece + character, size, font) > width) {
            lines.push_back(piece);
            piece.clear();
        }
        piece += character;
        at += length;
    }
    lines.push_back(piece);
}

// Adds a text line at the cursor's baseline and moves the cursor down one line.
void addLine(HandoutPage& page, double x, double& y, double size, HandoutFont font,
             const std::string& text)
{
    page.texts.push_back({x, y + size, size, font, text});
    y += size * LINE_SPACING;
}

// Adds text wrapped to width, one line under the other, from the cursor down; at most
// lines lines, the last cut with an ellipsis.
void addWrapped(HandoutPage& page, double x, double& y, double width, double size,
                HandoutFont font, const std::string& text, const MeasureText& measure,
                size_t lines = SIZE_MAX)
{
    for (const std::string& line : cutText(text, width, size, font, measure, lines)) {
        addLine(page, x, y, size, font, line);
    }
}

// The first page's bottom needed for a row of grids of cells cellHeight tall under y.
double rowBottom(double y, double cellHeight)
{
    return y + GRID_TITLE + 4 * cellHeight;
}

}  // namespace

double handoutCellWidth(int decimals)
{
    const double digits = 2 + std::max(decimals, 0);
    const double mm = 3 + 2.4 * digits + 1.5 + (decimals > 0 ? 1.2 : 0);
    return std::max(mm, HANDOUT_MIN_CELL_WIDTH_MM) * POINTS_PER_MM;
}

std::vector<std::string> wrapText(const std::string& text, double width, double size,
                                  HandoutFont font, const MeasureText& measure)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    // Word by word; a space at the end starts no word, so it never makes a line of its own.
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        const std::string word = text.substr(start, space - start);
        const std::string joined = line.empty() ? word : line + " " + word;
        if (measure(joined, size, font) <= width) {
            line = joined;
        } else {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            if (measure(word, size, font) <= width) {
                line = word;
            } else {
                cutWord(word, width, size, font, measure, lines);
                line = lines.back();
                lines.pop_back();
            }
        }
        start = space + 1;
    }
    lines.push_back(line);
    return lines;
}

std::vector<std::string> cutText(const std::string& text, double width, double size,
                                 HandoutFont font, const MeasureText& measure, size_t lines)
{
    std::vector<std::string> wrapped = wrapText(text, width, size, font, measure);
    if (wrapped.size() <= lines) return wrapped;
    wrapped.resize(std::max<size_t>(lines, 1));
    std::string& last = wrapped.back();
    const std::string ellipsis = "\u2026";
    while (!last.empty() && measure(last + ellipsis, size, font) > width) {
        // Back by one whole UTF-8 character.
        size_t at = last.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(last[at]) & 0xC0) == 0x80) --at;
        last.erase(at);
    }
    while (!last.empty() && last.back() == ' ') last.pop_back();
    last += ellipsis;
    return wrapped;
}

HandoutLayout layoutHandout(const Handout& handout, const Paper& paper, int decimals,
                            const MeasureText& measure)
{
    HandoutLayout layout;
    const double margin = PAPER_MARGIN;
    const double left = margin, width = paper.width - 2 * margin;
    const double bottom = paper.height - margin;
    layout.cellWidth = handoutCellWidth(decimals);

    HandoutPage first;
    // The world's picture at the top right; the student's header beside it.
    const double pictureWidth = std::min(PICTURE_WIDTH_MM * POINTS_PER_MM, 0.36 * width);
    first.hasPicture = true;
    first.picture = {left + width - pictureWidth, margin, pictureWidth, 0.75 * pictureWidth};
    const double headerWidth = width - pictureWidth - GAP;
    double y = margin;
    if (!handout.title.empty()) {
        addWrapped(first, left, y, headerWidth, HANDOUT_COURSE_TEXT, HandoutFont::Bold,
                   handout.title, measure, HANDOUT_MOST_TITLE_LINES);
    }
    addWrapped(first, left, y, headerWidth, HANDOUT_HEADING_TEXT, HandoutFont::Bold,
               handout.heading, measure, HANDOUT_MOST_TITLE_LINES);
    if (!handout.note.empty()) {
        addWrapped(first, left, y, headerWidth, HANDOUT_TEXT, HandoutFont::Sans, handout.note,
                   measure, HANDOUT_MOST_NOTE_LINES);
    }
    y += HANDOUT_TEXT / 2;
    // Each field's name in a column of its own, at most two fifths of the header's width;
    // the values wrapped beside them.
    double labelWidth = 0;
    for (const HandoutField& field : handout.fields) {
        labelWidth = std::max(labelWidth, measure(field.label + ":", HANDOUT_TEXT, HandoutFont::Bold));
    }
    labelWidth = std::min(labelWidth, 0.4 * headerWidth - LABEL_GAP);
    const double valueX = left + labelWidth + LABEL_GAP, valueWidth = headerWidth - labelWidth - LABEL_GAP;
    for (const HandoutField& field : handout.fields) {
        if (wrapText(field.value, valueWidth, HANDOUT_TEXT, HandoutFont::Sans, measure).size() >
            static_cast<size_t>(HANDOUT_MOST_FIELD_LINES)) {
            layout.tooLong = field.label;
            return layout;
        }
        double labelY = y, valueY = y;
        addWrapped(first, left, labelY, labelWidth, HANDOUT_TEXT, HandoutFont::Bold,
                   field.label + ":", measure, 1);
        addWrapped(first, valueX, valueY, valueWidth, HANDOUT_TEXT, HandoutFont::Sans, field.value,
                   measure);
        y = std::max(labelY, valueY);
    }
    if (!handout.signature.empty()) {
        y += GAP;
        const std::vector<std::string> label =
            wrapText(handout.signature, 0.4 * headerWidth, HANDOUT_TEXT, HandoutFont::Sans, measure);
        double lineStart = left;
        for (const std::string& line : label) {
            lineStart = std::max(lineStart, left + measure(line, HANDOUT_TEXT, HandoutFont::Sans));
            addLine(first, left, y, HANDOUT_TEXT, HandoutFont::Sans, line);
        }
        first.hasSignature = true;
        first.signatureFrom = {lineStart + LABEL_GAP, y - HANDOUT_TEXT * (LINE_SPACING - 1) + 1};
        first.signatureTo = {left + headerWidth, first.signatureFrom.y};
    }
    y = std::max(y, first.picture.y + first.picture.height) + GAP;

    // The view file, monospaced, its longest line fitting the width where the text can
    // shrink that far; a longer line wrapped.
    addLine(first, left, y, HANDOUT_TEXT, HandoutFont::Bold, handout.viewHeading);
    double longest = 0;
    for (const std::string& line : handout.viewLines) {
        longest = std::max(longest, measure(line, HANDOUT_VIEW_TEXT, HandoutFont::Mono));
    }
    const double viewSize =
        longest <= width ? HANDOUT_VIEW_TEXT
                         : std::max(SMALLEST_VIEW_TEXT, HANDOUT_VIEW_TEXT * width / longest);
    for (const std::string& line : handout.viewLines) {
        addWrapped(first, left, y, width, viewSize, HandoutFont::Mono, line, measure);
    }
    y += GAP;
    addWrapped(first, left, y, width, HANDOUT_TEXT, HandoutFont::Sans, handout.task, measure);
    if (!handout.product.empty()) {
        addWrapped(first, left, y, width, HANDOUT_TEXT, HandoutFont::Sans, handout.product, measure);
    }
    y += GAP / 2;
    if (!handout.grids.empty() &&
        rowBottom(y, HANDOUT_MIN_CELL_HEIGHT_MM * POINTS_PER_MM) > bottom) {
        layout.crowded = true;
        return layout;
    }

    // The grids: the tallest cells that put them all on this page, else the smallest cells
    // and as many rows of grids on each page as fit.
    const double gridWidth = 4 * layout.cellWidth;
    const size_t columns =
        std::max<size_t>(1, static_cast<size_t>((width + COLUMN_GAP) / (gridWidth + COLUMN_GAP)));
    const size_t rows = (handout.grids.size() + columns - 1) / columns;
    layout.cellHeight = HANDOUT_MIN_CELL_HEIGHT_MM * POINTS_PER_MM;
    for (const double mm : HANDOUT_CELL_HEIGHTS_MM) {
        const double cell = mm * POINTS_PER_MM;
        const double needed = rows * (GRID_TITLE + 4 * cell) + (rows > 0 ? (rows - 1) * ROW_GAP : 0);
        if (y + needed <= bottom) {
            layout.cellHeight = cell;
            break;
        }
    }
    const double blockHeight = GRID_TITLE + 4 * layout.cellHeight;
    layout.pages.push_back(first);
    for (size_t row = 0; row < rows; ++row) {
        if (row > 0 && y + blockHeight > bottom) {
            // A new page, headed by the id so that no grid is without its student.
            HandoutPage next;
            y = margin;
            addWrapped(next, left, y, width, HANDOUT_HEADING_TEXT, HandoutFont::Bold, handout.id,
                       measure, 1);
            y += GAP / 2;
            layout.pages.push_back(next);
        }
        HandoutPage& page = layout.pages.back();
        for (size_t column = 0; column < columns; ++column) {
            const size_t grid = row * columns + column;
            if (grid >= handout.grids.size()) break;
            const double x = left + column * (gridWidth + COLUMN_GAP);
            page.grids.push_back({grid, x, y + GRID_TITLE - 5,
                                  {x, y + GRID_TITLE, gridWidth, 4 * layout.cellHeight}});
        }
        y += blockHeight + ROW_GAP;
    }

    // The numbers in the cells: at the view's size, smaller where the widest would not fit.
    double widest = 0;
    for (const HandoutGrid& grid : handout.grids) {
        for (int i = 0; i < 16; ++i) {
            for (const std::string* s : {&grid.cells[i], &grid.keys[i]}) {
                widest = std::max(widest, measure(*s, HANDOUT_VIEW_TEXT, HandoutFont::Mono));
            }
        }
    }
    const double room = layout.cellWidth - 4;
    layout.numberSize = widest <= room ? HANDOUT_VIEW_TEXT : HANDOUT_VIEW_TEXT * room / widest;

    const int count = static_cast<int>(layout.pages.size());
    for (int p = 0; p < count; ++p) {
        layout.pages[static_cast<size_t>(p)].number = p + 1;
        layout.pages[static_cast<size_t>(p)].count = count;
    }
    if (count % 2 == 1) {
        HandoutPage back;
        back.count = count;
        layout.pages.push_back(back);
    }
    return layout;
}

bool namesStudents(const std::string& column)
{
    std::string lower = column;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* word : {"name", "nombre", "apellido", "surname"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

bool rosterNamesStudents(const std::vector<std::string>& header, size_t idColumn)
{
    for (size_t c = 0; c < header.size(); ++c) {
        if (c != idColumn && namesStudents(header[c])) return true;
    }
    return false;
}
