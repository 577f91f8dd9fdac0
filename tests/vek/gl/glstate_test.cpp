// CPU-side state of the GL wrappers; runs without a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "vek/camera.h"
#include "vek/fbo.h"
#include "vek/glstate.h"
#include "vek/light.h"

using namespace vek;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test, so the caller runs on; it
// also keeps w from being compared when project() gives no result.
void expectWindow(const vector4& obj, float x, float y, float eps = 1e-3f)
{
    vector4 w;
    ASSERT_TRUE(project(obj, w));
    EXPECT_NEAR(w.x, x, eps);
    EXPECT_NEAR(w.y, y, eps);
}

// Compares exactly, with no tolerance, because a saver must hand back the very values it saved. A
// NaN element would make a matrix differ even from itself.
bool sameMatrix(const matrix44& a, const matrix44& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

} // namespace

TEST(GLState, NoContextInUnitTests)
{
    EXPECT_FALSE(hasGLContext());
}

TEST(GLState, ScreenSaverMapsPixelsAndRestores)
{
    setViewport(0, 0, 800, 600);
    PerspectiveCamera camera;
    camera.apply();
    const matrix44 modelview = viewState().modelview;
    const matrix44 projection = viewState().projection;
    {
        ScreenMatrixSaver screen(800, 600);
        // Window y grows upwards: the top-left pixel is at y = 600.
        expectWindow(vector4(0, 0, 0), 0, 600);
        expectWindow(vector4(800, 600, 0), 800, 0);
        expectWindow(vector4(400, 150, 0), 400, 450);
    }
    EXPECT_TRUE(sameMatrix(viewState().modelview, modelview));
    EXPECT_TRUE(sameMatrix(viewState().projection, projection));
}

TEST(GLState, PerspectiveProjectionFromCopy)
{
    setViewport(0, 0, 640, 480);
    PerspectiveCamera camera; // eye (0, 0, 100), 60 degrees, aspect 4/3
    camera.apply();
    expectWindow(vector4(0, 0, 0), 320, 240);
    // Half the height seen at distance 100 with a 60 degree opening: 100 * tan(30) is about 57.7,
    // so this point falls on the upper window edge. Times the aspect of 4/3 it is about 77, which
    // reaches the left edge.
    const float halfHeight = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    expectWindow(vector4(0, halfHeight, 0), 320, 480);
    expectWindow(vector4(-halfHeight * camera.aspect, 0, 0), 0, 240);
    // Further away projects closer to the centre.
    vector4 nearer, farther;
    // Both points have x = 10, at distances 100 and 200 from the eye: the offset from the centre
    // at 320 halves from about 41.6 pixels to 20.8.
    ASSERT_TRUE(project(vector4(10, 0, 0), nearer));
    ASSERT_TRUE(project(vector4(10, 0, -100), farther));
    EXPECT_GT(nearer.x, farther.x);
    EXPECT_LT(nearer.z, farther.z);
    // A point in the eye's plane has no projection.
    vector4 w;
    EXPECT_FALSE(project(vector4(5, 0, 100), w));

    // The eye moves with the camera.
    camera.setPosition(vector4(50, 0, 100));
    camera.setTarget(vector4(50, 0, 0));
    camera.apply();
    expectWindow(vector4(50, 0, 0), 320, 240);
}

TEST(GLState, SaversRestoreTheCopy)
{
    matrix44 a, b;
    a.translate(1, 2, 3);
    b.rotateY(45);
    loadMatrix(GL_MODELVIEW, a);
    loadMatrix(GL_TEXTURE, a);
    setViewport(1, 2, 300, 200);
    {
        ViewStateSaver state;
        // Takes the query name GL_TEXTURE_MATRIX, while getMode() answers with GL_TEXTURE, the
        // mode loadMatrix() is given.
        MatrixSaver texture(GL_TEXTURE_MATRIX);
        EXPECT_EQ(texture.getMode(), static_cast<GLenum>(GL_TEXTURE));
        loadMatrix(GL_MODELVIEW, b);
        loadMatrix(GL_PROJECTION, b);
        loadMatrix(GL_TEXTURE, b);
        setViewport(0, 0, 10, 10);
    }
    EXPECT_TRUE(sameMatrix(viewState().modelview, a));
    EXPECT_TRUE(sameMatrix(viewState().texture, a));
    const GLint* v = viewState().viewport;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 300);
    EXPECT_EQ(v[3], 200);
    // The state is global and outlives the test, so the texture matrix must not be left at a.
    loadMatrix(GL_TEXTURE, matrix44());
}

TEST(Light, TableOfEight)
{
    ASSERT_EQ(Light::countInUse(), 0);
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 8; ++i) {
        lights.emplace_back(new Light);
        EXPECT_EQ(lights.back()->getId(), static_cast<GLenum>(GL_LIGHT0 + i));
    }
    // With all eight slots taken a light still constructs, but it gets id 0, ignores enable() and
    // is not counted.
    Light ninth;
    EXPECT_EQ(ninth.getId(), 0u);
    ninth.enable();
    EXPECT_FALSE(ninth.isEnabled());
    EXPECT_EQ(Light::countInUse(), 8);

    lights[3].reset();
    EXPECT_EQ(Light::countInUse(), 7);
    // Slot 3 is the only free one, so the new light must reuse it. After clear() it is the only
    // light counted, as the ninth never got a slot.
    Light again;
    EXPECT_EQ(again.getId(), static_cast<GLenum>(GL_LIGHT3));
    lights.clear();
    EXPECT_EQ(Light::countInUse(), 1);
}

TEST(FrameBufferObject, PowerOfTwoAllocation)
{
    // Each side is rounded up to a power of two on its own, with 16 as the least: 17 becomes 32,
    // 16 stays, and 1 becomes 16.
    struct Case {
        int w, h, allocW, allocH;
    } cases[] = {{640, 480, 1024, 512}, {10, 10, 16, 16}, {16, 17, 16, 32}, {320, 240, 512, 256}, {1, 1024, 16, 1024}};
    FrameBufferObject::forceNonPowerOfTwo(0);
    for (const Case& c : cases) {
        FrameBufferObject fbo(c.w, c.h, GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(fbo.getWidth(), c.allocW) << c.w;
        EXPECT_EQ(fbo.getHeight(), c.allocH) << c.h;
        EXPECT_EQ(fbo.getRequestedWidth(), c.w);
        EXPECT_EQ(fbo.getRequestedHeight(), c.h);
    }
    FrameBufferObject::forceNonPowerOfTwo(1);
    FrameBufferObject exact(640, 480, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(exact.getWidth(), 640);
    EXPECT_EQ(exact.getHeight(), 480);
    // The setting is static and would carry over into later tests, so a forced value must not stay
    // behind.
    FrameBufferObject::forceNonPowerOfTwo(-1);
}

TEST(FrameBufferObject, BindKeepsViewportCopy)
{
    FrameBufferObject::forceNonPowerOfTwo(1);
    FrameBufferObject outer(320, 240, GL_COLOR_BUFFER_BIT), inner(64, 32, GL_COLOR_BUFFER_BIT);
    FrameBufferObject::forceNonPowerOfTwo(-1);
    setViewport(0, 0, 800, 600);
    const GLint* v = viewState().viewport;
    outer.bind();
    EXPECT_EQ(v[2], 320);
    inner.bind();
    EXPECT_EQ(v[2], 64);
    EXPECT_EQ(v[3], 32);
    // Unbinding goes in reverse order: inner gives back outer's 320 x 240, and outer then gives
    // back the 800 x 600 set at the start.
    inner.unbind();
    EXPECT_EQ(v[2], 320);
    EXPECT_EQ(v[3], 240);
    outer.unbind();
    EXPECT_EQ(v[2], 800);
    EXPECT_EQ(v[3], 600);
}

TEST(ViewFrustum, ShapeForStraightAheadCamera)
{
    ViewFrustum f;
    f.build(vector4(0, 0, -1), vector4(0, 0, 0), vector3(0, 1, 0), 1, 2000, 60, 4.0f / 3.0f);
    // The sides lean 30 degrees from the view axis, so the lower side has the outward normal (0,
    // -cos 30, sin 30) = (0, -0.866, 0.5).
    EXPECT_NEAR(f.n1.x, 0.0f, 1e-6f);
    EXPECT_NEAR(f.n1.y, -0.866f, 1e-3f);
    EXPECT_NEAR(f.n1.z, 0.5f, 1e-3f);
    EXPECT_NEAR(f.n2.y, 0.866f, 1e-3f);
    EXPECT_LT(f.n3.x, 0.0f); // left
    EXPECT_GT(f.n4.x, 0.0f); // right
    ASSERT_EQ(f.getVertices().size(), 5u);
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(f.vertices[i].z, 0.0f) << i;
    EXPECT_GT(f.vertices[1].x, 0.0f);
    EXPECT_GT(f.vertices[1].y, 0.0f);
    const Box& box = f.getBoundingBox();
    for (const vector4& v : f.vertices) {
        EXPECT_LE(box.min.x, v.x);
        EXPECT_LE(box.min.z, v.z);
        EXPECT_GE(box.max.y, v.y);
        EXPECT_GE(box.max.z, v.z);
    }
    // Triangle normals point out of the pyramid.
    const vector4 inside(0, 0, -100);
    for (std::size_t t = 0; t < 6; ++t) {
        const vector4& v0 = f.vertices[f.indices[3 * t]];
        EXPECT_LT(dot(f.normals[t], inside) - dot(f.normals[t], v0), 0.0f) << "triangle " << t;
    }
}

TEST(ViewFrustum, SpheresInAndOutOfView)
{
    PerspectiveCamera camera;
    camera.setPosition(vector4(0, 0, 0));
    camera.setTarget(vector4(0, 0, -1));
    camera.setZFar(2000);
    ViewFrustum& f = camera.getViewFrustum();
    // At distance 500 the view reaches 500 * tan(30), about 289, up and 385 sideways, so 600 and
    // -1000 lie outside. The first sphere is far from every side and must still hit: the frustum
    // counts as a solid volume.
    struct Case {
        vector4 centre;
        bool hit;
    } cases[] = {
        {vector4(0, 0, -500), true},
        {vector4(100, -100, -300), true},
        {vector4(0, 0, 500), false},     // behind the eye
        {vector4(-1000, 0, -500), false}, // left of the view
        {vector4(0, 600, -500), false},  // above the view
    };
    for (const Case& c : cases) {
        SimplePointCollisionModel s(c.centre, 1.0f);
        CollisionDetector d;
        EXPECT_EQ(d.detect(&s, &f), c.hit) << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    }
}

TEST(PerspectiveCamera, FrustumRebuiltOnlyAfterSetters)
{
    PerspectiveCamera camera;
    ViewFrustum& f = camera.getViewFrustum();
    EXPECT_EQ(f.vertices[0].z, 100.0f);
    // Plants a mark that a rebuild would overwrite; it has to survive a plain get.
    f.vertices[0].x = 1234.0f;
    camera.getViewFrustum();
    EXPECT_EQ(f.vertices[0].x, 1234.0f);
    // 60 is already the default, so a setter forces a rebuild even when the value does not change.
    camera.setFovy(60);
    camera.getViewFrustum();
    EXPECT_EQ(f.vertices[0].x, 0.0f);
    camera.setPosition(vector4(5, 0, 100));
    EXPECT_EQ(camera.getViewFrustum().vertices[0].x, 5.0f);
}

TEST(PerspectiveCamera, Defaults)
{
    PerspectiveCamera p;
    std::uint32_t bits;
    // Compared by bits, since 4.0f / 3.0f rounds to 0x3faaaaab, one step above this default.
    std::memcpy(&bits, &p.aspect, sizeof bits);
    EXPECT_EQ(bits, 0x3faaaaaau);
    EXPECT_EQ(p.fovy, 60.0f);
    EXPECT_EQ(p.eye.z, 100.0f);
    EXPECT_EQ(p.zFar, 1000.0f);
    OrthographicCamera o;
    EXPECT_EQ(o.zNear, -1.0f);
    EXPECT_EQ(o.bottom, 100.0f);
}
