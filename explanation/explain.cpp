#include "explain.h"

#include "diagnose.h"
#include "explain_text.h"
#include "i18n.h"
#include "stages.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace explain_text {

std::string number(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        // Beyond the float range a double has no float to round to.
        char wide[512];
        std::snprintf(wide, sizeof wide, "%f", value);
        return wide;
    }
    char text[REPORT_VALUE_MAX];
    const int length = formatReportValue(static_cast<float>(value), text);
    return std::string(text, static_cast<size_t>(length));
}

// Exact values print at full double precision rounded to six decimals, so that a corner
// like -20.7092 is not first rounded to float.
std::string exact(double value)
{
    // Below half a unit of the sixth decimal is zero, whatever its sign: the residue of
    // double arithmetic, not a value the reader should see as -0.000000.
    if (std::fabs(value) < 5e-7) return "0.000000";
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

std::string triple(Point3 p)
{
    return "(" + exact(p.x) + ", " + exact(p.y) + ", " + exact(p.z) + ")";
}

namespace {

// TRANSLATORS: the corners' names line up in a column: give all eight one width.
const char* const CORNER_NAMES[8] = {
    N_("front umin vmin"), N_("front umax vmin"), N_("front umax vmax"), N_("front umin vmax"),
    N_("back  umin vmin"), N_("back  umax vmin"), N_("back  umax vmax"), N_("back  umin vmax")};

}  // namespace

std::string cornerName(size_t i)
{
    return _(CORNER_NAMES[i]);
}

}  // namespace explain_text

namespace {

using explain_text::exact;
using explain_text::number;
using explain_text::triple;

std::string floatTriple(Vector3 v)
{
    return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

// "at X" for a range that is one value at six decimals, "from X to Y" otherwise.
std::string range(double low, double high)
{
    const std::string a = number(low), b = number(high);
    // TRANSLATORS: a place on an axis, after "the front plane lands at z".
    return a == b ? formatText(_("at %s"), a.c_str())
                  : formatText(_("from %s to %s"), a.c_str(), b.c_str());
}

}  // namespace

std::string explainNormalization(const ViewSpec& view, ProjectionKind kind,
                                 NormalizationMethod method,
                                 const ViewNormalization& normalization)
{
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) {
        kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    }
    const bool textbook = method == NormalizationMethod::Textbook;
    const ViewWindow& w = view.window;
    std::string t = _("Explained for checking by hand\n");
    // The frame as R holds it, in float, as it is printed in "Paso 2 R  = ".
    const Matrix4& r = normalization.steps[1].matrix;
    t += formatText(_("u    = %s   row 1 of R, world\n"),
                    floatTriple({r.e[0], r.e[1], r.e[2]}).c_str());
    t += formatText(_("v    = %s   row 2 of R, world\n"),
                    floatTriple({r.e[4], r.e[5], r.e[6]}).c_str());
    t += formatText(_("n    = %s   row 3 of R, world\n"),
                    floatTriple({r.e[8], r.e[9], r.e[10]}).c_str());
    const Vector3 cw{(w.umax + w.umin) / 2.0f, (w.vmax + w.vmin) / 2.0f, 0.0f};
    t += formatText(_("CW   = %s   window centre, (u, v, n)\n"), floatTriple(cw).c_str());
    const Vector3 dop{cw.x - view.prp.x, cw.y - view.prp.y, cw.z - view.prp.z};
    t += formatText(_("DOP  = %s   CW - prp, (u, v, n)\n"), floatTriple(dop).c_str());
    if (kind != PROJ_PARALLEL) {
        const float d = -view.prp.z + view.back;
        t += formatText(_("d    = %s   back - prp.z\n"), number(d).c_str());
        if (textbook) {
            t += formatText(_("zmin = %s   -(front - prp.z) / (back - prp.z)\n"),
                            number(textbookFrontDepth(view)).c_str());
        }
    }

    const CanonicalFit fit = canonicalFit(view, kind, normalization);
    const std::array<Point3, 8> corners = viewVolumeCorners(view, kind);
    t += kind == PROJ_PERSPECTIVE
             ? _("View volume corners: (u, v, n) -> (x, y, z) after the total, w = 1\n")
             : _("View volume corners: (u, v, n) -> (x, y, z) after the total, divided by w\n");
    for (size_t i = 0; i < 8; ++i) {
        t += explain_text::cornerName(i) + "  " + triple(corners[i]) + " -> " +
             triple(fit.landed[i]) + "\n";
    }

    return t + explainVerdict(view, kind, method, normalization) + "\n";
}

std::string explainVerdict(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                           const ViewNormalization& normalization)
{
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) {
        kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    }
    const bool textbook = method == NormalizationMethod::Textbook;
    const CanonicalFit fit = canonicalFit(view, kind, normalization);
    const char* volume = kind == PROJ_PERSPECTIVE
                             ? _("the canonical perspective volume (x = ±z, y = ±z, back at z = -1)")
                             : _("the canonical parallel volume (x, y in [-1, 1], z in [-1, 0])");
    if (fit.lands) {
        const std::vector<std::string> warnings = viewWarnings(view, kind, method, normalization);
        if (warnings.empty()) return formatText(_("Lands on %s."), volume);
        // The corners may fall in place by the numbers while the view itself is ill-posed.
        // Each warning without its "warning: ".
        std::string why;
        for (const std::string& w : warnings) {
            why += (why.empty() ? "" : "; ") + w.substr(w.find(':') + 2);
        }
        return formatText(_("Does not land on %s as a well-posed view does: %s."), volume,
                          why.c_str());
    }
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (!fit.finite) {
        add(_("some corners are not finite"));
    } else {
        if (!fit.sidesLand) {
            const char* x = kind == PROJ_PERSPECTIVE ? "x/-z" : "x";
            const char* y = kind == PROJ_PERSPECTIVE ? "y/-z" : "y";
            const bool shearMissesCentre = !textbook && kind != PROJ_PARALLEL;
            add(formatText(shearMissesCentre
                               ? _("the sides land at %s %s and %s %s instead of -1 to 1 (the "
                                   "documented shear, from vrp, does not carry the window's "
                                   "centre line onto the z axis)")
                               : _("the sides land at %s %s and %s %s instead of -1 to 1"),
                           x, range(fit.xLow, fit.xHigh).c_str(), y,
                           range(fit.yLow, fit.yHigh).c_str()));
        } else if (!fit.cornersInPlace) {
            // Right ranges, but corners in the wrong places: a mirrored or swapped volume.
            add(_("the corners land on the sides mirrored (umin or vmin where max belongs)"));
        }
        if (!fit.frontLands) {
            add(formatText(_("the front plane lands at z %s instead of %s"),
                           range(fit.frontLow, fit.frontHigh).c_str(),
                           number(fit.frontWanted).c_str()));
        }
        if (!fit.backLands) {
            add(formatText(_("the back plane lands at z %s instead of %s"),
                           range(fit.backLow, fit.backHigh).c_str(),
                           number(fit.backWanted).c_str()));
        }
        if (!textbook && kind == PROJ_PERSPECTIVE_TO_PARALLEL && !fit.frontLands) {
            add(_("M has no front or back terms, so after the division every point has z = -1"));
        }
        if (!textbook && kind == PROJ_PERSPECTIVE && !fit.backLands) {
            add(_("S's depth scale is +1/d, which sends the back plane to +1"));
        }
        if (!fit.frameOrthonormal) {
            const FrameCheck frame = frameCheck(normalization.steps[1].matrix);
            add(formatText(_("R is not orthonormal in float (rows of length %s, %s, %s)"),
                           exact(frame.length[0]).c_str(), exact(frame.length[1]).c_str(),
                           exact(frame.length[2]).c_str()));
        }
        if (!fit.aheadOfEye) {
            add(_("the view volume is not wholly in front of the centre of projection "
                  "(front and back must be below prp.z)"));
        }
        const int orientation = orientationSign(view, kind, normalization);
        if (orientation < 0) {
            add(_("the volume lands mirrored or turned inside out (the map into the canonical "
                  "volume has a negative determinant)"));
        } else if (orientation == 0 && (textbook || kind != PROJ_PERSPECTIVE_TO_PARALLEL)) {
            // The documented M flattens every kind 3 volume, as said above.
            add(_("the volume lands flat (the map into the canonical volume has a zero "
                  "determinant)"));
        }
    }
    return formatText(_("Does not land on %s: %s."), volume, why.c_str());
}
