/*
 * Checks that new objects take consecutive serials while solids also take group numbers from a
 * separate counter, so the probe uses up serial 1 but no group.
 */
#include <gtest/gtest.h>

#include "tests/game/objects/probe.h"

namespace {

class Ball : public strivalon::Solid {
public:
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    vek::ICollisionModel* getCollisionModel() override { return nullptr; }
    float getVolume() override { return 0.0f; }
    vek::vector4 pos;
    vek::matrix44 mat;
};

// Runs alone in its program: the first objects of the process.
TEST(Serial, FirstObjectIsOneAndFirstSolidGroupIsOne) {
    test::Probe first;
    EXPECT_EQ(first.getSerial(), 1);
    Ball ball;
    EXPECT_EQ(ball.getSerial(), 2);
    EXPECT_EQ(ball.getGroup(), 1);
    Ball other;
    EXPECT_EQ(other.getGroup(), 2);
    // The probe and the two balls hold 1 to 3, so a direct call hands out 4.
    EXPECT_EQ(strivalon::Object::newSerial(), 4);
}

} // namespace
