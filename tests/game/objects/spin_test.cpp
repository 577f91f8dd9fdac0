/*
 * Checks the spinning mix-ins: random axes, angles that grow by a speed each update, tumbling
 * about two axes, and the drifting block. The random draws are queued in the FakeGame before an
 * object is built, because the constructor consumes them.
 */
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "tests/game/objects/stacks.h"

using namespace strivalon;
using test::FakeGame;
using test::Spinner;

namespace {

struct Spin : ::testing::Test {
    FakeGame game;
};

using Spun = test::Joined<HaveSpinAttrib<HavePosition<IEffect>>>;
using Tumbler = test::Joined<HaveSpinAttrib2<HavePosition<IEffect>>>;

void expectMatrixNear(const vek::matrix44& a, const vek::matrix44& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST_F(Spin, AxisComesFromThreeDrawsInOrder) {
    game.randoms = {0.25f, 0.5f, 0.75f};
    Spun* s = new Spun;
    // The draws give components in the ratio 1 : 0 : -1. Normalising (0.5, 0, -0.5), whose length
    // is sqrt(0.5), gives about 0.707 and -0.707.
    const float h = 0.5f / std::sqrt(0.5f);
    EXPECT_FLOAT_EQ(s->getAxis().x, h);
    EXPECT_EQ(s->getAxis().y, 0.0f);
    EXPECT_FLOAT_EQ(s->getAxis().z, -h);
    EXPECT_EQ(s->getAxis().w, 0.0f);
    // A tumbler draws six.
    game.randoms = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    new Tumbler;
    EXPECT_EQ(game.randoms.size(), 1u);
}

TEST_F(Spin, AngleGrowsBySpeedAndAQuarterTurnAFrameComesBack) {
    Spun* s = new Spun;
    s->setPosition(vek::vector4(5, 6, 7));
    s->setRotateSpeed(3.0f);
    for (int i = 0; i < 120; ++i) game.update();
    // 120 frames of 3 degrees make 360, which is kept and not wrapped to 0; 350 + 10 below lands
    // on the same boundary.
    EXPECT_FLOAT_EQ(s->getRotate(), 360.0f);
    s->setRotate(350.0f);
    s->rotate(10.0f);
    EXPECT_EQ(s->getRotate(), 360.0f);

    s->setRotate(0.0f);
    // A copy, since the later updates change the object's own matrix.
    const vek::matrix44 start = s->getMatrix();
    s->setRotateSpeed(90.0f);
    game.update();
    // The axis has w 0, so the position (5, 6, 7) does not enter the result.
    const vek::vector4 p = vek::matrix44::transform(s->getMatrix(), s->getAxis());
    EXPECT_NEAR(p.x, s->getAxis().x, 1e-5f);   // the axis itself stays put
    for (int i = 0; i < 3; ++i) game.update();
    expectMatrixNear(s->getMatrix(), start, 1e-5f);

    EXPECT_THROW(s->call("setRotate", boost::any(int32_t(3))), boost::bad_any_cast);
    EXPECT_TRUE(s->call("setRotate", boost::any(45.0f)));
    EXPECT_EQ(s->getRotate(), 45.0f);
    EXPECT_NE(s->dump().find("  rot: 45.00\n  rotspeed: 90.00\n"), std::string::npos);
}

TEST_F(Spin, RotateAxisAboutXEqualsRotateX) {
    vek::matrix44 a, b;
    rotateAxis(vek::vector4(1, 0, 0, 0), a, 37.0f);
    b.rotateX(37.0f);
    expectMatrixNear(a, b, 1e-6f);
}

TEST_F(Spin, TumbleOfAQuarterTurnAFrameIsBackAfterFour) {
    Tumbler* t = new Tumbler;
    t->setTurnAxis(vek::vector4(1, 0, 0));
    t->setPrecessionAxis(vek::vector4(0, 0, 1));
    // No spin speed is set yet, so this update must leave the axis and the total alone.
    game.update();
    EXPECT_EQ(t->getTurnAxis().x, 1.0f);
    EXPECT_EQ(t->getTotal(), 0.0f);
    t->setSpinSpeed(90.0f);
    game.update();
    // A quarter turn about z carries the turn axis from x to y; three more bring it back, while
    // the total keeps counting to 4 * 90 = 360.
    EXPECT_NEAR(t->getTurnAxis().y, 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) game.update();
    EXPECT_NEAR(t->getTurnAxis().x, 1.0f, 1e-5f);
    EXPECT_NEAR(t->getTurnAxis().y, 0.0f, 1e-5f);
    EXPECT_EQ(t->getTotal(), 360.0f);
}

TEST_F(Spin, SpinningBlockDriftsAndSettles) {
    Spinner* b = new Spinner;
    EXPECT_EQ(b->getMaxSpeed(), 3.0f);
    b->setPosition(vek::vector4(0, 0, 10));
    b->setVel(vek::vector4(1, 0, 4));
    b->drift();
    EXPECT_FLOAT_EQ(b->getRelativePosition().x, 1.0f);
    // The z step is followed by a 2% pull towards 0: (10 + 4) * 0.98 = 13.72. The x step is the
    // plain velocity, 0 + 1.
    EXPECT_FLOAT_EQ(b->getRelativePosition().z, 13.72f);
    // Travelling with the scroll as well.
    b->setVel(vek::vector4(0, 0, 0));
    b->setPosition(vek::vector4(0, 0, 0));
    b->setFollowScroll(true);
    setScroll(0, -2, 0);
    game.update();
    // With zero velocity, the whole step comes from the scroll.
    EXPECT_FLOAT_EQ(b->getRelativePosition().y, -2.0f);
}

} // namespace
