// The world of a view as a PNG picture, for the quiz bank: the top of the --stages sheet (its
// legend and the world's row), drawn by the same Cairo code, then quantized to a
// palette (libimagequant) and written as an indexed PNG (libpng), a few kilobytes a
// picture. In the sheet module.
#include "i18n.h"
#include "module_interface.h"
#include "sheet_cairo.h"
#include "sheet_layout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <libimagequant.h>
#include <omp.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The colours of a picture's palette: the inks of the sheet and their antialiased edges.
constexpr int PALETTE_COLOURS = 16;

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The RGB24 surface as an indexed PNG of at most PALETTE_COLOURS colours; "" when it cannot be.
std::string palettePng(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo's RGB24 is a native-endian 0x00RRGGBB word a pixel; the quantizer takes RGBA bytes.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + 4 * x, 4);
            unsigned char* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
            out[3] = 255;
        }
    }
    // One thread: the quantizer's helpers would spin on the cores for no gain on a picture
    // this small.
    omp_set_num_threads(1);
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, PALETTE_COLOURS);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    std::string bytes;
    if (image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        // No dithering: flat inks stay flat, and compress.
        liq_set_dithering_level(result, 0);
        std::vector<unsigned char> indices(static_cast<size_t>(width) * height);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette* palette = liq_get_palette(result);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
            png_set_write_fn(png, &bytes, appendPng, nullptr);
            png_set_compression_level(png, 9);
            png_set_filter(png, 0, PNG_FILTER_NONE);
            png_set_compression_mem_level(png, 9);
            // Four bits a pixel for a palette of sixteen, eight for more.
            const int depth = palette->count <= 16 ? 4 : 8;
            png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                         PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            std::vector<png_color> colours(palette->count);
            for (unsigned i = 0; i < palette->count; ++i) {
                colours[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
            }
            png_set_PLTE(png, info, colours.data(), static_cast<int>(palette->count));
            std::vector<png_bytep> rows(static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = &indices[static_cast<size_t>(y) * width];
            png_set_rows(png, info, rows.data());
            png_write_png(png, info, depth < 8 ? PNG_TRANSFORM_PACKING : PNG_TRANSFORM_IDENTITY, nullptr);
        } else {
            bytes.clear();
        }
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        liq_result_destroy(result);
    }
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return bytes;
}

// The PNG of the world of view: the sheet's legend, the drawing's notice said in the
// legend's ink (a fact of the view, not a warning to the student), and the world's row; the
// sheet's title line left out, as the question names itself. "" and why in error when
// Cairo fails.
std::string worldPicture(const ViewSpec& view, ProjectionKind kind,
                         const ViewNormalization& normalization, int width, std::string& error)
{
    const ViewDrawing drawing = drawView(view, kind, normalization);
    const SheetLayout layout = layoutSheet(drawing, width, SCREEN_MIN_TEXT, SCREEN_MIN_LINE);
    // The sheet cut where the second row starts, and above the legend, at whole pixels.
    const double bottom = layout.rows.size() > 1 ? layout.rows[1].titleBand.y : layout.height;
    const int top = static_cast<int>(std::floor(layout.legendTop));
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(layout.width), static_cast<int>(std::ceil(bottom)) - top);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 0, -top);
    drawLegend(cr, layout, 0);
    if (!drawing.notice.empty()) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, layout.heading.x, layout.noticeBaseline, sheetTextSize(layout, SHEET_LEGEND_TEXT),
             drawing.notice);
    }
    drawRows(cr, layout, drawing, 0, 1);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string bytes;
    if (status == CAIRO_STATUS_SUCCESS) {
        bytes = palettePng(surface);
        if (bytes.empty()) status = CAIRO_STATUS_NO_MEMORY;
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
                                             request->normalizations[i], request->width, error);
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
