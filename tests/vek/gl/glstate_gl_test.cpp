/*
 * Compares the library's matrices, cameras, state savers, lights, fog and material with what GL
 * reports after the same operations. The matrix and camera tests read GL's matrices back and hold
 * them against the library's own copy; the saver tests change state in an inner scope and look at
 * it once the scope has ended. The light tests follow which GL light each Light object uses, and
 * for packed lights also compare rendered pixels. All tests share one GL context, so several end
 * by resetting matrices, and lights are released by destroying their objects.
 */
#include "gl_window.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "vek/camera.h"
#include "vek/glstate.h"
#include "vek/light.h"

using namespace vek;

namespace {

// Takes a query name such as GL_MODELVIEW_MATRIX, not a matrix mode.
matrix44 glMatrix(GLenum which)
{
    matrix44 m;
    glGetFloatv(which, m.m);
    return m;
}

// With eps 0 the elements must be exactly equal, which the saver tests rely on.
void expectMatrixNear(const matrix44& a, const matrix44& b, float eps)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

} // namespace

class GLStateTest : public GLTest {};

TEST_F(GLStateTest, MatrixOperationsMatchGlCommands)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, -2, 7);
    glRotatef(30, 1, 0, 0);
    glRotatef(-75, 0, 1, 0);
    glRotatef(120, 0, 0, 1);
    glScalef(2, 0.5f, 3);
    matrix44 m;
    // The chain follows the order of the GL calls above, so in both the scale acts on a vertex
    // first and the translation last.
    m.translate(3, -2, 7).rotateX(30).rotateY(-75).rotateZ(120).scale(2, 0.5f, 3);
    expectMatrixNear(m, glMatrix(GL_MODELVIEW_MATRIX), 1e-5f);

    glLoadMatrixf(m.m);
    matrix44 n;
    n.rotateZ(15).translate(1, 1, 0);
    glMultMatrixf(n.m);
    // glMultMatrixf makes n act on a vertex before the matrix already loaded; the library writes
    // that product as n * m, with the first to act on the left.
    expectMatrixNear(n * m, glMatrix(GL_MODELVIEW_MATRIX), 1e-5f);
    glLoadIdentity();
}

TEST_F(GLStateTest, CamerasKeepCopyEqualToGl)
{
    setViewport(0, 0, 640, 480);
    PerspectiveCamera p;
    p.setPosition(vector4(30, 40, 200));
    p.setTarget(vector4(-10, 5, 0));
    p.apply();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expectMatrixNear(viewState().modelview, glMatrix(GL_MODELVIEW_MATRIX), 1e-4f);
    expectMatrixNear(viewState().projection, glMatrix(GL_PROJECTION_MATRIX), 1e-5f);

    // gluProject on the GL matrices agrees with the copy.
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // The points lie on different sides of the target and at different depths, so an error in a
    // single axis shows up.
    for (const vector4& obj : {vector4(0, 0, 0), vector4(25, -13, 40), vector4(-60, 10, -300)}) {
        GLdouble x, y, z;
        ASSERT_TRUE(gluProject(obj.x, obj.y, obj.z, mv, pr, vp, &x, &y, &z));
        vector4 w;
        ASSERT_TRUE(project(obj, w));
        // x and y are in pixels and may differ by a hundredth; z is a depth between 0 and 1 for
        // points inside the view, so its tolerance is much tighter.
        EXPECT_NEAR(w.x, x, 1e-2);
        EXPECT_NEAR(w.y, y, 1e-2);
        EXPECT_NEAR(w.z, z, 1e-5);
    }

    OrthographicCamera o;
    o.setScreen(0, 640, 480, 0);
    o.apply();
    expectMatrixNear(viewState().projection, glMatrix(GL_PROJECTION_MATRIX), 1e-6f);
    expectMatrixNear(viewState().modelview, glMatrix(GL_MODELVIEW_MATRIX), 1e-5f);
}

TEST_F(GLStateTest, SaversRestoreGlMatricesAndMode)
{
    // The matrices and viewport start from values other than identity and the window size, so that
    // restoring them can be told apart from resetting them.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.25f, 0);
    const matrix44 texture = glMatrix(GL_TEXTURE_MATRIX);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 10, 0, -1, 1);
    const matrix44 projection = glMatrix(GL_PROJECTION_MATRIX);
    glViewport(5, 6, 200, 100);
    glMatrixMode(GL_MODELVIEW);
    {
        // Destruction runs in reverse order: screen, state, then t. Each saver must therefore undo
        // its own change on top of what the earlier ones saved.
        MatrixSaver t(GL_TEXTURE_MATRIX);
        ViewStateSaver state;
        glMatrixMode(GL_TEXTURE);
        glRotatef(40, 0, 0, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glViewport(0, 0, 16, 16);
        ScreenMatrixSaver screen(100, 100);
        glMatrixMode(GL_PROJECTION); // the mode at destruction is kept
    }
    GLint mode = 0, vp[4];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    expectMatrixNear(glMatrix(GL_TEXTURE_MATRIX), texture, 0);
    expectMatrixNear(glMatrix(GL_PROJECTION_MATRIX), projection, 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 5);
    EXPECT_EQ(vp[1], 6);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 100);
    // The texture matrix would otherwise stay shifted for later tests in the same context.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Asked by mode (GL_MODELVIEW) as by query (GL_MODELVIEW_MATRIX): the same matrix comes back.
TEST_F(GLStateTest, SaverByModeRestoresTheModelview)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, -580);
    const matrix44 camera = glMatrix(GL_MODELVIEW_MATRIX);
    takeError();
    // GL_MODELVIEW is a value for glMatrixMode, and glGet answers it with GL_INVALID_ENUM. The
    // error check in the loop therefore matters as much as the matrix: a saver has to turn the
    // mode into the query name before it reads.
    for (GLenum which : {GLenum(GL_MODELVIEW), GLenum(GL_MODELVIEW_MATRIX)}) {
        {
            MatrixSaver saver(which);
            glTranslatef(100, 0, 0);
        }
        expectMatrixNear(glMatrix(GL_MODELVIEW_MATRIX), camera, 0);
        EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR)) << which;
    }
    glLoadIdentity();
}

TEST_F(GLStateTest, LightsFogMaterialAndTheNinthLight)
{
    std::vector<std::unique_ptr<Light>> lights;
    // Eight lights take GL_LIGHT0 to GL_LIGHT7 in order of creation, so lights[2] is GL_LIGHT2 and
    // a ninth finds none left.
    for (int i = 0; i < 8; ++i)
        lights.emplace_back(new Light);
    lights[2]->position = vector4(1, 2, 3, 0);
    lights[2]->enable();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    // GL stores the position multiplied by the modelview matrix, which here leaves w alone, so the
    // 0 of a directional light must come back.
    GLfloat pos[4];
    glGetLightfv(GL_LIGHT2, GL_POSITION, pos);
    EXPECT_FLOAT_EQ(pos[3], 0.0f);

    takeError();
    Light ninth;
    ninth.enable(); // no GL call: glEnable(0) would raise GL_INVALID_ENUM
    ninth.disable();
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
    // The ninth light's calls must not have touched the others: lights[2] is still the only one
    // on.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), i == 2 ? GL_TRUE : GL_FALSE) << i;

    // Destroying a light that is on must also turn off its GL light.
    lights[2].reset();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));

    {
        // The fog is switched off by its destructor, hence the scope.
        Fog fog;
        fog.start = 10;
        fog.end = 500;
        fog.enable();
        EXPECT_TRUE(glIsEnabled(GL_FOG));
        GLfloat end = 0;
        glGetFloatv(GL_FOG_END, &end);
        EXPECT_EQ(end, 500.0f);
    }
    EXPECT_FALSE(glIsEnabled(GL_FOG));

    Material m;
    m.shininess = 12;
    m.apply();
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 12.0f);
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// A lit patch of triangles with normals all around, read back.
std::vector<unsigned char> drawLitPatch()
{
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    // Light positions are already stored in eye coordinates, so resetting the modelview here moves
    // the patch but not the lights.
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLES);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            // Eight cells of 0.25 run from -1 to 1. Each gets one triangle over its lower left
            // half, with a normal that varies from corner to corner, so that light direction shows
            // in the shading.
            const float x = -1 + i * 0.25f, y = -1 + j * 0.25f;
            const float corners[3][2] = {{x, y}, {x + 0.25f, y}, {x, y + 0.25f}};
            for (const auto& c : corners) {
                glNormal3f(c[0], c[1], 0.6f);
                glVertex3f(c[0], c[1], 0);
            }
        }
    glEnd();
    glDisable(GL_LIGHTING);
    std::vector<unsigned char> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Light i of three coloured point lights, placed under a turned view.
void placeOn(Light& l, int i)
{
    // GL fixes a light's eye position with the modelview current when the position is set, so the
    // view must be in place before enable is called.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(20.0f + 35.0f * i, 0.3f, 1, 0.2f);
    glTranslatef(0.1f * i, -0.2f, 0.5f);
    l.position = vector4(0.7f - 0.6f * i, 0.4f * i - 0.3f, 1.5f, 1);
    const float colours[3][4] = {{0.6f, 0.1f, 0.1f, 1}, {0.1f, 0.5f, 0.2f, 1}, {0.2f, 0.1f, 0.7f, 1}};
    std::copy(colours[i], colours[i] + 4, l.diffuse);
    l.ambient[0] = 0.05f * i;
    l.linearAttenuation = 0.1f * i;
    l.enable();
    // The view is gone from here on. A packed light that later moves to another GL light must keep
    // the eye position it got above instead of being placed again under identity.
    glLoadIdentity();
}

} // namespace

// Packed lights go to the lowest GL lights after the fixed ones in their
// entries' order and draw as they would on their own; the fixed ones keep
// theirs, on or off.
TEST_F(GLStateTest, PackedLightsDrawAsOnTheirOwnLights)
{
    glDisable(GL_DEPTH_TEST);
    // Reference pictures, drawn with lights 1, 4 and 6 on GL lights of the same numbers, then
    // without light 4. The inner scope frees all eight GL lights before the packed set is made.
    std::vector<unsigned char> own, ownWithout;
    {
        std::vector<std::unique_ptr<Light>> lights;
        for (int i = 0; i < 8; ++i)
            lights.emplace_back(new Light);
        placeOn(*lights[1], 0);
        placeOn(*lights[4], 1);
        placeOn(*lights[6], 2);
        own = drawLitPatch();
        lights[4]->disable();
        ownWithout = drawLitPatch();
    }
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 8; ++i) {
        lights.emplace_back(new Light);
        // Entries 0 and 1 stay fixed on GL_LIGHT0 and GL_LIGHT1, so the places for packed lights
        // begin at GL_LIGHT2.
        lights.back()->setPacked(i >= 2);
    }
    // The fixed light's place is kept while it is off.
    placeOn(*lights[6], 2);
    EXPECT_EQ(lights[6]->getId(), static_cast<GLenum>(GL_LIGHT2));
    placeOn(*lights[1], 0);
    // Entry order decides, not the order of enabling: entry 4 takes GL_LIGHT2 and pushes entry 6,
    // enabled earlier, on to GL_LIGHT3.
    placeOn(*lights[4], 1);
    EXPECT_EQ(lights[1]->getId(), static_cast<GLenum>(GL_LIGHT1));
    EXPECT_EQ(lights[4]->getId(), static_cast<GLenum>(GL_LIGHT2));
    EXPECT_EQ(lights[6]->getId(), static_cast<GLenum>(GL_LIGHT3));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), i >= 1 && i <= 3 ? GL_TRUE : GL_FALSE) << i;
    // The pixels must match byte for byte although entries 4 and 6 now draw from GL_LIGHT2 and
    // GL_LIGHT3.
    EXPECT_TRUE(drawLitPatch() == own);

    // Switching off entry 4 closes the gap at once: entry 6 moves down to GL_LIGHT2 and GL_LIGHT3
    // goes off.
    lights[4]->disable();
    EXPECT_EQ(lights[6]->getId(), static_cast<GLenum>(GL_LIGHT2));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), i == 1 || i == 2 ? GL_TRUE : GL_FALSE) << i;
    EXPECT_TRUE(drawLitPatch() == ownWithout);

    // A light never on leaves the packed one on its GL light on; the fixed
    // one off moves nothing; gone, it lets the next change move them down.
    lights[2].reset();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    lights[1]->disable();
    EXPECT_EQ(lights[6]->getId(), static_cast<GLenum>(GL_LIGHT2));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    // Only entry 0 is still fixed, so packed places now start at GL_LIGHT1. Enabling entry 5
    // applies this: it takes GL_LIGHT1, and entry 6, next in order, is on GL_LIGHT2.
    lights[1].reset();
    placeOn(*lights[5], 1);
    EXPECT_EQ(lights[5]->getId(), static_cast<GLenum>(GL_LIGHT1));
    EXPECT_EQ(lights[6]->getId(), static_cast<GLenum>(GL_LIGHT2));
    // These two are the last lights on, so afterwards every GL light must be off.
    lights[5].reset();
    lights[6].reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_EQ(takeError(), static_cast<GLenum>(GL_NO_ERROR));
}
