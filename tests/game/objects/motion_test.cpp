/*
 * Checks how moving objects change velocity, direction and position from frame to frame. The tests
 * set a state on a small object in a FakeGame, then either run whole updates or post one message
 * and process it directly, which leaves out the frame's own movement. The later tests add contacts
 * with solids, a translated parent layer and setting vectors by name. Scroll is global, so tests
 * that depend on it set it first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <boost/any.hpp>

#include "tests/game/objects/stacks.h"

using namespace strivalon;
using test::FakeGame;
using test::Faller;
using test::Mover;
using test::Obstacle;

namespace {

struct Motion : ::testing::Test {
    FakeGame game;
};

// Above the limit of 20 the speed is multiplied by 0.98 each frame: 30, 29.4, 28.812, 28.23576.
TEST_F(Motion, SpeedAboveTheLimitShrinksTowardsIt) {
    Mover* m = new Mover;
    m->setVel(vek::vector4(30, 0, 0));
    const float expected[] = {29.4f, 28.812f, 28.23576f};
    for (float e : expected) {
        game.update();
        EXPECT_FLOAT_EQ(m->getVel().length(), e);
    }
    for (int i = 0; i < 30; ++i) game.update();
    // The comparison is exact because the shrinking stops at the limit: after 20 frames the speed
    // is about 20.03, and the next step, which would give 19.63, is held at 20.
    EXPECT_EQ(m->getVel().length(), 20.0f);

    struct Case {
        // A speed of exactly 20 does not count as above the limit, so it stays, while 100 loses 2
        // percent.
        float start, after;
    } cases[] = {{20.0f, 20.0f}, {19.99f, 19.99f}, {100.0f, 98.0f}};
    for (const Case& c : cases) {
        m->setVel(vek::vector4(c.start, 0, 0));
        game.update();
        EXPECT_FLOAT_EQ(m->getVel().x, c.after) << c.start;
    }
    // The acceleration is added once per update, so two updates from rest give 2.
    m->setAccel(vek::vector4(0, 1, 0));
    m->setVel(vek::vector4(0, 0, 0));
    game.update();
    game.update();
    EXPECT_EQ(m->getVel().y, 2.0f);
    EXPECT_NE(m->dump().find("  vel: 0.00, 2.00, 0.00\n  accel: 0.00, 1.00, 0.00\n"), std::string::npos);
}

using Directed = test::Joined<HaveDirection<HavePosition<IEffect>>>;

// A direction along x, in either sense, gets y = 0.001 before it is normalised, so both parts are
// scaled by n. The first checks read the default direction, which lies along +x. A direction such
// as (0, 2, 0) is just normalised, with x left at exactly 0.
TEST_F(Motion, DirectionIsNudgedOffTheXAxis) {
    Directed* d = new Directed;
    const float n = 1.0f / std::sqrt(1.0f + 0.001f * 0.001f);
    EXPECT_FLOAT_EQ(d->getDirection().x, n);
    EXPECT_FLOAT_EQ(d->getDirection().y, 0.001f * n);
    EXPECT_EQ(d->getDirection().w, 0.0f);
    d->setDirection(vek::vector4(-1, 0, 0, 0));
    EXPECT_FLOAT_EQ(d->getDirection().x, -n);
    EXPECT_FLOAT_EQ(d->getDirection().y, 0.001f * n);
    d->setDirection(vek::vector4(0, 2, 0, 0));
    EXPECT_EQ(d->getDirection().y, 1.0f);
    EXPECT_EQ(d->getDirection().x, 0.0f);
    // Straight up: the matrix leans its x axis by 0.001.
    const vek::vector4 x = vek::matrix44::transform(d->getMatrix(), vek::vector4(1, 0, 0, 0));
    EXPECT_NEAR(x.x, 0.001f, 1e-6f);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
}

// Turning to -x is a half turn in the x-y plane: local x and local y both change sign. The last
// check keeps local y vertical.
TEST_F(Motion, FacingTheNegativeXSideTurnsTheModelUpsideDown) {
    struct Case {
        vek::vector4 dir;
        float xx, yy;   // where local x and local y point (x and y components)
    } cases[] = {{vek::vector4(1, 0, 0, 0), 1, 1}, {vek::vector4(-1, 0, 0, 0), -1, -1}};
    for (const Case& c : cases) {
        vek::matrix44 m;
        rotateToDirection(c.dir, m);
        const vek::vector4 x = vek::matrix44::transform(m, vek::vector4(1, 0, 0, 0));
        const vek::vector4 y = vek::matrix44::transform(m, vek::vector4(0, 1, 0, 0));
        EXPECT_NEAR(x.x, c.xx, 1e-5f);
        EXPECT_NEAR(y.y, c.yy, 1e-5f);
        EXPECT_NEAR(y.x * y.x + y.z * y.z, 0.0f, 1e-5f);
    }
}

TEST_F(Motion, FallingSettlesIntoThePlaneAndBouncesOffLargeSolids) {
    Faller* f = new Faller;
    setScroll(0, 0, 0);
    f->setPosition(vek::vector4(0, 0, 10));
    game.update();
    // With no scroll the first frame brings z from 10 to 9.8, a step of 0.2 towards the plane.
    EXPECT_FLOAT_EQ(f->getRelativePosition().z, 9.8f);

    struct Case {
        float volume;
        int32_t type;
        vek::vector4 vel;       // velocity after the contact
        float pushedY;          // relative y after the contact
    } cases[] = {
        // Pushed out by its speed + 0.3, speed mirrored, y times 0.1.
        {30000.0f, TYPE_SOLID, vek::vector4(0, 0.5f, 0), std::sqrt(34.0f) + 0.3f},
        {10000.0f, TYPE_SOLID, vek::vector4(0, -5, 0), 0.0f},       // only the depth speed lost
        {30000.0f, TYPE_SOLID | TYPE_PLAYER, vek::vector4(0, -5, 3), 0.0f},
        {30000.0f, TYPE_SOLID | TYPE_FRACTION, vek::vector4(0, -5, 3), 0.0f},
    };
    for (const Case& c : cases) {
        Obstacle* o = new Obstacle;
        o->volume = c.volume;
        o->type = c.type;
        // The same faller serves every case, so its position and velocity are set again before
        // each contact.
        f->setPosition(vek::vector4(0, 0, 0));
        f->setVel(vek::vector4(0, -5, 3));
        game.messenger()->collide(o, f, vek::vector4(), vek::vector4(0, 1, 0, 0), 0.0f);
        // Handles the contact without a game update, so no falling or scrolling is mixed into the
        // result.
        f->processMessages();
        EXPECT_NEAR(f->getVel().x, c.vel.x, 1e-5f) << c.volume << " " << c.type;
        EXPECT_NEAR(f->getVel().y, c.vel.y, 1e-5f) << c.volume << " " << c.type;
        EXPECT_NEAR(f->getVel().z, c.vel.z, 1e-5f) << c.volume << " " << c.type;
        EXPECT_NEAR(f->getRelativePosition().y, c.pushedY, 1e-5f) << c.volume;
        game.messenger()->kill(nullptr, o);
    }
}

TEST_F(Motion, FallingUnderATranslatedLayerMovesByDirectionsOnly) {
    Layer* layer = new Layer;
    layer->setPosition(vek::vector4(500, -300, 0));
    Faller* f = new Faller;
    f->setParent(layer);
    setScroll(1, 0, 0);
    game.update();
    game.update();
    // Two frames of scroll (1, 0, 0); the layer's offset is never added.
    EXPECT_FLOAT_EQ(f->getRelativePosition().x, 2.0f);
    EXPECT_FLOAT_EQ(f->getRelativePosition().y, 0.0f);
    // The layer's offset counts once, in the world position: 500 + 2 = 502.
    EXPECT_FLOAT_EQ(f->getPosition().x, 502.0f);
}

TEST_F(Motion, VectorProperties) {
    Mover* m = new Mover;
    EXPECT_TRUE(m->call("setVel", boost::any(vek::vector4(1, 2, 3))));
    // Unlike setAccel, accel adds to the velocity at once: x becomes 1 + 1 = 2.
    EXPECT_TRUE(m->call("accel", boost::any(vek::vector4(1, 0, 0))));
    EXPECT_EQ(m->getVel().x, 2.0f);
    EXPECT_TRUE(m->call("setAccel", boost::any(vek::vector4(0, 0, 1))));
    EXPECT_EQ(m->getAccel().z, 1.0f);
    // The cast is needed because boost::any keeps the exact type, and a bare nullptr would not be
    // a GameObject pointer.
    EXPECT_TRUE(m->call("setParent", boost::any(static_cast<GameObject*>(nullptr))));
    // A Mover has no direction layer, so no layer takes the name and the call reports false.
    EXPECT_FALSE(m->call("setDirection", boost::any(vek::vector4())));
    // An AccelMessage is taken by the velocity layer.
    game.messenger()->accel(nullptr, m, vek::vector4(0, 3, 0, 0));
    m->processMessages();
    // The y of 2 set by name plus the message's 3 makes 5, with no update in between.
    EXPECT_EQ(m->getVel().y, 5.0f);
}

} // namespace
