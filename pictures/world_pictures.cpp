// The world of a view as a PNG picture, for the quiz bank: the top of the --stages sheet (its
// heading, legend and the world's row), drawn by the same Cairo code. In the sheet module.
#include "i18n.h"
#include "module_interface.h"
#include "sheet_cairo.h"
#include "sheet_layout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The PNG of the world of view, heading on top; "" and why in error when Cairo fails.
std::string worldPicture(const ViewSpec& view, ProjectionKind kind,
                         const ViewNormalization& normalization, const char* heading, int width,
                         std::string& error)
{
    const ViewDrawing drawing = drawView(view, kind, normalization);
    const SheetLayout layout = layoutSheet(drawing, width, SCREEN_MIN_TEXT, SCREEN_MIN_LINE);
    // The sheet cut where the second row starts.
    const double bottom = layout.rows.size() > 1 ? layout.rows[1].titleBand.y : layout.height;
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(layout.width), static_cast<int>(std::ceil(bottom)));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawHeading(cr, layout, drawing, heading);
    drawRows(cr, layout, drawing, 0, 1);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string bytes;
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png_stream(surface, appendToBytes, &bytes);
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = formatText(_("cannot draw the world's picture: %s"), cairo_status_to_string(status));
        return "";
    }
    return bytes;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int viewStepsDrawWorlds(WorldPicturesRequest* request)
{
    int status = 0;
    for (int i = 0; i < request->count && status == 0; ++i) {
        std::string error;
        const std::string png = worldPicture(request->views[i], request->kind,
                                             request->normalizations[i], request->headings[i],
                                             request->width, error);
        if (png.empty()) {
            std::snprintf(request->error, sizeof request->error, "%s", error.c_str());
            status = 1;
        } else {
            request->deliver(request->closure, i, reinterpret_cast<const unsigned char*>(png.data()),
                             png.size());
        }
    }
    // As the sheet does: Cairo's and fontconfig's caches released once the module is done.
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}
