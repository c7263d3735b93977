// The matrices an exercise asks for, and the elements every exercise of a kind and method
// shares: the structure of each step, known from its formula, against what is worked out.
#include "asked_steps.h"

#include <gtest/gtest.h>


namespace {

ViewNormalization normalizationOf(ProjectionKind kind, NormalizationMethod method)
{
    ViewSpec view{};
    view.vrp = {16, 0, 54};
    view.vpn = {1, 0, 1};
    view.vup = {0, 1, 0};
    view.prp = {0, 0, 30};
    view.window = {-20, 20, -10, 10};
    view.front = -1;
    view.back = -30;
    ViewNormalization normalization;
    buildNormalization(view, kind, method, normalization);
    return normalization;
}

TEST(AskedSteps, NamesAreTheSymbolsAndTotal)
{
    EXPECT_EQ(stepNames(normalizationOf(PROJ_PARALLEL, NormalizationMethod::Documented)),
              (std::vector<std::string>{"T1", "R", "SH", "Tpar", "Spar", "total"}));
    EXPECT_EQ(stepNames(normalizationOf(PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook)),
              (std::vector<std::string>{"T1", "R", "T2", "SH", "S", "M", "total"}));
}

TEST(AskedSteps, ListsAreReadInAnyCaseAndOrder)
{
    const ViewNormalization n = normalizationOf(PROJ_PERSPECTIVE, NormalizationMethod::Documented);
    struct Case {
        const char* list;
        std::vector<int> steps;
        bool total;
    };
    const Case cases[] = {
        {"R,total", {1}, true},
        {" TOTAL , t1 ", {0}, true},
        {"s,sh,R,r", {1, 3, 4}, false},
        {"total", {}, true},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<AskedSteps> asked = parseAskedSteps(c.list, n, error);
        ASSERT_TRUE(asked) << c.list << ": " << error;
        EXPECT_EQ(asked->steps, c.steps) << c.list;
        EXPECT_EQ(asked->total, c.total) << c.list;
        EXPECT_EQ(error, "");
    }
    const AskedSteps every = everyStep(n);
    EXPECT_EQ(every.steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(every.total);
}

TEST(AskedSteps, UnknownAndEmptyNamesAreRefused)
{
    const ViewNormalization n = normalizationOf(PROJ_PARALLEL, NormalizationMethod::Documented);
    const std::pair<const char*, const char*> cases[] = {
        {"R,M", "\"M\" is no step of this kind and method; the names are T1, R, SH, Tpar, Spar, total"},
        {"T", "\"T\" is no step of this kind and method; the names are T1, R, SH, Tpar, Spar, total"},
        {"R,,total", "an empty name in the list of steps; the names are T1, R, SH, Tpar, Spar, total"},
        {"", "an empty name in the list of steps; the names are T1, R, SH, Tpar, Spar, total"},
    };
    for (const auto& [list, message] : cases) {
        std::string error;
        EXPECT_FALSE(parseAskedSteps(list, n, error)) << list;
        EXPECT_EQ(error, message) << list;
    }
}

// Row-major masks of the elements each step always has, from the steps' formulas: a
// translation is the identity but for its last column, R and a scale keep their last row and
// column, a shear is the identity but for its third column's upper two, the textbook's M
// varies only in its third row's last two.
constexpr bool X = false, O = true;
const bool TRANSLATION[16] = {O, O, O, X, O, O, O, X, O, O, O, X, O, O, O, O};
const bool ROTATION[16] = {X, X, X, O, X, X, X, O, X, X, X, O, O, O, O, O};
const bool SHEAR[16] = {O, O, X, O, O, O, X, O, O, O, O, O, O, O, O, O};
const bool SCALE[16] = {X, O, O, O, O, X, O, O, O, O, X, O, O, O, O, O};
const bool DIVISION[16] = {O, O, O, O, O, O, O, O, O, O, X, X, O, O, O, O};
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void expectShared(const SharedElements& elements, int step, const bool (&mask)[16],
                  const float (&values)[16], const char* what)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(elements.shared[step][i], mask[i]) << what << " element " << i;
        if (mask[i] && elements.shared[step][i]) {
            EXPECT_EQ(elements.value[step][i], values[i]) << what << " element " << i;
        }
    }
}

TEST(AskedSteps, SharedElementsAreEachStepsFixedOnes)
{
    const SharedElements parallel = sharedElements(PROJ_PARALLEL, NormalizationMethod::Documented);
    ASSERT_EQ(parallel.stepCount, 5);
    expectShared(parallel, 0, TRANSLATION, IDENTITY, "T1");
    expectShared(parallel, 1, ROTATION, IDENTITY, "R");
    expectShared(parallel, 2, SHEAR, IDENTITY, "SH");
    expectShared(parallel, 3, TRANSLATION, IDENTITY, "Tpar");
    expectShared(parallel, 4, SCALE, IDENTITY, "Spar");

    const SharedElements textbook =
        sharedElements(PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Textbook);
    ASSERT_EQ(textbook.stepCount, 6);
    expectShared(textbook, 2, TRANSLATION, IDENTITY, "T2");
    const float division[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0};
    expectShared(textbook, 5, DIVISION, division, "M");
    // The parallel total always ends in the row 0 0 0 1, and nothing else in it is fixed.
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(parallel.shared[5][i]) << "total element " << i;
    for (int i = 12; i < 16; ++i) {
        EXPECT_TRUE(parallel.shared[5][i]) << "total element " << i;
        EXPECT_EQ(parallel.value[5][i], IDENTITY[i]);
    }
}

}  // namespace
