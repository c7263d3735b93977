// view-steps --opengl as a student runs it: the calls, the corners and the bridge as the
// text says them, against values worked out here; JSON and LaTeX with the same numbers;
// OpenGL's warnings; the language; the options it goes with.
#include "run_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The numbers between the parentheses of the first line that starts with call.
std::vector<double> callArguments(const std::string& text, const std::string& call)
{
    const size_t at = text.find("\n" + call + "(");
    if (at == std::string::npos) return {};
    const size_t open = at + call.size() + 2, close = text.find(')', open);
    std::vector<double> values;
    std::stringstream in(text.substr(open, close - open));
    for (std::string item; std::getline(in, item, ',');) values.push_back(std::stod(item));
    return values;
}

struct CornerLine {
    double canonical[3];
    double ndc[3];
};

// The eight lines "front umin vmin  (x, y, z) -> (x, y, z)" in their order.
std::vector<CornerLine> cornerLines(const std::string& text)
{
    static const std::regex line(
        R"((front|back ) (umin|umax) (vmin|vmax)  \(([^,]+), ([^,]+), ([^)]+)\) -> \(([^,]+), ([^,]+), ([^)]+)\))");
    std::vector<CornerLine> out;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        CornerLine c{};
        for (int i = 0; i < 3; ++i) {
            c.canonical[i] = std::stod((*it)[4 + i].str());
            c.ndc[i] = std::stod((*it)[7 + i].str());
        }
        out.push_back(c);
    }
    return out;
}

// The sixteen numbers of the report titled title, as printed.
std::vector<std::string> reportNumbers(const std::string& text, const std::string& title)
{
    const std::string banner(40, '*');
    const size_t at = text.find(banner + "\n" + title + "\n" + banner + "\n\n");
    if (at == std::string::npos) return {};
    std::stringstream in(text.substr(at + 2 * banner.size() + title.size() + 4));
    std::vector<std::string> numbers(16);
    for (std::string& n : numbers) in >> n;
    return numbers;
}

// The shortest text of a float, as the JSON writes it and the reports' "%f" reads.
std::string asReport(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(value)));
    return std::string(text) == "-0.000000" ? "0.000000" : text;
}

}  // namespace

// The built-in view, kind 3: eye = vrp + 28.2·n with n = (1, 0, 1)/√2 and 25·v; near =
// 28.2 + 1, far = 28.2 + 30; the window less prp scaled by near/28.2 onto the near plane.
TEST(OpenGlCommand, BuiltInViewCallsAndCornersWorkedByHand)
{
    const CommandResult r = viewSteps({"--opengl"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("In OpenGL's terms, kind 3: the calls that give the textbook's picture\n"
                          "The documented method's shear does not carry the view volume onto the "
                          "canonical one: the bridge is the textbook's, N below is its total.\n",
                          0),
              0u);
    const double h = 28.2 / std::sqrt(2.0), r2 = 1 / std::sqrt(2.0);
    const std::vector<double> lookAt = callArguments(r.out, "gluLookAt");
    const double wanted[9] = {16 + h, 25, 54 + h, 16 + h - r2, 25, 54 + h - r2, 0, 1, 0};
    ASSERT_EQ(lookAt.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(lookAt[i], wanted[i], 2e-5) << i;
    const double s = 29.2 / 28.2;
    const std::vector<double> frustum = callArguments(r.out, "glFrustum");
    const double box[6] = {-20 * s, 20 * s, -30 * s, 10 * s, 29.2, 58.2};
    ASSERT_EQ(frustum.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(frustum[i], box[i], 2e-5) << i;
    EXPECT_NE(r.out.find("\nThe window is off centre before the eye: an asymmetric frustum"),
              std::string::npos);
    EXPECT_NE(r.out.find("const pv = mat4.multiply(mat4.create(), proj, view);\n"), std::string::npos);
    // Corners: after the textbook's total, on the canonical parallel volume; in NDC on the
    // cube, the same x and y, z = -2z - 1.
    const std::vector<CornerLine> corners = cornerLines(r.out);
    ASSERT_EQ(corners.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const size_t w = i % 4;
        const double x = (w == 0 || w == 3) ? -1 : 1, y = w < 2 ? -1 : 1, z = i < 4 ? 0 : -1;
        EXPECT_NEAR(corners[i].canonical[0], x, 2e-6);
        EXPECT_NEAR(corners[i].canonical[1], y, 2e-6);
        EXPECT_NEAR(corners[i].canonical[2], z, 2e-6);
        EXPECT_NEAR(corners[i].ndc[0], x, 2e-6);
        EXPECT_NEAR(corners[i].ndc[1], y, 2e-6);
        EXPECT_NEAR(corners[i].ndc[2], -2 * z - 1, 2e-6);
    }
    EXPECT_NE(r.out.find("\nF carries the canonical parallel volume (x, y in [-1, 1], z from 0 at "
                         "the front to -1 at the back) onto OpenGL's NDC cube [-1, 1]³"),
              std::string::npos);
    EXPECT_EQ(r.out.find("F = D·M"), std::string::npos);
    // P·V is far times F·N: row 4 of N (0.012150 ...) times 58.2 and -1 from F's w = -z.
    const std::vector<std::string> pv = reportNumbers(r.out, "P·V = ");
    ASSERT_EQ(pv.size(), 16u);
    EXPECT_EQ(pv[12], "-0.707107");
    EXPECT_EQ(pv[15], "77.697479");
}

// Kind 2: the canonical pyramid, its depth carried by F = D·M; the textbook method says no
// line about the documented one; a centred window names gluPerspective.
TEST(OpenGlCommand, PerspectiveCornersLandWhereTheFixedMapSays)
{
    const CommandResult r = viewSteps({"--opengl", "--kind", "2", "--method", "textbook",
                                       "--window=-20,20,5,45"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.find("documented"), std::string::npos);
    // zmin = -(front - prp.z)/(back - prp.z) = -29.2/58.2; fovy = 2·atan(20/28.2).
    const double zmin = -29.2 / 58.2;
    const double fovy = 2 * std::atan(20 / 28.2) * 180 / M_PI;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(gluPerspective\(([^,]+), 1.000000, 29.200001, 58.200001\) makes the same frustum)")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1].str()), fovy, 1e-4);
    // F = D·M for this kind, its zmin printed; the parallel volume's F is not said.
    EXPECT_NE(r.out.find("F = D·M carries the canonical perspective volume (x, y in [z, -z], z "
                         "in [-1, zmin], zmin = " + asReport(zmin) + ")"),
              std::string::npos);
    EXPECT_EQ(r.out.find("F carries the canonical parallel volume"), std::string::npos);
    const std::vector<CornerLine> corners = cornerLines(r.out);
    ASSERT_EQ(corners.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const CornerLine& c = corners[i];
        const double z = i < 4 ? zmin : -1;
        EXPECT_NEAR(c.canonical[2], z, 2e-6);
        EXPECT_NEAR(c.ndc[0], c.canonical[0] / -z, 2e-6);
        EXPECT_NEAR(c.ndc[1], c.canonical[1] / -z, 2e-6);
        EXPECT_NEAR(c.ndc[2], ((zmin - 1) * z + 2 * zmin) / ((1 + zmin) * -z), 2e-6);
        EXPECT_NEAR(std::fabs(c.ndc[2]), 1, 2e-6);
    }
}

// Kind 1, the oblique view: DOP = CW - prp = (12, 12, -24), a shear of its own after glOrtho,
// in C as GL takes it, column-major, and in glMatrix's calls.
TEST(OpenGlCommand, ObliqueParallelViewShearsAfterGlOrtho)
{
    const CommandResult r = viewSteps({"--opengl", EXAMPLES_DIR "/oblique.view", "--kind", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("glOrtho(-16, 16, -16, 16, 23, 50);\n"
                         "const GLfloat shear[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0.5, 0.5, 1, 0, 0, 0, 0, 1};\n"
                         "glMultMatrixf(shear);\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("mat4.multiply(proj, proj, mat4.fromValues(1, 0, 0, 0, 0, 1, 0, 0, 0.5, "
                         "0.5, 1, 0, 0, 0, 0, 1));\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("P·V = F·N: the same map, w stays 1.\n"), std::string::npos);
    const std::vector<std::string> h = reportNumbers(r.out, "Shear H = ");
    ASSERT_EQ(h.size(), 16u);
    EXPECT_EQ(h[2], "0.500000");
    EXPECT_EQ(h[6], "0.500000");
    // A DOP along -n: no shear at all.
    const CommandResult straight = viewSteps({"--opengl", "--kind", "1", "--prp=0,15,28.2"});
    EXPECT_NE(straight.out.find("H is the identity, and glOrtho alone gives the picture."),
              std::string::npos);
    EXPECT_EQ(straight.out.find("glMultMatrixf"), std::string::npos);
}

// JSON carries the text's numbers: the calls' arguments, P·V as the report prints it, the
// corners; LaTeX the same matrices, and it compiles.
TEST(OpenGlCommand, JsonAndLatexCarryTheSameNumbers)
{
    for (const char* kind : {"1", "2", "3"}) {
        SCOPED_TRACE(kind);
        const CommandResult text = viewSteps({"--opengl", "--kind", kind});
        const CommandResult json = viewSteps({"--opengl", "--kind", kind, "--format", "json"});
        ASSERT_EQ(json.exitStatus, 0) << json.err;
        const nlohmann::json j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j["kind"], std::stoi(kind));
        EXPECT_EQ(j["bridge_method"], "textbook");
        const std::vector<double> lookAt = callArguments(text.out, "gluLookAt");
        ASSERT_EQ(lookAt.size(), 9u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(float(j["look_at"]["eye"][i].get<double>()), float(lookAt[i]));
            EXPECT_EQ(float(j["look_at"]["center"][i].get<double>()), float(lookAt[3 + i]));
        }
        const char* call = std::string(kind) == "1" ? "glOrtho" : "glFrustum";
        EXPECT_EQ(j["projection_call"]["call"], call);
        const std::vector<double> box = callArguments(text.out, call);
        ASSERT_EQ(box.size(), 6u);
        const char* names[] = {"left", "right", "bottom", "top", "near", "far"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(float(j["projection_call"][names[i]].get<double>()), float(box[i]));
        }
        const std::vector<std::string> pv = reportNumbers(text.out, "P·V = ");
        ASSERT_EQ(pv.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(asReport(j["product"][i / 4][i % 4].get<double>()), pv[i]) << i;
        }
        const std::vector<CornerLine> corners = cornerLines(text.out);
        ASSERT_EQ(j["corners"].size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(j["corners"][i]["ndc"][k].get<double>(), corners[i].ndc[k], 1e-6);
            }
        }
        const CommandResult latex = viewSteps({"--opengl", "--kind", kind, "--format", "latex"});
        ASSERT_EQ(latex.exitStatus, 0);
        EXPECT_NE(latex.out.find("\\[ V = \\begin{bmatrix} " + reportNumbers(text.out, "lookAt V = ")[0]),
                  std::string::npos);
        EXPECT_NE(latex.out.find("\\begin{bmatrix} " + pv[0] + " & " + pv[1]), std::string::npos);
    }
    if (std::system("command -v pdflatex >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdflatex";
    std::string dir = testing::TempDir() + "opengl-latex-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string body = viewSteps({"--opengl", "--format", "latex"}).out +
                             viewSteps({"--opengl", "--format", "latex", "--kind", "1"}).out;
    FILE* f = std::fopen((dir + "/gl.tex").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n" + body +
                "\\end{document}\n").c_str(), f);
    std::fclose(f);
    const CommandResult tex = runCommand({"/bin/sh", "-c", "cd " + dir +
                                          " && pdflatex -interaction=nonstopmode -halt-on-error gl.tex"});
    EXPECT_EQ(tex.exitStatus, 0) << tex.out;
}

// What keeps glFrustum from taking the view, said on stderr beside the view's own warnings;
// glOrtho takes any near and far.
TEST(OpenGlCommand, WarnsWhereGlFrustumCannotTakeTheView)
{
    struct Case {
        std::vector<std::string> args;
        std::string warning;  // empty: none of OpenGL's
    };
    const Case cases[] = {
        {{"--kind", "2", "--prp=0,25,-5"},
         "warning: the centre of projection lies between front and back: near = prp.z - front = "
         "-4.000000 is negative, and glFrustum takes only 0 < near < far\n"},
        {{"--kind", "3", "--prp=0,25,-1"},
         "warning: near = prp.z - front = 0.000000: glFrustum needs near > 0, the front plane in "
         "front of the eye\n"},
        {{"--kind", "2", "--prp=0,25,-40"},
         "warning: near = prp.z - front = -39.000000: glFrustum needs near > 0, the front plane in "
         "front of the eye\n"},
        {{"--kind", "2", "--front=-31", "--back=-30"},
         "warning: far = prp.z - back = 58.200001 is not beyond near = 59.200001: glFrustum needs "
         "near < far\n"},
        {{"--kind", "1", "--prp=0,25,-5"}, ""},
        {{"--kind", "2"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--opengl");
        const CommandResult r = viewSteps(args);
        SCOPED_TRACE(args[2]);
        EXPECT_EQ(r.exitStatus, 0);
        if (c.warning.empty()) {
            EXPECT_EQ(r.err.find("glFrustum"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        }
        // The reports of the same view do not say OpenGL's warnings.
        args.erase(args.begin());
        EXPECT_EQ(viewSteps(args).err.find("glFrustum"), std::string::npos);
    }
}

TEST(OpenGlCommand, SpeaksSpanishAndGoesWithTheViewOptionsOnly)
{
    const CommandResult es =
        runCommandWith({"LANGUAGE=es", "LANG=es_ES.UTF-8"}, {VIEW_STEPS_PATH, "--opengl"});
    ASSERT_EQ(es.exitStatus, 0);
    EXPECT_EQ(es.out.rfind("En términos de OpenGL, tipo 3: las llamadas que dan la imagen del "
                           "libro de texto\n",
                           0),
              0u);
    // The report titles, the calls and the numbers are the same in every language.
    const CommandResult en = viewSteps({"--opengl"});
    EXPECT_EQ(reportNumbers(es.out, "P·V = "), reportNumbers(en.out, "P·V = "));
    EXPECT_EQ(callArguments(es.out, "gluLookAt"), callArguments(en.out, "gluLookAt"));

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--opengl", "--explain"}, "--explain: not with --opengl\n"},
        {{"--opengl", "--check", "a.txt"}, "--opengl: not with --check\n"},
        {{"--opengl", "--stages", "s.png"}, "--stages: not with --opengl\n"},
        {{"--opengl", "--format", "xml"}, "--format: unknown format \"xml\", use text, latex or json\n"},
        {{"--opengl", "--vrp=1,x,3"}, "--vrp: \"x\" is not a number\n"},
    };
    for (const auto& [args, message] : refused) {
        const CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message);
    }
    // A full disk: said, and exit 2, as for the reports.
    const CommandResult full = runCommand({"/bin/sh", "-c", std::string(VIEW_STEPS_PATH) +
                                                                " --opengl > /dev/full"});
    EXPECT_EQ(full.exitStatus, 2);
    EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;
    // --format without --opengl is still the export of the steps.
    EXPECT_EQ(viewSteps({"--format", "json"}).out.find("look_at"), std::string::npos);
}
