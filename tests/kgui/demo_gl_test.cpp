/*
 * Runs the demo as a separate process and judges it by its exit status, its one-line report and a
 * screenshot. The picture test samples fixed places of a 640x480 image, so its coordinates depend
 * on the demo's layout and window size. Colours are compared with tolerances because lighting, fog
 * and rounding shift them a little.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "screen.h"
#include "vek/bitmap.h"

namespace {

kguitest::ToolRun runDemo(const std::string& args) { return kguitest::runTool("kguidemo", args); }

// Sum of the three channel differences, so a limit of 8 allows 8 in one channel or a few in each.
int dist(const vek::RGBA<unsigned char>& p, int r, int g, int b) {
    return std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b);
}

TEST(DemoGlTest, DrawsCubeFramebufferPassAndShaderQuadWhileRunningTasks) {
    if (!kguitest::haveDisplay()) GTEST_SKIP() << "no X display";
    const std::string dir = kguitest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string shot = dir + "/shot.png";

    const kguitest::ToolRun run = runDemo("--frames 12 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.out;
    int frames = 0, tasks = 0, onWorkers = 0;
    // sscanf must fill three numbers; otherwise the counts below would be checked at their initial
    // 0.
    ASSERT_EQ(std::sscanf(run.out.c_str(), "kguidemo: frames=%d tasks=%d on_workers=%d", &frames,
                          &tasks, &onWorkers),
              3)
        << run.out;
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(tasks, 96);
    // How many tasks land on workers depends on scheduling, so only their presence is certain.
    EXPECT_GT(onWorkers, 0);

    vek::Bitmap b;
    ASSERT_TRUE(b.load(shot));
    ASSERT_EQ(b.getWidth(), 640u);
    ASSERT_EQ(b.getHeight(), 480u);
    const int fog[3] = {140, 153, 178};

    EXPECT_LT(dist(b(30, 450), fog[0], fog[1], fog[2]), 8); // the cleared, fog-coloured scene

    // The near cube: both checker colours, and faces lit differently.
    int orange = 0, white = 0, minRed = 255, maxRed = 0;
    for (uint32_t y = 110; y < 260; ++y)
        for (uint32_t x = 60; x < 220; ++x) {
            const auto& p = b(x, y);
            // Red well above both other channels marks the orange squares, however dark the face
            // is. The spread of red among them then shows that faces are lit differently.
            if (p.r > p.b + 80 && p.g < p.r - 50) {
                ++orange;
                minRed = std::min<int>(minRed, p.r);
                maxRed = std::max<int>(maxRed, p.r);
            }
            if (p.r > 150 && p.g > 150 && p.b > 150 && dist(p, fog[0], fog[1], fog[2]) > 60) ++white;
        }
    EXPECT_GT(orange, 2000);
    EXPECT_GT(white, 2000);
    EXPECT_GT(maxRed - minRed, 30);

    // The far cube is there but pulled towards the fog colour.
    int farCube = 0, farPure = 0;
    for (uint32_t y = 260; y < 340; ++y)
        for (uint32_t x = 190; x < 270; ++x) {
            const auto& p = b(x, y);
            // Anything visibly off the fog colour counts as cube, while strong orange that no fog
            // has dulled must not occur at all.
            if (dist(p, fog[0], fog[1], fog[2]) > 20) ++farCube;
            if (p.r > 200 && p.g < 150 && p.b < 80) ++farPure;
        }
    EXPECT_GT(farCube, 500);
    EXPECT_EQ(farPure, 0);

    // The off-screen pass, top right: its red clear around the cube.
    EXPECT_LT(dist(b(405, 5), 153, 25, 25), 12);
    EXPECT_LT(dist(b(635, 235), 153, 25, 25), 12);
    int fboCube = 0;
    // An 80x80 window around (520, 120), the middle of the top right pass.
    for (uint32_t y = 80; y < 160; ++y)
        for (uint32_t x = 480; x < 560; ++x)
            if (dist(b(x, y), 153, 25, 25) > 60) ++fboCube;
    EXPECT_GT(fboCube, 1500);

    // The shader quad, bottom right: red follows u, green follows v, blue 0.5.
    EXPECT_LT(dist(b(401, 478), 0, 0, 128), 16);
    // v grows upwards: green is 0 near row 478 and 255 near row 241.
    EXPECT_LT(dist(b(638, 241), 255, 255, 128), 16);
    EXPECT_LT(dist(b(520, 360), 128, 128, 128), 16);

    // rmdir takes only an empty directory, so the picture goes first.
    std::remove(shot.c_str());
    rmdir(dir.c_str());
}

TEST(DemoGlTest, RejectsBadArguments) {
    // There is no display check here: bad arguments must give status 2 even where no window could
    // be opened.
    for (const char* args : {"--frames 0", "--size 10x10", "--bogus"})
        EXPECT_EQ(runDemo(args).status, 2) << args;
}

} // namespace
