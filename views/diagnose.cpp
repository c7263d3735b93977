#include "diagnose.h"

#include <cmath>

namespace {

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

}  // namespace

std::vector<std::string> viewWarnings(const ViewSpec& view, ProjectionKind kind,
                                      NormalizationMethod method,
                                      const ViewNormalization& normalization)
{
    std::vector<std::string> w;
    const bool parallel = kind == PROJ_PARALLEL;
    const bool textbook = method == NormalizationMethod::Textbook;
    const ViewWindow& win = view.window;

    if (isZero(view.vpn)) {
        w.push_back("warning: vpn is zero: R has no n axis, and rows u, v and n of R are zero");
    } else if (isZero(crossProduct(view.vup, view.vpn))) {
        w.push_back(isZero(view.vup)
                        ? "warning: vup is zero: vup x vpn = 0, so rows u and v of R are zero"
                        : "warning: vup is parallel to vpn: vup x vpn = 0, so rows u and v of R "
                          "are zero");
    }
    if (win.umax == win.umin) {
        w.push_back("warning: the window is empty, umax = umin: the scale of x divides by "
                    "umax - umin = 0");
    }
    if (win.vmax == win.vmin) {
        w.push_back("warning: the window is empty, vmax = vmin: the scale of y divides by "
                    "vmax - vmin = 0");
    }
    if (view.front == view.back) {
        if (parallel) {
            w.push_back("warning: front = back: Spar's depth scale 1/(front - back) divides by 0");
        } else if (textbook && kind != PROJ_PERSPECTIVE) {
            w.push_back("warning: front = back: zmin = -1, and M divides by 1 + zmin = 0");
        } else {
            w.push_back("warning: front = back: the view volume has no depth");
        }
    } else if (view.front < view.back) {
        w.push_back("warning: front is behind back (front < back): the view volume is turned "
                    "inside out and depth comes out reversed");
    }
    if (parallel) {
        if (view.prp.z == 0.0f) {
            w.push_back("warning: prp.z = 0, so DOP.z = 0: the shear divides by DOP.z");
        }
    } else {
        if (!textbook && view.vrp.z == 0.0f) {
            w.push_back("warning: vrp.z = 0: the documented perspective shear divides by vrp.z");
        }
        if (view.back == view.prp.z) {
            w.push_back("warning: back = prp.z, so d = back - prp.z = 0: S divides by d");
        } else if (view.prp.z == 0.0f) {
            w.push_back("warning: prp.z = 0: the centre of projection is on the view plane and "
                        "S scales x and y to 0");
        }
        const float nearer = std::fmax(view.front, view.back);
        const float farther = std::fmin(view.front, view.back);
        if (view.prp.z < nearer && view.prp.z > farther) {
            w.push_back("warning: the centre of projection lies between front and back: part "
                        "of the view volume is behind it, where w changes sign");
        }
    }
    bool finite = allFinite(normalization.total);
    for (int i = 0; i < normalization.stepCount; ++i) {
        finite = finite && allFinite(normalization.steps[i].matrix);
    }
    if (!finite && w.empty()) {
        w.push_back("warning: the numbers overflow the float range: some matrix values are "
                    "not finite");
    }
    return w;
}
