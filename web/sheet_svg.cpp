/*
 * Writes a whole drawing as one SVG text: heading, legend, notice, then a row of three panels for
 * each row of the layout. The layout is computed once and gives the positions, requests and fits;
 * the small helpers turn these into elements. SVG paints in document order, so the order in which
 * the text is appended decides what lies on top.
 */
#include "sheet_svg.h"

#include "i18n.h"
#include "sheet_layout.h"

#include <cmath>
#include <cstdio>

namespace {

// A number as SVG takes it, to a hundredth of a unit.
std::string n(double value)
{
    char text[32];
    // NaN and infinity would print as words, which SVG does not accept as a coordinate, so they
    // become 0.00.
    std::snprintf(text, sizeof text, "%.2f", std::isfinite(value) ? value : 0.0);
    return text;
}

// Works on one character at a time, so an "&" it has just written is not escaped again: "a<b & c"
// becomes "a&lt;b &amp; c". Apostrophes stay as they are, so an attribute holding such text must
// use double quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string colour(double r, double g, double b)
{
    return "rgb(" + std::to_string(std::lround(255 * r)) + "," + std::to_string(std::lround(255 * g)) +
           "," + std::to_string(std::lround(255 * b)) + ")";
}

// The stroke attributes of an ink: colour, dash scaled by the layout's unit, and a width never
// under the layout's thinnest line.
std::string stroke(Ink ink, const SheetLayout& layout)
{
    const InkStyle s = inkStyle(ink);
    const double unit = layout.unit;
    std::string a = " stroke=\"" + colour(s.r, s.g, s.b) + "\" stroke-width=\"" +
                    n(sheetLineWidth(layout, ink)) + "\"";
    // A dash of 0 means a solid line and writes no attribute. Dash and gap are multiplied by the
    // unit here, whereas the width from sheetLineWidth is used as it comes.
    if (s.dash > 0) a += " stroke-dasharray=\"" + n(s.dash * unit) + " " + n(s.gap * unit) + "\"";
    return a;
}

std::string fill(Ink ink)
{
    const InkStyle s = inkStyle(ink);
    // The leading space matters, because the helpers append attributes directly after a closing
    // quote.
    return " fill=\"" + colour(s.r, s.g, s.b) + "\"";
}

std::string text(double x, double y, double size, const std::string& content,
                 const std::string& attributes = "")
{
    // The content is escaped here, so callers pass it plain; the attributes go in unchanged and
    // must be finished markup.
    return "<text x=\"" + n(x) + "\" y=\"" + n(y) + "\" font-size=\"" + n(size) + "\"" +
           attributes + ">" + escaped(content) + "</text>\n";
}

std::string line(PanelPoint a, PanelPoint b, const std::string& attributes)
{
    return "<line x1=\"" + n(a.x) + "\" y1=\"" + n(a.y) + "\" x2=\"" + n(b.x) + "\" y2=\"" +
           n(b.y) + "\"" + attributes + "/>\n";
}

// One panel: its frame and caption, then the model's primitives, placed and clipped to it.
std::string panelSvg(const SheetLayout& layout, const StageDrawing& stage, size_t row,
                     SheetPanel which)
{
    const double u = layout.unit;
    const SheetLayout::Row& r = layout.rows[row];
    const SheetRect& box = r.panels[which];
    PanelDrawing drawing = panelDrawing(stage, r.requests[which]);
    // The id must be unique in the whole SVG, as the group finds its clip by it; row 2 and panel 1
    // give "clip-2-1".
    const std::string clip = "clip-" + std::to_string(row) + "-" + std::to_string(which);
    std::string svg = "<clipPath id=\"" + clip + "\"><rect x=\"" + n(box.x) + "\" y=\"" + n(box.y) +
                      "\" width=\"" + n(box.width) + "\" height=\"" + n(box.height) + "\"/></clipPath>\n";
    // The frame stays outside the clipped group, since the clip runs along the box's edge and
    // would cut off the outer half of its stroke.
    svg += "<rect x=\"" + n(box.x) + "\" y=\"" + n(box.y) + "\" width=\"" + n(box.width) +
           "\" height=\"" + n(box.height) + "\" fill=\"none\" stroke=\"rgb(217,217,217)\" stroke-width=\"" +
           n(u) + "\"/>\n";
    svg += "<g clip-path=\"url(#" + clip + ")\" stroke-linecap=\"round\">\n";
    const double caption = sheetTextSize(layout, SHEET_CAPTION_TEXT);
    // The baseline lies 16 units below the top, or lower for large text: with unit 1, a caption of
    // 12 needs 14.4 and stays at 16, one of 15 moves to 18.
    svg += text(box.x + 6 * u, box.y + std::max(16 * u, 1.2 * caption), caption, drawing.caption,
                " fill=\"rgb(102,102,102)\"");
    if (!drawing.notice.empty()) {
        svg += text(box.x + 20 * u, box.y + box.height / 2, sheetTextSize(layout, SHEET_NOTICE_TEXT),
                    drawing.notice);
    }
    const PanelFit& fit = r.fits[which];
    // Lines come first, then dots, then labels, so the text stays readable over the drawing.
    for (const PanelLine& l : drawing.lines) {
        svg += line(fit.place(l.a), fit.place(l.b), stroke(l.ink, layout));
    }
    for (const PanelDot& d : drawing.dots) {
        const PanelPoint at = fit.place(d.at);
        svg += "<circle cx=\"" + n(at.x) + "\" cy=\"" + n(at.y) + "\" r=\"" + n(d.radius * u) + "\"" +
               fill(d.ink) + "/>\n";
    }
    // Must come before the labels are written, since it works on the list that the loop below
    // reads.
    separateLabels(drawing.labels, fit, [&](const PanelLabel& label) {
        const double size = sheetTextSize(layout, label.size);
        // Uses the same size and factor as the loop below, so the boxes kept apart are those of
        // the text as drawn.
        return estimatedLabelBox(label, size, size / label.size);
    });
    for (const PanelLabel& l : drawing.labels) {
        // Offsets grow with the text where the floor raises it.
        const double size = sheetTextSize(layout, l.size), grow = size / l.size;
        const PanelPoint at = fit.place(l.at);
        // A label of size 10 drawn at 12 has grow 1.2, so an offset of 5 becomes 6.
        svg += text(at.x + l.dx * grow, at.y + l.dy * grow, size, l.text, fill(l.ink));
    }
    return svg + "</g>\n";
}

}  // namespace

std::string sheetSvg(const ViewDrawing& drawing, const std::string& heading, double width)
{
    const SheetLayout layout = layoutSheet(drawing, width, SCREEN_MIN_TEXT, SCREEN_MIN_LINE);
    // Size and viewBox use the same numbers, so layout coordinates can be written without scaling.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(layout.width) +
                      "\" height=\"" + n(layout.height) + "\" viewBox=\"0 0 " + n(layout.width) + " " +
                      n(layout.height) + "\" font-family=\"DejaVu Sans, sans-serif\" role=\"img\">\n";
    // The heading is put in first and the result escaped once, which also covers the translated
    // words.
    svg += "<title>" + escaped(formatText(_("%s: every stage"), heading.c_str())) + "</title>\n";
    // An SVG has no background of its own; this comes before the visible elements so that they
    // paint over it.
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += text(layout.heading.x, layout.headingBaseline, sheetTextSize(layout, SHEET_HEADING_TEXT),
                heading, " font-weight=\"bold\"");
    const double legendText = sheetTextSize(layout, SHEET_LEGEND_TEXT);
    for (const SheetLayout::LegendEntry& e : layout.legend) {
        svg += line(e.swatch, {e.swatch.x + layout.swatchLength, e.swatch.y}, stroke(e.ink, layout));
        svg += text(e.text.x, e.text.y, legendText, inkStyle(e.ink).legend);
    }
    if (!drawing.notice.empty()) {
        svg += text(layout.heading.x, layout.noticeBaseline, legendText, drawing.notice,
                    " fill=\"rgb(153,0,0)\"");
    }
    for (size_t r = 0; r < layout.rows.size(); ++r) {
        const SheetLayout::Row& row = layout.rows[r];
        // Row r shows stage r, so the layout must not have more rows than the drawing has stages.
        const StageDrawing& stage = drawing.stages[r];
        std::string title = stage.title;
        if (!stage.product.empty()) title += "   " + stage.product;
        if (stage.dividesByW) title += std::string("   ") + _("(divided by w)");
        // The y of a text is its baseline, hence the point about seven tenths down the band: a
        // band at 100 with height 20 gives 114.12. Without xml:space the three spaces between the
        // parts of the title would collapse into one.
        svg += text(row.titleBand.x, row.titleBand.y + 0.706 * row.titleBand.height,
                    sheetTextSize(layout, SHEET_TITLE_TEXT), title,
                    " font-weight=\"bold\" xml:space=\"preserve\"");
        // The panel number indexes the row's panels, requests and fits alike, so the three must
        // keep the same order.
        for (int p = 0; p < 3; ++p) svg += panelSvg(layout, stage, r, static_cast<SheetPanel>(p));
    }
    return svg + "</svg>\n";
}
