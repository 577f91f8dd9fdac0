// The title's 3D backdrop without drawing: where its boxes stand, how they
// bob and how the camera circles the column.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "arcade/frontend/screens/title_background.h"

namespace {

using strivalon::title::Background;

float radius(const vek::vector4& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

TEST(TitleBackgroundTest, ColumnAndBowlBlocksStandWhereTheyShould) {
    std::unique_ptr<Background> bg(strivalon::title::createBackground());
    ASSERT_NE(bg, nullptr);
    ASSERT_EQ(bg->blocks().size(), 200u);
    for (size_t i = 0; i < 50; ++i) {
        const vek::vector4& p = bg->blocks()[i].position;
        EXPECT_LT(radius(p), 250.01f) << i;
        EXPECT_GE(p.y, -1000.0f) << i;
        EXPECT_LT(p.y, 1000.0f) << i;
    }
    // The bowl rises with the square of the radius: from -500..-400 at the
    // column to 112.5..212.5 at the rim.
    for (size_t i = 50; i < 200; ++i) {
        const vek::vector4& p = bg->blocks()[i].position;
        const float r = radius(p);
        EXPECT_GE(r, 249.99f) << i;
        EXPECT_LT(r, 1750.01f) << i;
        const float lift = p.y - 0.0002f * r * r;
        EXPECT_GE(lift, -500.1f) << i;
        EXPECT_LT(lift, -399.9f) << i;
    }
    for (const Background::Block& b : bg->blocks()) {
        EXPECT_GE(b.amplitude, 0.0f);
        EXPECT_LT(b.amplitude, 75.0f);
        EXPECT_LT(b.phaseSpeed, 0.1f);
    }
}

TEST(TitleBackgroundTest, BlocksBobAboutTheirCapturedHeightAndTheCameraCircles) {
    std::unique_ptr<Background> bg(strivalon::title::createBackground());
    ASSERT_NE(bg, nullptr);
    std::vector<float> start;
    for (const Background::Block& b : bg->blocks()) start.push_back(b.position.y);
    const vek::vector4 eye = bg->camera().getPosition();
    EXPECT_FLOAT_EQ(eye.z, 1200.0f);
    for (int i = 0; i < 1800; ++i) bg->update();
    EXPECT_EQ(bg->frames(), 1800);
    // A quarter turn about the column after 1800 frames, at the same height.
    const vek::vector4 quarter = bg->camera().getPosition();
    EXPECT_NEAR(std::fabs(quarter.x), 1200.0f, 2.0f);
    EXPECT_NEAR(quarter.z, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(quarter.y, 500.0f);
    for (size_t i = 0; i < start.size(); ++i) {
        const Background::Block& b = bg->blocks()[i];
        // (the draw sorts the list; no draw has run here)
        EXPECT_FLOAT_EQ(b.baseHeight, start[i]) << i;
        EXPECT_LE(std::fabs(b.position.y - b.baseHeight), b.amplitude + 0.01f) << i;
    }
    for (int i = 0; i < 5400; ++i) bg->update();
    const vek::vector4 round = bg->camera().getPosition();
    EXPECT_NEAR(round.x, eye.x, 2.0f);
    EXPECT_NEAR(round.z, eye.z, 2.0f);
}

// A block of the title's size (half extents 50, 100, 50) seen from the
// origin looking down -z, 60 degrees high at 4:3, near 1, far 10000, fog to
// 2500: left out only when the view or the fog hides all of it.
TEST(TitleBackgroundTest, BlocksOutOfSightAreThoseTheViewOrTheFogHidesWholly) {
    Background::Block block{vek::vector4(0, 0, 0, 1)};
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f), n = 1, far = 10000;
    vek::matrix44 projection, modelview;
    float* p = projection.data();
    for (int i = 0; i < 16; ++i) p[i] = 0;
    p[0] = f / (4.0f / 3.0f);
    p[5] = f;
    p[10] = (far + n) / (n - far);
    p[11] = -1;
    p[14] = 2 * far * n / (n - far);
    const struct {
        float x, y, z;
        bool hidden;
        const char* what;
    } cases[] = {
        {0, 0, -1000, false, "ahead"},
        {0, 0, 1000, true, "behind the eye"},
        {0, 0, 0, false, "around the eye"},
        {-3000, 0, -1000, true, "far to the left"},
        {900, 0, -1000, true, "just beyond the right edge"},
        {780, 0, -1000, false, "across the right edge"},
        {0, 1500, -1000, true, "above"},
        {0, 0, -2600, true, "beyond the fog's end"},
        {0, 0, -2530, false, "across the fog's end"},
        {0, 0, -20000, true, "beyond the far plane"},
    };
    for (const auto& c : cases) {
        block.position = vek::vector4(c.x, c.y, c.z, 1);
        EXPECT_EQ(strivalon::title::blockOutOfSight(projection, modelview, 2500, block.position, block.vertices),
                  c.hidden)
            << c.what;
    }
}

}  // namespace
