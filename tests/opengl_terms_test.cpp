// The view in OpenGL's terms against the real libraries: gluLookAt, glFrustum and glOrtho
// of Mesa's GLU and GL on a private Xvfb display, read back with glGetFloatv, and glm's
// lookAt, frustum and ortho; then the bridge, P·V = scale·F·N with N the textbook's total,
// and the corners through both, on the built-in view, the teaching views and exercises of
// every kind.
#include "example_views.h"
#include "exercise.h"
#include "opengl_terms.h"
#include "stages.h"
#include "viewfile.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

// After gtest, whose names X's macros (None, Bool) would take.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    ViewSpec view;
    ProjectionKind kind;
};

// The teaching views in every kind, and forty exercises of each kind, both methods' seeds.
std::vector<Case> cases()
{
    std::vector<Case> all;
    const std::pair<const char*, ViewSpec> examples[] = {{"house", example_views::HOUSE},
                                                         {"oblique", example_views::OBLIQUE},
                                                         {"above", example_views::ABOVE}};
    for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        for (const auto& [name, view] : examples) {
            all.push_back({std::string(name) + " kind " + std::to_string(kind), view, kind});
        }
        for (uint32_t seed = 0; seed < 40; ++seed) {
            const NormalizationMethod method =
                seed % 2 ? NormalizationMethod::Textbook : NormalizationMethod::Documented;
            const ViewReading r = parseViewText(exerciseViewFile(seed, kind, method), "exercise");
            EXPECT_TRUE(r.errors.empty());
            all.push_back({"exercise " + std::to_string(seed) + " kind " + std::to_string(kind),
                           r.settings.view, kind});
        }
    }
    return all;
}

// |a|·|b|, element by element: the sum of the magnitudes of the terms of each element of
// a·b, which bounds the rounding a float product gathers.
Matrix4 magnitudeProduct(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += std::fabs(a.e[4 * r + k]) * std::fabs(b.e[4 * k + c]);
            out.e[4 * r + c] = static_cast<float>(sum);
        }
    }
    return out;
}

// The magnitudes behind each element of lookAt's V = Rl·T(-eye), P and P·V: a translation
// sums terms as large as the eye's coordinates, however small it comes out.
struct Magnitudes {
    Matrix4 view, projection, product;
};
Magnitudes magnitudes(const OpenGlView& gl)
{
    Matrix4 rotation = gl.view, eye;
    rotation.e[3] = rotation.e[7] = rotation.e[11] = 0;
    translationMatrix(-gl.camera.eye.x, -gl.camera.eye.y, -gl.camera.eye.z, eye);
    Magnitudes m;
    m.view = magnitudeProduct(rotation, eye);
    m.projection = magnitudeProduct(gl.clip, gl.shear);
    m.product = magnitudeProduct(m.projection, m.view);
    return m;
}

// Within float rounding: each element within a few units of float's last place of the
// larger of its terms' magnitudes (bound) and its row's largest element.
void expectSameMatrix(const Matrix4& ours, const float theirs[16], bool theirsColumnMajor,
                      const std::string& what, const Matrix4& bound)
{
    for (int r = 0; r < 4; ++r) {
        double rowScale = 1;
        for (int c = 0; c < 4; ++c) rowScale = std::fmax(rowScale, std::fabs(ours.e[4 * r + c]));
        for (int c = 0; c < 4; ++c) {
            const float t = theirsColumnMajor ? theirs[4 * c + r] : theirs[4 * r + c];
            const double scale = std::fmax(rowScale, bound.e[4 * r + c]);
            EXPECT_NEAR(ours.e[4 * r + c], t, 8 * FLT_EPSILON * scale)
                << what << " element (" << r << ", " << c << ")";
        }
    }
}

// No magnitudes beyond the elements': the frustum and the box, six arguments each.
const Matrix4 ELEMENTS_ONLY{};

Matrix4 transposed(const Matrix4& m)
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.e[4 * c + r] = m.e[4 * r + c];
    }
    return t;
}

// A GL context on a private X server, for the fixed-function matrix stacks.
class GlContext {
public:
    GlContext()
    {
        display_ = XOpenDisplay(server_.display().c_str());
        if (display_ == nullptr) throw std::runtime_error("cannot open the private display");
        int attributes[] = {GLX_RGBA, None};
        XVisualInfo* visual = glXChooseVisual(display_, DefaultScreen(display_), attributes);
        if (visual == nullptr) throw std::runtime_error("no GLX visual");
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(display_, RootWindow(display_, visual->screen),
                                      visual->visual, AllocNone);
        window_ = XCreateWindow(display_, RootWindow(display_, visual->screen), 0, 0, 16, 16, 0,
                                visual->depth, InputOutput, visual->visual, CWColormap, &wa);
        context_ = glXCreateContext(display_, visual, nullptr, True);
        XFree(visual);
        if (context_ == nullptr || !glXMakeCurrent(display_, window_, context_)) {
            throw std::runtime_error("cannot make a GL context current");
        }
    }
    ~GlContext()
    {
        glXMakeCurrent(display_, None, nullptr);
        glXDestroyContext(display_, context_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

private:
    PrivateXServer server_;
    Display* display_ = nullptr;
    Window window_ = 0;
    GLXContext context_ = nullptr;
};

class OpenGlTerms : public testing::Test {
protected:
    static void SetUpTestSuite() { gl_ = new GlContext; }
    static void TearDownTestSuite()
    {
        delete gl_;
        gl_ = nullptr;
    }
    static GlContext* gl_;
};
GlContext* OpenGlTerms::gl_ = nullptr;

void readMatrix(GLenum which, float out[16])
{
    glGetFloatv(which, out);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

TEST_F(OpenGlTerms, LookAtFrustumAndOrthoAreWhatMesaMakes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const OpenGlView ours = openGlView(c.view, c.kind);
        const Magnitudes m = magnitudes(ours);
        const LookAtArguments& a = ours.camera;
        float read[16];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(a.eye.x, a.eye.y, a.eye.z, a.center.x, a.center.y, a.center.z, a.up.x, a.up.y,
                  a.up.z);
        readMatrix(GL_MODELVIEW_MATRIX, read);
        expectSameMatrix(ours.view, read, true, "gluLookAt", m.view);

        const ClipBox& b = ours.box;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (ours.perspective) {
            glFrustum(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar);
        } else {
            glOrtho(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar);
        }
        readMatrix(GL_PROJECTION_MATRIX, read);
        expectSameMatrix(ours.clip, read, true, ours.perspective ? "glFrustum" : "glOrtho",
                         ELEMENTS_ONLY);
        // The oblique shear multiplied on, then the camera: GL's own P and P·V.
        const Matrix4 shear = transposed(ours.shear);
        glMultMatrixf(shear.e);
        readMatrix(GL_PROJECTION_MATRIX, read);
        expectSameMatrix(ours.projection, read, true, "P", m.projection);
        const Matrix4 view = transposed(ours.view);
        glMultMatrixf(view.e);
        readMatrix(GL_PROJECTION_MATRIX, read);
        expectSameMatrix(ours.product, read, true, "P·V", m.product);
        if (ours.symmetric.applies) {
            glLoadIdentity();
            gluPerspective(ours.symmetric.fovyDegrees, ours.symmetric.aspect, b.zNear, b.zFar);
            readMatrix(GL_PROJECTION_MATRIX, read);
            // fovy passes through degrees and a tangent: a few more units of rounding.
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(ours.clip.e[i], read[4 * (i % 4) + i / 4],
                            64 * FLT_EPSILON * std::fmax(1.0f, std::fabs(ours.clip.e[i])))
                    << "gluPerspective element " << i;
            }
        }
    }
}

TEST(OpenGlTermsGlm, LookAtFrustumAndOrthoAreWhatGlmMakes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const OpenGlView ours = openGlView(c.view, c.kind);
        const Magnitudes m = magnitudes(ours);
        const LookAtArguments& a = ours.camera;
        const glm::mat4 view = glm::lookAt(glm::vec3(a.eye.x, a.eye.y, a.eye.z),
                                           glm::vec3(a.center.x, a.center.y, a.center.z),
                                           glm::vec3(a.up.x, a.up.y, a.up.z));
        expectSameMatrix(ours.view, &view[0][0], true, "glm::lookAt", m.view);
        const ClipBox& b = ours.box;
        const glm::mat4 clip =
            ours.perspective ? glm::frustum(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar)
                             : glm::ortho(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar);
        expectSameMatrix(ours.clip, &clip[0][0], true, "glm frustum or ortho", ELEMENTS_ONLY);
        const Matrix4 shear = transposed(ours.shear);
        const glm::mat4 product = clip * glm::make_mat4(shear.e) * view;
        expectSameMatrix(ours.product, &product[0][0], true, "glm P·V", m.product);
    }
}

// P·V and scale·F·N, N the textbook's total, agree element by element; the eight corners
// land on the NDC cube where F puts the canonical volume's, on the same x and y.
TEST(OpenGlTermsBridge, ProductIsTheFixedMapTimesTheTextbookTotal)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ViewNormalization n;
        buildTextbookNormalization(c.view, c.kind, n);
        const OpenGlView gl = openGlView(c.view, c.kind);
        // The scale worked out here: far for the perspective kinds, prp.z - back.
        const double scale = c.kind == PROJ_PARALLEL ? 1.0 : double(c.view.prp.z) - c.view.back;
        EXPECT_NEAR(gl.scale, scale, 1e-6 * std::fabs(scale));
        float fn[16];
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) {
                    sum += double(gl.bridge.e[4 * r + k]) * n.total.e[4 * k + col];
                }
                fn[4 * r + col] = static_cast<float>(scale * sum);
            }
        }
        // The two sides are products of different float steps: apart by a few dozen units
        // of float's last place of the magnitudes their terms sum, not by a slip in a formula.
        const Magnitudes m = magnitudes(gl);
        for (int r = 0; r < 4; ++r) {
            double rowScale = 1;
            for (int col = 0; col < 4; ++col) {
                rowScale = std::fmax(rowScale, std::fabs(fn[4 * r + col]));
            }
            for (int col = 0; col < 4; ++col) {
                const double bound = std::fmax(rowScale, m.product.e[4 * r + col]);
                EXPECT_NEAR(gl.product.e[4 * r + col], fn[4 * r + col], 64 * FLT_EPSILON * bound)
                    << "element (" << r << ", " << col << ")";
            }
        }
        const auto corners = bridgedCorners(c.view, c.kind, n, gl);
        for (size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE("corner " + std::to_string(i));
            const BridgedCorner& k = corners[i];
            // On the cube: (umin, vmin) at (-1, -1) and so on, front at z = -1, back at 1.
            const size_t w = i % 4;
            EXPECT_NEAR(k.ndc.x, (w == 0 || w == 3) ? -1 : 1, 1e-4);
            EXPECT_NEAR(k.ndc.y, w < 2 ? -1 : 1, 1e-4);
            EXPECT_NEAR(k.ndc.z, i < 4 ? -1 : 1, 1e-4);
            EXPECT_NEAR(k.mapped.x, k.ndc.x, 1e-4);
            EXPECT_NEAR(k.mapped.y, k.ndc.y, 1e-4);
            EXPECT_NEAR(k.mapped.z, k.ndc.z, 1e-4);
            // The same x and y as the textbook's: x/-z and y/-z for kind 2, as landed else.
            const double divide = c.kind == PROJ_PERSPECTIVE ? -k.canonical.z : 1.0;
            EXPECT_NEAR(k.ndc.x, k.canonical.x / divide, 1e-4);
            EXPECT_NEAR(k.ndc.y, k.canonical.y / divide, 1e-4);
            // Depth by the fixed map, worked out here: kinds 1 and 3 -2z - 1; kind 2
            // ((zmin - 1)z + 2 zmin) / ((1 + zmin)(-z)).
            const double z = k.canonical.z, zmin = canonicalFrontDepth(c.view);
            const double depth = c.kind == PROJ_PERSPECTIVE
                                     ? ((zmin - 1) * z + 2 * zmin) / ((1 + zmin) * -z)
                                     : -2 * z - 1;
            EXPECT_NEAR(k.ndc.z, depth, 1e-4);
        }
    }
}

// The arguments worked out by hand for the built-in view, kind 3: prp (0, 25, 28.2) from
// vrp (16, 0, 54) with u = (1, 0, -1)/√2, v = (0, 1, 0), n = (1, 0, 1)/√2.
TEST(OpenGlTermsBridge, BuiltInViewArgumentsWorkedByHand)
{
    const OpenGlView gl = openGlView(example_views::HOUSE, PROJ_PERSPECTIVE_TO_PARALLEL);
    const double h = 28.2 / std::sqrt(2.0);
    EXPECT_NEAR(gl.camera.eye.x, 16 + h, 1e-5);
    EXPECT_NEAR(gl.camera.eye.y, 25, 1e-5);
    EXPECT_NEAR(gl.camera.eye.z, 54 + h, 1e-5);
    EXPECT_NEAR(gl.camera.center.x, 16 + h - 1 / std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(gl.camera.center.z, 54 + h - 1 / std::sqrt(2.0), 1e-5);
    EXPECT_EQ(gl.camera.up.y, 1.0f);
    // near = 28.2 + 1, far = 28.2 + 30; the window (-20..20, -5..35) less prp (0, 25)
    // scaled by near / 28.2.
    const double onNear = 29.2 / 28.2;
    EXPECT_NEAR(gl.box.zNear, 29.2, 1e-5);
    EXPECT_NEAR(gl.box.zFar, 58.2, 1e-5);
    EXPECT_NEAR(gl.box.left, -20 * onNear, 1e-5);
    EXPECT_NEAR(gl.box.right, 20 * onNear, 1e-5);
    EXPECT_NEAR(gl.box.bottom, -30 * onNear, 1e-5);
    EXPECT_NEAR(gl.box.top, 10 * onNear, 1e-5);
    EXPECT_FALSE(gl.symmetric.applies);  // the window is off centre vertically
    // The oblique view in kind 1: DOP = CW - prp = (2, 2, 0) - (-10, -10, 24) = (12, 12, -24),
    // so the shear adds z/2 to x and y, and the box is the window about its centre.
    const OpenGlView oblique = openGlView(example_views::OBLIQUE, PROJ_PARALLEL);
    EXPECT_EQ(oblique.shear.e[2], 0.5f);
    EXPECT_EQ(oblique.shear.e[6], 0.5f);
    EXPECT_EQ(oblique.box.left, -16.0f);
    EXPECT_EQ(oblique.box.top, 16.0f);
    EXPECT_EQ(oblique.box.zNear, 23.0f);
    EXPECT_EQ(oblique.box.zFar, 50.0f);
    // A window centred before the eye: gluPerspective would do, fovy 2·atan(top/near).
    ViewSpec centred = example_views::HOUSE;
    centred.window = {-20, 20, 5, 45};
    const OpenGlView symmetric = openGlView(centred, PROJ_PERSPECTIVE);
    EXPECT_TRUE(symmetric.symmetric.applies);
    EXPECT_NEAR(symmetric.symmetric.fovyDegrees, 2 * std::atan(20 / 28.2) * 180 / M_PI, 1e-4);
    EXPECT_NEAR(symmetric.symmetric.aspect, 1.0, 1e-6);
}
