// The --stages sheet drawn with Cairo: one drawing for PNG, SVG and PDF. Loaded only when
// asked for, so the text path never loads Cairo.
#include "modules.h"
#include "sheet_layout.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Ink {
    double r, g, b, width;
    bool dashed;
};

Ink inkOf(SheetInk ink)
{
    switch (ink) {
    case SheetInk::HouseNear: return {1, 0, 0, 2.0, false};
    case SheetInk::HouseFar: return {0, 0, 1, 2.0, false};
    case SheetInk::VolumeFront: return {0.30, 0.30, 0.30, 2.0, false};
    case SheetInk::VolumeBack: return {0.70, 0.70, 0.70, 2.0, false};
    case SheetInk::VolumeSide: return {0.55, 0.55, 0.55, 1.0, false};
    case SheetInk::Window: return {0, 0.6, 0, 2.0, false};
    case SheetInk::Canonical: return {0.55, 0, 0.55, 1.5, true};
    }
    return {0, 0, 0, 1, false};
}

void text(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold = false)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

const char* const PANEL_NAMES[3] = {"top (x-z)", "side (z-y)", "cabinet"};

void drawPanel(cairo_t* cr, const SheetLayout& layout, const SheetStage& stage, int row,
               SheetPanel panel)
{
    const double u = layout.unit;
    const SheetRect& box = layout.rows[static_cast<size_t>(row)].panels[panel];
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1 * u);
    cairo_stroke_preserve(cr);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    text(cr, box.x + 6 * u, box.y + 16 * u, 12 * u, PANEL_NAMES[panel]);
    if (!stage.drawable) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, box.x + 20 * u, box.y + box.height / 2, 16 * u, "not drawable: non-finite matrix");
        cairo_restore(cr);
        return;
    }
    auto at = [&](Point3 p) { return sheetPosition(layout, row, panel, p); };

    // The frame's axes from the origin, with their names.
    const double length = axisLength(layout, row);
    const SheetPoint origin = at({0, 0, 0});
    const Point3 ends[3] = {{length, 0, 0}, {0, length, 0}, {0, 0, length}};
    const char* const names[3] = {"x", "y", "z"};
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1 * u);
    for (int a = 0; a < 3; ++a) {
        const SheetPoint end = at(ends[a]);
        if (std::hypot(end.x - origin.x, end.y - origin.y) < 1 * u) continue;  // seen end-on
        cairo_move_to(cr, origin.x, origin.y);
        cairo_line_to(cr, end.x, end.y);
        cairo_stroke(cr);
        text(cr, end.x + 3 * u, end.y - 3 * u, 13 * u, names[a]);
    }
    cairo_arc(cr, origin.x, origin.y, 2.5 * u, 0, 2 * M_PI);
    cairo_fill(cr);
    text(cr, origin.x + 4 * u, origin.y + 14 * u, 11 * u, "O");

    // The volume, the window and the canonical volume first, the house on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SheetSegment& s : stage.segments) {
            const bool house = s.ink == SheetInk::HouseNear || s.ink == SheetInk::HouseFar;
            if (house != (pass == 1)) continue;
            const SheetPoint a = at(s.a), b = at(s.b);
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
                !std::isfinite(b.y)) {
                continue;
            }
            const Ink ink = inkOf(s.ink);
            cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
            cairo_set_line_width(cr, ink.width * u);
            const double dash[2] = {6 * u, 4 * u};
            cairo_set_dash(cr, dash, ink.dashed ? 2 : 0, 0);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_stroke(cr);
        }
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    if (stage.eyeShown) {
        const SheetPoint eye = at(stage.eye);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_arc(cr, eye.x, eye.y, 4 * u, 0, 2 * M_PI);
        cairo_fill(cr);
        text(cr, eye.x + 6 * u, eye.y - 6 * u, 12 * u, "PRP");
    }
    cairo_restore(cr);
}

void drawSheet(cairo_t* cr, const SheetLayout& layout, const std::vector<SheetStage>& stages,
               const std::string& heading)
{
    const double u = layout.unit;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, layout.heading.x, layout.heading.y + 26 * u, 22 * u, heading, true);
    struct Entry {
        SheetInk ink;
        const char* name;
    } legend[] = {{SheetInk::HouseNear, "house z=30"}, {SheetInk::HouseFar, "house z=54"},
                  {SheetInk::VolumeFront, "front plane"}, {SheetInk::VolumeBack, "back plane"},
                  {SheetInk::VolumeSide, "volume edges"}, {SheetInk::Window, "window"},
                  {SheetInk::Canonical, "canonical volume"}};
    // The legend, on its own line under the heading.
    double x = layout.heading.x;
    const double legendY = layout.heading.y + 30 * u;
    for (const Entry& e : legend) {
        const Ink ink = inkOf(e.ink);
        cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
        cairo_set_line_width(cr, ink.width * u);
        const double dash[2] = {6 * u, 4 * u};
        cairo_set_dash(cr, dash, ink.dashed ? 2 : 0, 0);
        cairo_move_to(cr, x, legendY + 21 * u);
        cairo_line_to(cr, x + 22 * u, legendY + 21 * u);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, x + 26 * u, legendY + 25 * u, 12 * u, e.name);
        x += 140 * u;
    }
    for (size_t r = 0; r < stages.size(); ++r) {
        const SheetLayout::Row& row = layout.rows[r];
        cairo_set_source_rgb(cr, 0, 0, 0);
        std::string title = stages[r].title;
        if (!stages[r].product.empty()) title += "   " + stages[r].product;
        if (stages[r].dividesByW) title += "   (divided by w)";
        text(cr, row.titleBand.x, row.titleBand.y + 24 * u, 17 * u, title, true);
        for (int p = 0; p < 3; ++p) {
            drawPanel(cr, layout, stages[r], static_cast<int>(r), static_cast<SheetPanel>(p));
        }
    }
}

// Where Cairo's stream goes: the temporary file, with the first write error kept.
struct Sink {
    int fd;
    int error;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length)
{
    Sink* sink = static_cast<Sink*>(closure);
    while (length > 0) {
        const ssize_t n = write(sink->fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            sink->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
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
        return fail(request, "unknown extension, use .png, .svg or .pdf");
    }
    const std::vector<SheetStage> stages =
        sheetStages(*request->view, request->kind, *request->normalization);
    const SheetLayout layout = layoutSheet(stages, request->width);

    // Written whole or not at all: into a temporary file beside the target, renamed over
    // it only once everything is on disk.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temporary = folder + "/.view-steps-sheet-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return fail(request, "cannot write in " + folder + ": " + std::strerror(errno));
    }
    Sink sink{fd, 0};
    const double width = layout.width, height = std::ceil(layout.height);
    cairo_surface_t* surface = nullptr;
    switch (format) {
    case SheetFormat::Png:
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                             static_cast<int>(height));
        break;
    case SheetFormat::Svg:
        surface = cairo_svg_surface_create_for_stream(writeToSink, &sink, width, height);
        break;
    case SheetFormat::Pdf:
    case SheetFormat::Unknown:
        surface = cairo_pdf_surface_create_for_stream(writeToSink, &sink, width, height);
        break;
    }
    cairo_t* cr = cairo_create(surface);
    drawSheet(cr, layout, stages, request->heading);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (format == SheetFormat::Png && status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_write_to_png_stream(surface, writeToSink, &sink);
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);

    std::string error;
    if (sink.error != 0) {
        error = std::string("cannot write ") + path + ": " + std::strerror(sink.error);
    } else if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw ") + path + ": " + cairo_status_to_string(status);
    } else if (fsync(fd) != 0) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    } else {
        // mkstemp makes the file private; a sheet is as readable as any file the user makes.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (close(fd) != 0 && error.empty()) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    }
    if (error.empty() && rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        unlink(temporary.c_str());
        return fail(request, error);
    }
    return 0;
}

}  // namespace
