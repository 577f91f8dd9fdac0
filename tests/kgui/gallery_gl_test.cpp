#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "screen.h"
#include "vek/bitmap.h"

namespace {

using Pixel = vek::RGBA<unsigned char>;

bool tipColored(const Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 150 && p.b < 235; }

int countTip(const vek::Bitmap& b) {
    int n = 0;
    for (uint32_t y = 67; y < 85; ++y)
        for (uint32_t x = 72; x < 134; ++x)
            if (tipColored(b(x, y))) ++n;
    return n;
}

TEST(GalleryGlTest, WidgetsShowAndTheToolTipOnlyAfterThePointerRests) {
    if (!kguitest::haveDisplay()) GTEST_SKIP() << "no X display";
    const std::string dir = kguitest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    struct Case {
        int frames;
        bool tip;
    };
    // One frame: the motion is at most polled, the 300 ms timer cannot have fired.
    // Forty frames of 16 ms or more: it has, and the fade-in is over.
    for (const Case& c : {Case{1, false}, Case{40, true}}) {
        const std::string shot = dir + "/gallery" + std::to_string(c.frames) + ".png";
        const kguitest::ToolRun run = kguitest::runTool(
            "kguigallery", "--hover --frames " + std::to_string(c.frames) + " --screenshot " + shot);
        ASSERT_EQ(run.status, 0) << c.frames;
        vek::Bitmap b;
        ASSERT_TRUE(b.load(shot));
        ASSERT_EQ(b.getWidth(), 640u);
        if (c.tip)
            EXPECT_GT(countTip(b), 600) << c.frames;
        else
            EXPECT_EQ(countTip(b), 0) << c.frames;
        // The open combo list below its field, over the dark background.
        int listText = 0;
        for (uint32_t y = 58; y < 130; ++y)
            for (uint32_t x = 462; x < 600; ++x)
                if (b(x, y).r > 150 && b(x, y).g > 150) ++listText;
        EXPECT_GT(listText, 100) << c.frames;
        // The dialog's three title buttons: white frames right of its title.
        int titleButtons = 0;
        for (uint32_t y = 94; y < 111; ++y)
            for (uint32_t x = 386; x < 450; ++x)
                if (b(x, y).r > 240 && b(x, y).g > 240 && b(x, y).b > 240) ++titleButtons;
        EXPECT_GT(titleButtons, 150) << c.frames;
        // The list is scrolled: its grey thumb sits well below the top of its bar.
        int thumbTop = -1, thumb = 0;
        for (uint32_t y = 150; y < 300; ++y) {
            const Pixel& p = b(214, y);
            if (p.r > 100 && p.r < 160 && p.g > 100 && p.g < 160) {
                if (thumbTop < 0) thumbTop = static_cast<int>(y);
                ++thumb;
            }
        }
        EXPECT_GT(thumbTop, 175) << c.frames;
        EXPECT_GT(thumb, 30) << c.frames;
        std::remove(shot.c_str());
    }
    rmdir(dir.c_str());
}

} // namespace
