/*
 * Turns the arithmetic that breaks in an ill-posed view into translated warning lines. One path
 * looks for causes in the input: the axis vectors, the window, front against back, then the
 * divisors peculiar to parallel or perspective kinds. Only when that finds nothing does it judge
 * results, first the finished matrices for non-finite values, then a fresh textbook build for its
 * fit to the canonical volume. The other path is independent and tests just the near and far
 * distances glFrustum would receive. No state is shared; the helpers return text or append to the
 * caller's list.
 */
#include "diagnose.h"

#include "i18n.h"
#include "stages.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Exact comparison, with -0 counting as zero. A tiny non-zero vector is not zero here and is left
// to outOfFloatRange.
bool isZero(Vector3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool allFinite(const Matrix4& m)
{
    for (float value : m.e) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// The warning for a vector (its name first, then R's three row lengths) whose squared
// length leaves the normal float range; nullptr when it stays inside.
const char* outOfFloatRange(Vector3 v)
{
    // The components can be ordinary floats while the square is not: (1e20, 0, 0) gives 1e40,
    // which becomes infinite, and (1e-20, 0, 0) gives 1e-40, below FLT_MIN (about 1.2e-38). A NaN
    // takes the overflow branch.
    const float squared = squaredLength(v);
    if (!std::isfinite(squared)) {
        return _("warning: %s is too large for float: its squared length overflows, so R is "
                 "not orthonormal (rows of length %f, %f, %f)");
    }
    if (squared < FLT_MIN) {
        return _("warning: %s is too small for float: its squared length underflows, so R is "
                 "not orthonormal (rows of length %f, %f, %f)");
    }
    return nullptr;
}

// Why R is not a rotation though vpn and vup are neither zero nor parallel.
std::string frameWarning(const ViewSpec& view, const Matrix4& r)
{
    const FrameCheck check = frameCheck(r);
    if (check.orthonormal) return "";
    // Order matters: the vectors the user wrote come before their product, so the first match
    // names the nearest cause. The product needs its own test: vup (0, 1e-10, 0) and vpn (1e-10,
    // 0, 0) each square to 1e-20, but their product has length 1e-20 and squares to 1e-40.
    const std::pair<const char*, Vector3> vectors[] = {
        {"vpn", view.vpn}, {"vup", view.vup}, {"vup x vpn", crossProduct(view.vup, view.vpn)}};
    for (const auto& [name, v] : vectors) {
        if (const char* warning = outOfFloatRange(v)) {
            return formatText(warning, name, check.length[0], check.length[1], check.length[2]);
        }
    }
    // With all three lengths in range, only the angle is left to blame, so the largest product by
    // magnitude is reported. fmax skips a NaN.
    double worst = 0;
    for (double p : check.product) worst = std::fmax(worst, std::fabs(p));
    return formatText(_("warning: vup is so nearly parallel to vpn that R is not orthonormal in "
                        "float (rows at %.1e from perpendicular)"),
                      worst);
}

// Window warnings: mirrored, flat, or too large for float.
void windowWarnings(const ViewWindow& win, std::vector<std::string>& w)
{
    // Equality is tested first, so an empty side is not also called mirrored; u and v are judged
    // separately and can each add a line.
    if (win.umax == win.umin) {
        w.push_back(_("warning: the window is empty, umax = umin: the scale of x divides by "
                      "umax - umin = 0"));
    } else if (win.umin > win.umax) {
        w.push_back(_("warning: umin > umax: the picture comes out mirrored left to right"));
    }
    if (win.vmax == win.vmin) {
        w.push_back(_("warning: the window is empty, vmax = vmin: the scale of y divides by "
                      "vmax - vmin = 0"));
    } else if (win.vmin > win.vmax) {
        w.push_back(_("warning: vmin > vmax: the picture comes out upside down"));
    }
    // Finite bounds can still overflow when combined: -2e38 and 2e38 differ by 4e38, while 2e38
    // and 3e38 sum to 5e38, both past the float maximum of about 3.4e38. If u and v both overflow,
    // the single line names u.
    const bool uOverflows = !std::isfinite(win.umax - win.umin) || !std::isfinite(win.umax + win.umin);
    const bool vOverflows = !std::isfinite(win.vmax - win.vmin) || !std::isfinite(win.vmax + win.vmin);
    if (uOverflows || vOverflows) {
        // TRANSLATORS: %s is "umax - umin or umax + umin" or the same with v.
        w.push_back(formatText(_("warning: the window is too large for float: %s overflows, and "
                                 "the scale or the centre comes out 0 or infinite"),
                               uOverflows ? _("umax - umin or umax + umin")
                                          : _("vmax - vmin or vmax + vmin")));
    }
}

// The warning naming the steps (and the total) with a value that is not finite, "S and the
// total have ..."; empty when every value is finite.
std::string nonFiniteSteps(const ViewNormalization& n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n.stepCount; ++i) {
        if (!allFinite(n.steps[i].matrix)) names.push_back(n.steps[i].symbol);
    }
    // The total goes last so that it ends the list. It is tested separately because finite steps
    // can still overflow when multiplied together.
    if (!allFinite(n.total)) names.push_back(_("the total"));
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // TRANSLATORS: the last two of a list of steps, "T1, S and the total".
        text = i == 0 ? names[i] : i + 1 == names.size()
                                       ? formatText(_("%s and %s"), text.c_str(), names[i].c_str())
                                       : text + ", " + names[i];
    }
    if (names.empty()) return "";
    // The number of names, not of bad values, selects "has" or "have".
    return formatText(P_("warning: the numbers overflow the float range: %s has values that are "
                         "not finite",
                         "warning: the numbers overflow the float range: %s have values that are "
                         "not finite",
                         names.size()),
                      text.c_str());
}

}  // namespace

// Reads R from steps[1], so the normalization must keep R as its second step.
std::vector<std::string> viewWarnings(const ViewSpec& view, ProjectionKind kind,
                                      NormalizationMethod method,
                                      const ViewNormalization& normalization)
{
    std::vector<std::string> w;
    const bool parallel = kind == PROJ_PARALLEL;
    const bool textbook = method == NormalizationMethod::Textbook;

    // A zero vpn also makes the cross product zero, so it has to be ruled out before vup is
    // blamed. frameWarning runs only once both tests have passed.
    if (isZero(view.vpn)) {
        w.push_back(_("warning: vpn is zero: R has no n axis, and rows u, v and n of R are zero"));
    } else if (isZero(crossProduct(view.vup, view.vpn))) {
        w.push_back(isZero(view.vup)
                        ? _("warning: vup is zero: vup x vpn = 0, so rows u and v of R are zero")
                        : _("warning: vup is parallel to vpn: vup x vpn = 0, so rows u and v of "
                            "R are zero"));
    } else if (std::string frame = frameWarning(view, normalization.steps[1].matrix);
               !frame.empty()) {
        w.push_back(frame);
    }
    windowWarnings(view.window, w);
    // The consequence depends on kind and method: a division by zero is named for parallel and for
    // the textbook's perspective-to-parallel, and the rest get the general line about depth.
    if (view.front == view.back) {
        if (parallel) {
            w.push_back(_("warning: front = back: Spar's depth scale 1/(front - back) divides by 0"));
        } else if (textbook && kind != PROJ_PERSPECTIVE) {
            w.push_back(_("warning: front = back: zmin = -1, and M divides by 1 + zmin = 0"));
        } else {
            w.push_back(_("warning: front = back: the view volume has no depth"));
        }
    } else if (view.front < view.back) {
        w.push_back(_("warning: front is behind back (front < back): the view volume is turned "
                      "inside out and depth comes out reversed"));
    }
    if (parallel) {
        if (view.prp.z == 0.0f) {
            w.push_back(_("warning: prp.z = 0, so DOP.z = 0: the shear divides by DOP.z"));
        }
        // Finite planes can be too far apart: 3e38 and -3e38 differ by infinity, whose reciprocal
        // is 0.
        if (!std::isfinite(view.front - view.back)) {
            w.push_back(_("warning: front - back overflows the float range: Spar's depth scale "
                          "comes out 0"));
        }
    } else {
        if (!textbook && view.vrp.z == 0.0f) {
            w.push_back(_("warning: vrp.z = 0: the documented method cannot compute this view, as its "
                          "perspective shear divides by vrp.z; --method textbook computes it"));
        }
        // One line at most from this chain. With back = prp.z = 0 the zero divisor wins over the
        // remark about the view plane.
        if (view.back == view.prp.z) {
            w.push_back(_("warning: back = prp.z, so d = back - prp.z = 0: S divides by d"));
        } else if (!std::isfinite(view.back - view.prp.z)) {
            w.push_back(_("warning: d = back - prp.z overflows the float range: S's scales come "
                          "out 0"));
        } else if (view.prp.z == 0.0f) {
            w.push_back(_("warning: prp.z = 0: the centre of projection is on the view plane and "
                          "S scales x and y to 0"));
        }
        // Sorting the planes keeps the between test valid when front < back. With front -1 and
        // back -30, prp.z = -10 lies between them, -40 lies behind both, and 28.2 passes without a
        // warning.
        const float nearer = std::fmax(view.front, view.back);
        const float farther = std::fmin(view.front, view.back);
        if (view.prp.z == view.front && view.front != view.back) {
            w.push_back(_("warning: the centre of projection is on the front plane (prp.z = "
                          "front): the front of the view volume shrinks to a point"));
        } else if (view.prp.z < nearer && view.prp.z > farther) {
            w.push_back(_("warning: the centre of projection lies between front and back: part "
                          "of the view volume is behind it, where w changes sign"));
        } else if (view.prp.z < farther) {
            w.push_back(_("warning: the centre of projection is behind the back plane (prp.z < "
                          "back): the view volume lies behind it, and depth comes out reversed"));
        }
    }
    // A known cause ends the diagnosis here, so its numeric symptoms are not listed as further
    // problems.
    if (!w.empty()) return w;
    // Nothing above explains it, yet the numbers do not hold in float: say what fails.
    if (std::string steps = nonFiniteSteps(normalization); !steps.empty()) {
        w.push_back(steps);
        return w;
    }
    // The fit is checked on a textbook build whatever method was asked for, so a miss is put down
    // to the view's numbers and not to the chosen method.
    ViewNormalization reference;
    buildTextbookNormalization(view, kind, reference);
    if (!canonicalFit(view, kind, reference).lands) {
        w.push_back(_("warning: the numbers are too far apart for float: even the textbook's "
                      "steps do not carry the view volume onto the canonical one"));
    }
    return w;
}

std::vector<std::string> openGlWarnings(const ViewSpec& view, ProjectionKind kind)
{
    std::vector<std::string> w;
    if (kind == PROJ_PARALLEL) return w;
    // Distances from the eye towards -z: prp.z 28.2, front -1 and back -30 give near 29.2 and far
    // 58.2, which pass. The tests below form one chain, so at most one line results.
    const float zNear = view.prp.z - view.front, zFar = view.prp.z - view.back;
    // A special case of the next test, so it must come first to give the more specific message.
    if (zNear < 0 && zFar > 0) {
        w.push_back(formatText(_("warning: the centre of projection lies between front and "
                                 "back: near = prp.z - front = %f is negative, and glFrustum "
                                 "takes only 0 < near < far"),
                               zNear));
    } else if (!(zNear > 0)) {
        // The negated comparison also catches NaN, along with near = 0 and a front plane behind
        // the eye.
        w.push_back(formatText(_("warning: near = prp.z - front = %f: glFrustum needs near > 0, "
                                 "the front plane in front of the eye"),
                               zNear));
    } else if (!(zFar > zNear)) {
        // Reached only with near > 0. Equal planes fail here, as do reversed ones: prp.z 10, front
        // -30 and back -1 give near 40 and far 11.
        w.push_back(formatText(_("warning: far = prp.z - back = %f is not beyond near = %f: "
                                 "glFrustum needs near < far"),
                               zFar, zNear));
    }
    return w;
}
