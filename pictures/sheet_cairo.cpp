/*
 * Turns a computed sheet layout and a stage's drawing model into Cairo calls, on whatever surface
 * the caller's context belongs to. Positions come from the layout and content from the model, so
 * the caller's transformation alone decides the size on paper or screen. drawRows calls drawPanel
 * for each panel, while drawHeading and drawLegend draw what stands above the rows. setInk and
 * text do the low-level work and leave colour, dash and font set on the shared context, so the
 * order of calls matters. appendToBytes is the stream end, collecting a file in a string.
 */
#include "sheet_cairo.h"

#include "i18n.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>

void setInk(cairo_t* cr, Ink ink, const SheetLayout& layout)
{
    const InkStyle style = inkStyle(ink);
    const double unit = layout.unit;
    cairo_set_source_rgb(cr, style.r, style.g, style.b);
    cairo_set_line_width(cr, sheetLineWidth(layout, ink));
    // Lengths of the stroke and the gap: dash 4 and gap 3 at unit 2 give 8 on, 6 off. A solid ink
    // passes a count of 0, because Cairo puts the context into an error state for a pattern of
    // zeros only.
    const double dash[2] = {style.dash * unit, style.gap * unit};
    cairo_set_dash(cr, dash, style.dash > 0 ? 2 : 0, 0);
}

// s goes to Cairo unchecked, and invalid UTF-8 would put the context into an error state that
// stops all later drawing. Text from outside, such as a heading, goes through validUtf8 first.
void text(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// text with every byte that is not part of valid UTF-8 written as \xNN, so that Cairo
// draws it (a file name need not be UTF-8).
std::string validUtf8(const std::string& text)
{
    std::string out;
    const FcChar8* bytes = reinterpret_cast<const FcChar8*>(text.data());
    const int length = static_cast<int>(text.size());
    for (int at = 0; at < length;) {
        FcChar32 character;
        const int used = FcUtf8ToUcs4(bytes + at, &character, length - at);
        // A zero character is valid UTF-8 but would end the string at c_str(), so it is escaped
        // like a bad byte.
        if (used > 0 && character != 0) {
            out.append(text, static_cast<size_t>(at), static_cast<size_t>(used));
            at += used;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(bytes[at]));
            out += escaped;
            // Steps over one byte only, so a good character right after a bad byte survives: the
            // bytes 61 FF 62 come out as a\xffb.
            ++at;
        }
    }
    return out;
}

// One panel: its frame and caption, then the drawing model's primitives, placed.
void drawPanel(cairo_t* cr, const SheetLayout& layout, const StageDrawing& stage, int row,
               SheetPanel panel)
{
    const double u = layout.unit;
    const SheetLayout::Row& r = layout.rows[static_cast<size_t>(row)];
    const SheetRect& box = r.panels[panel];
    const PanelFit& fit = r.fits[panel];
    // The axes end a label's room inside the panel, so that they and their names are not cut.
    PanelRequest request = r.requests[panel];
    const PanelBounds frame = {box.x, box.y, box.x + box.width, box.y + box.height};
    // request is a copy, so the shortened axes do not reach the layout, and the same panel can be
    // drawn again from it.
    request.axisLength = axisLengthWithin(request, fit, frame, 1.6 * sheetTextSize(layout, 13),
                                          request.axisLength);
    PanelDrawing drawing = panelDrawing(stage, request);
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1 * u);
    // The path is kept for the clip that follows. Clipping first would cut off the outer half of
    // the frame's line.
    cairo_stroke_preserve(cr);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    const double caption = sheetTextSize(layout, SHEET_CAPTION_TEXT);
    // The baseline drops with larger captions so that they stay under the top edge: at unit 1 a
    // caption of 12 uses 16, one raised to 20 uses 24.
    text(cr, box.x + 6 * u, box.y + std::max(16 * u, 1.2 * caption), caption, drawing.caption);
    if (!drawing.notice.empty()) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, box.x + 20 * u, box.y + box.height / 2, sheetTextSize(layout, SHEET_NOTICE_TEXT),
             drawing.notice);
    }
    for (const PanelLine& line : drawing.lines) {
        const SheetPoint a = fit.place(line.a), b = fit.place(line.b);
        setInk(cr, line.ink, layout);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    for (const PanelDot& dot : drawing.dots) {
        const SheetPoint at = fit.place(dot.at);
        setInk(cr, dot.ink, layout);
        // The radius follows the unit alone, without the floors that text and lines have. The path
        // is empty here, so no line joins the arc to an earlier point.
        cairo_arc(cr, at.x, at.y, dot.radius * u, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Done for the whole list before the first label is drawn. The boxes use the same size and
    // growth as the loop below, so they stand for the text as it will appear.
    separateLabels(
        drawing.labels, fit,
        [&](const PanelLabel& label) {
            const double size = sheetTextSize(layout, label.size);
            return estimatedLabelBox(label, size, size / label.size);
        },
        frame);
    for (const PanelLabel& label : drawing.labels) {
        // Offsets grow with the text where the floor raises it.
        const double size = sheetTextSize(layout, label.size), grow = size / label.size;
        const SheetPoint at = fit.place(label.at);
        setInk(cr, label.ink, layout);
        // A label of size 10 raised to 15 has grow 1.5, so an offset of 6 becomes 9 and the gap to
        // its point keeps its proportion.
        text(cr, at.x + label.dx * grow, at.y + label.dy * grow, size, label.text);
    }
    cairo_restore(cr);
}

// The legend's sample lines and names, down by shift sheet units from where the layout
// puts them under the heading.
void drawLegend(cairo_t* cr, const SheetLayout& layout, double shift)
{
    const double legendText = sheetTextSize(layout, SHEET_LEGEND_TEXT);
    for (const SheetLayout::LegendEntry& e : layout.legend) {
        setInk(cr, e.ink, layout);
        cairo_move_to(cr, e.swatch.x, e.swatch.y + shift);
        cairo_line_to(cr, e.swatch.x + layout.swatchLength, e.swatch.y + shift);
        cairo_stroke(cr);
        // setInk's dash would otherwise outlast the legend, and the next panel's frame, stroked
        // without setting a dash, would come out broken.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, e.text.x, e.text.y + shift, legendText, inkStyle(e.ink).legend);
    }
}

void drawHeading(cairo_t* cr, const SheetLayout& layout, const ViewDrawing& drawing,
                 const std::string& heading)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, layout.heading.x, layout.headingBaseline, sheetTextSize(layout, SHEET_HEADING_TEXT),
         validUtf8(heading), true);
    const double legendText = sheetTextSize(layout, SHEET_LEGEND_TEXT);
    drawLegend(cr, layout, 0);
    if (!drawing.notice.empty()) {
        cairo_set_source_rgb(cr, 0.6, 0, 0);
        text(cr, layout.heading.x, layout.noticeBaseline, legendText, drawing.notice);
    }
}

void drawRows(cairo_t* cr, const SheetLayout& layout, const ViewDrawing& drawing, size_t first,
              size_t end)
{
    // Row r of the layout shows stage r of the drawing, so both must come from the same
    // ViewDrawing. When first equals end nothing is drawn.
    for (size_t r = first; r < end; ++r) {
        const SheetLayout::Row& row = layout.rows[r];
        const StageDrawing& stage = drawing.stages[r];
        cairo_set_source_rgb(cr, 0, 0, 0);
        std::string title = stage.title;
        if (!stage.product.empty()) title += "   " + stage.product;
        if (stage.dividesByW) title += std::string("   ") + _("(divided by w)");
        // The baseline lies at a fixed share of the band: 35.3 units below the top of a band 50
        // high.
        text(cr, row.titleBand.x, row.titleBand.y + 0.706 * row.titleBand.height,
             sheetTextSize(layout, SHEET_TITLE_TEXT), title, true);
        for (int p = 0; p < 3; ++p) {
            drawPanel(cr, layout, stage, static_cast<int>(r), static_cast<SheetPanel>(p));
        }
    }
}

// Where Cairo's stream goes: the whole file in memory, written once it is complete.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length)
{
    // Cairo may deliver a file in many pieces, and they may hold zero bytes, so each is appended
    // by its length and not as a C string.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
