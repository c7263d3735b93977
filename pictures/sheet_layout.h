// The sheet of stages: what each row of `view-steps --stages` shows and where on the
// sheet it goes, as pure functions. Drawing it is the sheet module's job.
//
// Row 0 is the world; row i shows the world after the running product of the first i
// steps; for the documented kind 3 a last row shows the total, which carries M. Each row
// has three panels at one scale, 1:1: the top view (x to the right, z down, seen from
// +y), the side view (z to the right, y up) and a cabinet view (x right, y up, z receding
// down-left at half length).
#pragma once

#include "stages.h"

#include <string>
#include <vector>

// What a line on the sheet is; each kind has its own colour and style.
enum class SheetInk {
    HouseNear,    // the face at z = 30 and the edges between the faces: red
    HouseFar,     // the face at z = 54: blue
    VolumeFront,  // the view volume's front plane: dark grey
    VolumeBack,   // its back plane: light grey
    VolumeSide,   // its four side edges: mid grey
    Window,       // the window on the view plane: green
    Canonical,    // the canonical volume, last row only: dashed purple
};

// A segment in the row's frame, after the running product (and the division by w where
// the row divides).
struct SheetSegment {
    Point3 a;
    Point3 b;
    SheetInk ink;
};

struct SheetStage {
    std::string title;          // the report title as printed, e.g. "Paso 4 Sh = "
    std::string product;        // the running product written out, e.g. "SH·T2·R·T1"
    Matrix4 matrix{};           // the running product itself
    bool dividesByW = false;    // after M: homogeneous points are divided by w
    bool drawable = false;      // every element of the matrix is finite
    std::vector<SheetSegment> segments;
    bool eyeShown = false;      // the centre of projection is at a finite place in this row
    Point3 eye{};
};

// Segments cut where a row divides by w stop at this w: nothing is drawn through infinity.
constexpr double SHEET_MIN_W = 1e-6;

// The rows of the sheet for view, kind and the normalization built from them.
std::vector<SheetStage> sheetStages(const ViewSpec& view, ProjectionKind kind,
                                    const ViewNormalization& normalization);

enum SheetPanel { PANEL_TOP = 0, PANEL_SIDE = 1, PANEL_CABINET = 2 };

// A point on the sheet or in a panel's plane: x to the right, y down.
struct SheetPoint {
    double x;
    double y;
};

// The panel's plane coordinates of a point in the row's frame, before scaling: top view
// (x, z), side view (z, -y), cabinet (x - z/2·cos 45°, -(y - z/2·sin 45°)).
SheetPoint panelCoordinates(SheetPanel panel, Point3 p);

struct SheetRect {
    double x, y, width, height;
};

// Where everything goes on a sheet width units wide.
struct SheetLayout {
    double width;
    double height;
    double unit;         // width / 1500: line widths and text scale with it
    SheetRect heading;   // the sheet's title
    struct Row {
        SheetRect titleBand;
        SheetRect panels[3];
        double scale;               // sheet units per unit of the row's frame, all panels
        SheetPoint middle[3];       // the panel-plane point drawn at each panel's centre
    };
    std::vector<Row> rows;
};

SheetLayout layoutSheet(const std::vector<SheetStage>& stages, double width);

// Where a point of row row's frame lands on the sheet, in the given panel.
SheetPoint sheetPosition(const SheetLayout& layout, int row, SheetPanel panel, Point3 p);

// The length of the drawn axes in the row's frame units.
double axisLength(const SheetLayout& layout, int row);

// The file formats of a sheet, told by the file name's extension.
enum class SheetFormat { Png, Svg, Pdf, Unknown };
SheetFormat sheetFormatOf(const std::string& path);
