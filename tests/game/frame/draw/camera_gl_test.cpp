/*
 * Draws into a real OpenGL window and reads pixels and textures back to check the frame copies,
 * the chain gauge and the screen quad. The fixture opens the window and sets a plain GL state;
 * tests that make frame copies then install a SizeConfig, which decides the texture sizes.
 * FrameCopies is driven as a game would drive it, with a frame number for each request and
 * keepShown before each swap. Rows run from the bottom in textures and from the top in the pixel
 * helper.
 */
#include <gtest/gtest.h>
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <mutex>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/draw/vertexbuffer.h"
#include "tests/support/gl/gl_context.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

// The smallest config that can be installed. The one setting that matters here is whether textures
// may have sizes other than powers of two.
class SizeConfig : public IConfig {
public:
    explicit SizeConfig(bool anySize) { npotTextures = anySize; }
    bool save() override { return false; }
    void load() override {}
    std::mutex& getData() override { return lock; }
};

class FrameGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // A fatal failure in SetUp keeps the test body from running, so no GL call is made there
        // without a context.
        ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
        vek::setViewport(0, 0, 640, 480);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        takeGLError();
    }
    // The installed config is a local of the test body and is gone by now, so the pointer to it
    // must not stay for the next test.
    void TearDown() override { setResourceConfig(nullptr); }

    // glClear obeys the scissor box, which drawQuarters uses to fill parts of the window.
    static void clearTo(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // RGBA of a window pixel of the back buffer, y counted from the top.
    static std::vector<unsigned char> pixel(int x, int y)
    {
        std::vector<unsigned char> p(4);
        glReadBuffer(GL_BACK);
        // GL counts rows from the bottom, so row 0 from the top is 479 here.
        glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // Fetches the whole texture and picks one texel, with y counted from the bottom. In a texture
    // 1024 wide, (10, 10) starts at byte (10 * 1024 + 10) * 4 = 41000.
    static std::vector<unsigned char> texel(FrameBuffer* fb, int x, int y)
    {
        std::vector<unsigned char> img(static_cast<size_t>(fb->getTextureWidth()) * fb->getTextureHeight() * 4);
        fb->bind();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
        fb->unbind();
        const size_t i = (static_cast<size_t>(y) * fb->getTextureWidth() + x) * 4;
        return {img[i], img[i + 1], img[i + 2], img[i + 3]};
    }
};

} // namespace

TEST_F(FrameGL, CopySizesFollowTheAnySizeSetting)
{
    struct Case {
        bool anySize;
        int w, h;
    };
    // 640 x 480 either rounds up to the powers of two 1024 x 512 or stays as it is. The picture
    // size reported by getWidth and getHeight is the same in both cases.
    for (const Case& c : {Case{false, 1024, 512}, Case{true, 640, 480}}) {
        SizeConfig config(c.anySize);
        setResourceConfig(&config);
        FrameBuffer fb(GL_BACK);
        EXPECT_EQ(fb.getWidth(), 640);
        EXPECT_EQ(fb.getHeight(), 480);
        EXPECT_EQ(fb.getTextureWidth(), c.w);
        EXPECT_EQ(fb.getTextureHeight(), c.h);
        fb.bind();
        GLint w = 0, h = 0;
        // Asks GL for the size it really allocated, so the getters aren't checked against
        // themselves.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        fb.unbind();
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(FrameGL, AtMostOneCopyPerFrame)
{
    SizeConfig config(false);
    setResourceConfig(&config);
    FrameCopies copies;
    clearTo(1, 0, 0);
    FrameBuffer* fb = copies.getBack(5);
    EXPECT_EQ(texel(fb, 10, 10)[0], 255);
    // The window turns blue within frame 5. A second request for that frame must return the red
    // copy untouched, and the first request of frame 6 must refresh the same buffer.
    clearTo(0, 0, 1);
    EXPECT_EQ(copies.getBack(5), fb);
    EXPECT_EQ(texel(fb, 10, 10)[0], 255) << "copied twice in one frame";
    copies.getBack(6);
    EXPECT_EQ(texel(fb, 10, 10)[0], 0);
    EXPECT_EQ(texel(fb, 10, 10)[2], 255);
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

// The front copy is the picture the last swap showed when a Game frame first
// reads it, kept while drawings read it; a frame after one that did not read
// it gets none (nothing stale).
TEST_F(FrameGL, FrontCopyIsTheShownPicture)
{
    SizeConfig config(false);
    setResourceConfig(&config);
    FrameCopies copies;
    // Fills two opposite quarters, the second with red and blue exchanged, and leaves the rest
    // black. A copy that is flipped or shifted would therefore differ.
    const auto drawQuarters = [](float r, float g, float b) {
        clearTo(0, 0, 0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 320, 240);   // bottom left
        clearTo(r, g, b);
        glScissor(320, 240, 320, 240);   // top right
        clearTo(b, g, r);
        glDisable(GL_SCISSOR_TEST);
    };
    const auto readBack = [] {
        std::vector<unsigned char> img(640 * 480 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
        return img;
    };
    // Counts the colour values that differ, leaving out alpha. The texture may be wider than the
    // window, so each side uses its own row length: 1024 * 4 bytes against 640 * 4 with this
    // config.
    const auto frontEquals = [](FrameBuffer* fb, const std::vector<unsigned char>& shown) {
        std::vector<unsigned char> tex(static_cast<size_t>(fb->getTextureWidth()) * fb->getTextureHeight() * 4);
        fb->bind();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.data());
        fb->unbind();
        size_t differ = 0;
        for (size_t y = 0; y < 480; ++y)
            for (size_t x = 0; x < 640 * 4; x += 4)
                for (size_t k = 0; k < 3; ++k)
                    differ += tex[y * fb->getTextureWidth() * 4 + x + k] != shown[y * 640 * 4 + x + k];
        return differ;
    };
    // The order matters: GL leaves the back buffer undefined after a swap, so the picture has to
    // be kept before it.
    const auto swap = [] {
        FrameCopies::keepShown();
        SDL_GL_SwapBuffers();
    };

    // First frame of a use: nothing to show yet.
    EXPECT_EQ(copies.getFront(1), nullptr);
    // The request for frame 1 gave nothing, but it marks the front copy as in use, so this picture
    // is kept at the swap.
    drawQuarters(1, 0, 0);
    const std::vector<unsigned char> first = readBack();
    swap();

    // The next frame reads the shown one, also after drawing over it.
    drawQuarters(0, 1, 0);
    // Asked for after the green drawing, yet it must hold the picture of frame 1.
    FrameBuffer* fb = copies.getFront(2);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(frontEquals(fb, first), 0u);
    EXPECT_EQ(texel(fb, 10, 10)[0], 255);   // bottom left red
    EXPECT_EQ(texel(fb, 400, 300)[2], 255);   // top right blue
    EXPECT_EQ(texel(fb, 400, 10)[0] | texel(fb, 400, 10)[2], 0);
    swap();

    // Drawn again in the same Game frame (paused): the frame's copy stays.
    drawQuarters(0, 0, 1);
    EXPECT_EQ(copies.getFront(2), fb);
    EXPECT_EQ(frontEquals(fb, first), 0u) << "copied twice in one frame";
    // Still frame 2 by number, but a newer picture is about to be shown. Frame 3 must get this one
    // and not the first.
    const std::vector<unsigned char> shown = readBack();
    swap();
    fb = copies.getFront(3);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(frontEquals(fb, shown), 0u) << "the last shown picture";
    swap();
    // Stands for frame 4, which makes no request, so frame 5 finds no copy.
    swap();   // a frame that did not read it

    drawQuarters(1, 1, 0);
    EXPECT_EQ(copies.getFront(5), nullptr) << "the copy would be stale";
    swap();
    // The request in frame 5 started the use again, so the yellow picture drawn there is available
    // now.
    fb = copies.getFront(6);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(texel(fb, 10, 10)[1], 255);
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(FrameGL, ChainGaugeAndScreenQuad)
{
    clearTo(0, 0, 0);
    GameScore score;
    // The hit at frame 1000 is looked at in frame 1240, halfway through a chain time of 480
    // frames.
    score.addHitCount(3, 1000);
    drawHud(nullptr, score, 1240);   // 240 frames left: bar from x 14 to 37
    EXPECT_EQ(pixel(20, 61)[0], 255);
    EXPECT_EQ(pixel(36, 61)[0], 255);
    EXPECT_EQ(pixel(40, 61)[0], 0);
    // Row 58 lies above the bar, so this checks its upper edge as the line before checks its right
    // end.
    EXPECT_EQ(pixel(20, 58)[0], 0);

    // The quad's texture v runs up the screen: a texture red in its first
    // row (t = 0) shows red at the bottom.
    clearTo(0, 0, 0);
    std::vector<unsigned char> img(16 * 16 * 4, 0);
    for (int x = 0; x < 16; ++x) {
        img[x * 4] = 255;
        img[x * 4 + 3] = 255;
        // The last row is blue and the rows between stay black, so the two ends of the texture can
        // be told apart.
        img[(15 * 16 + x) * 4 + 2] = 255;
        img[(15 * 16 + x) * 4 + 3] = 255;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete. Nearest filtering also keeps the rows from blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    glEnable(GL_TEXTURE_2D);
    // Texture colours are multiplied by the current colour, which the gauge may have changed.
    glColor4f(1, 1, 1, 1);
    // 160 pixels for 16 texels makes each row 10 pixels high: y 250 to 260 shows the first row and
    // y 100 to 110 the last.
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(100, 100), vek::vector2(260, 260));
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(pixel(180, 255)[0], 255);   // bottom rows: red
    EXPECT_EQ(pixel(180, 105)[2], 255);   // top rows: blue
    EXPECT_EQ(pixel(50, 50)[0], 0);
    // SetUp turned both off, so the quad leaves them on whatever they were before. Code drawing
    // flat graphics after it must turn them off again.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDeleteTextures(1, &tex);
    EXPECT_EQ(takeGLError(), static_cast<unsigned>(GL_NO_ERROR));
}
