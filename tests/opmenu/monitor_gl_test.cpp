// The monitor test's pictures on the real device: the grid's lines and red
// corner boxes, the colour bars and the white screen, pixel by pixel.
#include "opmenu/monitor_pictures.h"

#include <algorithm>

#include "tests/System/Base/interface_fixture.h"

namespace {

// Builds the monitor-test pictures for a 640 by 480 screen, draws one per test and compares the
// pixels read back with the expected colours. shoot() runs the whole frame and hands back its
// pixels, so the tests only choose which points to probe. TearDown releases the pictures before
// the base fixture's own teardown.
class MonitorGLTest : public Kesh2DInterfaceTest {
protected:
  std::vector<uint8_t> shoot(int picture) {
    EXPECT_TRUE(pictures_.Build(itf_->GetDevice(), 640, 480));
    EXPECT_TRUE(itf_->BeginScene());
    pictures_.Draw(picture);
    EXPECT_TRUE(itf_->EndScene());
    // Read before Present, since a swap may leave the back buffer's contents undefined.
    std::vector<uint8_t> px = readBack();
    itf_->Present();
    return px;
  }
  void TearDown() override {
    pictures_.Release();
    Kesh2DInterfaceTest::TearDown();
  }
  MonitorPictures pictures_;
};

TEST_F(MonitorGLTest, GridLinesEvery32PixelsOneUpAndLeftPastTheMiddleWithRedCornerBoxes) {
  EXPECT_EQ(2u * (15 + 20) + 36, MonitorGridVertices(640, 480).size());
  const auto px = shoot(MonitorPictures::Grid);
  const uint32_t white = 0xFFFFFF, red = 0xFF0000;
  std::vector<int> rows, columns;
  for (int y = 0; y <= 224; y += 32) rows.push_back(y);
  // Past the middle each multiple of 32 drops by one, 256 to 255 and 480 to 479, which keeps the
  // last line on the screen.
  for (int y = 255; y <= 479; y += 32) rows.push_back(y);
  for (int x = 0; x <= 320; x += 32) columns.push_back(x);
  for (int x = 351; x <= 639; x += 32) columns.push_back(x);
  // x = 100 lies between the columns at 96 and 128 and clear of the corner boxes, so only rows can
  // light it.
  for (int y = 0; y < 480; ++y) {
    const bool line = std::find(rows.begin(), rows.end(), y) != rows.end();
    EXPECT_EQ(line ? white : 0u, rgb(px, 100, y)) << "row " << y;
  }
  for (int x = 0; x < 640; ++x) {
    const bool line = std::find(columns.begin(), columns.end(), x) != columns.end();
    EXPECT_EQ(line ? white : 0u, rgb(px, x, 100)) << "column " << x;
  }
  // The boxes' edges, drawn over the white lines; their insides stay black.
  const int boxes[4][2] = {{0, 0}, {607, 0}, {607, 447}, {0, 447}};
  for (const auto& b : boxes) {
    const int x0 = b[0], y0 = b[1];
    EXPECT_EQ(red, rgb(px, x0 + 16, y0)) << x0 << "," << y0;
    EXPECT_EQ(red, rgb(px, x0 + 16, y0 + 32)) << x0 << "," << y0;
    EXPECT_EQ(red, rgb(px, x0, y0 + 16)) << x0 << "," << y0;
    EXPECT_EQ(red, rgb(px, x0 + 32, y0 + 16)) << x0 << "," << y0;
    EXPECT_EQ(0u, rgb(px, x0 + 16, y0 + 16)) << x0 << "," << y0;
  }
}

TEST_F(MonitorGLTest, ColourBarsRampFrom240AndSpanTheirArea) {
  const auto px = shoot(MonitorPictures::Bars);
  auto at = [&](int c, int r) { return rgb(px, 32 + 36 * c + 18, 72 + 48 * r + 24); };
  // Rows 0 to 3 lose 16 a column: column 7 of row 2 is 240 - 112 = 0x80. Rows 4 to 6 blend two
  // colours: column 8 of row 5 has green 240 - 128 = 0x70 and blue 128 = 0x80.
  struct Case {
    int column, row;
    uint32_t rgb;
  } cases[] = {
      {0, 0, 0xF00000},  {1, 0, 0xE00000},  {15, 0, 0x000000}, {0, 1, 0x00F000},  {15, 1, 0x000000},
      {0, 2, 0x0000F0},  {7, 2, 0x000080},  {0, 3, 0xF0F0F0},  {15, 3, 0x000000}, {0, 4, 0xF00000},
      {15, 4, 0x00F000}, {8, 5, 0x007080},  {0, 6, 0x0000F0},  {15, 6, 0xF00000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rgb, at(c.column, c.row)) << c.column << "," << c.row;
  // The area: x 32..607, y 72..407 (a black quad reads 0 too: use a bright one).
  EXPECT_EQ(0xF00000u, rgb(px, 32, 72));
  EXPECT_EQ(0u, rgb(px, 31, 80));
  EXPECT_EQ(0u, rgb(px, 40, 71));
  EXPECT_EQ(0xF00000u, rgb(px, 607, 72 + 6 * 48 + 10));  // row 6 ends red
  // 16 columns of 36 pixels end at 32 + 576 = 608, the first x outside.
  EXPECT_EQ(0u, rgb(px, 608, 72 + 6 * 48 + 10));
  EXPECT_EQ(0xF00000u, rgb(px, 600, 407));
  EXPECT_EQ(0u, rgb(px, 600, 408));
}

TEST_F(MonitorGLTest, WhiteFillsTheScreen) {
  const auto px = shoot(MonitorPictures::White);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7) ASSERT_EQ(0xFFFFFFu, rgb(px, x, y)) << x << "," << y;
  // The steps of 7 stop at 637 and 476, short of this corner.
  EXPECT_EQ(0xFFFFFFu, rgb(px, 639, 479));
}

}  // namespace
