/*
 * Works out where everything on a sheet goes, without drawing. layoutSheet fixes the unit and the
 * floors first, since the text sizes depend on them, then runs down the sheet with y: the heading
 * from layoutHeading, then one row per stage. paginateSheet and sheetPosition read the finished
 * layout. The remaining public functions turn a file name into a format, or a paper name or size
 * into paper or a scale.
 */
#include "sheet_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// A generous estimate of the width of text in DejaVu Sans: 0.62 of its size per
// character (UTF-8 continuation bytes not counted).
double estimatedTextWidth(const std::string& text, double size)
{
    size_t characters = 0;
    // Continuation bytes have the form 10xxxxxx, so a two-byte letter counts once. Four characters
    // at size 12 give 29.76.
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return 0.62 * size * static_cast<double>(characters);
}

// The heading's title line, the legend flowing under it in as many lines as it needs, and
// the drawing's notice under that; their baselines, and the heading's height.
void layoutHeading(SheetLayout& layout, const ViewDrawing& drawing, double margin)
{
    const double u = layout.unit;
    layout.heading = {margin, margin, layout.width - 2 * margin, 0};
    layout.headingBaseline = margin + std::max(26 * u, 1.18 * sheetTextSize(layout, SHEET_HEADING_TEXT));
    const double legendText = sheetTextSize(layout, SHEET_LEGEND_TEXT);
    const double linePitch = std::max(25 * u, 1.5 * legendText);
    double baseline = layout.headingBaseline + std::max(29 * u, 1.5 * legendText);
    // The sample lines grow with the text, so that a dash shows beside its name.
    layout.swatchLength = std::max(22 * u, 2.2 * legendText);
    const double textStart = layout.swatchLength + 4 * u;
    double x = margin;
    for (Ink ink : SHEET_INKS) {
        // At unit 1 and text size 12, a name of 20 characters takes 30.4 + 148.8 + 18 = 197.2;
        // short names still take 140.
        const double advance = std::max(
            140 * u, textStart + estimatedTextWidth(inkStyle(ink).legend, legendText) + 18 * u);
        // The 18 unit gap after a line's last entry may run past the edge. x > margin keeps an
        // entry wider than the line from leaving an empty line above it.
        if (x > margin && x + advance - 18 * u > margin + layout.heading.width) {
            x = margin;
            baseline += linePitch;
        }
        layout.legend.push_back({ink, {x, baseline - 0.33 * legendText}, {x + textStart, baseline}});
        x += advance;
    }
    double bottom = baseline + std::max(7 * u, 0.4 * legendText);
    layout.legendTop = layout.headingBaseline;
    // Taken before the notice is added, so later pages repeat the legend without it.
    layout.legendBottom = bottom;
    layout.noticeBaseline = 0;
    if (!drawing.notice.empty()) {
        const double noticeText = sheetTextSize(layout, SHEET_LEGEND_TEXT);
        layout.noticeBaseline = baseline + std::max(24 * u, 1.6 * noticeText);
        bottom = layout.noticeBaseline + std::max(7 * u, 0.4 * noticeText);
    }
    layout.heading.height = bottom - margin;
}

}  // namespace

double sheetTextSize(const SheetLayout& layout, double size)
{
    return std::max(size * layout.unit, layout.minText);
}

double sheetLineWidth(const SheetLayout& layout, Ink ink)
{
    return std::max(inkStyle(ink).width * layout.unit, layout.minLine);
}

SheetLayout layoutSheet(const ViewDrawing& drawing, double width, double minText,
                        double minLine)
{
    SheetLayout layout;
    layout.width = width;
    const double u = width / 1500.0;
    layout.unit = u;
    layout.minText = minText;
    layout.minLine = minLine;
    const double margin = 20 * u, gap = 20 * u;
    const double titleHeight = std::max(34 * u, 2 * sheetTextSize(layout, SHEET_TITLE_TEXT));
    // The text floors play no part here: width 1500 gives panels 473.3 by 355. drawWorld relies on
    // this when it lays out twice.
    const double panelWidth = (width - 2 * margin - 2 * gap) / 3;
    const double panelHeight = panelWidth * 0.75;
    layoutHeading(layout, drawing, margin);
    double y = layout.heading.y + layout.heading.height + gap;
    const Projection projections[3] = {Projection::Top, Projection::Side, Projection::Cabinet};
    for (const StageDrawing& stage : drawing.stages) {
        SheetLayout::Row row{};
        row.titleBand = {margin, y, width - 2 * margin, titleHeight};
        y += titleHeight;
        // One scale for the row: the largest at which each panel's contents fit its panel,
        // with a little room for the labels.
        PanelBounds bounds[3];
        double scale = INFINITY;
        for (int p = 0; p < 3; ++p) {
            row.panels[p] = {margin + p * (panelWidth + gap), y, panelWidth, panelHeight};
            row.requests[p].projection = projections[p];
            row.requests[p].viewAxes = false;
            bounds[p] = panelBounds(stage, row.requests[p]);
            scale = std::min(scale, fitScale(bounds[p], panelWidth, panelHeight, 0.84));
        }
        row.scale = scale;
        // A second pass, because the row's scale is known only after all three panels are
        // measured. Dividing by it makes the axes 71 sheet units long in a panel 355 high.
        for (int p = 0; p < 3; ++p) {
            row.requests[p].axisLength = 0.2 * panelHeight / scale;
            row.fits[p] = fitPanel(bounds[p], row.panels[p].x, y, panelWidth, panelHeight, scale);
        }
        y += panelHeight + gap;
        layout.rows.push_back(row);
    }
    // y has moved a gap past the last row; the bottom margin takes its place.
    layout.height = y + margin - gap;
    return layout;
}

SheetPoint sheetPosition(const SheetLayout& layout, int row, SheetPanel panel, Point3 p)
{
    const SheetLayout::Row& r = layout.rows[static_cast<size_t>(row)];
    return r.fits[panel].place(projectPoint(r.requests[panel], p));
}

double paperScale(const Paper& paper, double width)
{
    // A4 at width 1500: 523.276 / 1500 = 0.349 points per unit.
    return (paper.width - 2 * PAPER_MARGIN) / width;
}

std::vector<SheetPage> paginateSheet(const SheetLayout& layout, double pageHeight)
{
    std::vector<SheetPage> pages;
    SheetPage page{layout.heading.y, layout.heading.y + layout.heading.height, 0, 0};
    for (size_t r = 0; r < layout.rows.size(); ++r) {
        const SheetLayout::Row& row = layout.rows[r];
        const double top = row.titleBand.y;
        const double bottom = row.panels[0].y + row.panels[0].height;
        // A page without rows takes the next one however tall, so the first row stays with the
        // heading. With page height 900 and top 20, a row ending at 920 fits; one ending at 921
        // starts a new page.
        if (bottom - page.top > pageHeight && page.endRow > page.firstRow) {
            pages.push_back(page);
            // The band starts a legend's height above the row, overlapping what lies there on the
            // sheet; that space is for the repeated legend.
            page = {top - (layout.legendBottom - layout.legendTop), bottom, r, r};
        }
        page.bottom = bottom;
        page.endRow = r + 1;
    }
    pages.push_back(page);
    return pages;
}

SheetFormat sheetFormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: out.d/sheet has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return SheetFormat::Unknown;
    }
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, which a plain char may hold.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return SheetFormat::Png;
    if (extension == "svg") return SheetFormat::Svg;
    if (extension == "pdf") return SheetFormat::Pdf;
    return SheetFormat::Unknown;
}

// The result points at a constant with static storage; the caller must not free it.
const Paper* paperNamed(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == PAPER_A4.name) return &PAPER_A4;
    if (lower == PAPER_LETTER.name) return &PAPER_LETTER;
    return nullptr;
}
