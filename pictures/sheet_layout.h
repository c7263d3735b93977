// The sheet of stages: where each part of `view-steps --stages` goes, as pure functions.
// What each panel shows comes from the drawing model; drawing it is the sheet module's job.
//
// One row per stage of the drawing model. Each row has three panels at one scale, 1:1: the
// top view, the side view and the cabinet view (see Projection), without u, v, n and DOP.
//
// Sheet units: x to the right, y down, from the sheet's top left corner; a sheet is
// `width` units wide (PNG pixels; the vector formats use the same units, a PDF page scales
// them onto its paper). unit = width / 1500 scales line widths, marks and text, so that a
// sheet looks alike at every width; text is never smaller than the layout's minText.
#pragma once

#include "drawing.h"

#include <string>
#include <vector>

enum SheetPanel { PANEL_TOP = 0, PANEL_SIDE = 1, PANEL_CABINET = 2 };

// A point on the sheet, in sheet units.
using SheetPoint = PanelPoint;

struct SheetRect {
    double x, y, width, height;
};

// The smallest text of a PNG or SVG sheet, in pixels, and its thinnest line: a line of
// at least one and a half pixels covers one whole pixel wherever it falls, so that a faint
// ink keeps its colour.
constexpr double SCREEN_MIN_TEXT = 10, SCREEN_MIN_LINE = 1.5;

// The sheet's own text sizes at width 1500, before the floor.
constexpr double SHEET_HEADING_TEXT = 22, SHEET_LEGEND_TEXT = 12, SHEET_TITLE_TEXT = 17,
                 SHEET_CAPTION_TEXT = 12, SHEET_NOTICE_TEXT = 16;

// The inks a sheet draws, in its legend's order.
constexpr Ink SHEET_INKS[] = {Ink::HouseNear,   Ink::HouseFar,   Ink::HouseNearOutside,
                              Ink::HouseFarOutside, Ink::VolumeFront, Ink::VolumeBack,
                              Ink::VolumeSide,  Ink::Window,     Ink::Canonical};

struct SheetLayout {
    double width;
    double height;
    double unit;     // width / 1500
    double minText;  // no text smaller than this, in sheet units
    double minLine;  // no line thinner than this, in sheet units
    SheetRect heading;          // the sheet's title line and its legend under it
    double headingBaseline;     // the title's baseline
    struct LegendEntry {
        Ink ink;
        SheetPoint swatch;  // the left end of its sample line
        SheetPoint text;    // the start of its name's baseline
    };
    std::vector<LegendEntry> legend;
    double swatchLength;    // of each sample line
    // The legend's lines, from the title's baseline to under the last line: the band a
    // page after the first repeats at its top.
    double legendTop, legendBottom;
    double noticeBaseline;  // the drawing's notice, when it has one, under the legend
    struct Row {
        SheetRect titleBand;
        SheetRect panels[3];
        double scale;              // sheet units per unit of the row's frame, all panels
        PanelRequest requests[3];  // what each panel projects, its axes a fifth of its height
        PanelFit fits[3];          // where each panel's coordinates go on the sheet
    };
    std::vector<Row> rows;
};

// The size, in sheet units, of text that is size at width 1500.
double sheetTextSize(const SheetLayout& layout, double size);

// The width, in sheet units, of ink's lines: its width at 1500, but never under minLine, so
// that the thin faint lines still show on a small sheet.
double sheetLineWidth(const SheetLayout& layout, Ink ink);

// The layout of drawing's stages on a sheet width units wide, no text under minText and no
// line under minLine.
SheetLayout layoutSheet(const ViewDrawing& drawing, double width, double minText = 0,
                        double minLine = 0);

// Where a point of row's stage frame lands on the sheet, in the given panel.
SheetPoint sheetPosition(const SheetLayout& layout, int row, SheetPanel panel, Point3 p);

// Paper for the PDF: its size in points (1/72 inch), portrait.
struct Paper {
    const char* name;
    double width, height;
};
constexpr Paper PAPER_A4 = {"a4", 595.276, 841.890};  // 210 x 297 mm
constexpr Paper PAPER_LETTER = {"letter", 612, 792};  // 8.5 x 11 in
constexpr double PAPER_MARGIN = 36;                   // half an inch all round
constexpr double PAPER_MIN_TEXT = 7;                  // points
constexpr double PAPER_MIN_LINE = 0.4;                // points

// The points per sheet unit at which a sheet width units wide fills the paper's width
// inside its margins.
double paperScale(const Paper& paper, double width);

// A page of a printed sheet: the band of the sheet from top to bottom (sheet units), with
// whole rows [firstRow, endRow). The first page starts with the heading; every later page
// with the legend, drawn in the band's first legendBottom - legendTop units, above its
// first row.
struct SheetPage {
    double top, bottom;
    size_t firstRow, endRow;
};

// The sheet cut into pages whose bands are at most pageHeight sheet units high, as many
// rows on each as fit, every row whole (a row taller than a page gets a page to itself). A
// row that ends exactly at the page's height fits.
std::vector<SheetPage> paginateSheet(const SheetLayout& layout, double pageHeight);

// The file formats of a sheet, told by the file name's extension.
enum class SheetFormat { Png, Svg, Pdf, Unknown };
SheetFormat sheetFormatOf(const std::string& path);

// The paper a --paper value names (a4 or letter, any case); nullptr for any other.
const Paper* paperNamed(const std::string& name);
