/*
 * Checks, against a live OpenGL window, that a captured frame is stored bottom-up and that its
 * thumbnail is the picture at half size. drawPattern paints a frame whose colours follow from the
 * position, ReadFrontBuffer copies it into a numbered buffer, and MakeThumbnail turns that buffer
 * into a texture which the test reads back. The capture store is a single shared instance, so both
 * tests end with DeleteInstance to let the next user choose a size. Without a window the tests are
 * skipped.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdlib>

#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/frontend/sprites/capture.h"
#include "tests/support/gl/gl_context.h"

namespace {

// A frame of 8 x 8 blocks in colours that differ block by block.
void drawPattern() {
    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int by = 0; by < 60; ++by)
        for (int bx = 0; bx < 80; ++bx) {
            // Red encodes the block's column and green its row; the largest values, 79 * 3 = 237
            // and 59 * 4 = 236, still fit a byte. Blue flips between 20 and 220, so direct
            // neighbours differ sharply.
            glColor4ub(static_cast<GLubyte>(bx * 3), static_cast<GLubyte>(by * 4), static_cast<GLubyte>((bx + by) % 2 * 200 + 20), 255);
            glVertex2i(bx * 8, by * 8);
            glVertex2i(bx * 8 + 8, by * 8);
            glVertex2i(bx * 8 + 8, by * 8 + 8);
            glVertex2i(bx * 8, by * 8 + 8);
        }
    glEnd();
    glFinish();
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A skip in SetUp keeps the test body from running, so the bodies can count on a context.
        if (!openGLWindow(why)) GTEST_SKIP() << why;
    }
};

} // namespace

TEST_F(CaptureTest, ThumbnailOfACapturedFrameIsTheFrameHalved) {
    ArcadeCapture* cap = ArcadeCapture::GetInstance(640, 480);
    ASSERT_TRUE(cap->valid);
    EXPECT_EQ(cap, ArcadeCapture::GetInstance(320, 200));
    // Both buffers hold the frame, whichever of them the driver lets us read.
    drawPattern();
    SDL_GL_SwapBuffers();
    drawPattern();
    cap->ReadFrontBuffer(2);
    ASSERT_TRUE(cap->filled[2]);
    EXPECT_FALSE(cap->filled[0]);
    const std::vector<uint8_t>& px = cap->buffer[2];
    // Bottom-up rows: pixel (x, y) of block (bx, by).
    EXPECT_EQ(30, px[(4 * 640 + 85) * 4]);
    // Row 35 lies in block row 35 / 8 = 4, so green is 4 * 4 = 16; a top-down store would give 220
    // here, from block row 55.
    EXPECT_EQ(16, px[(35 * 640 + 5) * 4 + 1]);

    GLint viewport[4];
    const unsigned thumb = MakeThumbnail(cap, 2);
    ASSERT_NE(0u, thumb);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Making a thumbnail must leave the caller's viewport width as it was.
    EXPECT_EQ(640, viewport[2]);
    std::vector<uint8_t> out(320 * 240 * 4);
    glBindTexture(GL_TEXTURE_2D, thumb);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The thumbnail is drawn y-down from a bottom-up picture: its row r
    // (GL order) is the picture's row 239 - r, halved by 2 x 2 averages.
    int worst = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                // Output row 0 averages picture rows 478 and 479. Since sy and 2 * x are even and
                // blocks are 8 wide, the four pixels share one block and their average is exactly
                // its colour.
                const int sy = 2 * (239 - y);
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += px[((sy + dy) * 640 + 2 * x + dx) * 4 + c];
                worst = std::max(worst, std::abs(out[(y * 320 + x) * 4 + c] - sum / 4));
            }
    EXPECT_LE(worst, 2);
    glDeleteTextures(1, &thumb);
    EXPECT_EQ(0u, takeGLError());
    ArcadeCapture::DeleteInstance();
}

TEST_F(CaptureTest, InvalidStoreOrBufferDoesNothing) {
    ArcadeCapture* cap = ArcadeCapture::GetInstance(0, 0);
    EXPECT_FALSE(cap->valid);
    cap->ReadFrontBuffer(0);
    EXPECT_FALSE(cap->filled[0]);
    EXPECT_EQ(0u, MakeThumbnail(cap, 0));
    // The zero-sized store must go first, or the next GetInstance would return it again instead of
    // a 64 x 48 one.
    ArcadeCapture::DeleteInstance();
    cap = ArcadeCapture::GetInstance(64, 48);
    cap->ReadFrontBuffer(5);
    cap->ReadFrontBuffer(-1);
    for (bool f : cap->filled) EXPECT_FALSE(f);
    EXPECT_EQ(0u, MakeThumbnail(cap, 5));
    ArcadeCapture::DeleteInstance();
}
