/*
 * Draws cells of the built card_infos sheet into a cleared back buffer and counts lit pixels to
 * find where they landed. The fixture sets up a y-down 640 x 480 projection with blending and
 * depth test off, so that one unit is one pixel and the colours arrive unmixed. count then reads
 * the frame and splits the lit pixels into those inside and outside an expected rectangle; an
 * outside count of zero shows that nothing spilled over.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "arcade/frontend/sprites/arcade_texture.h"
#include "tests/support/gl/gl_context.h"

namespace {

const std::string kSheets = std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir;

class SpriteDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!openGLWindow(why)) GTEST_SKIP() << why;
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 640, 480, 0, -1, 1); // y down, as the arcade screens draw
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
    // Lit pixels inside [x0, x1) x [y0, y1) (y from the top) and outside it.
    void count(int x0, int y0, int x1, int y1, int& inside, int& outside) {
        glFinish();
        std::vector<uint8_t> px(640 * 480 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        inside = outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // glReadPixels returns the bottom row first, so y = 0 from the top is row 479 of
                // the buffer. Alpha is ignored: a pixel is lit when any colour channel is not
                // zero.
                const uint8_t* p = &px[((479 - y) * 640 + x) * 4];
                if (!(p[0] | p[1] | p[2])) continue;
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
            }
    }
};

} // namespace

TEST_F(SpriteDrawTest, NamedCellCoversItsRectangleLessItsOrigin) {
    ArcadeTexture sheet;
    sheet.Load(kSheets + "card_infos");
    ASSERT_EQ(kHwtRead, sheet.Result());
    ASSERT_GT(sheet.PictureWidth(), 16);
    const int i = FindSpriteCell("base_cc", &sheet);
    ASSERT_GE(i, 0);
    const ArcadeCell c = sheet.Cell(i);
    ASSERT_EQ(16, c.width());
    DrawSpriteCellByName("base_cc", &sheet, 100, 100);
    int in = 0, out = 0;
    count(100, 100, 116, 116, in, out);
    EXPECT_EQ(16 * 16, in);
    EXPECT_EQ(0, out);

    // The same cell with origin (8, 8), stretched to 32 x 20.
    HwtSheet table;
    ReadHwtFile(kSheets + "card_infos.hwt", table);
    table.cells[static_cast<size_t>(i)].originX = 8;
    table.cells[static_cast<size_t>(i)].originY = 8;
    // Swaps the cell table while the picture loaded above stays in use.
    sheet.SetCells(table, kHwtRead);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSpriteCellSized("base_cc", &sheet, 100, 100, 32, 20, 1);
    // The origin is subtracted unscaled: 100 - 8 = 92 on both axes, and the drawn size then gives
    // the far edges 92 + 32 = 124 and 92 + 20 = 112.
    count(92, 92, 124, 112, in, out);
    EXPECT_EQ(32 * 20, in);
    EXPECT_EQ(0, out);

    // A missing name draws cell 0 at its own size.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSpriteCellByName("no_such_cell", &sheet, 10, 10);
    count(10, 10, 10 + sheet.Cell(0).width(), 10 + sheet.Cell(0).height(), in, out);
    // Some lit pixels are enough here, as cell 0 need not be filled to its edges.
    EXPECT_GT(in, 0);
    EXPECT_EQ(0, out);
    EXPECT_EQ(0u, takeGLError());
}

TEST_F(SpriteDrawTest, BlackPanelAndEmptySheetDrawNothingElse) {
    // The clear colour is black as well, so a panel of another colour would show up as lit pixels.
    DrawBlackPanel(100, 50);
    ArcadeTexture empty;
    DrawSpriteCellByName("01_logo", &empty, 200, 200);
    DrawSpriteCellByName("01_logo", FindArcadeTexture("nonexistent"), 200, 200);
    int in = 0, out = 0;
    count(0, 0, 640, 480, in, out);
    EXPECT_EQ(0, in);
    EXPECT_EQ(0u, takeGLError());
}
