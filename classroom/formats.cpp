/*
 * Writes a normalization, or its counterpart in OpenGL's terms, as a LaTeX fragment or as JSON
 * text. Small helpers turn a number, matrix, vector or view into the form one format needs, and
 * the four report functions join those pieces in a fixed order. The two normalization reports
 * print steps the caller has already built, while the two OpenGL reports take the view, kind and
 * method and build their matrices themselves.
 */
#include "formats.h"

#include "float_json.h"
#include "i18n.h"
#include "viewfile.h"
#include "opengl_terms.h"

#include <cmath>
#include <cstdint>

namespace {

std::string reportDigits(float value)
{
    char text[REPORT_VALUE_MAX];
    const int length = formatReportValue(value, text);
    // The length comes from formatReportValue, so the string does not depend on a terminator in
    // the buffer.
    return std::string(text, static_cast<size_t>(length));
}

const char* latexSymbol(const std::string& symbol)
{
    if (symbol == "T1") return "T_1";
    if (symbol == "T2") return "T_2";
    if (symbol == "SH") return "\\mathit{SH}";
    if (symbol == "Tpar") return "T_{\\mathrm{par}}";
    if (symbol == "Spar") return "S_{\\mathrm{par}}";
    return nullptr;  // R, S, M as they are
}

std::string latexName(const std::string& symbol)
{
    // A null means the symbol is already good LaTeX: SH becomes \mathit{SH}, while R passes
    // through unchanged.
    const char* special = latexSymbol(symbol);
    return special != nullptr ? special : symbol;
}

// Reads the elements row by row, e[4 * r + c], so row 1, column 2 is e[6].
std::string latexMatrix(const Matrix4& m)
{
    std::string t = "\\begin{bmatrix} ";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The reports' nan and inf in upright text, so the fragment still compiles.
            const float v = m.e[4 * r + c];
            t += std::isfinite(v) ? reportDigits(v) : "\\mathrm{" + reportDigits(v) + "}";
            // An ampersand parts columns and a double backslash parts rows; the last element gets
            // only a space, so no row break stands before \end{bmatrix}.
            t += c < 3 ? " & " : (r < 3 ? " \\\\ " : " ");
        }
    }
    return t + "\\end{bmatrix}";
}

// JSON has no number for nan or the infinities, and the library would write them as null; as
// strings they stay distinct, but a reader must accept text where it expects a number.
FloatJson jsonValue(float v)
{
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

FloatJson jsonRows(const Matrix4& m)
{
    FloatJson rows = FloatJson::array();
    for (int r = 0; r < 4; ++r) {
        FloatJson row = FloatJson::array();
        for (int c = 0; c < 4; ++c) row.push_back(jsonValue(m.e[4 * r + c]));
        rows.push_back(row);
    }
    return rows;
}

FloatJson jsonVector(Vector3 v)
{
    return FloatJson::array({jsonValue(v.x), jsonValue(v.y), jsonValue(v.z)});
}

// The view as used: vrp, vpn, vup, prp, the window, front and back.
FloatJson jsonView(const ViewSpec& view)
{
    // The library reads a braced list of pairs that each start with a string as an object. The
    // window is built with array() to state that it is a plain list: umin, umax, vmin, vmax.
    return {{"vrp", jsonVector(view.vrp)},
            {"vpn", jsonVector(view.vpn)},
            {"vup", jsonVector(view.vup)},
            {"prp", jsonVector(view.prp)},
            {"window", FloatJson::array({jsonValue(view.window.umin), jsonValue(view.window.umax),
                                         jsonValue(view.window.vmin), jsonValue(view.window.vmax)})},
            {"front", jsonValue(view.front)},
            {"back", jsonValue(view.back)}};
}

// The M that the documented kind 3 applies after S without reporting it.
Matrix4 unreportedDivision()
{
    Matrix4 division;
    perspectiveDivisionMatrix(division);
    return division;
}

// kind as the reports take it: anything but 1 and 2 is 3.
ProjectionKind reportedKind(ProjectionKind kind)
{
    return kind == PROJ_PARALLEL || kind == PROJ_PERSPECTIVE ? kind : PROJ_PERSPECTIVE_TO_PARALLEL;
}

FloatJson jsonPoint(Point3 p)
{
    // Brought to float first, as FloatJson holds floats, so corners follow the same shortest-text
    // rule as the matrices.
    return FloatJson::array({jsonValue(static_cast<float>(p.x)), jsonValue(static_cast<float>(p.y)),
                             jsonValue(static_cast<float>(p.z))});
}

}  // namespace

// kind and method only label the heading; the matrices come from n as it stands, so the caller
// must pass the kind and method that n was built with.
std::string latexReport(const ViewNormalization& n, ProjectionKind kind, NormalizationMethod method)
{
    std::string t =
        // TRANSLATORS: a LaTeX comment line; keep the %% that starts it.
        formatText(_("%% view-steps, kind %d, %s method; needs \\usepackage{amsmath}\n"),
                   static_cast<int>(kind), methodName(method));
    for (int i = 0; i < n.stepCount; ++i) {
        // Joined directly and not through formatText, so a single % is enough to start the LaTeX
        // comment. A title must hold no line break, or its rest would be typeset.
        t += "% " + std::string(n.steps[i].title) + "\n";
        t += "\\[ " + latexName(n.steps[i].symbol) + " = " + latexMatrix(n.steps[i].matrix) + " \\]\n";
    }
    if (n.divisionUnreported) {
        t += _("% M: applied after S, not among the printed reports\n");
        t += "\\[ M = " + latexMatrix(unreportedDivision()) + " \\quad \\text{" +
             _("(applied, not reported)") + "} \\]\n";
    }
    // The total named as the product it is, the first step on the right.
    std::string product = n.divisionUnreported ? "M" : "";
    // Walks the steps backwards because the first one applied stands on the right: steps T1, R, S
    // with an unreported M give M S R T_1. The separator is left out only while product is still
    // empty.
    for (int i = n.stepCount - 1; i >= 0; --i) {
        product += (product.empty() ? "" : " \\, ") + latexName(n.steps[i].symbol);
    }
    t += "% Transformacion Total\n";
    t += "\\[ " + product + " = " + latexMatrix(n.total) + " \\]\n";
    return t;
}

// view, kind and method are written beside n without being checked against it; the caller must
// have built n from them.
std::string jsonReport(const ViewSpec& view, const ViewNormalization& n, ProjectionKind kind,
                       NormalizationMethod method)
{
    const FloatJson viewJson = jsonView(view);
    std::vector<FloatJson> steps;
    for (int i = 0; i < n.stepCount; ++i) {
        steps.push_back({{"title", n.steps[i].title},
                         {"symbol", n.steps[i].symbol},
                         {"rows", jsonRows(n.steps[i].matrix)}});
    }
    // M goes last because it is applied after the steps in n. Only this entry carries the reported
    // key, so a reader should take its absence as reported.
    if (n.divisionUnreported) {
        // No title, as no report prints it; listed so that the steps multiply to the total.
        steps.push_back({{"title", nullptr},
                         {"symbol", "M"},
                         {"reported", false},
                         {"rows", jsonRows(unreportedDivision())}});
    }
    const FloatJson total = {
        {"title", "Transformacion Total "},
        {"symbol", runningProductName(n, n.stepCount, n.divisionUnreported)},
        {"rows", jsonRows(n.total)}};
    // The library writes every piece; the layout only puts one step on a line, where
    // dump(2) would give each number a line of its own.
    std::string t = "{\n  \"view\": " + viewJson.dump() + ",\n";
    // The library writes an enum as its underlying integer, so kind is a bare number, while the
    // method name below becomes a quoted string.
    t += "  \"kind\": " + FloatJson(kind).dump() + ",\n";
    t += "  \"method\": " + FloatJson(methodName(method)).dump() + ",\n";
    t += "  \"steps\": [\n";
    for (size_t i = 0; i < steps.size(); ++i) {
        // JSON allows no trailing comma, so the last step ends with a line break alone.
        t += "    " + steps[i].dump() + (i + 1 < steps.size() ? ",\n" : "\n");
    }
    t += "  ],\n  \"total\": " + total.dump() + "\n}\n";
    return t;
}

std::string latexOpenGlReport(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    // Settled before anything reads kind, so the heading, the OpenGL matrices and the textbook
    // steps agree: a kind of 7 is worked and labelled as 3.
    kind = reportedKind(kind);
    const OpenGlView gl = openGlView(view, kind);
    ViewNormalization textbook;
    // N is the textbook's total whatever method was asked for, since the bridge F starts from the
    // textbook's canonical volume; method appears only in the heading.
    buildTextbookNormalization(view, kind, textbook);
    const LookAtArguments& a = gl.camera;
    const ClipBox& b = gl.box;
    std::string t = formatText(
        // TRANSLATORS: a LaTeX comment line; keep the %% that starts it.
        _("%% view-steps, OpenGL's terms, kind %d, %s method (the bridge is the textbook's); "
          "needs \\usepackage{amsmath}\n"),
        static_cast<int>(kind), methodName(method));
    t += "% gluLookAt(" + reportDigits(a.eye.x) + ", " + reportDigits(a.eye.y) + ", " +
         reportDigits(a.eye.z) + ", " + reportDigits(a.center.x) + ", " +
         reportDigits(a.center.y) + ", " + reportDigits(a.center.z) + ", " +
         reportDigits(a.up.x) + ", " + reportDigits(a.up.y) + ", " + reportDigits(a.up.z) + ")\n";
    t += std::string("% ") + (gl.perspective ? "glFrustum(" : "glOrtho(") + reportDigits(b.left) +
         ", " + reportDigits(b.right) + ", " + reportDigits(b.bottom) + ", " +
         reportDigits(b.top) + ", " + reportDigits(b.zNear) + ", " + reportDigits(b.zFar) + ")\n";
    t += "\\[ V = " + latexMatrix(gl.view) + " \\]\n";
    // The shear belongs to the parallel product O H V alone; the perspective product is P V, so H
    // is not printed there.
    if (!gl.perspective) t += "\\[ H = " + latexMatrix(gl.shear) + " \\]\n";
    t += std::string("\\[ ") + (gl.perspective ? "P" : "O") + " = " + latexMatrix(gl.clip) +
         " \\]\n";
    const std::string product = gl.perspective ? "P \\, V" : "O \\, H \\, V";
    t += "\\[ " + product + " = " + latexMatrix(gl.product) + " \\]\n";
    t += "\\[ F = " + latexMatrix(gl.bridge) + " \\]\n";
    t += "\\[ N = " + latexMatrix(textbook.total) + " \\]\n";
    // Ties both routes together: the parallel product equals F N outright, the perspective one
    // only after the factor gl.scale, which homogeneous coordinates divide out again.
    t += "\\[ " + product + (gl.perspective ? " = " + reportDigits(gl.scale) + " \\, F \\, N" : " = F \\, N") + " \\]\n";
    return t;
}

std::string jsonOpenGlReport(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method)
{
    kind = reportedKind(kind);
    const OpenGlView gl = openGlView(view, kind);
    ViewNormalization textbook;
    buildTextbookNormalization(view, kind, textbook);
    const ClipBox& b = gl.box;
    const FloatJson lookAt = {{"eye", jsonVector(gl.camera.eye)},
                              {"center", jsonVector(gl.camera.center)},
                              {"up", jsonVector(gl.camera.up)}};
    const FloatJson projection = {
        {"call", gl.perspective ? "glFrustum" : "glOrtho"}, {"left", jsonValue(b.left)},
        {"right", jsonValue(b.right)}, {"bottom", jsonValue(b.bottom)}, {"top", jsonValue(b.top)},
        {"near", jsonValue(b.zNear)}, {"far", jsonValue(b.zFar)}};
    // The key is written in either case, as null when the projection is not perspective or the
    // window does not meet gl.symmetric.applies, so a reader can test the value and not the key's
    // presence.
    const FloatJson perspective =
        gl.perspective && gl.symmetric.applies
            ? FloatJson{{"fovy", jsonValue(gl.symmetric.fovyDegrees)},
                        {"aspect", jsonValue(gl.symmetric.aspect)}}
            : FloatJson(nullptr);
    // Pairs each key with the address of a matrix in gl or textbook, which both outlive the loop
    // below. The order here is the order in the output. Unlike the LaTeX report, shear is listed
    // for perspective kinds too.
    const std::pair<const char*, const Matrix4*> matrices[] = {
        {"view_matrix", &gl.view},    {"shear", &gl.shear},
        {"clip", &gl.clip},           {"projection", &gl.projection},
        {"product", &gl.product},     {"canonical_to_clip", &gl.bridge},
        {"textbook_total", &textbook.total}};
    std::string t = "{\n  \"view\": " + jsonView(view).dump() + ",\n";
    t += "  \"kind\": " + FloatJson(kind).dump() + ",\n";
    t += "  \"method\": " + FloatJson(methodName(method)).dump() + ",\n";
    t += "  \"bridge_method\": \"textbook\",\n";
    t += "  \"look_at\": " + lookAt.dump() + ",\n";
    t += "  \"projection_call\": " + projection.dump() + ",\n";
    t += "  \"glu_perspective\": " + perspective.dump() + ",\n";
    for (const auto& [name, m] : matrices) {
        t += "  " + FloatJson(name).dump() + ": " + jsonRows(*m).dump() + ",\n";
    }
    t += "  \"scale\": " + FloatJson(jsonValue(gl.scale)).dump() + ",\n";
    t += "  \"corners\": [\n";
    // Each corner pairs a point of the canonical volume with its OpenGL counterpart, taken from
    // the same textbook and gl values printed above, so a reader can check the bridge by points as
    // well as by matrices.
    const auto corners = bridgedCorners(view, kind, textbook, gl);
    for (size_t i = 0; i < corners.size(); ++i) {
        const FloatJson corner = {{"canonical", jsonPoint(corners[i].canonical)},
                                  {"ndc", jsonPoint(corners[i].ndc)}};
        t += "    " + corner.dump() + (i + 1 < corners.size() ? ",\n" : "\n");
    }
    // The corners are the last key, so the array closes with no comma after it.
    return t + "  ]\n}\n";
}
