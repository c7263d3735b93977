// The --stages sheet drawn with Cairo: one drawing for PNG, SVG and PDF. Loaded only when
// asked for, so the text path never loads Cairo.
#include "i18n.h"
#include "module_interface.h"
#include "output_file.h"
#include "sheet_layout.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void setInk(cairo_t* cr, Ink ink, const SheetLayout& layout)
{
    const InkStyle style = inkStyle(ink);
    const double unit = layout.unit;
    cairo_set_source_rgb(cr, style.r, style.g, style.b);
    cairo_set_line_width(cr, sheetLineWidth(layout, ink));
    const double dash[2] = {style.dash * unit, style.gap * unit};
    cairo_set_dash(cr, dash, style.dash > 0 ? 2 : 0, 0);
}

void text(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold = false)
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
        if (used > 0 && character != 0) {
            out.append(text, static_cast<size_t>(at), static_cast<size_t>(used));
            at += used;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(bytes[at]));
            out += escaped;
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
    PanelDrawing drawing = panelDrawing(stage, r.requests[panel]);
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1 * u);
    cairo_stroke_preserve(cr);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    const double caption = sheetTextSize(layout, SHEET_CAPTION_TEXT);
    text(cr, box.x + 6 * u, box.y + std::max(16 * u, 1.2 * caption), caption, drawing.caption);
    if (!drawing.notice.empty()) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, box.x + 20 * u, box.y + box.height / 2, sheetTextSize(layout, SHEET_NOTICE_TEXT),
             drawing.notice);
    }
    const PanelFit& fit = r.fits[panel];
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
        cairo_arc(cr, at.x, at.y, dot.radius * u, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    separateLabels(drawing.labels, fit, [&](const PanelLabel& label) {
        const double size = sheetTextSize(layout, label.size);
        return estimatedLabelBox(label, size, size / label.size);
    });
    for (const PanelLabel& label : drawing.labels) {
        // Offsets grow with the text where the floor raises it.
        const double size = sheetTextSize(layout, label.size), grow = size / label.size;
        const SheetPoint at = fit.place(label.at);
        setInk(cr, label.ink, layout);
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
    for (size_t r = first; r < end; ++r) {
        const SheetLayout::Row& row = layout.rows[r];
        const StageDrawing& stage = drawing.stages[r];
        cairo_set_source_rgb(cr, 0, 0, 0);
        std::string title = stage.title;
        if (!stage.product.empty()) title += "   " + stage.product;
        if (stage.dividesByW) title += std::string("   ") + _("(divided by w)");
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
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

int fail(SheetRequest* request, const std::string& message)
{
    std::snprintf(request->error, sizeof request->error, "%s", message.c_str());
    return 1;
}

}  // namespace

namespace {

int drawSheetFile(SheetRequest* request);

}  // namespace

extern "C" __attribute__((visibility("default"))) int viewStepsDrawSheet(SheetRequest* request)
{
    const int status = drawSheetFile(request);
    // Cairo's font caches and fontconfig's configuration live until these calls: the
    // module is done with them, and a leak checker should see nothing left behind.
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}

namespace {

int drawSheetFile(SheetRequest* request)
{
    const std::string path = request->path;
    const SheetFormat format = sheetFormatOf(path);
    if (format == SheetFormat::Unknown) {
        return fail(request, _("unknown extension, use .png, .svg or .pdf"));
    }
    const ViewDrawing drawing = drawView(*request->view, request->kind, *request->normalization);
    // A PDF is printed: its pages are paper, the sheet scaled onto them and text held to
    // a size that reads on paper. PNG and SVG are one tall sheet for the screen.
    const Paper* paper = paperNamed(request->paper != nullptr ? request->paper : PAPER_A4.name);
    if (paper == nullptr) paper = &PAPER_A4;
    const double points = paperScale(*paper, request->width);
    const bool printed = format == SheetFormat::Pdf;
    const SheetLayout layout =
        printed ? layoutSheet(drawing, request->width, PAPER_MIN_TEXT / points, PAPER_MIN_LINE / points)
                : layoutSheet(drawing, request->width, SCREEN_MIN_TEXT, SCREEN_MIN_LINE);

    // Drawn into memory, then written whole or not at all by the one file writer.
    std::string bytes;
    const double width = layout.width, height = std::ceil(layout.height);
    cairo_surface_t* surface = nullptr;
    switch (format) {
    case SheetFormat::Png:
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                             static_cast<int>(height));
        break;
    case SheetFormat::Svg:
        surface = cairo_svg_surface_create_for_stream(appendToBytes, &bytes, width, height);
        break;
    case SheetFormat::Pdf:
    case SheetFormat::Unknown:
        surface = cairo_pdf_surface_create_for_stream(appendToBytes, &bytes, paper->width,
                                                      paper->height);
        break;
    }
    cairo_t* cr = cairo_create(surface);
    if (printed) {
        const double pageHeight = (paper->height - 2 * PAPER_MARGIN) / points;
        const std::vector<SheetPage> pages = paginateSheet(layout, pageHeight);
        for (const SheetPage& page : pages) {
            // The page's number at its foot, in the bottom margin.
            const std::string number =
                formatText(_("page %d of %d"), static_cast<int>(&page - pages.data() + 1),
                           static_cast<int>(pages.size()));
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
            text(cr, paper->width - PAPER_MARGIN - 40, paper->height - PAPER_MARGIN / 2,
                 PAPER_MIN_TEXT, number);
            cairo_save(cr);
            cairo_translate(cr, PAPER_MARGIN, PAPER_MARGIN);
            cairo_scale(cr, points, points);
            cairo_translate(cr, 0, -page.top);
            if (page.firstRow == 0) {
                drawHeading(cr, layout, drawing, request->heading);
            } else {
                drawLegend(cr, layout, page.top - layout.legendTop);
            }
            drawRows(cr, layout, drawing, page.firstRow, page.endRow);
            cairo_restore(cr);
            cairo_show_page(cr);
        }
    } else {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        drawHeading(cr, layout, drawing, request->heading);
        drawRows(cr, layout, drawing, 0, layout.rows.size());
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (format == SheetFormat::Png && status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png_stream(surface, appendToBytes, &bytes);
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);

    if (status != CAIRO_STATUS_SUCCESS) {
        return fail(request, formatText(_("cannot draw %s: %s"), path.c_str(),
                                        cairo_status_to_string(status)));
    }
    if (const std::string reason = writeWholeFile(path, bytes); !reason.empty()) {
        return fail(request, cannotWriteText(path, reason));
    }
    return 0;
}

}  // namespace
