// The checker's exact steps: worked in double from the view's numbers as written, against
// values worked out here by hand and against the geometry of the view volume.
#include "exact_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<long double>;  // sixteen elements, row by row

Rows identityRows()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Points are column vectors, so the offsets sit at elements 3, 7 and 11, the last of each of the
// first three rows.
Rows translationRows(long double x, long double y, long double z)
{
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// Adds onU and onV times the third coordinate to the first two: with (0, -10/28.2), a point at
// depth -28.2 has its second coordinate moved by +10.
Rows shearRows(long double onU, long double onV)
{
    return {1, 0, onU, 0, 0, 1, onV, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Rows scaleRows(long double x, long double y, long double z)
{
    return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

// a * b, b applied first, in long double.
Rows times(const Rows& a, const Rows& b)
{
    // The sums need a start from zero, and r is separate from a and b, so a caller may assign the
    // result back to one of its operands, as total = times(step, total) does.
    Rows r(16, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Compares all sixteen elements without stopping at the first miss, so one run shows each wrong
// element with its row and column.
void expectRows(const ExactMatrix& got, const Rows& want, const std::string& what)
{
    for (int i = 0; i < 16; ++i) {
        // The bound is relative above 1 and absolute below it, so an expected 0 still leaves room
        // for rounding. For 1234567.891 it is about 1.2e-7, far less than the 0.016 by which the
        // nearest float is off. A NaN fails too, as it compares false.
        const long double bound = 1e-13L * std::fmax(1.0L, std::fabs(want[i]));
        EXPECT_LE(std::fabs(got.e[i] - want[i]), bound)
            << what << " element (" << i / 4 << ", " << i % 4 << "): " << got.e[i] << " for "
            << static_cast<double>(want[i]);
    }
}

// Numbers go in the view's order: vrp 0-2, vpn 3-5, vup 6-8, prp 9-11, window 12-15 (u from and
// to, then v from and to), front 16, back 17. The vector must hold at least VIEW_NUMBER_COUNT of
// them, for the index isn't checked.
WrittenView written(std::vector<double> numbers)
{
    WrittenView w{};
    for (int i = 0; i < VIEW_NUMBER_COUNT; ++i) w.number[i] = numbers[static_cast<size_t>(i)];
    return w;
}

// The house: vrp (16, 0, 54), vpn (1, 0, 1), vup (0, 1, 0), prp (0, 25, 28.2), window
// (-20, 20, -5, 35), front -1, back -30.
const WrittenView HOUSE = written({16, 0, 54, 1, 0, 1, 0, 1, 0, 0, 25, 28.2, -20, 20, -5, 35, -1, -30});

TEST(ExactSteps, TheHouseViewAsWorkedByHand)
{
    // u = vup x vpn = (1, 0, -1), n = (1, 0, 1), v = n x u = (0, 2, 0), each made unit.
    const long double h = std::sqrt(0.5L);
    // Takes vrp to the origin; the rotation that follows turns about that point.
    const Rows t1 = translationRows(-16, 0, -54);
    const Rows r = {h, 0, -h, 0, 0, 1, 0, 0, h, 0, h, 0, 0, 0, 0, 1};
    // CW = (0, 15); DOP = CW - prp = (0, -10, -28.2): the shear along DOP is (0, -10/28.2).
    const Rows alongDop = shearRows(0, -50.0L / 141);
    // From vrp: -(0 - 16)/54 and -(15 - 0)/54.
    const Rows fromVrp = shearRows(8.0L / 27, -5.0L / 18);
    // Takes prp, the eye, to the origin: 28.2 is 141/5.
    const Rows t2 = translationRows(0, -25, -141.0L / 5);
    // d = back - prp.z = -58.2; x and y by -2·28.2/40/d = 47/1940, z by ±1/d = ∓5/291.
    const Rows sPlus = scaleRows(47.0L / 1940, 47.0L / 1940, -5.0L / 291);
    // The sign of z decides where the back plane lands. It lies at -58.2 after T2, so sMinus takes
    // it to -58.2 · 5/291 = -1 and sPlus to +1.
    const Rows sMinus = scaleRows(47.0L / 1940, 47.0L / 1940, 5.0L / 291);
    // zmin = -(-1 - 28.2)/(-30 - 28.2) = -146/291: 1/(1 + zmin) = 291/145, -zmin/(1 + zmin)
    // = 146/145.
    const Rows textbookM = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 291.0L / 145, 146.0L / 145, 0, 0, -1, 0};
    // Sets w to -z and leaves z alone, so after the division by w the depth is -1 at any z other
    // than 0.
    const Rows documentedM = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0};
    // Brings the window's centre (0, 15) to the axis and the front plane from -1 to 0.
    const Rows tPar = translationRows(0, -15, 1);
    // Half the window's width and height is 20, and the volume is -1 - (-30) = 29 deep, so the
    // sides land on ±1 and the back plane on -1.
    const Rows sPar = scaleRows(1.0L / 20, 1.0L / 20, 1.0L / 29);

    struct Step {
        const char* title;
        const char* symbol;
        Rows rows;
    };
    // Tpar and Spar are two entries though both titles say "Paso 4", so the parallel case counts
    // five steps.
    const std::vector<Step> parallel = {{"Paso 1 T  = ", "T1", t1}, {"Paso 2 R  = ", "R", r},
                                        {"Paso 3 Sh = ", "SH", alongDop},
                                        {"Paso 4 T  = ", "Tpar", tPar},
                                        {"Paso 4 S  = ", "Spar", sPar}};
    // The perspective cases share their first three steps and differ only in the shear and the
    // scale.
    auto perspective = [&](const Rows& shear, const Rows& scale) {
        return std::vector<Step>{{"Paso 1 T  = ", "T1", t1}, {"Paso 2 R  = ", "R", r},
                                 {"Paso 3 T  = ", "T2", t2}, {"Paso 4 Sh = ", "SH", shear},
                                 {"Paso 5 S  = ", "S", scale}};
    };
    std::vector<Step> textbookThree = perspective(alongDop, sMinus);
    // Only the textbook's kind 3 lists M as a step. It takes zmin to 0, as -146/291 · 291/145 +
    // 146/145 = 0, and keeps -1 at -1 once divided by w = 1.
    textbookThree.push_back({"Paso 6 M  = ", "M", textbookM});
    struct Case {
        ProjectionKind kind;
        NormalizationMethod method;
        std::vector<Step> steps;
        // True where the total holds the division matrix although no listed step shows it; the
        // steps' product alone would then differ from the total.
        bool unreportedM;
        bool dividesByW;
    } cases[] = {
        {1, NormalizationMethod::Documented, parallel, false, false},
        {1, NormalizationMethod::Textbook, parallel, false, false},
        {2, NormalizationMethod::Documented, perspective(fromVrp, sPlus), false, false},
        {3, NormalizationMethod::Documented, perspective(fromVrp, sMinus), true, true},
        // Any kind other than 1 and 2 is kind 3.
        {7, NormalizationMethod::Documented, perspective(fromVrp, sMinus), true, true},
        {2, NormalizationMethod::Textbook, perspective(alongDop, sMinus), false, false},
        {3, NormalizationMethod::Textbook, textbookThree, false, true},
    };
    for (const Case& c : cases) {
        const std::string what = "kind " + std::to_string(c.kind) +
                                 (c.method == NormalizationMethod::Textbook ? " textbook" : " documented");
        const ExactNormalization n = buildExactNormalization(HOUSE, c.kind, c.method);
        // Has to be an ASSERT: the loop below indexes the steps by the expected count, and going
        // on after a mismatch would read steps that were not built.
        ASSERT_EQ(n.stepCount, static_cast<int>(c.steps.size())) << what;
        Rows total = identityRows();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_STREQ(n.steps[i].title, c.steps[i].title) << what;
            EXPECT_STREQ(n.steps[i].symbol, c.steps[i].symbol) << what;
            expectRows(n.steps[i].matrix, c.steps[i].rows, what + " " + c.steps[i].symbol);
            // Each later step multiplies from the left, since the product applies its right-hand
            // factor first.
            total = times(c.steps[i].rows, total);
        }
        // The division comes after every listed step, so it goes on the left last.
        if (c.unreportedM) total = times(documentedM, total);
        expectRows(n.total, total, what + " total");
        EXPECT_EQ(n.divisionUnreported, c.unreportedM) << what;
        EXPECT_EQ(n.dividesByW, c.dividesByW) << what;
    }
    expectRows(exactDivisionMatrix(), documentedM, "M");
}

TEST(ExactSteps, TheViewsNumbersAreTakenAsWritten)
{
    // None of these is a float: 1234567.891 reads as the float 1234567.875, 0.1 and 28.2 as
    // neighbours of theirs.
    const WrittenView view = written({1234567.891, -0.1, 28.2, 0, 0, 1, 0, 1, 0, 0.1, -28.2, 1234.567,
                                      -20.1, 20.3, -5.7, 35.5, -1.1, -30.3});
    // The axes are the world's own here (vpn along z, vup along y), so these checks concern the
    // numbers and not the rotation.
    const ExactNormalization parallel = buildExactNormalization(view, 1, NormalizationMethod::Documented);
    expectRows(parallel.steps[0].matrix, translationRows(-1234567.891L, 0.1L, -28.2L), "T1");
    // Tpar: -(CW), -front; Spar: 2/40.4, 2/41.2, 1/29.2.
    expectRows(parallel.steps[3].matrix, translationRows(-0.1L, -14.9L, 1.1L), "Tpar");
    expectRows(parallel.steps[4].matrix, scaleRows(2 / 40.4L, 2 / 41.2L, 1 / 29.2L), "Spar");
    // Kind 2 puts the move of prp at index 2 and the shear at index 3, where the parallel kind has
    // its shear and Tpar.
    const ExactNormalization perspective = buildExactNormalization(view, 2, NormalizationMethod::Documented);
    expectRows(perspective.steps[2].matrix, translationRows(-0.1L, 28.2L, -1234.567L), "T2");
    // SH from vrp: -(0.1 - 1234567.891)/28.2 and -(14.9 + 0.1)/28.2.
    expectRows(perspective.steps[3].matrix, shearRows(1234567.791L / 28.2L, -15 / 28.2L), "SH");
}

// u = vup x vpn, v = vpn x u and n = vpn, worked out by hand.
TEST(ExactSteps, RowsLeftAsTheCrossProductsGiveThem)
{
    struct Case {
        double vpn[3], vup[3];
        long double u[3], v[3];
    } cases[] = {
        {{1, 0, 1}, {0, 1, 0}, {1, 0, -1}, {0, 2, 0}},
        {{2, -1, 3}, {1, 4, -2}, {10, -7, -9}, {30, 48, -4}},
        {{0, 0, 5}, {0, 3, 0}, {15, 0, 0}, {0, 75, 0}},
    };
    for (const Case& c : cases) {
        // Only vpn and vup vary. vrp is not zero, yet the expected last column is, so a
        // translation slipping into the rotation would show.
        const WrittenView view = written({7, -3, 11, c.vpn[0], c.vpn[1], c.vpn[2], c.vup[0], c.vup[1], c.vup[2],
                                          1, 2, 30, -4, 4, -3, 3, -1, -9});
        const long double n3[3] = {c.vpn[0], c.vpn[1], c.vpn[2]};
        // The rows are u, v and n with their lengths kept: for vpn (0, 0, 5) and vup (0, 3, 0), u
        // is 15 long and v 5 · 15 = 75.
        const Rows crossed = {c.u[0], c.u[1], c.u[2], 0, c.v[0], c.v[1], c.v[2], 0,
                              n3[0],  n3[1],  n3[2],  0, 0,      0,      0,      1};
        expectRows(unnormalizedRotation(view), crossed, "crossed rows");
        auto length = [](const long double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
        const long double lu = length(c.u), lv = length(c.v), ln = length(n3);
        const Rows unit = {c.u[0] / lu, c.u[1] / lu, c.u[2] / lu, 0, c.v[0] / lv, c.v[1] / lv, c.v[2] / lv, 0,
                           n3[0] / ln,  n3[1] / ln,  n3[2] / ln,  0, 0,           0,           0,           1};
        // Index 1 is the rotation step, which must hold the same three rows, each divided by its
        // own length.
        expectRows(buildExactNormalization(view, 3, NormalizationMethod::Textbook).steps[1].matrix, unit,
                   "unit rows");
    }
}

TEST(ExactSteps, ProductsApplyTheFirstListedFirst)
{
    ExactMatrix move{}, scale{};
    for (int i = 0; i < 16; ++i) {
        move.e[i] = translationRows(1, -2, 3)[static_cast<size_t>(i)];
        scale.e[i] = scaleRows(2, 5, -1)[static_cast<size_t>(i)];
    }
    const ExactMatrix applied[] = {move, scale};
    // Moved first, then scaled: the translation scaled with it.
    const Rows scaledMove = {2, 0, 0, 2, 0, 5, 0, -10, 0, 0, -1, -3, 0, 0, 0, 1};
    expectRows(appliedProduct(applied, 2), scaledMove, "scale after move");
    // out is both the left operand and the result, so this also requires that writing the product
    // doesn't disturb elements still to be read. With the scale applied first, the translation (1,
    // -2, 3) stays unscaled.
    ExactMatrix out = move;
    multiplyExact(out, scale, out);
    expectRows(out, {2, 0, 0, 1, 0, 5, 0, -2, 0, 0, -1, 3, 0, 0, 0, 1}, "move after scale");
}

// A point (u, v, n) and the world, and the view volume's corners, worked here in long double
// from the view's numbers.
struct Geometry {
    long double vrp[3], u[3], v[3], n[3];

    Geometry(const WrittenView& w)
    {
        const double* x = w.number;
        const long double vpn[3] = {x[3], x[4], x[5]}, vup[3] = {x[6], x[7], x[8]};
        long double side[3] = {vup[1] * vpn[2] - vup[2] * vpn[1], vup[2] * vpn[0] - vup[0] * vpn[2],
                               vup[0] * vpn[1] - vup[1] * vpn[0]};
        // n and u must be unit before up is taken: being perpendicular, their cross product then
        // has length 1 and needs no division.
        unit(vpn, n);
        unit(side, u);
        const long double up[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        for (int i = 0; i < 3; ++i) {
            v[i] = up[i];
            vrp[i] = x[i];
        }
    }
    // Divides by the length, so a zero vector gives no usable axis; the random views below are
    // drawn so that neither vpn nor vup x vpn is zero.
    static void unit(const long double* a, long double* out)
    {
        const long double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 3; ++i) out[i] = a[i] / l;
    }
    void world(const long double* uvn, long double* out) const
    {
        for (int i = 0; i < 3; ++i) out[i] = vrp[i] + uvn[0] * u[i] + uvn[1] * v[i] + uvn[2] * n[i];
    }
};

TEST(ExactSteps, TheTextbookStepsLandTheViewVolumeOnTheCanonicalOne)
{
    // The fixed seed repeats the same views on each run with a given standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(35);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int c = 0; c < 400; ++c) {
        // Large coordinates in thousandths, which no float holds, and shears of k/8.
        std::vector<double> x(VIEW_NUMBER_COUNT);
        for (int i = 0; i < 3; ++i) x[static_cast<size_t>(i)] = between(-2000000, 2000000) + between(-999, 999) / 1000.0;
        long double sine = 0;
        do {
            for (int i = 3; i < 9; ++i) x[static_cast<size_t>(i)] = between(-5, 5);
            const long double a[3] = {x[3], x[4], x[5]}, b[3] = {x[6], x[7], x[8]};
            const long double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2], cz = a[0] * b[1] - a[1] * b[0];
            const long double la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2], lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
            // The sine of the angle between vpn and vup, or 0 if either is the zero vector, so
            // that such a draw is repeated. vpn (1, 0, 0) with vup (5, 1, 0) gives 1/√26 = 0.196
            // and is drawn again too.
            sine = la * lb > 0 ? std::sqrt((cx * cx + cy * cy + cz * cz) / (la * lb)) : 0;
        } while (sine < 0.2L);
        const double front = between(-20000, 20000) / 1000.0;
        x[9] = between(-80, 80) / 8.0;
        x[10] = between(-80, 80) / 8.0;
        x[11] = front + between(80, 640) / 16.0;  // the eye before the front plane
        // A zero here would make the divisions by prp's depth below fail. The front plane is then
        // at -5 or further back, so an eye at 1 is still before it.
        if (x[11] == 0) x[11] = 1;                 // and off the view plane
        x[12] = between(-40000, 0) / 1000.0;
        // The window is at least 1 wide, and likewise 1 high, so no scale divides by zero.
        x[13] = x[12] + between(1000, 60000) / 1000.0;
        x[14] = between(-40000, 0) / 1000.0;
        x[15] = x[14] + between(1000, 60000) / 1000.0;
        x[16] = front;
        // The back plane lies at least 1 behind the front one, which keeps the depth from
        // vanishing and zmin strictly between -1 and 0.
        x[17] = front - between(1000, 50000) / 1000.0;
        const WrittenView view = written(x);
        const Geometry g(view);
        const long double prp[3] = {x[9], x[10], x[11]};
        const long double cw[2] = {(x[12] + x[13]) / 2.0L, (x[14] + x[15]) / 2.0L};
        const long double zmin = -(x[16] - prp[2]) / (x[17] - prp[2]);
        for (ProjectionKind kind : {1, 2, 3}) {
            for (NormalizationMethod method : {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
                // The documented perspective steps lead to another volume, as their different
                // shear and scale above show; only for kind 1 do both methods give the same steps.
                if (kind != 1 && method == NormalizationMethod::Documented) continue;
                const ExactNormalization n = buildExactNormalization(view, kind, method);
                for (int corner = 0; corner < 8; ++corner) {
                    // Goes round the window from its lower left corner: (min, min), (max, min),
                    // (max, max), (min, max), first at the front plane and then at the back.
                    const int at = corner % 4;
                    const bool atFront = corner < 4;
                    const long double onWindow[2] = {at == 0 || at == 3 ? x[12] : x[13], at < 2 ? x[14] : x[15]};
                    const long double depth = atFront ? x[16] : x[17];
                    long double uvn[3];
                    if (kind == 1) {
                        const long double dop[3] = {cw[0] - prp[0], cw[1] - prp[1], -prp[2]};
                        // The window lies at depth 0, so a line from its corner along DOP reaches
                        // the wanted depth after depth / -prp.z of DOP.
                        const long double t = depth / dop[2];
                        uvn[0] = onWindow[0] + t * dop[0];
                        uvn[1] = onWindow[1] + t * dop[1];
                    } else {
                        // Follows the ray from the eye through the window's corner: t is 0 at the
                        // eye and 1 at the window. With the eye at -15 and a depth of -20, t is
                        // -1/3, so the corner lies on the ray's far side of the eye.
                        const long double t = (prp[2] - depth) / prp[2];
                        uvn[0] = prp[0] + t * (onWindow[0] - prp[0]);
                        uvn[1] = prp[1] + t * (onWindow[1] - prp[1]);
                    }
                    uvn[2] = depth;
                    long double world[3];
                    // The total starts from world coordinates, its first step being the move of
                    // vrp, so the corner must leave (u, v, n) first.
                    g.world(uvn, world);
                    long double p[4];
                    for (int r = 0; r < 4; ++r) {
                        const double* e = n.total.e + 4 * r;
                        p[r] = e[0] * world[0] + e[1] * world[1] + e[2] * world[2] + static_cast<long double>(e[3]);
                    }
                    // Kind 2 stays homogeneous: its sides are x = ±z and y = ±z.
                    const long double divisor = kind == 2 ? -p[2] : p[3];
                    const long double landed[3] = {p[0] / divisor, p[1] / divisor,
                                                   kind == 2 ? p[2] : p[2] / p[3]};
                    // The front plane lands on 0, except for kind 2, whose z has not been through
                    // M and stays at zmin. The back plane lands on -1 for all three kinds.
                    const long double want[3] = {at == 0 || at == 3 ? -1.0L : 1.0L, at < 2 ? -1.0L : 1.0L,
                                                 atFront ? (kind == 2 ? zmin : 0.0L) : -1.0L};
                    for (int i = 0; i < 3; ++i) {
                        // Looser than expectRows because vrp reaches two million, where
                        // neighbouring doubles are about 2e-10 apart, and that rounding stays when
                        // the large translation cancels.
                        ASSERT_NEAR(static_cast<double>(landed[i]), static_cast<double>(want[i]), 1e-8)
                            << "case " << c << " kind " << kind << " corner " << corner << " coordinate " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
