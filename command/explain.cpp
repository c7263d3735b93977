#include "explain.h"

#include "diagnose.h"
#include "stages.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// A value as the reports print it, "%f" with an unsigned zero.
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

// Exact values (the frame, CW, corners) print at full double precision rounded to six
// decimals, so that a corner like -20.7092 is not first rounded to float.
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

std::string floatTriple(Vector3 v)
{
    return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

const char* const CORNER_NAMES[8] = {
    "front umin vmin", "front umax vmin", "front umax vmax", "front umin vmax",
    "back  umin vmin", "back  umax vmin", "back  umax vmax", "back  umin vmax"};

// "at X" for a range that is one value at six decimals, "from X to Y" otherwise.
std::string range(double low, double high)
{
    const std::string a = number(low), b = number(high);
    return a == b ? "at " + a : "from " + a + " to " + b;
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
    std::string t = "Explained for checking by hand\n";
    // The frame as R holds it, in float, as it is printed in "Paso 2 R  = ".
    const Matrix4& r = normalization.steps[1].matrix;
    t += "u    = " + floatTriple({r.e[0], r.e[1], r.e[2]}) + "   row 0 of R, world\n";
    t += "v    = " + floatTriple({r.e[4], r.e[5], r.e[6]}) + "   row 1 of R, world\n";
    t += "n    = " + floatTriple({r.e[8], r.e[9], r.e[10]}) + "   row 2 of R, world\n";
    const Vector3 cw{(w.umax + w.umin) / 2.0f, (w.vmax + w.vmin) / 2.0f, 0.0f};
    t += "CW   = " + floatTriple(cw) + "   window centre, (u, v, n)\n";
    const Vector3 dop{cw.x - view.prp.x, cw.y - view.prp.y, cw.z - view.prp.z};
    t += "DOP  = " + floatTriple(dop) + "   CW - prp, (u, v, n)\n";
    if (kind != PROJ_PARALLEL) {
        const float d = -view.prp.z + view.back;
        t += "d    = " + number(d) + "   back - prp.z\n";
        if (textbook) {
            t += "zmin = " + number(textbookFrontDepth(view)) +
                 "   -(front - prp.z) / (back - prp.z)\n";
        }
    }

    const CanonicalFit fit = canonicalFit(view, kind, normalization);
    const std::array<Point3, 8> corners = viewVolumeCorners(view, kind);
    t += kind == PROJ_PERSPECTIVE
             ? "View volume corners: (u, v, n) -> (x, y, z) after the total, w = 1\n"
             : "View volume corners: (u, v, n) -> (x, y, z) after the total, divided by w\n";
    for (size_t i = 0; i < 8; ++i) {
        t += std::string(CORNER_NAMES[i]) + "  " + triple(corners[i]) + " -> " +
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
                             ? "the canonical perspective volume (x = ±z, y = ±z, back at z = -1)"
                             : "the canonical parallel volume (x, y in [-1, 1], z in [-1, 0])";
    if (fit.lands) {
        const std::vector<std::string> warnings = viewWarnings(view, kind, method, normalization);
        if (warnings.empty()) return std::string("Lands on ") + volume + ".";
        // The corners may fall in place by the numbers while the view itself is ill-posed.
        std::string why;
        for (const std::string& w : warnings) {
            why += (why.empty() ? "" : "; ") + w.substr(w.find(':') + 2);
        }
        return std::string("Does not land on ") + volume + " as a well-posed view does: " + why + ".";
    }
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (!fit.finite) {
        add("some corners are not finite");
    } else {
        if (!fit.sidesLand) {
            const char* x = kind == PROJ_PERSPECTIVE ? "x/-z" : "x";
            const char* y = kind == PROJ_PERSPECTIVE ? "y/-z" : "y";
            std::string sides = std::string("the sides land at ") + x + " " +
                                range(fit.xLow, fit.xHigh) + " and " + y + " " +
                                range(fit.yLow, fit.yHigh) + " instead of -1 to 1";
            if (!textbook && kind != PROJ_PARALLEL) {
                sides += " (the documented shear, from vrp, does not carry the window's centre "
                         "line onto the z axis)";
            }
            add(sides);
        } else if (!fit.cornersInPlace) {
            // Right ranges, but corners in the wrong places: a mirrored or swapped volume.
            add("the corners land on the sides mirrored (umin or vmin where max belongs)");
        }
        if (!fit.frontLands) {
            add("the front plane lands at z " + range(fit.frontLow, fit.frontHigh) +
                " instead of " + number(fit.frontWanted));
        }
        if (!fit.backLands) {
            add("the back plane lands at z " + range(fit.backLow, fit.backHigh) +
                " instead of " + number(fit.backWanted));
        }
        if (!textbook && kind == PROJ_PERSPECTIVE_TO_PARALLEL && !fit.frontLands) {
            add("M has no front or back terms, so after the division every point has z = -1");
        }
        if (!textbook && kind == PROJ_PERSPECTIVE && !fit.backLands) {
            add("S's depth scale is +1/d, which sends the back plane to +1");
        }
        if (!fit.frameOrthonormal) {
            const FrameCheck frame = frameCheck(normalization.steps[1].matrix);
            add("R is not orthonormal in float (rows of length " + exact(frame.length[0]) +
                ", " + exact(frame.length[1]) + ", " + exact(frame.length[2]) + ")");
        }
        if (!fit.aheadOfEye) {
            add("the view volume is not wholly in front of the centre of projection "
                "(front and back must be below prp.z)");
        }
        const int orientation = orientationSign(view, kind, normalization);
        if (orientation < 0) {
            add("the volume lands mirrored or turned inside out (the map into the canonical "
                "volume has a negative determinant)");
        } else if (orientation == 0 && (textbook || kind != PROJ_PERSPECTIVE_TO_PARALLEL)) {
            // The documented M flattens every kind 3 volume, as said above.
            add("the volume lands flat (the map into the canonical volume has a zero "
                "determinant)");
        }
    }
    return std::string("Does not land on ") + volume + ": " + why + ".";
}
