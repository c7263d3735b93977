/*
 * Picks the stage for a slider position and writes one panel of it as JSON, already in canvas
 * coordinates. Lines, dots and labels carry their ink as a number, which is the index of its style
 * in the array inksJson writes, so the two outputs belong together.
 */
#include "pictures.h"

#include "float_json.h"

#include <cmath>

namespace {

// How much of its box a panel fills, leaving room at the edges for labels.
constexpr double PANEL_FILL = 0.9;

// Maps 0 to 1 onto 0 to 255, rounding halves up: 0.5 gives 127.5 and so 128.
int channel(double value)
{
    return static_cast<int>(std::lround(255 * value));
}

}  // namespace

StageDrawing stageAt(const ViewDrawing& drawing, double position)
{
    // The drawing needs at least one stage, since front() and back() are undefined on an empty
    // vector.
    const int last = static_cast<int>(drawing.stages.size()) - 1;
    // Written as a negation so that NaN also takes the first stage and does not reach the cast to
    // int below.
    if (!(position > 0)) return drawing.stages.front();
    if (position >= last) return drawing.stages.back();
    // Position 2.25 gives below 2 and s 0.25, so the morph into stage 3. The test against last
    // above keeps below + 1 a valid stage.
    const int below = static_cast<int>(std::floor(position));
    const double s = position - below;
    if (s == 0) return drawing.stages[static_cast<size_t>(below)];
    return morphStages(drawing, below + 1, s);
}

std::string panelJson(const StageDrawing& stage, const PanelRequest& request, double width,
                      double height, double unit)
{
    // The fit is taken at zoom 1, as the explorer's, so that the wheel magnifies about the
    // picture's middle; the stage frame's axes a fifth of the box high, once it is known.
    PanelRequest unzoomed = request;
    if (request.projection == Projection::Orbit) unzoomed.zoom = 1;
    const double scale = fitScale(panelBounds(stage, unzoomed), width, height, PANEL_FILL);
    const double zoom = request.projection == Projection::Orbit ? std::fabs(request.zoom) : 1;
    PanelRequest withAxes = request;
    // Scale and zoom are divided out so that the axes keep their length on screen. With height
    // 300, scale 10 and zoom 2 this is 3 model units, which are drawn as 3 * 10 * 2 = 60 pixels, a
    // fifth of the height.
    withAxes.axisLength = height / 5 / scale / zoom;
    PanelDrawing panel = panelDrawing(stage, withAxes);
    const PanelFit fit = fitPanel(panel.bounds, 0, 0, width, height, scale);
    // Has to run before the labels are written below, and measures them at the size they are
    // written with, label.size * unit.
    separateLabels(panel.labels, fit, [unit](const PanelLabel& label) {
        return estimatedLabelBox(label, label.size * unit, unit);
    });
    FloatJson lines = FloatJson::array();
    for (const PanelLine& l : panel.lines) {
        const PanelPoint a = fit.place(l.a), b = fit.place(l.b);
        lines.push_back({a.x, a.y, b.x, b.y, static_cast<int>(l.ink)});
    }
    FloatJson dots = FloatJson::array();
    for (const PanelDot& d : panel.dots) {
        const PanelPoint at = fit.place(d.at);
        dots.push_back({at.x, at.y, d.radius * unit, static_cast<int>(d.ink)});
    }
    FloatJson labels = FloatJson::array();
    for (const PanelLabel& l : panel.labels) {
        const PanelPoint at = fit.place(l.at);
        // The offset is in screen units, so it is added after placing and grows with unit, not
        // with the scale of the fit.
        labels.push_back({at.x + l.dx * unit, at.y + l.dy * unit, l.size * unit,
                          static_cast<int>(l.ink), l.text});
    }
    const FloatJson out = {{"caption", panel.caption}, {"notice", panel.notice},
                                {"title", stage.title},     {"product", stage.product},
                                {"lines", lines},           {"dots", dots},
                                {"labels", labels}};
    return out.dump();
}

std::string inksJson()
{
    FloatJson inks = FloatJson::array();
    // Counting up from 0 puts each style at the index equal to its Ink number.
    for (int i = 0; i < INK_COUNT; ++i) {
        const InkStyle s = inkStyle(static_cast<Ink>(i));
        inks.push_back({{"color", "rgb(" + std::to_string(channel(s.r)) + "," +
                                      std::to_string(channel(s.g)) + "," +
                                      std::to_string(channel(s.b)) + ")"},
                        {"width", s.width},
                        {"dash", {s.dash, s.gap}},
                        {"legend", s.legend}});
    }
    return inks.dump();
}
