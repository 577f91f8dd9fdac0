/*
 * Checks the transform mix-ins: how a stack turns position, parent matrix, rotation and scale into
 * a world matrix, how property calls by name reach the setters, and what a child does when its
 * parent dies. Follower joins the Game in its constructor, so the tests using it need the FakeGame
 * fixture, and death travels as posted messages that take effect only once a queue is processed.
 * Sprite and Block are not added to the Game, so their tests own them directly.
 */
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "tests/game/objects/stacks.h"

using namespace strivalon;
using test::FakeGame;
using test::Follower;

namespace {

struct World : ::testing::Test {
    FakeGame game;
};

struct Sprite : HaveTransform<Object> {};

// Leaves w unchecked. The tolerance absorbs the rounding of sines and cosines, so a quarter turn
// need not give exact zeros.
void expectNear(const vek::vector4& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

using Position = World;

TEST_F(Position, MatrixIsBuiltLazilyAndMoveIsRelativeToTheWorld) {
    Follower& f = *new Follower;   // the Game disposes of it
    f.setPosition(vek::vector4(1, 2, 3));
    const vek::matrix44& m = f.getMatrix();
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m[0], 1.0f);

    f.move(vek::vector4(1, 1, 1, 0));
    expectNear(f.getRelativePosition(), 2, 3, 4);
    // The matrix was already built above, so this reads it again to prove that move() makes it
    // stale: element 12, the x translation, goes from 1 to 2.
    EXPECT_EQ(f.getMatrix()[12], 2.0f);

    // Under a parent turned 90 degrees about z: the relative position becomes
    // the world position plus delta.
    vek::matrix44 turned;
    turned.rotateZ(90.0f);
    f.setPosition(vek::vector4(1, 0, 0));
    f.setParentMatrix(turned);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0).
    expectNear(f.getPosition(), 0, 1, 0);
    // World (0, 1, 0) plus (0, 0, 5) is stored as the relative position (0, 1, 5). The parent's
    // turn then applies to it again, which gives the world position (-1, 0, 5).
    f.move(vek::vector4(0, 0, 5, 0));
    expectNear(f.getRelativePosition(), 0, 1, 5);
    expectNear(f.getPosition(), -1, 0, 5);
}

TEST_F(Position, ChildrenDieWithTheirParentAndDropIt) {
    struct Case {
        bool destroyParent;
        int expected;
    } cases[] = {{true, MESSAGE_DESTROY}, {false, MESSAGE_KILL}};
    for (const Case& c : cases) {
        struct Watch : Follower {
            // Only the first message is kept, so a later one cannot hide which kind of death
            // reached the child.
            int first = 0;
            // A marker that is compared but never dereferenced. As it is not null, finding nullptr
            // later proves that onDestroy ran and stored the sender; -1 does the same for value,
            // which is expected to be 0.
            GameObject* from = reinterpret_cast<GameObject*>(1);
            int32_t value = -1;
            void onDestroy(DestroyMessage* m) override {
                if (!first) first = MESSAGE_DESTROY;
                from = m->from;
                value = m->value;
                Follower::onDestroy(m);
            }
            void onKill(KillMessage* m) override {
                if (!first) first = MESSAGE_KILL;
                Follower::onKill(m);
            }
        };
        Follower* parent = new Follower;
        Watch* child = new Watch;
        child->setParent(parent);
        game.update();
        if (c.destroyParent) game.messenger()->destroy(nullptr, parent, 0);
        else game.messenger()->kill(nullptr, parent);
        // Handling the parent's queue by hand makes it dead before the next update, so that update
        // is the one in which the child has to react.
        parent->processMessages();
        EXPECT_TRUE(parent->isDead());
        game.update();
        EXPECT_EQ(child->first, c.expected);
        EXPECT_TRUE(child->isDead());
        EXPECT_EQ(child->getParent(), nullptr);
        if (c.destroyParent) {
            EXPECT_EQ(child->from, nullptr);
            EXPECT_EQ(child->value, 0);
        }
        game.update();
    }
}

TEST_F(Position, PropertiesAndDump) {
    Follower& f = *new Follower;   // the Game disposes of it
    EXPECT_TRUE(f.call("setPosition", boost::any(vek::vector4(4, 5, 6))));
    // Property names are case-sensitive: the unknown name returns false, and the position stays at
    // 4, 5, 6.
    EXPECT_FALSE(f.call("SetPosition", boost::any(vek::vector4(7, 7, 7))));
    expectNear(f.getRelativePosition(), 4, 5, 6);
    // A vector property with a value of another type is recognised and ignored.
    EXPECT_TRUE(f.call("move", boost::any(3.0f)));
    expectNear(f.getRelativePosition(), 4, 5, 6);
    // Unlike a vector property, setParent does not ignore a value of the wrong type; the failed
    // cast reaches the caller.
    EXPECT_THROW(f.call("setParent", boost::any(1)), boost::bad_any_cast);

    const std::string d = f.dump();
    // Without a parent, pos and relpos must agree. The leading newline pins pos to the start of a
    // line.
    EXPECT_NE(d.find("\n  pos: 4.00, 5.00, 6.00\n  relpos: 4.00, 5.00, 6.00\n  parent: none\n"), std::string::npos)
        << d;

    Sprite s;
    EXPECT_TRUE(s.call("setRotate", boost::any(vek::vector4(90, 0, 0))));
    EXPECT_TRUE(s.call("setScale", boost::any(vek::vector4(2, 2, 2))));
    const std::string sd = s.dump();
    EXPECT_NE(sd.find("  pos: 0.00, 0.00, 0.00\n  rot: 90.00, 0.00, 0.00\n  scl: 2.00, 2.00, 2.00\n"),
              std::string::npos)
        << sd;
}

TEST(Transform, EulerRotationTurnsAboutYThenXThenZ) {
    Sprite s;
    s.setRotate(vek::vector4(90, 0, 0));
    // Local y lands on z.
    expectNear(vek::matrix44::transform(s.getMatrix(), vek::vector4(0, 1, 0, 0)), 0, 0, 1);

    // The rows cover a negative angle, one beyond a half turn, and x at 90, where the y and z
    // turns share an axis and a wrong order could be missed if it were the only row.
    const float angles[][3] = {{30, 40, 50}, {-75, 10, 200}, {90, 90, 90}};
    for (const auto& a : angles) {
        vek::matrix44 e;
        rotateEuler(e, vek::vector4(a[0], a[1], a[2]));
        // The same rotations one by one: the last call acts first.
        vek::matrix44 steps;
        steps.rotateZ(a[2]).rotateX(a[0]).rotateY(a[1]);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(e[i], steps[i], 1e-5f) << i;
    }
}

} // namespace

namespace {

// Background blocks: counted, drawn by their owner, never in the Game.
struct Block : HaveVelocity<HaveDirection<HavePosition<Dummy<RefCounter>>>> {};

TEST(Dummy, BlocksStackPositionDirectionAndVelocityWithoutAGame) {
    RefPtr<Block> b(new Block);
    b->setPosition(vek::vector4(1, 2, 3));
    b->setDirection(vek::vector4(0, 1, 0, 0));
    b->setVel(vek::vector4(4, 0, 0));
    // Facing +y sends local x to y, so the point (1, 0, 0) lands at y = 2 + 1. The expected x is
    // the position's 1 plus 0.001, an offset far above the tolerance, so it is part of what is
    // pinned here.
    const vek::vector4 x = vek::matrix44::transform(b->getMatrix(), vek::vector4(1, 0, 0, 1));
    EXPECT_NEAR(x.x, 1.001f, 1e-5f);
    EXPECT_NEAR(x.y, 3.0f, 1e-5f);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(b->call("setVel", boost::any(vek::vector4(5, 0, 0))));
    EXPECT_EQ(b->getVel().x, 5.0f);
    const std::string d = b->dump();
    // The lines follow the stack from the inside out: position, direction, velocity. The 5.00 is
    // the value set by name above.
    EXPECT_NE(d.find("Block\n  pos: 1.00, 2.00, 3.00\n  dir: 0.00, 1.00, 0.00\n  vel: 5.00"), std::string::npos) << d;
}

} // namespace
