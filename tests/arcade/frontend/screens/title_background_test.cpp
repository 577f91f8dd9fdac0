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

}  // namespace
