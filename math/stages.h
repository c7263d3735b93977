// The geometry of the normalization, in double precision: the view volume, where each
// step's running product puts points, and whether the volume lands on the canonical one.
// Used to explain the steps and to draw them; the matrices themselves stay float.
#pragma once

#include "viewing.h"

#include <array>

// A point in some frame, in double precision.
struct Point3 {
    double x;
    double y;
    double z;
};

// A homogeneous point (x, y, z, w).
struct Point4 {
    double x;
    double y;
    double z;
    double w;
};

// m·(p, 1) with m's float elements taken exactly and summed in double.
Point4 transformPoint(const Matrix4& m, Point3 p);

// (x, y, z) / w.
Point3 divideByW(Point4 p);

// The axes u, v, n of the view reference frame in world coordinates: the rows of R.
struct ViewFrame {
    Point3 u;
    Point3 v;
    Point3 n;
};
ViewFrame viewFrame(const ViewSpec& view);

// A point given in view reference coordinates (u, v, n), in world coordinates:
// vrp + u·U + v·V + n·N, with the frame of R.
Point3 viewToWorld(const ViewSpec& view, Point3 uvn);

// The eight corners of the view volume in view reference coordinates: the window's
// corners (umin, vmin), (umax, vmin), (umax, vmax), (umin, vmax) carried along their
// projectors onto the front plane (corners 0 to 3) and the back plane (4 to 7). The
// projectors are parallel to DOP = CW - prp for kind 1 and pass through prp otherwise.
std::array<Point3, 8> viewVolumeCorners(const ViewSpec& view, ProjectionKind kind);

// The same corners in world coordinates.
std::array<Point3, 8> viewVolumeWorldCorners(const ViewSpec& view, ProjectionKind kind);

// Where a normalization's total puts the view volume, against the kind's canonical volume:
// kinds 1 and 3, after the division by w, x and y in [-1, 1], the front plane at z = 0
// and the back plane at z = -1; kind 2, before any division, x = ±z, y = ±z, the back
// plane at z = -1 and the front plane at z = zmin.
struct CanonicalFit {
    std::array<Point4, 8> transformed;  // total·corner, undivided
    std::array<Point3, 8> landed;       // divided by w for kinds 1 and 3, by 1 for kind 2
    // The sides: x and y of the landed corners for kinds 1 and 3, x/(-z) and y/(-z) for
    // kind 2, as ranges over the eight corners; canonical is [-1, 1] for both.
    double xLow, xHigh, yLow, yHigh;
    // z of the landed front (0 to 3) and back (4 to 7) corners, as ranges.
    double frontLow, frontHigh, backLow, backHigh;
    double frontWanted, backWanted;
    bool sidesLand, frontLands, backLands, finite;
    bool cornersInPlace;  // each corner on its own side: (umin, vmin) at (-1, -1) and so on
    // R's rows unit vectors and perpendicular to float precision (frameOrthonormal).
    bool frameOrthonormal;
    // For the perspective kinds, every corner in front of the centre of projection, which
    // looks along -n: n < prp.z, so that depth keeps its order; true for kind 1.
    bool aheadOfEye;
    // The map into the canonical parallel volume keeps the handedness (orientationSign).
    bool orientationKept;
    // Every corner where the canonical volume has it, ahead of the eye, the frame a
    // rotation and the orientation kept: a well-posed view's normalization.
    bool lands;
};

// zmin = -(front - prp.z) / (back - prp.z) in double: where the canonical perspective
// volume's front plane lies, its back plane at z = -1.
double canonicalFrontDepth(const ViewSpec& view);

// Distance within which a landed coordinate counts as on the canonical volume.
constexpr double CANONICAL_TOLERANCE = 1e-3;

CanonicalFit canonicalFit(const ViewSpec& view, ProjectionKind kind,
                          const ViewNormalization& normalization);

// How far R's rows may be from unit length, and from perpendicular, with R still counted
// as a rotation: rounding in float leaves about 3e-7 in the lengths, and 1e-7 / sin(angle
// between vup and vpn) in the products, so a vup within half a degree of vpn is too close.
constexpr double FRAME_LENGTH_TOLERANCE = 1e-6;
constexpr double FRAME_PRODUCT_TOLERANCE = 1e-5;

// R's rows u, v, n (world) as stored, their lengths and their products u·v, u·n, v·n, in
// double; orthonormal when every length is within FRAME_LENGTH_TOLERANCE of 1 and every
// product within FRAME_PRODUCT_TOLERANCE of 0.
struct FrameCheck {
    double length[3];
    double product[3];
    bool orthonormal;
};
FrameCheck frameCheck(const Matrix4& r);

// The sign of the determinant of the map from world coordinates into the canonical
// parallel volume, which for a well-posed view is positive (both frames right-handed):
// for kinds 1 and 3 det(total) (for kind 1 that is the 3x3 part's; after the division by
// w the sign of the map's Jacobian is that of det(total) wherever w != 0); for kind 2
// det(total)·det(M) with the textbook's M for this view, det(M) = -zmin/(1 + zmin). For
// the perspective kinds this is the sign of det(S·SH·R) times that of -zmin/(1 + zmin):
// negative for a mirrored window or a front plane behind the back one, zero when a plane
// passes through the eye. (A volume wholly behind the eye turns twice and comes out
// positive: aheadOfEye tells it.)
int orientationSign(const ViewSpec& view, ProjectionKind kind,
                    const ViewNormalization& normalization);

// The part of the homogeneous segment a–b with w >= epsilon, so that the division by w
// never sends a point through infinity; false when no part of it is there.
bool clipToPositiveW(Point4& a, Point4& b, double epsilon);
