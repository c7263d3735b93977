// The --stages sheet drawn with Cairo: one drawing for PNG, SVG and PDF. Loaded only when
// asked for, so the text path never loads Cairo.
#include "i18n.h"
#include "module_interface.h"
#include "output_file.h"
#include "sheet_cairo.h"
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
