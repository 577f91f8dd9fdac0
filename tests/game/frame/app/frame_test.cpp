/*
 * Checks small helpers around the frame loop, each fed made-up input so that no window or GL
 * context is set up here: the driver check, the choice of video mode, the frame counter, the
 * screenshot copy and the scroll reset. The tests are independent except that the scroll values
 * are globals, which outlive a test within one process.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "game/frame/app/app.h"
#include "game/frame/app/capabilities.h"
#include "game/frame/app/counters.h"
#include "game/frame/app/screenshot.h"
#include "game/frame/play/scrollstate.h"
#include "vek/bitmap.h"

namespace {

// The triple compares number by number: 2.1.1 passes although its last number is below 6645, since
// 2.1 already beats 2.0.
TEST(FrameTest, DriverOkRejectsOnlyOldRadeonDrivers) {
    struct Case {
        const char* renderer;
        const char* version;
        bool ok;
    };
    const Case cases[] = {
        {"ATI Radeon HD 4800 Series", "2.1.8787", true},
        {"ATI Radeon X1600", "2.0.6644 Release", false},
        {"ATI Radeon X1600", "2.0.6645 Release", true},
        {"ATI Radeon X1600", "2.1.1", true},
        {"ATI Radeon 9600", "1.5.9999", false},
        {"ATI Radeon 9600", "OpenGL 1.3 build 12", true},  // no number triple
        {"ATI Radeon 9600", "v 2.0.6000 then 3.0.0", false},  // the first triple counts
        {"ATI Radeon 9600", "1.2.x 12.0.6000", true},          // a pair is no triple
        {"ATI Radeon 9600", "1.2.x 2.0.6000", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "1.0.0 Mesa", true},
        {"radeon lowercase", "1.0.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strivalon::driverOk(c.renderer, c.version), c.ok) << c.renderer << " / " << c.version;
}

TEST(FrameTest, RefusedVideoModeFallsBackTo640x480) {
    auto refuseWide = [](int w, int h) { return !(w == 1280 && h == 720); };
    int w = 1280, h = 720;
    // Width and height go in by reference and come back as the mode chosen; the result is 0 for
    // the fallback.
    EXPECT_EQ(strivalon::chooseVideoMode(w, h, refuseWide), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    auto acceptAll = [](int, int) { return true; };
    // The refused call left 640x480 in both variables, so the request is set again.
    w = 1280, h = 720;
    EXPECT_EQ(strivalon::chooseVideoMode(w, h, acceptAll), 2);
    EXPECT_EQ(w, 1280);
    w = 800, h = 600;
    EXPECT_EQ(strivalon::chooseVideoMode(w, h, acceptAll), 1);
}

TEST(FrameTest, FrameCounterReportsWholeSeconds) {
    strivalon::FPSCounter counter(nullptr);
    const int64_t t0 = static_cast<int64_t>(std::time(nullptr));
    for (int i = 0; i < 150; ++i) counter.count(t0);
    EXPECT_LE(counter.getFPS(), 1);  // 0 unless the clock passed a second meanwhile
    for (int i = 0; i < 150; ++i) counter.count(t0 + 1);
    EXPECT_NEAR(counter.getFPS(), 150, 1);  // the frame that sees the new second counts in the old
    for (int i = 0; i < 150; ++i) counter.count(t0 + 2);
    // Exact this time: the second before gave its first frame away, kept 149 and gains the first
    // frame of this one, making 150.
    EXPECT_EQ(counter.getFPS(), 150);
}

TEST(FrameTest, ScreenshotPixelsAreUprightWithOpaqueAlpha) {
    // Two rows bottom-up: row 0 (bottom) red with alpha 0, row 1 (top) blue.
    const unsigned char pixels[] = {255, 0, 0, 0, 255, 0, 0, 10, 0, 0, 255, 128, 0, 0, 255, 200};
    vek::Bitmap b;
    strivalon::copyFramePixels(pixels, 2, 2, b);
    ASSERT_EQ(b.getWidth(), 2u);
    ASSERT_EQ(b.getHeight(), 2u);
    // Bytes 8 to 11, the upper input row, land in row 0, and their alpha of 128 becomes 255.
    EXPECT_EQ(b(0, 0), vek::Pixel(0, 0, 255, 255));
    EXPECT_EQ(b(1, 1), vek::Pixel(255, 0, 0, 255));
}

TEST(FrameTest, ScrollStateResets) {
    // The reset turns this 1 into 0, so the check holds only while nothing in the process has
    // reset the state.
    EXPECT_EQ(strivalon::scrollStep.w, 1.0f);  // before the first reset
    strivalon::setScroll(0, 0.4f, 0);
    strivalon::resetScrollState();
    EXPECT_EQ(strivalon::scrollStep.x, -0.5f);
    EXPECT_EQ(strivalon::scrollStep.w, 0.0f);
    EXPECT_EQ(strivalon::scrollAccel.x, -0.01f);
    EXPECT_EQ(strivalon::scrollBounds.max.y, 1500.0f);
    EXPECT_EQ(strivalon::scrollBounds.min.z, -1500.0f);
    EXPECT_EQ(strivalon::screenBounds.min.x, -300.0f);
}

} // namespace
