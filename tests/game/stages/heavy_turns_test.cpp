#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/stages/stage04/scenes.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

typedef stage04::SceneEx S;

float headingOf(const vek::vector4& d) { return std::atan2(d.y, d.x) * 180.0f / 3.14159265f; }

struct Check {
    int32_t count;
    float heading;  // degrees after that count's update (a craft stores a heading of
                    // exactly +x or -x 0.06 degrees off the axis)
};
struct Row {
    const char* name;
    std::function<HeavyFighter_Turns*()> make;
    int32_t end;
    std::vector<Check> checks;
};

struct HeavyTurns : ::testing::Test, Bench {};
// A direction as a craft stores it, outside the Game.
struct Heading : HaveDirection<HavePosition<Dummy<RefCounter>>> {};

// Headings along each path and the kill count; the craft follows the scroll
// in every frame and flies 2 a frame only in its fly ranges.
TEST_F(HeavyTurns, EachProgramFliesItsHeadingsAndIsKilledAtItsEndCount) {
    const std::vector<Row> rows = {
        {"Turns1", [] { return new S::HeavyFighter_Turns1; }, 915,
         {{1, -90}, {334, -90}, {380, -45}, {424, -0.03f}, {624, -0.03f}, {625, 0}, {714, -89.97f}, {914, -89.97f}}},
        {"Turns2", [] { return new S::HeavyFighter_Turns2; }, 1195,
         {{149, -90}, {239, -0.03f}, {514, -0.03f}, {604, -89.97f}, {794, -0.03f}, {1194, -0.03f}}},
        {"Turns3(450, 4000)", [] { return new S::HeavyFighter_Turns3(450, 4000); }, 2315,
         {{224, 90}, {225, 90}, {270, 45}, {314, 0.03f}, {2314, 0.03f}}},
        {"Turns4", [] { return new S::HeavyFighter_Turns4; }, 515, {{149, 180}, {239, -90.03f}, {514, -90.03f}}},
        {"Turns5(1, 1)", [] { return new S::HeavyFighter_Turns5(1, 1); }, 90, {{1, 90.03f}, {89, 179.97f}}},
        {"Turns5(451, 301)", [] { return new S::HeavyFighter_Turns5(451, 301); }, 465, {{224, 90}, {314, 179.97f}}},
    };
    setScroll(-2.0f, 0.25f, 0.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(row.make()));
        f->setPosition(vek::vector4(600, 0, 0, 1));
        auto* c = static_cast<HeavyFighter_Turns*>(f->getControler().get());
        size_t next = 0;
        int32_t count = 0;
        while (!f->isDead() && count < 5000) {
            const vek::vector4 before = f->getPosition();
            run(1);
            count = c->getCount();
            if (f->isDead()) break;
            const TurnRange* range = c->getProgram().find(count);
            const float step = range && range->kind == TurnRange::FLY ? 2.0f : 0.0f;
            // A fly frame keeps the heading it flies along.
            const vek::vector4 d = f->getDirection();
            const vek::vector4 p = f->getPosition();
            ASSERT_FLOAT_EQ(p.x, before.x - 2.0f + step * d.x) << count;
            ASSERT_FLOAT_EQ(p.y, before.y + 0.25f + step * d.y) << count;
            if (next < row.checks.size() && row.checks[next].count == count) {
                EXPECT_NEAR(headingOf(f->getDirection()), row.checks[next].heading, 0.1f) << count;
                ++next;
            }
        }
        EXPECT_EQ(next, row.checks.size());
        EXPECT_EQ(count, row.end);
        EXPECT_TRUE(f->isDead());
        EXPECT_FALSE(f->isDestroyed());
        run(1);
    }
}

// The turn's heading is the start direction turned by the eased angle, to
// the bit; the last turn frame uses ease(89 / 90).
TEST_F(HeavyTurns, TurnFramesSetTheStartDirectionTurnedByTheEasedAngle) {
    HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(new S::HeavyFighter_Turns3(450, 4000)));
    auto* c = static_cast<HeavyFighter_Turns*>(f->getControler().get());
    run(1);
    const vek::vector4 start = c->getStartDirection();
    EXPECT_EQ(start.x, f->getDirection().x);
    EXPECT_EQ(start.y, 1.0f);
    run(224 - 1);
    for (int32_t n = 225; n <= 314; ++n) {
        run(1);
        vek::matrix44 m;
        m.rotateZ(-90.0f * cosineEase(static_cast<float>(n - 225) / 90.0f));
        const vek::vector4 want = vek::matrix44::transform(m, start);
        RefPtr<Heading> probe(new Heading);
        probe->setDirection(want);
        ASSERT_EQ(f->getDirection().x, probe->getDirection().x) << n;
        ASSERT_EQ(f->getDirection().y, probe->getDirection().y) << n;
    }
}

} // namespace
