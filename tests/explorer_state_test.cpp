// The explorer's keys without a window: key sequences from a starting view against
// values worked out here, the change lines and the actions.
#include "explorer_band.h"
#include "explorer_keys.h"
#include "i18n.h"
#include "explorer_state.h"
#include "scene.h"
#include "viewfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

KeyPress character(char c) { return KeyPress{Key::Character, c, false}; }

// What a run of keys did: the last state, every change line, how many times the reports
// were due, and the last action.
struct KeyRun {
    ExplorerState state;
    std::vector<std::string> changes;
    int reports = 0;
    ExplorerAction action = ExplorerAction::None;
};

KeyRun press(const std::string& keys, ExplorerState state = startExplorer(HOUSE_VIEW, 3,
                                                                       NormalizationMethod::Documented))
{
    KeyRun run{state, {}, 0, ExplorerAction::None};
    for (const KeyPress& key : keysOf(keys)) {
        KeyOutcome out = pressKey(run.state, key, 0.0);
        run.state = out.state;
        if (!out.change.empty()) run.changes.push_back(out.change);
        run.reports += out.viewChanged ? 1 : 0;
        run.action = out.action;
    }
    return run;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The built-in view with one number replaced.
ViewSpec houseWith(int index, float value)
{
    ViewSpec v = HOUSE_VIEW;
    setViewNumber(v, index, value);
    return v;
}

void expectView(const ViewSpec& got, const ViewSpec& wanted)
{
    for (int i = 0; i < VIEW_NUMBER_COUNT; ++i) {
        EXPECT_TRUE(sameBits(viewNumber(got, i), viewNumber(wanted, i)))
            << viewNumberName(i) << ": " << viewNumber(got, i) << " against " << viewNumber(wanted, i);
    }
}

TEST(ExplorerKeys, StepsAndTypedValuesChangeTheSelectedNumber)
{
    const struct {
        std::string keys;
        ViewSpec view;  // the float literals are the compiler's rounding, not the explorer's
        std::vector<std::string> changes;
    } CASES[] = {
        {"", HOUSE_VIEW, {}},
        // Tab eleven times reaches prp.n; 28.2 + 1 is the float nearest 29.2, not 28.2f + 1.
        {"<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Up><Up><Up>",
         houseWith(11, 31.2f), {"prp.n = 29.2", "prp.n = 30.2", "prp.n = 31.2"}},
        {"[<S-Up>", houseWith(17, -29.9f), {"back = -29.9"}},
        {"[<S-Tab><S-Down><S-Down><S-Down>", houseWith(16, -1.3f),
         {"front = -1.1", "front = -1.2", "front = -1.3"}},
        {"]<Down>", houseWith(1, -1.0f), {"vrp.y = -1"}},
        {"]<Up><Down>", HOUSE_VIEW, {"vrp.y = 1", "vrp.y = 0"}},
        {"12.5<Enter>", houseWith(0, 12.5f), {"vrp.x = 12.5"}},
        {"-3e-2<Enter>", houseWith(0, -0.03f), {"vrp.x = -0.03"}},
        {"0.1<Enter><Down>", houseWith(0, -0.9f), {"vrp.x = 0.1", "vrp.x = -0.9"}},
        {"7<BS>8.25<Enter>", houseWith(0, 8.25f), {"vrp.x = 8.25"}},
        {"99<Esc>", HOUSE_VIEW, {}},
        {"16<Enter>", HOUSE_VIEW, {}},  // vrp.x is 16 already: no change
        {"1e38<Enter>" + repeatKeys("<Up>", 2), houseWith(0, 1e38f), {"vrp.x = 1e+38"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.keys);
        const KeyRun run = press(c.keys);
        expectView(run.state.view, c.view);
        EXPECT_EQ(run.changes, c.changes);
        EXPECT_EQ(run.reports, static_cast<int>(c.changes.size()));
        EXPECT_FALSE(run.state.typing);
    }
}

TEST(ExplorerKeys, BadTypedValuesAreRefusedAndChangeNothing)
{
    const struct {
        std::string keys;
        const char* notice;
    } CASES[] = {
        {"1..2<Enter>", "vrp.x: \"1..2\" is not a number; nothing changed"},
        {"-<Enter>", "vrp.x: \"-\" is not a number; nothing changed"},
        {"1e99<Enter>", "vrp.x: \"1e99\" is out of the float range (magnitudes from 1.4e-45 to "
                        "3.4e38); nothing changed"},
        // A comma that is no decimal comma (see ADecimalCommaIsItsPointOrRefused): never
        // read as another number, 1,2,3 is not 123.
        {"1,2,3<Enter>", "vrp.x: \"1,2,3\" is not a number; nothing changed"},
        {"1,5.2<Enter>", "vrp.x: \"1,5.2\" is not a number; nothing changed"},
        {",5<Enter>", "vrp.x: \",5\" is not a number; nothing changed"},
        {"5,<Enter>", "vrp.x: \"5,\" is not a number; nothing changed"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.keys);
        const KeyRun run = press(c.keys);
        expectView(run.state.view, HOUSE_VIEW);
        EXPECT_TRUE(run.changes.empty());
        EXPECT_EQ(run.state.notice, c.notice);
        EXPECT_TRUE(run.state.noticeIsError);
        EXPECT_TRUE(run.state.typing);  // still there to be edited
        // Esc then leaves the typing, and the next key is a command again.
        const KeyRun after = press("<Esc>k", run.state);
        EXPECT_FALSE(after.state.typing);
        EXPECT_EQ(after.changes, std::vector<std::string>{"kind = 1"});
    }
}

// A decimal comma typed is the decimal it means, as the answers reader takes one; any other
// comma is refused in the band (BadTypedValuesAreRefusedAndChangeNothing), never read as
// another number (28,5 is not 285).
TEST(ExplorerKeys, ADecimalCommaIsItsPointOrRefused)
{
    chooseLanguage("en");
    const KeyRun prpN = press(repeatKeys("<Tab>", 11) + "28,5<Enter>");
    expectView(prpN.state.view, houseWith(11, 28.5f));
    EXPECT_EQ(prpN.changes, std::vector<std::string>{"prp.n = 28.5"});
    const KeyRun negative = press("-0,25<Enter>");
    expectView(negative.state.view, houseWith(0, -0.25f));
}

// The band's matrix rows: every number apart from the one before by a space, however wide,
// each in 14 characters when it fits; and no matrix while an exercise's answers are withheld.
TEST(ExplorerBand, MatrixNumbersStayApartAndCanBeWithheld)
{
    chooseLanguage("en");
    ExplorerState state = startExplorer(HOUSE_VIEW, 3, NormalizationMethod::Documented);
    state.stage = 1;
    ShownStage stage{"Paso 1 T  = ", "T1", {}, 5};
    const float values[4] = {0.0f, -12345678.0f, 100000000.0f, 1.5f};
    for (int c = 0; c < 4; ++c) stage.matrix.e[c] = values[c];
    for (int i = 4; i < 16; ++i) stage.matrix.e[i] = i % 5 == 0 ? 1.0f : 0.0f;
    const std::vector<BandLine> band = explorerBand(state, stage, "Lands on it.", {}, 200);
    ASSERT_GE(band.size(), 5u);
    EXPECT_EQ(band[1][0].text, std::string("    ") + "      0.000000" + " -12345678.000000" +
                                   " 100000000.000000" + "      1.500000");
    EXPECT_EQ(band[2][0].text, std::string("    ") + "      0.000000" + "      1.000000" +
                                   "      0.000000" + "      0.000000");
    stage.matrixShown = false;
    const std::vector<BandLine> withheld = explorerBand(state, stage, "", {}, 200);
    EXPECT_EQ(withheld.size(), band.size() - 4);
    EXPECT_EQ(withheld[0], band[0]);
    EXPECT_EQ(withheld[1], band[5]);  // the numbers follow the heading at once
}

TEST(ExplorerKeys, KindMethodResetAndStages)
{
    const struct {
        std::string keys;
        ProjectionKind kind;
        NormalizationMethod method;
        int stage;
        std::vector<std::string> changes;
    } CASES[] = {
        // Documented kind 3: the world, five steps and the total with M: the last is 6.
        {"", 3, NormalizationMethod::Documented, 6, {}},
        {"k", 1, NormalizationMethod::Documented, 5, {"kind = 1"}},
        {"kk", 2, NormalizationMethod::Documented, 5, {"kind = 1", "kind = 2"}},
        {"kkk", 3, NormalizationMethod::Documented, 6, {"kind = 1", "kind = 2", "kind = 3"}},
        {"m", 3, NormalizationMethod::Textbook, 6, {"method = textbook"}},
        {"mm", 3, NormalizationMethod::Documented, 6, {"method = textbook", "method = documented"}},
        {"<Left><Left>", 3, NormalizationMethod::Documented, 4, {}},
        {"<Left><Left>k", 1, NormalizationMethod::Documented, 4, {"kind = 1"}},
        {"<Right><Right>", 3, NormalizationMethod::Documented, 6, {}},
        {repeatKeys("<Left>", 9), 3, NormalizationMethod::Documented, 0, {}},
        {"km<Up>r", 3, NormalizationMethod::Documented, 6,
         {"kind = 1", "method = textbook", "vrp.x = 17", "reset: the starting view, kind 3, documented"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.keys);
        const KeyRun run = press(c.keys);
        EXPECT_EQ(run.state.kind, c.kind);
        EXPECT_EQ(run.state.method, c.method);
        EXPECT_EQ(run.state.stage, c.stage);
        EXPECT_EQ(run.changes, c.changes);
        EXPECT_EQ(run.reports, static_cast<int>(c.changes.size()));
    }
    expectView(press("km<Up>r").state.view, HOUSE_VIEW);
}

TEST(ExplorerKeys, ActionsAndTheCamera)
{
    EXPECT_EQ(press("w").action, ExplorerAction::WriteView);
    EXPECT_EQ(press("p").action, ExplorerAction::WriteSheet);
    EXPECT_EQ(press("q").action, ExplorerAction::Quit);
    EXPECT_EQ(press("<Esc>").action, ExplorerAction::Quit);
    // While typing, Esc cancels and q is refused with a hint: no quitting.
    const KeyRun typing = press("5q");
    EXPECT_EQ(typing.action, ExplorerAction::None);
    EXPECT_EQ(typing.state.notice, "typing vrp.x: Enter sets it, Backspace edits, Esc cancels");
    EXPECT_EQ(press("5<Esc>").action, ExplorerAction::None);

    ExplorerState s = startExplorer(HOUSE_VIEW, 3, NormalizationMethod::Documented);
    const OrbitAngles start = s.camera;
    s.camera = orbitZoom(orbitDrag(s.camera, 100, -50), 3);
    EXPECT_EQ(s.camera.yaw, start.yaw - 50);
    EXPECT_EQ(s.camera.pitch, start.pitch - 25);
    EXPECT_NEAR(s.camera.zoom, 1.331, 1e-12);
    // The name the title gives: as given until a number differs from the start, and again
    // after the reset.
    EXPECT_EQ(editedName(s, "built-in"), "built-in");
    EXPECT_EQ(editedName(press("<Up>", s).state, "built-in"), "built-in, edited");
    EXPECT_EQ(editedName(press("<Up><Down>", s).state, "house.view"), "house.view");
    EXPECT_EQ(editedName(press("<Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab><Tab>-40<Enter>", s).state, "house.view"),
              "house.view, edited");
    EXPECT_EQ(editedName(press("<Up>r", s).state, "built-in"), "built-in");
    EXPECT_EQ(editedName(press("k", s).state, "built-in"), "built-in");  // the kind is no number
    s.camera = orbitDrag(s.camera, 0, 1e6);  // never past the pole: held at 89 degrees
    EXPECT_EQ(s.camera.pitch, 89);
    EXPECT_EQ(orbitDrag(s.camera, 0, -1e6).pitch, -89);
    const OrbitAngles back = press("o", s).state.camera;
    EXPECT_EQ(back.yaw, start.yaw);
    EXPECT_EQ(back.pitch, start.pitch);
    EXPECT_EQ(back.zoom, start.zoom);

    // The morph plays for one second from Space, into the shown stage.
    KeyOutcome out = pressKey(s, character(' '), 10.0);
    EXPECT_DOUBLE_EQ(morphProgress(out.state, 10.25), 0.25);
    EXPECT_DOUBLE_EQ(morphProgress(out.state, 12.0), 1.0);
    EXPECT_DOUBLE_EQ(morphProgress(s, 10.25), 1.0);
}

TEST(ExplorerNumbers, ShortestDecimalsAndExactSteps)
{
    const struct {
        float value;
        const char* shortest;
        int tenths;
        const char* stepped;
    } CASES[] = {
        {28.2f, "28.2", 10, "292e-1"},
        {-0.5f, "-0.5", 10, "5e-1"},
        {1.0f, "1", -10, "0e-1"},
        {-0.0f, "-0", 1, "1e-1"},
        {1e-7f, "1e-07", -1, "-999999e-7"},
        {0.1f, "0.1", -1, "0e-1"},
        {16777216.0f, "16777216", 1, "167772161e-1"},
        {3e38f, "3e+38", 10, "3000000000000000000000000000000000000010e-1"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.shortest);
        EXPECT_EQ(shortestDecimal(c.value), c.shortest);
        EXPECT_EQ(steppedDecimal(c.value, c.tenths), c.stepped);
    }
    EXPECT_EQ(steppedDecimal(std::numeric_limits<float>::infinity(), 10), "");
    // A double the same way: as written, in the same form; a float's shortest decimal read
    // as a double gives that decimal again.
    const struct {
        double value;
        const char* shortest;
    } DOUBLES[] = {{1234567.891, "1234567.891"}, {1234567.875, "1234567.875"}, {28.2, "28.2"},
                   {-0.0, "-0"}, {1e-7, "1e-07"}, {0.1, "0.1"}, {16777217.0, "16777217"},
                   {3e38, "3e+38"}, {0.30000000000000004, "0.30000000000000004"}, {20.0, "20"},
                   {1234567890123456.0, "1234567890123456"}, {1e15, "1000000000000000"},
                   {1e16, "1e+16"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}};
    for (const auto& c : DOUBLES) EXPECT_EQ(shortestDecimal(c.value), c.shortest);
}

TEST(ExplorerNumbers, AViewFileReadsBackAsTheSameView)
{
    ExplorerState s = press("1.0000001<Enter>" + repeatKeys("<Tab>", 11) + "<S-Up>kkm").state;
    const std::string text = viewFileText(writtenView(s.view), s.kind, s.method, "explored");
    const ViewReading back = parseViewText(text, "explored.view");
    ASSERT_TRUE(back.errors.empty()) << text;
    expectView(back.settings.view, s.view);
    EXPECT_EQ(back.settings.kind, 2);
    EXPECT_NE(text.find("prp     0 25 28.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("vrp     1.0000001 0 54\n"), std::string::npos) << text;
    EXPECT_NE(text.find("method  textbook\n"), std::string::npos) << text;
}

}  // namespace
