#include "exercise.h"

#include "i18n.h"
#include "viewfile.h"

#include <random>

namespace {

// Draws from the generator's raw 32-bit outputs only: the standard distributions may
// differ between library implementations, this mapping does not.
class Draw {
public:
    explicit Draw(uint32_t seed) : engine_(seed) {}
    // An integer in [low, high]; the modulo bias is below 1e-7 for these small ranges.
    int between(int low, int high)
    {
        const uint32_t span = static_cast<uint32_t>(high - low + 1);
        return low + static_cast<int>(engine_() % span);
    }

private:
    std::mt19937 engine_;
};

// Tenths of a unit as a file writes them: 282 -> "28.2", -5 -> "-0.5", 30 -> "3".
std::string tenths(int value)
{
    const bool negative = value < 0;
    const int magnitude = negative ? -value : value;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        text += "." + std::to_string(magnitude % 10);
    }
    return text;
}

std::string whole(int value)
{
    return std::to_string(value);
}

}  // namespace

std::string exerciseViewFile(uint32_t seed, ProjectionKind kind, NormalizationMethod method,
                             const std::string& student)
{
    if (kind != PROJ_PARALLEL && kind != PROJ_PERSPECTIVE) {
        kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    }
    Draw draw(seed);
    int vrp[3], vpn[3], vup[3];
    for (int& c : vrp) c = draw.between(-20, 20);
    if (vrp[2] == 0) vrp[2] = draw.between(1, 20);
    // vpn and vup from {-2 .. 2} and {-1, 0, 1}, redrawn until their cross product is not
    // zero: vpn not zero and vup not along it.
    while (true) {
        for (int& c : vpn) c = draw.between(-2, 2);
        for (int& c : vup) c = draw.between(-1, 1);
        const int cx = vup[1] * vpn[2] - vup[2] * vpn[1];
        const int cy = vup[2] * vpn[0] - vup[0] * vpn[2];
        const int cz = vup[0] * vpn[1] - vup[1] * vpn[0];
        if (cx != 0 || cy != 0 || cz != 0) break;
    }
    const int umin = draw.between(-20, 0), umax = umin + draw.between(4, 40);
    const int vmin = draw.between(-20, 0), vmax = vmin + draw.between(4, 40);
    const int front = draw.between(-5, 5);
    const int back = front - draw.between(5, 40);
    // prp in tenths: u and v whole, n with at most one decimal.
    const int prpU = draw.between(-10, 10), prpV = draw.between(-10, 10);
    int prpN = 0;
    do {
        const int decimal = draw.between(0, 1) == 1 ? draw.between(1, 9) : 0;
        const int distance = draw.between(5, 40);
        if (kind == PROJ_PARALLEL) {
            // Any side of the view plane, as long as DOP.z = -prp.z is not zero.
            prpN = (draw.between(0, 1) == 1 ? 1 : -1) * (10 * distance + decimal);
        } else {
            // In front of the front plane, so the whole volume is ahead of the eye.
            prpN = 10 * (front + distance) + decimal;
        }
    } while (prpN == 0);

    const char* kindName = kindLabel(kind);
    // The method by the name the file's method line gives it.
    const char* methodText = methodName(method);
    std::string t =
        student.empty()
            ? formatText(_("# view-steps exercise, seed %lu: kind %s, %s method\n"),
                         static_cast<unsigned long>(seed), kindName, methodText)
            : formatText(_("# view-steps exercise for %s: kind %s, %s method\n"), student.c_str(),
                         kindName, methodText);
    t += "vrp     " + whole(vrp[0]) + " " + whole(vrp[1]) + " " + whole(vrp[2]) + "\n";
    t += "vpn     " + whole(vpn[0]) + " " + whole(vpn[1]) + " " + whole(vpn[2]) + "\n";
    t += "vup     " + whole(vup[0]) + " " + whole(vup[1]) + " " + whole(vup[2]) + "\n";
    t += "prp     " + whole(prpU) + " " + whole(prpV) + " " + tenths(prpN) + "\n";
    t += "window  " + whole(umin) + " " + whole(umax) + " " + whole(vmin) + " " + whole(vmax) + "\n";
    t += "front   " + whole(front) + "\n";
    t += "back    " + whole(back) + "\n";
    t += "kind    " + std::to_string(kind) + "\n";
    t += std::string("method  ") + methodText + "\n";
    return t;
}
