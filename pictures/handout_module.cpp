// The --handouts PDFs drawn with Cairo: every student's pages as layoutHandout places them,
// once with the grids empty for the students and once filled for the teacher.
#include "handout_layout.h"
#include "i18n.h"
#include "module_interface.h"
#include "sheet_cairo.h"
#include "sheet_layout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* familyOf(HandoutFont font)
{
    return font == HandoutFont::Mono ? "DejaVu Sans Mono" : "DejaVu Sans";
}

// Measuring and drawing both choose their font here, so a width from advance belongs to the same
// face, weight and size that show uses. The choice stays on cr until the next one.
void selectFont(cairo_t* cr, HandoutFont font, double size)
{
    cairo_select_font_face(cr, familyOf(font), CAIRO_FONT_SLANT_NORMAL,
                           font == HandoutFont::Bold ? CAIRO_FONT_WEIGHT_BOLD
                                                     : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// How far the pen moves over s, not the extent of its ink, so spaces at the ends count towards
// centring and right alignment. s passes through validUtf8 as it does in show; otherwise an
// escaped byte would be drawn wider than it was measured.
double advance(cairo_t* cr, const std::string& s, double size, HandoutFont font)
{
    selectFont(cr, font, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, validUtf8(s).c_str(), &extents);
    return extents.x_advance;
}

// (x, y) is the left end of the baseline. The colour is whatever source cr holds, so callers set
// it first.
void show(cairo_t* cr, double x, double y, double size, HandoutFont font, const std::string& s)
{
    selectFont(cr, font, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, validUtf8(s).c_str());
}

// The world's picture: the cabinet view of the drawing's first stage, fitted into box.
void drawWorld(cairo_t* cr, const ViewDrawing& drawing, const SheetRect& box)
{
    // Laid out as the stage sheet is, then that sheet's panel scaled onto the box; text and
    // lines held to what reads on paper at that scale.
    const double sheetWidth = 1500;
    // This first layout only yields the panel's width. The scale follows from that width, and the
    // floors for text and lines can be given in sheet units only once the scale is known.
    SheetLayout probe = layoutSheet(drawing, sheetWidth);
    const SheetRect& panel = probe.rows[0].panels[PANEL_CABINET];
    // Points per sheet unit. If the panel is 500 units wide and the box 450 points, scale is 0.9;
    // a 7 point floor becomes 7 / 0.9 = 7.78 units, which prints at 7 points again.
    const double scale = box.width / panel.width;
    SheetLayout layout =
        layoutSheet(drawing, sheetWidth, PAPER_MIN_TEXT / scale, PAPER_MIN_LINE / scale);
    // The sheet keeps one scale across a row's panels; alone, the world fills its panel.
    SheetLayout::Row& row = layout.rows[0];
    const SheetRect& placed = row.panels[PANEL_CABINET];
    const PanelBounds bounds = panelBounds(drawing.stages[0], row.requests[PANEL_CABINET]);
    const double fill = fitScale(bounds, placed.width, placed.height, 0.84);
    row.fits[PANEL_CABINET] = fitPanel(bounds, placed.x, placed.y, placed.width, placed.height, fill);
    // The axis length is in the frame's units, so it has to follow the new fill: a panel 300 units
    // high with fill 60 gives 0.2 * 300 / 60 = 1. drawPanel still passes it through
    // axisLengthWithin.
    row.requests[PANEL_CABINET].axisLength = 0.2 * placed.height / fill;
    cairo_save(cr);
    // Cairo applies the latest transformation first: the panel's corner moves to the origin, is
    // scaled, then moves to the box. With placed.x 1000, scale 0.9 and box.x 36, sheet x 1100
    // becomes 100, then 90, then 126.
    cairo_translate(cr, box.x, box.y);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -placed.x, -placed.y);
    drawPanel(cr, layout, drawing.stages[0], 0, PANEL_CABINET);
    cairo_restore(cr);
}

// One grid: its title, the cells' lines, and in each cell what texts holds, centred.
void drawGrid(cairo_t* cr, const HandoutGrid& grid, const HandoutGridPlace& place,
              const HandoutLayout& layout, bool keys)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    show(cr, place.titleX, place.titleY, HANDOUT_TEXT, HandoutFont::Bold, grid.title);
    const SheetRect& cells = place.cells;
    cairo_set_line_width(cr, 0.7);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    // Five lines each way bound four columns and four rows, gathered into one path for a single
    // stroke. Lines are spaced by the layout's cell size but end at the rectangle's size, so cells
    // must measure exactly four cells each way for the corners to meet.
    for (int i = 0; i <= 4; ++i) {
        cairo_move_to(cr, cells.x + i * layout.cellWidth, cells.y);
        cairo_line_to(cr, cells.x + i * layout.cellWidth, cells.y + cells.height);
        cairo_move_to(cr, cells.x, cells.y + i * layout.cellHeight);
        cairo_line_to(cr, cells.x + cells.width, cells.y + i * layout.cellHeight);
    }
    cairo_stroke(cr);
    for (int i = 0; i < 16; ++i) {
        // Both passes share this loop; only the source of the text differs. An empty string leaves
        // the cell blank for writing in.
        const std::string& value = keys ? grid.keys[i] : grid.cells[i];
        if (value.empty()) continue;
        // The elements every view shares in black; the rest of a key in blue.
        if (grid.cells[i].empty()) {
            // Reached only when keys is set: in the students' pass value is cells[i] itself, and
            // an empty one has already been skipped.
            cairo_set_source_rgb(cr, 0, 0.15, 0.6);
        } else {
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        const double width = advance(cr, value, layout.numberSize, HandoutFont::Mono);
        // Cells run row by row: i = 6 is column 2 of row 1. Half of the width left over goes
        // before the text.
        const double x = cells.x + (i % 4) * layout.cellWidth + (layout.cellWidth - width) / 2;
        // y is a baseline, not a middle, so it sits below the cell's centre by 0.36 of the text
        // size: 3.6 points for size 10.
        const double y = cells.y + (i / 4) * layout.cellHeight + layout.cellHeight / 2 +
                         0.36 * layout.numberSize;
        show(cr, x, y, layout.numberSize, HandoutFont::Mono, value);
    }
}

// Every page of every student into one PDF; the Cairo status.
cairo_status_t drawPdf(const HandoutsRequest& request, const Paper& paper,
                       const std::vector<HandoutLayout>& layouts,
                       const std::vector<ViewDrawing>& drawings, bool keys, std::string& bytes,
                       int& drawn, int all)
{
    // The surface keeps a pointer to bytes and writes to it as late as cairo_surface_finish, so
    // bytes must outlive the surface.
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendToBytes, &bytes, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "view-steps");
    cairo_t* cr = cairo_create(surface);
    // layouts and drawings are matched to the handouts by index alone, so both need an entry for
    // each of the request's handouts.
    for (size_t s = 0; s < request.count; ++s) {
        const Handout& handout = request.handouts[s];
        const HandoutLayout& layout = layouts[s];
        for (const HandoutPage& page : layout.pages) {
            // The teacher's key is read, not handed out: no back pages.
            if (keys && page.number == 0) continue;
            // Colours outlast cairo_show_page: without this the page's texts would take the grey
            // footer or red mark of the page before.
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (const HandoutText& t : page.texts) show(cr, t.x, t.y, t.size, t.font, t.text);
            if (page.hasPicture) drawWorld(cr, drawings[s], page.picture);
            if (page.hasSignature) {
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_set_line_width(cr, 0.6);
                cairo_move_to(cr, page.signatureFrom.x, page.signatureFrom.y);
                cairo_line_to(cr, page.signatureTo.x, page.signatureTo.y);
                cairo_stroke(cr);
            }
            for (const HandoutGridPlace& place : page.grids) {
                drawGrid(cr, handout.grids[place.grid], place, layout, keys);
            }
            // The footer names the student on every page, the back of a sheet too; a long id
            // cut to half the page's width.
            const MeasureText measured = [cr](const std::string& s, double size, HandoutFont font) {
                return advance(cr, s, size, font);
            };
            const std::string id = cutText(handout.id, paper.width / 2, HANDOUT_FOOTER_TEXT,
                                           HandoutFont::Sans, measured, 1)[0];
            // Page number 0 stands for the back of a sheet, which has no place in the numbering.
            const std::string footer =
                page.number > 0 ? formatText(_("%s, page %d of %d"), id.c_str(), page.number,
                                             page.count)
                                : formatText(_("%s, back of the sheet"), id.c_str());
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
            // Measured first so that the line can end at the right margin: on A4 a footer 100
            // points wide starts at 595.276 - 36 - 100 = 459.276.
            const double width = advance(cr, footer, HANDOUT_FOOTER_TEXT, HandoutFont::Sans);
            show(cr, paper.width - PAPER_MARGIN - width, paper.height - PAPER_MARGIN / 2,
                 HANDOUT_FOOTER_TEXT, HandoutFont::Sans, footer);
            if (keys) {
                const std::string mark = _("ANSWER KEY");
                cairo_set_source_rgb(cr, 0.7, 0, 0);
                const double markWidth = advance(cr, mark, HANDOUT_HEADING_TEXT, HandoutFont::Bold);
                show(cr, paper.width - PAPER_MARGIN - markWidth, PAPER_MARGIN * 0.7,
                     HANDOUT_HEADING_TEXT, HandoutFont::Bold, mark);
            }
            cairo_show_page(cr);
            // drawn belongs to the caller and runs on from the handouts' PDF into the key's, so
            // the reports climb from 1 to all without restarting.
            if (request.progress != nullptr) request.progress(request.progressClosure, ++drawn, all);
        }
    }
    // A Cairo context keeps its first error, so one look after the last page covers all the
    // drawing. It must come before cr is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through appendToBytes. Only after it is bytes a whole
    // file, and only then can the surface's status tell of a failure in that last step.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status;
}

// Why handout's pages cannot carry its exercise, as the user is told; "" when they can.
std::string refusalOf(const HandoutLayout& layout, const Handout& handout)
{
    // A name or id quoted whole could fill the message: cut to a readable length.
    auto shortened = [](const std::string& text) {
        // Measures in characters instead of points, ignoring size and font, which makes the limit
        // of 60 a count. UTF-8 continuation bytes (10xxxxxx) are left out, so an é, two bytes
        // long, counts as 1.
        const MeasureText characters = [](const std::string& s, double, HandoutFont) {
            double n = 0;
            for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            return n;
        };
        return cutText(text, 60, 1, HandoutFont::Sans, characters, 1)[0];
    };
    // Tested before crowded, so a handout with both troubles is reported by the field that causes
    // the overflow.
    if (!layout.tooLong.empty()) {
        return formatText(_("the field %s of %s is too long to print (more than %d lines); "
                            "choose the printed columns with --fields"),
                          shortened(layout.tooLong).c_str(), shortened(handout.id).c_str(),
                          HANDOUT_MOST_FIELD_LINES);
    }
    if (layout.crowded) {
        return formatText(_("the fields of %s leave no room for the exercise on the first page; "
                            "print fewer with --fields"),
                          shortened(handout.id).c_str());
    }
    return "";
}

// Works in two passes: all handouts are laid out and checked, then the PDFs are drawn, so a
// refusal comes before any output. Returns 0, or 1 with the reason in request->error. If the key's
// PDF fails, the handouts' bytes have already been appended.
int drawHandouts(HandoutsRequest* request)
{
    const Paper* paper = paperNamed(request->paper != nullptr ? request->paper : PAPER_A4.name);
    if (paper == nullptr) paper = &PAPER_A4;

    // Texts measured as the PDF will draw them.
    std::string scratch;
    // Nothing is drawn on this surface; it exists so that text extents come from the same kind of
    // surface as the real pages. scratch takes what finishing it writes and is then ignored.
    cairo_surface_t* measuring =
        cairo_pdf_surface_create_for_stream(appendToBytes, &scratch, paper->width, paper->height);
    cairo_t* measure = cairo_create(measuring);
    // Holds the bare pointer, so it may be called only until measure is destroyed below.
    const MeasureText measured = [measure](const std::string& s, double size, HandoutFont font) {
        return advance(measure, s, size, font);
    };
    std::vector<HandoutLayout> layouts;
    std::vector<ViewDrawing> drawings;
    layouts.reserve(request->count);
    drawings.reserve(request->count);
    int pages = 0, keyPages = 0;
    std::string refusal;
    // Stops at the first handout refused, leaving the vectors short; the return after the loop
    // keeps drawPdf from seeing them.
    for (size_t s = 0; s < request->count && refusal.empty(); ++s) {
        const Handout& handout = request->handouts[s];
        layouts.push_back(layoutHandout(handout, *paper, request->decimals, measured));
        refusal = refusalOf(layouts.back(), handout);
        for (const HandoutPage& page : layouts.back().pages) {
            ++pages;
            // Must agree with the back pages drawPdf skips for the key, or progress would not end
            // at its total.
            if (page.number > 0) ++keyPages;
        }
        drawings.push_back(drawView(handout.view, request->kind, request->method));
    }
    cairo_destroy(measure);
    cairo_surface_finish(measuring);
    cairo_surface_destroy(measuring);
    if (!refusal.empty()) {
        std::snprintf(request->error, sizeof request->error, "%s", refusal.c_str());
        return 1;
    }
    request->pages = pages;
    request->keyPages = keyPages;

    // Counts only the PDFs asked for. With 30 students, each with two numbered pages and one back,
    // pages is 90 and keyPages 60: all is 150 for both PDFs and 60 for the key alone.
    const int all = (request->handoutBytes != nullptr ? pages : 0) + (request->keyBytes != nullptr ? keyPages : 0);
    int drawn = 0;
    for (const bool keys : {false, true}) {
        void* closure = keys ? request->keyBytes : request->handoutBytes;
        if (closure == nullptr) continue;
        std::string bytes;
        const cairo_status_t status = drawPdf(*request, *paper, layouts, drawings, keys, bytes, drawn, all);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::snprintf(request->error, sizeof request->error, "%s",
                          formatText(_("cannot draw the handouts: %s"),
                                     cairo_status_to_string(status)).c_str());
            return 1;
        }
        // Called once per PDF, with the complete file, and only after Cairo has reported success.
        request->append(closure, bytes.data(), bytes.size());
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int viewStepsDrawHandouts(HandoutsRequest* request)
{
    // The result is kept so that the release below runs after a failure too. By then drawHandouts
    // has destroyed its contexts and surfaces, as Cairo requires before its static data is reset;
    // fontconfig goes last because Cairo's font caches hold its objects.
    const int status = drawHandouts(request);
    // As after the sheet: Cairo's and fontconfig's caches released.
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}
