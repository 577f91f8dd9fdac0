// ldtdump draws a frame of a shipped layout into a PNG under X.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vek/bitmap.h"

TEST(Ldtdump, DrawsTheLogoFrameIntoAPicture)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string bin = STRIVALON_BINARY_DIR;
    const std::string out = testing::TempDir() + "ldtdump_logo.png";
    const std::string cmd = bin + "/bin/ldtdump " + bin + "/game/resource/arcade/corplogo/corplogo.ldt --png " + out +
                            " --frame 100 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    vek::Bitmap picture;
    ASSERT_TRUE(picture.load(out));
    ASSERT_EQ(picture.getWidth(), 640u);
    ASSERT_EQ(picture.getHeight(), 480u);
    // the logo's text lies on the middle row, the corners stay black
    int lit = 0;
    for (uint32_t x = 0; x < 640; ++x) lit += picture(x, 240).b > 128;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(picture(5, 5).b, 0);
    std::remove(out.c_str());
}
