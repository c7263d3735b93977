// The page's pictures from the drawing model: one panel fitted into a box of the canvas,
// as JSON that the page's script paints line by line, and the inks it paints with.
#pragma once

#include "drawing.h"

#include <string>

// Where the stage slider stands: whole numbers are the stages, a fraction between two is
// their morph (stage k + s shows morphStages(drawing, k + 1, s)).
StageDrawing stageAt(const ViewDrawing& drawing, double position);

// The panel of stage in the request's projection, with the frame's axes, fitted to fill 90% of a box width x
// height (canvas pixels, y down) and placed there; screen units are unit pixels. JSON:
// {"caption", "notice", "title", "product", "lines": [[x1, y1, x2, y2, ink]...],
//  "dots": [[x, y, radius, ink]...], "labels": [[x, y, size, ink, text]...]}, where ink
// is the Ink's number.
std::string panelJson(const StageDrawing& stage, const PanelRequest& request, double width,
                      double height, double unit);

// Every ink's style, in Ink order: [{"color": "rgb(r,g,b)", "width", "dash": [on, off],
// "legend"}...], widths and dashes in screen units.
std::string inksJson();
