// The drawing model: what every picture of the normalization shows (the stage sheet, the
// explorer window, the browser page), as plain data. No GL, no Cairo, no files: a renderer
// is a short loop over the primitives of a panel.
//
// Conventions, said once for everything below:
// - Stages. Stage 0 is the world. Stage k (k >= 1) is the world after the running product
//   of the first k reported steps; for the documented kind 3 a last stage shows the total,
//   which carries the unreported M. A stage that divides by w (the one after M) shows its
//   points after the division.
// - Stage frame. Every 3D point (Point3) is in its stage's frame, in that frame's units:
//   world units for stage 0; x, y, z after the running product otherwise. Right-handed,
//   y up.
// - Panel coordinates. A panel is one 2D projection of a stage. Its points (PanelPoint)
//   are in the stage frame's units, times the orbit's zoom for the orbit camera; x to the
//   right and y DOWN, as on a page, an SVG or a canvas (a GL renderer negates y). The
//   panel's origin is the projection of the stage frame's origin. A renderer places a
//   panel with one scale and one offset (fitPanel), the same scale for x and y.
// - Screen units. Line widths, dash lengths, dot radii, text sizes and label offsets are
//   in screen units: one unit is one pixel of a sheet 1500 pixels wide. A renderer
//   multiplies them by its own unit (its width / 1500, or 1 for a window in pixels).
// - Clipping. The house is clipped against the view's own volume, whatever the kind's
//   normalization or the method: each house edge in view reference coordinates (u, v, n),
//   in double, against the volume's six planes, so that the edge parameter t is the world
//   one. The volume is closed: a piece on one of its planes (within a millionth of the
//   numbers' sizes, what float leaves of them) is inside. The pieces inside are drawn solid
//   in the house's red and blue, the pieces outside thin and faint in their own inks. The
//   same world pieces are drawn in every stage through that stage's own product. Stages
//   that divide by w drop what lies behind w = DRAWING_MIN_W.
#pragma once

#include "stages.h"

#include <functional>
#include <string>
#include <vector>

// What a line, a dot or a label is; each ink has one style (inkStyle).
enum class Ink {
    HouseNear,         // the house's face at z = 30 and the edges between the faces, inside
    HouseFar,          // the face at z = 54, inside the view volume
    HouseNearOutside,  // the same edges, outside the view volume: thin, faint red
    HouseFarOutside,   // the face at z = 54 outside the view volume: thin, faint blue
    VolumeFront,       // the view volume's front plane
    VolumeBack,        // its back plane
    VolumeSide,        // its four side edges
    Window,            // the window on the view plane
    Canonical,         // the canonical volume, in the last stage only
    ViewAxes,          // u, v, n at vrp
    Dop,               // the direction of projection, from prp to the window's centre
    Frame,             // the stage frame's x, y, z axes and origin, the PRP dot, labels
};
constexpr int INK_COUNT = 12;

// How an ink is drawn: colour (0 to 1 each), line width and dash in screen units (dash 0:
// solid), and its name in a legend.
struct InkStyle {
    double r, g, b;
    double width;
    double dash, gap;
    const char* legend;
};
InkStyle inkStyle(Ink ink);

// A 3D line, in a stage frame (or the world, for the world pieces of a ViewDrawing).
struct StageSegment {
    Point3 a;
    Point3 b;
    Ink ink;
};

// A marked point of a stage frame (or the world): a dot of radius (0: no dot) and a label set off
// from the point by (dx, dy), in screen units (dy down), text of size textSize.
struct StageMark {
    Point3 at;
    Ink ink;
    double radius;
    std::string label;
    double dx, dy;
    double textSize;
};

// One stage as a picture in its own frame. Segments are in painting order: the volume, the
// window, the view axes and the canonical volume first, the faint house, the solid house.
struct StageDrawing {
    std::string title;        // the report title as printed, e.g. "Paso 4 Sh = "
    std::string product;      // the running product written out, e.g. "SH·T2·R·T1"
    Matrix4 matrix{};         // the running product itself
    bool dividesByW = false;  // points are shown after the division by w
    bool drawable = false;    // every element of the matrix is finite; else nothing to draw
    std::vector<StageSegment> segments;
    std::vector<StageMark> marks;  // the PRP, the names of u, v, n and DOP
};

// Segments reaching behind this w in a stage that divides are cut there.
constexpr double DRAWING_MIN_W = 1e-6;

// Every stage of a view, kind and method, and the world pieces they are drawn from.
struct ViewDrawing {
    std::vector<StageDrawing> stages;  // stages[0] is the world
    // What the stages are drawn from, in the world frame, in painting order: the volume, the
    // window, u v n, DOP, then the house cut into its pieces inside and outside.
    std::vector<StageSegment> world;
    std::vector<StageMark> worldMarks;
    std::vector<StageSegment> canonical;  // the canonical volume, in the last stage's frame
    // Whether the view volume has an inside to clip the house against: the textbook
    // normalization takes its corners onto the canonical volume, all in front of the eye,
    // or the view is well posed in double (float may squeeze a thin volume flat). Without
    // one the whole house is faint.
    bool hasInside = false;
    bool houseInside = false;  // some piece of the house is inside the view volume
    std::string notice;        // empty, or what a picture should say about the clipping
};

// The drawing of view with kind (1, 2, else 3) and method; or with a normalization
// already built for them.
ViewDrawing drawView(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method);
ViewDrawing drawView(const ViewSpec& view, ProjectionKind kind,
                     const ViewNormalization& normalization);

// The picture between stage - 1 and stage (1 <= stage < stages.size()) at s in [0, 1]:
// every drawn point moves on a straight line from its place in stage - 1 to its place in
// stage, in their frames as shown (after the division where a stage divides). s = 0 and
// s = 1 give exactly the two stages; between them the canonical volume of the last stage
// is shown when stage is the last. Title, product and matrix are stage's; not drawable
// between them when either is not drawable.
StageDrawing morphStages(const ViewDrawing& drawing, int stage, double s);

// The world's picture through OpenGL's P·V (opengl_terms.h), world to clip space: a stage
// that divides by w, in NDC (x right, y up, z the depth from -1 at the front plane to 1 at
// the back, as OpenGL has it), titled "P·V = ". The same world pieces as drawing's stages,
// the house clipped as there, with the NDC cube [-1, 1]³'s outline (Ink::Canonical) where
// the last stage has the canonical volume, but without the PRP and the DOP, which start at
// the eye, where w is 0; not drawable when product has a value that is not finite.
StageDrawing openGlStage(const ViewDrawing& drawing, const Matrix4& product);

// ---- Panels: 2D projections of a stage --------------------------------------------------

// A point in panel coordinates (see the conventions above).
struct PanelPoint {
    double x;
    double y;
};

// Which projection a panel shows, in a stage frame:
// - Top: seen from +y, x to the right, z down: (x, z).
// - Side: seen from +x, z to the right, y up: (z, -y).
// - Cabinet: x right, y up, z receding down-left at half length, 45 degrees:
//   (x - z/2·cos 45°, -(y - z/2·sin 45°)).
// - Orbit: parallel projection along the camera's axis. The camera starts looking along
//   -z (x right, y up); yaw turns the frame about its y axis, then pitch about the
//   camera's x axis, both in degrees, positive yaw bringing +x towards the viewer, positive
//   pitch bringing +y towards the viewer; zoom scales the result. With c = the turned point:
//   (zoom·c.x, -zoom·c.y).
enum class Projection { Top, Side, Cabinet, Orbit };

struct PanelRequest {
    Projection projection = Projection::Top;
    double yaw = 0, pitch = 0, zoom = 1;  // the orbit camera only
    // Length of the stage frame's x, y, z axes, in stage frame units (0: no axes). The
    // sheet makes them a fifth of a panel's height once it knows the panel's scale.
    double axisLength = 0;
    bool viewAxes = true;  // draw u, v, n at vrp and the DOP
};

// The orbit camera a picture starts with: turned a little to the right of +z and above.
constexpr double DEFAULT_ORBIT_YAW = 30, DEFAULT_ORBIT_PITCH = 20;

struct PanelLine {
    PanelPoint a;
    PanelPoint b;
    Ink ink;
    bool dashed;  // inkStyle(ink).dash > 0
};
struct PanelDot {
    PanelPoint at;
    Ink ink;
    double radius;  // screen units
};
struct PanelLabel {
    PanelPoint at;  // the anchor; the text's baseline starts at at + (dx, dy) screen units
    double dx, dy;
    double size;    // screen units
    Ink ink;
    std::string text;  // UTF-8
};

// A box in panel coordinates.
struct PanelBounds {
    double left, top, right, bottom;
};

// One panel, everything finite. Painted in order: lines, then dots, then labels.
struct PanelDrawing {
    std::string caption;  // the projection's name, e.g. "top (x-z)"
    std::string notice;   // non-empty: say it across the panel (e.g. not drawable)
    std::vector<PanelLine> lines;
    std::vector<PanelDot> dots;
    std::vector<PanelLabel> labels;
    // What a renderer fits to its panel: the origin, everything drawn apart from the
    // frame's axes, the house whole in a stage that does not divide by w; in one that
    // does, the house only within ten times the box of the rest on each side, so that a
    // point near w = 0 cannot shrink the rest to a dot.
    PanelBounds bounds;
};

// The panel coordinates of a point of a stage frame, before any fitting.
PanelPoint projectPoint(const PanelRequest& request, Point3 p);

// The bounds that panelDrawing gives, alone (they do not depend on axisLength).
PanelBounds panelBounds(const StageDrawing& stage, const PanelRequest& request);

// The primitives of stage in the request's projection.
PanelDrawing panelDrawing(const StageDrawing& stage, const PanelRequest& request);

// Where a renderer puts panel coordinates: at (x, y) panel -> (offsetX + scale·x,
// offsetY + scale·y) in its own units (y down).
struct PanelFit {
    double scale;
    double offsetX, offsetY;
    PanelPoint place(PanelPoint p) const { return {offsetX + scale * p.x, offsetY + scale * p.y}; }
};

// The largest scale at which bounds fill at most fill (0 to 1) of a box width x height;
// 1 when the bounds are degenerate or not finite.
double fitScale(const PanelBounds& bounds, double width, double height, double fill);

// The fit at scale that puts the middle of bounds at the middle of the box at (x, y).
PanelFit fitPanel(const PanelBounds& bounds, double x, double y, double width, double height,
                  double scale);

// A label's box as a renderer draws it, in the renderer's units: its text's width and
// height above the baseline, and the renderer units in one screen unit of its offset.
struct LabelBox {
    double width, height, offsetScale;
};

// The box of a label of text size size (in the renderer's units) in DejaVu Sans or a like
// font, estimated generously: 0.62 of the size a character (UTF-8 continuation bytes not
// counted), 0.75 of it above the baseline.
LabelBox estimatedLabelBox(const PanelLabel& label, double size, double offsetScale);

// Moves labels off each other: each in turn, from the first, keeps its offset when its box,
// placed by fit, overlaps no label already placed; else it takes the nearest free offset
// among a line or more below or above it, or the same on the anchor's other side; when
// none is free, the one that overlaps least. Offsets stay in screen units.
void separateLabels(std::vector<PanelLabel>& labels, const PanelFit& fit,
                    const std::function<LabelBox(const PanelLabel&)>& box);

// The same within frame (in the renderer's units, as fit places): every offset tried is
// first moved, the least it takes, so that the label's box lies inside frame, and more
// offsets are tried (further lines up and down, and half a box across), so that no label
// is cut by the frame and none overlaps another where the frame has room for them.
void separateLabels(std::vector<PanelLabel>& labels, const PanelFit& fit,
                    const std::function<LabelBox(const PanelLabel&)>& box, const PanelBounds& frame);

// The box separateLabels keeps free for label at offset (dx, dy) screen units, in the
// renderer's units: its text's box with the room of a space on each side and a little above
// and below.
PanelBounds labelRoom(const PanelLabel& label, const PanelFit& fit, const LabelBox& size, double dx,
                      double dy);

// The longest axisLength, at most wanted (stage frame units), at which every one of the
// stage frame's axes in request's projection, drawn from the origin and placed by fit, ends
// at least margin (renderer units) inside frame; wanted when the origin itself is not inside.
double axisLengthWithin(const PanelRequest& request, const PanelFit& fit, const PanelBounds& frame,
                        double margin, double wanted);
