// Drawing layouts: corner colours on screen, the placeholder of a texture that
// could not be loaded, and the removal of finished objects at draw.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "arcade/frontend/layout/jl_layout.h"
#include "tests/arcade/frontend/layout/layout_fixture.h"
#include "tests/support/gl/gl_context.h"

namespace {

class LayoutDraw : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!openGLWindow(why)) GTEST_SKIP() << why;
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 640, 480, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Pixel at window coordinates with y downwards.
    std::vector<uint8_t> pixel(int x, int y)
    {
        std::vector<uint8_t> p(4);
        glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
};

const char* kLayout =
    "ldt version 7\ntexture \"no-such-picture.png\"\nscene length 30 {\n"
    " node untextured \"red\" {\n range 0 30\n form rect\n rect 0 0 100 100\n colour 0 255 0 0 255\n sprite 0 show 3\n }\n"
    " node textured \"missing\" {\n range 0 30\n form rect\n rect 200 0 300 100\n sprite 0 show 3 tex 0\n }\n"
    " node untextured \"later\" {\n range 0 30\n form rect\n rect 400 0 500 100\n colour 0 0 0 255 255\n"
    " sprite 10 show 2\n }\n}\n";

TEST_F(LayoutDraw, CornersColoursAndThePlaceholderOfAMissingTexture)
{
    const auto bytes = compileLayout(kLayout);
    JlLayoutImpl impl;
    impl.SetTextureDir("/nonexistent");
    ASSERT_TRUE(impl.BindBuffer(bytes.data(), bytes.size()));
    JlLayoutObj* obj = impl.CreateObject();
    obj->SetPos(20, 10);

    impl.Draw(0);  // not ready: nothing drawn, nothing removed
    EXPECT_EQ(pixel(70, 60)[0], 0);
    for (int i = 0; i < 5 && !impl.IsReady(); ++i) impl.Update();
    ASSERT_TRUE(impl.IsReady());
    obj->SetSceneAndStart(0);
    impl.Draw(0);
    glFinish();
    EXPECT_EQ(pixel(70, 60), (std::vector<uint8_t>{255, 0, 0, 255}));
    // magenta and black checks where the texture is missing
    bool magenta = false, black = false;
    for (int x = 222; x < 318; x += 3) {
        const auto p = pixel(x, 50);
        magenta |= p[0] > 200 && p[1] < 40 && p[2] > 200;
        black |= p[0] < 40 && p[1] < 40 && p[2] < 40;
    }
    EXPECT_TRUE(magenta);
    EXPECT_TRUE(black);
    EXPECT_EQ(pixel(470, 50)[2], 0);  // not shown before frame 10
    for (int i = 0; i < 10; ++i) impl.Advance(1);
    impl.Advance(1);  // the primitive of frame 10
    impl.Draw(0);
    glFinish();
    EXPECT_EQ(pixel(470, 50)[2], 255);
    EXPECT_EQ(takeGLError(), 0u);

    for (int i = 0; i < 30; ++i) impl.Advance(1);
    EXPECT_EQ(obj->State(), JlLayoutObj::kFinished);
    glClear(GL_COLOR_BUFFER_BIT);
    impl.Draw(0);  // removes the finished object without drawing it
    glFinish();
    EXPECT_EQ(pixel(70, 60)[0], 0);
    EXPECT_EQ(obj->State(), JlLayoutObj::kStopped);
    EXPECT_EQ(obj->RefCount(), 1);
    impl.ReleaseObject(obj);
}

}  // namespace
