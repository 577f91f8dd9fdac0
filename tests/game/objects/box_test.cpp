/*
 * Checks boxes, their collision models, the kill at the screen's edge, the point trail of PolyLine
 * and the ribbon strip built from points. GoogleTest makes a new fixture for each test in Boxes,
 * so none of them sees objects or messages left in another's FakeGame. Changes sent as messages
 * show only after game.update() or processMessages(), which is why those calls come before the
 * checks. The ribbon test needs no game, as buildRibbon works on plain points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "game/objects/ribbon.h"
#include "tests/game/objects/solids.h"
#include "vek/glstate.h"

using namespace strivalon;
using test::FakeGame;

namespace {

struct Boxes : ::testing::Test {
    FakeGame game;
};

TEST_F(Boxes, ArrayFacesNormalsAndVolume) {
    BasicEnemy* e = new BasicEnemy;
    EXPECT_FALSE(e->isBuilt());
    // Corners at plus and minus (10, 20, 30) span 20 x 40 x 60, hence the volume of 48000 below.
    e->setBox(vek::Box(vek::vector4(10, 20, 30), vek::vector4(-10, -20, -30)));
    ASSERT_TRUE(e->isBuilt());
    // Six faces of four vertices each: corners are not shared, as each face needs its own normal.
    // Face f starts at 4 * f, so v[12] opens face 3 and v[20] face 5.
    const BoxVertex(&v)[24] = e->getVertices();
    const float first[4][3] = {{10, 20, -30}, {10, 20, 30}, {10, -20, 30}, {10, -20, -30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, first[i][0]);
        EXPECT_EQ(v[i].y, first[i][1]);
        EXPECT_EQ(v[i].z, first[i][2]);
        EXPECT_EQ(v[i].nx, 1.0f);
    }
    EXPECT_EQ(v[20].nz, -1.0f);
    EXPECT_EQ(v[12].ny, -1.0f);
    EXPECT_EQ(e->getVolume(), 48000.0f);
    // Each face carries its corner set, in order or reversed.
    for (int f = 0; f < 6; ++f) {
        std::vector<std::pair<float, float>> t, usual = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        // Face 3 starts at another corner, so its list matches neither the common one nor its
        // reverse.
        if (f == 3) usual = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
        for (int i = 0; i < 4; ++i) t.push_back({v[4 * f + i].u, v[4 * f + i].v});
        std::vector<std::pair<float, float>> reversed(usual.rbegin(), usual.rend());
        EXPECT_TRUE(t == usual || t == reversed) << f;
    }
    // A box made from one vector reaches that far both ways: 2 x 2 x 2 gives 8.
    EXPECT_TRUE(e->call("setBox", boost::any(vek::Box(vek::vector4(1, 1, 1)))));
    EXPECT_EQ(e->getVolume(), 8.0f);
}

TEST_F(Boxes, CollisionModelFollowsTheObjectAfterItsMessages) {
    BasicEnemy* e = new BasicEnemy;
    e->setBox(vek::Box(vek::vector4(5, 5, 5)));
    vek::ICollisionModel* m = e->getCollisionModel();
    EXPECT_EQ(m->getType(), 4);
    // The model pointer stays the same; only the type it reports changes while collisions are off.
    e->setCollisionEnabled(false);
    EXPECT_EQ(m->getType(), 0);
    e->setCollisionEnabled(true);
    EXPECT_EQ(m->getType(), 4);

    game.messenger()->call(nullptr, e, "setPosition", boost::any(vek::vector4(100, 0, 0)));
    game.update();
    const vek::Box& b = m->getBoundingBox();
    EXPECT_FLOAT_EQ(b.min.x, 95.0f);
    EXPECT_FLOAT_EQ(b.max.x, 105.0f);
    auto* box = static_cast<vek::IBoxCollisionModel*>(m);
    // The inverse matrix takes world points into the box's own space, so its x translation is -100
    // while getBox() keeps the unmoved half size of 5.
    EXPECT_EQ(box->getInverseMatrix()[12], -100.0f);
    EXPECT_EQ(box->getBox().max.x, 5.0f);
    // The centre is the world centre of the box.
    EXPECT_EQ(e->getCenter().x, 100.0f);
}

TEST_F(Boxes, KillIfOutsideUsesTheStrictScreenBox) {
    // The view state is shared beyond this test, so it is put back at the end. The checks are
    // EXPECTs, which carry on after a failure and so still reach that line.
    vek::ViewState saved = vek::viewState();
    vek::viewState().modelview = vek::matrix44();
    vek::viewState().projection = vek::orthoMatrix(0, 640, 0, 480, -1, 1);
    struct Case {
        float x;
        float margin;
        // A position on the widened edge counts as outside: with margin 50, -50 dies and -49
        // lives, and 689 is still below 640 + 50.
        bool killed;
    } cases[] = {{0.0f, 0.0f, true}, {1.0f, 0.0f, false}, {-49.0f, 50.0f, false}, {-50.0f, 50.0f, true},
                 {689.0f, 50.0f, false}};
    for (const Case& c : cases) {
        test::Follower* f = new test::Follower;
        f->setPosition(vek::vector4(c.x, 240, 0));
        killIfOutside(c.margin, f);
        f->processMessages();
        EXPECT_EQ(f->isDead(), c.killed) << c.x << " " << c.margin;
    }
    test::Follower* f = new test::Follower;
    f->setPosition(vek::vector4(320, 479.5f, 0));   // screen y 0.5
    killIfOutside(vek::vector2(600, 0), f);
    f->processMessages();
    EXPECT_FALSE(f->isDead());
    vek::viewState() = saved;
}

TEST_F(Boxes, PolyLineKeepsItsLatestTwentyPoints) {
    typedef test::Joined<PolyLine<HavePosition<IBullet>>> Ray;
    Ray* r = new Ray;
    r->setPosition(vek::vector4(-1, 0, 0));
    ASSERT_EQ(r->getPoints().size(), 20u);
    EXPECT_EQ(r->getPoints().back().x, -1.0f);
    // Positions 0 to 24 follow the first -1; the last twenty of them are 5 to 24.
    for (int i = 0; i < 25; ++i) r->setPosition(vek::vector4(static_cast<float>(i), 0, 0));
    ASSERT_EQ(r->getPoints().size(), 20u);
    EXPECT_EQ(r->getPoints().front().x, 5.0f);
    EXPECT_EQ(r->getPoints().back().x, 24.0f);
}

TEST(Ribbon, StripCoordinatesAndWidth) {
    std::vector<RibbonVertex> v;
    const vek::vector4 eye(0, 0, 100);
    const vek::vector4 two[2] = {vek::vector4(0, 0, 0), vek::vector4(10, 0, 0)};
    // Each point gives two vertices: u runs across the strip, v along it from 1 at the first point
    // to 0 at the last.
    buildRibbon(v, two, 2, eye, 8.0f, false);
    ASSERT_EQ(v.size(), 4u);   // one quad
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[1].u, 1.0f);
    // Seen at a right angle: exactly the width wide.
    EXPECT_FLOAT_EQ(std::fabs(v[1].y - v[0].y), 8.0f);
    // One point spans no segment, and the four vertices of the call before must not remain.
    buildRibbon(v, two, 1, eye, 8.0f, false);
    EXPECT_TRUE(v.empty());

    // A point at the eye: both of its vertices coincide.
    const vek::vector4 atEye[3] = {vek::vector4(-10, 0, 100), eye, vek::vector4(10, 0, 100)};
    buildRibbon(v, atEye, 3, eye, 8.0f, true, 0.5f);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[2].x, v[3].x);
    EXPECT_EQ(v[2].y, v[3].y);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
    // Coloured: alpha 0 at the ends, alpha x 255 inside.
    const unsigned char* end = reinterpret_cast<const unsigned char*>(&v[0].colour);
    // Read as bytes in memory, red first and alpha last; 0.5 x 255 = 127.5 is cut to 127.
    const unsigned char* mid = reinterpret_cast<const unsigned char*>(&v[2].colour);
    EXPECT_EQ(end[3], 0);
    EXPECT_EQ(mid[3], 127);
    EXPECT_EQ(mid[0], 255);
}

} // namespace
