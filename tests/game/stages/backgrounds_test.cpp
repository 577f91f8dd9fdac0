// The stage backgrounds without a display: what they take from the Game's
// random source, their layouts, motion and wrap rules, stage 5's fog and
// collapse, and the Lines trails of the fixed-function glow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/backgrounds/msequence.h"
#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/stage5/background.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// With no stage at any position, the Game holds just the backgrounds that a test creates.
GameObject* noStage(int32_t) { return nullptr; }

// Backgrounds made with plain new join the current Game by themselves: frame() moves them although
// no test hands them over. So a Game must be started before one is built, and no test deletes one.
class BackgroundTest : public ::testing::Test {
protected:
    // The stage factory and the scroll are process-wide, so they are set here and put back in
    // TearDown; otherwise one test's values would reach the next.
    void SetUp() override {
        saved = courseStageFactory();
        courseStageFactory() = noStage;
        scheduler.reset(new vek::Scheduler(1, false));
        resetScrollState();
    }
    void TearDown() override {
        // Teardown goes from the inside out: the objects while their Game still exists, then the
        // Game, then the scheduler.
        if (game) game->destroyAllObjects();
        game.reset();
        scheduler.reset();
        courseStageFactory() = saved;
        resetScrollState();
    }
    // The old Game is gone before the new one is built, so two never exist together. Equal seeds
    // give equal random streams, which is how tests compare two runs.
    void start(int32_t seed = 7) {
        if (game) game->destroyAllObjects();
        game.reset();
        GameStartRecord r;
        r.seed = seed;
        game.reset(new Game(r));
    }
    void frame() {
        game->update();
        // Part of an update may still be running in the parallel phase; reading blocks or the
        // camera before it ends would race with it.
        game->waitParallelPhase();
    }

    CourseStageFactory saved = nullptr;
    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<Game> game;
};

// The Game's random values form one stream, so a constructor that took one more or one fewer would
// shift every value drawn after it. The stream is first recorded, then replayed with the
// constructor in front: after stage 1's 300 values the next must be expected[300].
TEST_F(BackgroundTest, ConstructorsTakeTheirCountOfGameRandomValues) {
    const struct {
        const char* name;
        std::function<LitBlocksBackground*()> make;
        int taken;
    } cases[] = {
        {"stage1", [] { return new stage1::Background(); }, 300},
        {"stage2", [] { return new stage2::Background(); }, 500},
        {"stage3", [] { return new stage3::Background(); }, 0},
        {"stage02", [] { return new stage02::Background(); }, 500},
    };
    for (const auto& c : cases) {
        start();
        std::vector<float> expected;
        // This records taken + 3 values, so the two indexes compared below exist even for stage 3,
        // which takes none.
        for (int i = 0; i <= c.taken + 2; ++i) expected.push_back(game->getRandom());
        start();
        c.make();
        EXPECT_EQ(game->getRandom(), expected[c.taken]) << c.name;
        EXPECT_EQ(game->getRandom(), expected[c.taken + 1]) << c.name;
    }
}

TEST_F(BackgroundTest, Stage1SlabsFollowTheSeedAndStreamLeftInALoop) {
    start(3);
    // The blocks are copied, because the next start() destroys this background along with its
    // Game.
    const std::vector<Block> first = (new stage1::Background())->blocks();
    start(3);
    stage1::Background* bg = new stage1::Background();
    ASSERT_EQ(bg->blocks().size(), 150u);
    int high = 0, middle = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const vek::vector4& p = bg->blocks()[i].position;
        EXPECT_EQ(p.x, first[i].position.x);
        EXPECT_EQ(p.y, first[i].position.y);
        EXPECT_EQ(p.z, first[i].position.z);
        // The 150 slabs stand 16 apart, from -1200 to 1184. Together they span 2400, the distance
        // of a wrap, so the spacing stays even when the first slab goes behind the last.
        EXPECT_EQ(p.x, 16.0f * i - 1200.0f);
        EXPECT_GE(p.y, -1100.0f);
        EXPECT_LE(p.y, 500.0f);
        EXPECT_GE(p.z, -800.0f);
        EXPECT_LT(p.z, -200.0f);
        // The two outer bands are 200 high each and the middle one is 200, so evenly spread slabs
        // would give about twice as many high as middle. The check below asks for more than that.
        high += p.y > 300.0f || p.y < -900.0f;
        middle += p.y > -400.0f && p.y < -200.0f;
    }
    EXPECT_GT(high, middle * 2) << "the slabs crowd at the top and bottom";

    // x below -1200 moves 2400 on the same update; -1200 itself stays
    Block b;
    // At -5 a step, -1195 reaches exactly -1200 and stays, while -1196 reaches -1201 and comes out
    // at 1199.
    b.velocity = vek::vector4(-5, 0, 0, 1);
    const struct { float x, after; } wraps[] = {{-1194, -1199}, {-1195, -1200}, {-1196, 1199}, {500, 495}};
    for (const auto& w : wraps) {
        b.position = vek::vector4(w.x, 10, -300, 1);
        stage1::Background::updateBlock(b);
        EXPECT_EQ(b.position.x, w.after) << w.x;
        EXPECT_EQ(b.position.y, 10.0f);
    }

    // the camera follows the view's target
    frame();
    const vek::vector4 t = game->getCamera()->getTarget();
    EXPECT_EQ(bg->camera().getPosition().x, t.x - 500);
    EXPECT_EQ(bg->camera().getPosition().y, t.y + 450);
    EXPECT_EQ(bg->camera().getTarget().z, t.z - 500);
    EXPECT_EQ(bg->frames(), 1);
    EXPECT_FALSE(bg->hasGlow()) << "no glow without a draw";
    EXPECT_TRUE(bg->glow().textures().empty());
}

TEST_F(BackgroundTest, Stage3OrbitsByTheScrollAndItsCubesRiseAndDrop) {
    start();
    stage3::Background* bg = new stage3::Background();
    ASSERT_EQ(bg->blocks().size(), 165u);
    // The cubes come in three groups by index: 100 whose rise grows with their distance from the
    // axis (0.7 at a distance of 200), 15 that rise at 2.5, and 50 that stand still.
    for (size_t i = 0; i < 100; ++i) {
        const vek::vector4& p = bg->blocks()[i].position;
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        EXPECT_LE(d, 354.0f);
        EXPECT_FLOAT_EQ(bg->blocks()[i].velocity.y, 0.001f * d + 0.5f);
    }
    for (size_t i = 100; i < 115; ++i) EXPECT_EQ(bg->blocks()[i].velocity.y, 2.5f);
    for (size_t i = 115; i < 165; ++i) EXPECT_EQ(bg->blocks()[i].velocity.y, 0.0f);

    // the default scroll turns the camera 0.11 degrees a frame; x 0.05 stops it
    ASSERT_EQ(scrollStep.x, -0.5f);
    frame();
    EXPECT_FLOAT_EQ(bg->orbitAngle, 0.11f);
    frame();
    EXPECT_FLOAT_EQ(bg->orbitAngle, 0.22f);
    const vek::vector4 t = game->getCamera()->getTarget();
    const vek::vector4 eye = bg->camera().getPosition();
    // Turning about the vertical axis keeps the distance from it, so the radius can be checked
    // without knowing the angle: it is that of the view's target moved 1000 along z.
    EXPECT_NEAR(std::hypot(eye.x, eye.z), std::hypot(t.x, t.z + 1000.0f), 0.01f);
    EXPECT_EQ(bg->camera().getTarget().x, 0.0f);
    setScroll(0.05f, 0, 0);
    const float stopped = bg->orbitAngle;
    frame();
    EXPECT_NEAR(bg->orbitAngle, stopped, 1e-6f);

    // past y = 1000 a cube drops 2000 on the same update; the outer ring
    // stays unless the scroll has a y
    setScroll(-0.5f, 0, 0);
    // 999 rises to 1001.5 and drops to -998.5; 997 rises to 999.5, still below the limit, and
    // stays.
    const struct { float y, vy, after; } rises[] = {{999, 2.5f, -998.5f}, {997, 2.5f, 999.5f}, {400, 0, 400}};
    Block b;
    for (const auto& r : rises) {
        b.position = vek::vector4(300, r.y, 0, 1);
        b.velocity = vek::vector4(0, r.vy, 0, 1);
        stage3::Background::updateBlock(b);
        EXPECT_EQ(b.position.y, r.after) << r.y;
    }
    setScroll(0, 0.5f, 0);
    // b still holds the last row's block, at 400 with no speed of its own, so the whole 0.5 comes
    // from the scroll.
    stage3::Background::updateBlock(b);
    EXPECT_EQ(b.position.y, 400.5f);
}

TEST_F(BackgroundTest, Stage02CubesAreSizedByTheMsequenceAndTurnByTheSharedCounter) {
    // The sign of the normal value does not count: 0 gives the largest half size, 1.5 either way
    // takes 100 off, and from 3 on it stays at 10, as -4 shows.
    const struct { float g, h; } sizes[] = {{0, 210}, {1.5f, 110}, {-1.5f, 110}, {3, 10}, {-4, 10}};
    for (const auto& s : sizes) EXPECT_FLOAT_EQ(stage02::Background::halfSize(s.g), s.h) << s.g;

    // two backgrounds take the next 200 normal values of one process-wide sequence
    start();
    stage02::Background* a = new stage02::Background();
    stage02::Background* b = new stage02::Background();
    auto halfOf = [](const Block& k) { return k.vertices[0].x; };
    // A fresh generator starts at the beginning of the sequence, while the backgrounds' shared one
    // may have been moved on by earlier tests.
    MsequenceRandom reference;
    std::vector<float> seq;
    for (int i = 0; i < 2000; ++i) seq.push_back(stage02::Background::halfSize(reference.NextGaussian()));
    // Each background takes 100 sizes, so the place where a began is sought in steps of 100, with
    // room left for the 200 values of both.
    size_t at = 0;
    while (at + 200 <= seq.size() && seq[at] != halfOf(a->blocks()[0])) at += 100;
    ASSERT_LE(at + 200, seq.size()) << "the first cube's size is in the sequence";
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(halfOf(a->blocks()[i]), seq[at + i]) << i;
        EXPECT_EQ(halfOf(b->blocks()[i]), seq[at + 100 + i]) << i;
    }
    for (const Block& k : a->blocks()) {
        // One of the two components is zero, so the sum of their absolute values is the cube's
        // speed.
        const float s = std::fabs(k.velocity.x) + std::fabs(k.velocity.y);
        EXPECT_TRUE(k.velocity.x == 0 || k.velocity.y == 0);
        EXPECT_GE(s, 0.1f);
        EXPECT_LE(s, 0.2f);
    }

    // the cube that meets a multiple of 100 exchanges its course; the wraps
    // follow the course it then has
    setScroll(0, 0, 0);
    // From 0, the two backgrounds' 200 cubes meet the counter values 0 to 199. The multiples of
    // 100 among them, 0 and 100, fall to the first cube of each background, whichever is updated
    // first.
    stage02::Background::turnCounter() = 0;
    const std::vector<Block> before = a->blocks(), beforeB = b->blocks();
    frame();
    EXPECT_EQ(stage02::Background::turnCounter(), 200);
    for (const auto* k : {&before, &beforeB}) {
        const std::vector<Block>& now = k == &before ? a->blocks() : b->blocks();
        EXPECT_EQ(now[0].velocity.x, (*k)[0].velocity.y);
        EXPECT_EQ(now[0].velocity.y, (*k)[0].velocity.x);
        for (size_t i = 1; i < 100; ++i) EXPECT_EQ(now[i].velocity.x, (*k)[i].velocity.x) << i;
    }

    // Starting at 1 keeps the six updates below away from a multiple of 100, which would exchange
    // a cube's course in the middle of the check.
    stage02::Background::turnCounter() = 1;
    const struct { float x, y, vx, vy, ax, ay; } wraps[] = {
        {-1200, 0, -0.1f, 0, 1199.9f, 0}, {1200, 0, 0.1f, 0, -1199.9f, 0}, {1200, 0, -0.1f, 0, 1199.9f, 0},
        {0, -1000, 0, -0.1f, 0, 999.9f},  {0, 1000, 0, 0.1f, 0, -999.9f},  {0, 1000, 0, -0.1f, 0, 999.9f},
    };
    // -1200 moves to -1200.1 and wraps by 2400 to 1199.9. A cube at 1200 that is heading back
    // moves to 1199.9 without a wrap. The same holds for y, with 1000 and 2000.
    for (const auto& w : wraps) {
        Block k;
        k.position = vek::vector4(w.x, w.y, -500, 1);
        k.velocity = vek::vector4(w.vx, w.vy, 0, 1);
        stage02::Background::updateBlock(k);
        EXPECT_NEAR(k.position.x, w.ax, 0.001f) << w.x << "," << w.y;
        EXPECT_NEAR(k.position.y, w.ay, 0.001f) << w.x << "," << w.y;
    }
}

TEST_F(BackgroundTest, Stage2CubesFollowTheSeedAndWrapOnlyAlongTheirCourse) {
    start(5);
    const std::vector<Block> first = (new stage2::Background())->blocks();
    start(5);
    stage2::Background* bg = new stage2::Background();
    ASSERT_EQ(bg->blocks().size(), 100u);
    int along[4] = {};
    for (size_t i = 0; i < 100; ++i) {
        const Block& k = bg->blocks()[i];
        EXPECT_EQ(k.position.x, first[i].position.x);
        EXPECT_EQ(k.position.y, first[i].position.y);
        EXPECT_EQ(k.velocity.x, first[i].velocity.x);
        EXPECT_EQ(k.velocity.y, first[i].velocity.y);
        EXPECT_LE(std::fabs(k.position.x), 1200.0f);
        EXPECT_LE(std::fabs(k.position.y), 1000.0f);
        EXPECT_GE(k.position.z, -800.0f);
        EXPECT_LT(k.position.z, -200.0f);
        const float s = std::fabs(k.velocity.x) + std::fabs(k.velocity.y);
        EXPECT_TRUE(k.velocity.x == 0 || k.velocity.y == 0);
        EXPECT_GE(s, 1.0f);
        EXPECT_LT(s, 3.0f);
        // The index is 0 or 2 by axis, plus 1 for a negative speed: a cube moving towards -y
        // counts in along[3].
        along[(k.velocity.x != 0 ? 0 : 2) + (k.velocity.x + k.velocity.y < 0)]++;
        EXPECT_EQ(k.vertices[0].x, 50.0f);
    }
    for (int n : along) EXPECT_GT(n, 5) << "four courses";

    // the scroll carries a cube; it wraps only on the axis of its own course
    const struct { float x, y, vx, vy, sx, sy, ax, ay; } wraps[] = {
        {-1199, 0, -2, 0, 0, 0, 1199, 0},  {1199, 0, 2, 0, 0, 0, -1199, 0},
        {0, -999, 0, -2, 0, 0, 0, 999},    {0, 999, 0, 2, 0, 0, 0, -999},
        {0, -990, -2, 0, 0, -50, -2, -1040}, {1190, 0, 0, -2, 20, 0, 1210, -2},
    };
    // -1199 moves to -1201 and wraps to 1199. In the last two rows the scroll pushes a cube over
    // the edge of the other axis, to y -1040 or x 1210, and it must stay there.
    for (const auto& w : wraps) {
        setScroll(w.sx, w.sy, 0);
        Block k;
        k.position = vek::vector4(w.x, w.y, -500, 1);
        k.velocity = vek::vector4(w.vx, w.vy, 0, 1);
        stage2::Background::updateBlock(k);
        EXPECT_EQ(k.position.x, w.ax) << w.x << "," << w.y;
        EXPECT_EQ(k.position.y, w.ay) << w.x << "," << w.y;
    }

    // The scroll is process-wide and still holds the last row's value, so it goes back to its
    // default before a whole frame is run.
    resetScrollState();
    frame();
    const vek::vector4 t = game->getCamera()->getTarget();
    EXPECT_EQ(bg->camera().getPosition().x, t.x + 500);
    EXPECT_EQ(bg->camera().getPosition().z, t.z + 500);
    EXPECT_EQ(bg->camera().getTarget().z, t.z - 500);
    EXPECT_EQ(bg->frames(), 1);
}

TEST_F(BackgroundTest, Stage5OpensItsFogCirclesTheViewAndLeavesTheBaseColourToTheBoss) {
    start();
    stage5::Background* bg = new stage5::Background();
    ASSERT_EQ(bg->blocks().size(), 200u);
    EXPECT_EQ(stage5::scenery, bg);
    EXPECT_EQ(bg->baseColor.z, 2.0f);
    for (size_t i = 0; i < 200; ++i) {
        const vek::vector4& p = bg->blocks()[i].position;
        const float r = std::hypot(p.x, p.z);
        // The first 50 blocks lie within a radius of 250 and the rest outside it; the 249.9 leaves
        // room for rounding.
        if (i < 50) EXPECT_LE(r, 250.0f) << "the column";
        else EXPECT_GE(r, 249.9f) << "the bowl";
        EXPECT_EQ(bg->blocks()[i].vertices[0].y, 100.0f) << "50 x 100 x 50";
    }
    EXPECT_EQ(bg->fog().end, 0.0f);
    frame();
    EXPECT_FLOAT_EQ(bg->fog().end, 10.0f);
    // With the frame above this makes 127 updates. The first one added 10, but 1000 is not reached
    // until the 128th, so the fog opens more slowly as it goes.
    for (int i = 1; i < 127; ++i) frame();
    EXPECT_LT(bg->fog().end, 1000.0f);
    frame();
    EXPECT_GE(bg->fog().end, 1000.0f) << "1000 at the 128th update";
    EXPECT_EQ(bg->frames(), 128);
    // 128 updates at 0.05 degrees each make 6.4.
    EXPECT_NEAR(bg->orbitAngle, 6.4f, 1e-4f);
    const vek::vector4 t = game->getCamera()->getTarget(), eye = bg->camera().getPosition();
    EXPECT_EQ(bg->camera().getTarget().x, t.x);
    EXPECT_NEAR(eye.y, t.y + 500.0f, 0.01f);
    EXPECT_NEAR(std::hypot(eye.x, eye.z), std::hypot(t.x, t.z + 1200.0f), 0.01f);
    // These 446 frames bring the total to 574, so the single frame after the next check is the
    // 575th.
    for (int i = 128; i < 574; ++i) frame();
    EXPECT_LT(bg->fog().end, 2250.0f);
    frame();
    EXPECT_GE(bg->fog().end, 2250.0f) << "2250 at the 575th";
    EXPECT_FALSE(bg->hasGlow());
    EXPECT_EQ(bg->baseColor.x, 1.0f) << "without a boss the colour stays";

    // a block bobs and moves by its velocity at once
    BobbingBlock b;
    b.position = vek::vector4(0, 100, 0, 1);
    b.velocity = vek::vector4(1, -2, 3, 1);
    b.phase = 0;
    b.phaseSpeed = 90;
    b.amplitude = 10;
    stage5::Background::updateBlock(b);
    EXPECT_FLOAT_EQ(b.position.x, 1.0f);
    // 100 less 2 for the velocity, plus the full amplitude of 10, makes 108.
    EXPECT_FLOAT_EQ(b.position.y, 108.0f);
    EXPECT_FLOAT_EQ(b.position.z, 3.0f);
    // The object is not gone at once: two frames are run before scenery is expected to be null,
    // and bg must not be used after this call.
    getGame()->getThreadSpecificMethod()->destroy(nullptr, bg, 0);
    frame();
    frame();
    EXPECT_EQ(stage5::scenery, nullptr);
}

TEST_F(BackgroundTest, Stage5CollapseGrowsASphereOf66AFrameFromBelowTheScene) {
    start();
    stage5::Background* bg = new stage5::Background();
    // The sphere is centred at (0, -1000, 0), so this is the radius at which it reaches a block.
    auto distance = [](const BobbingBlock& b) {
        const float dy = b.position.y + 1000.0f;
        return std::sqrt(b.position.x * b.position.x + dy * dy + b.position.z * b.position.z);
    };
    float nearest = 1e9f;
    for (const BobbingBlock& b : bg->blocks()) nearest = std::min(nearest, distance(b));
    // This is the first call at which 6.6 times the count exceeds the nearest distance. At a
    // distance of 700, 106 calls reach 699.6 and the 107th 706.2, so first is 107.
    const int first = static_cast<int>(nearest / 6.6f) + 1;
    for (int k = 1; k <= first + 40; ++k) {
        // The collapse is called by hand with no frames between, so no update moves the blocks and
        // the nearest distance found above stays valid.
        bg->collapse();
        ASSERT_EQ(bg->collapseCount(), k);
        int falling = 0;
        for (const BobbingBlock& b : bg->blocks()) {
            // Outside the sphere a block must have no vertical speed at all; inside it, those
            // already falling are counted.
            if (6.6f * static_cast<float>(k) > distance(b)) falling += b.velocity.y < 0;
            else ASSERT_EQ(b.velocity.y, 0.0f) << k;
            EXPECT_EQ(b.velocity.x, 0.0f);
        }
        if (k < first) {
            EXPECT_EQ(falling, 0) << k;
        } else if (k == first) {
            EXPECT_GE(falling, 1) << "the nearest block falls first";
        }
    }

    // installed, the collapse runs last in every update and the blocks inside fall faster
    const size_t inner = static_cast<size_t>(
        std::min_element(bg->blocks().begin(), bg->blocks().end(),
                         [&](const BobbingBlock& a, const BobbingBlock& b) { return distance(a) < distance(b); }) -
        bg->blocks().begin());
    const float v = bg->blocks()[inner].velocity.y;
    // Calling collapse() by hand does not install it; only startCollapse() makes the updates run
    // it.
    EXPECT_FALSE(bg->collapsing());
    bg->startCollapse();
    frame();
    frame();
    // The loop left the count at first + 40 and the two frames add one each.
    EXPECT_EQ(bg->collapseCount(), first + 42);
    EXPECT_LT(bg->blocks()[inner].velocity.y, v);
}

TEST_F(BackgroundTest, BandBoxesRideTheScrollTwiceOverAndWrapByTheirStage) {
    start();
    const struct {
        const char* name;
        std::function<BandsBackground*()> make;
        size_t count;
        float half;
    } cases[] = {
        {"stage4", [] { return new stage4::Background(); }, 320, 100},
        {"stage04", [] { return new stage04::Background(); }, 32, 300},
        {"ending", [] { return new clear_demo::Background(); }, 320, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row ended with the scroll at zero, so the default is put back before its
        // value is checked below. That row's background also stays in the Game and goes on
        // updating.
        resetScrollState();
        BandsBackground* bg = c.make();
        ASSERT_EQ(bg->blocks().size(), c.count);
        EXPECT_EQ(bg->blocks()[0].vertices[0].x, c.half);
        // The boxes fill 1000 in depth: z from -1000 to 0 for stage 4 and from -1700 to -700 for
        // the two with larger boxes.
        const float depth = c.half == 100 ? 1000.0f : 1700.0f;
        for (const BobbingBlock& b : bg->blocks()) {
            EXPECT_GE(b.position.z, -depth);
            EXPECT_LT(b.position.z, 1000.0f - depth);
        }
        const std::vector<BobbingBlock> before = bg->blocks();
        ASSERT_EQ(scrollStep.x, -0.5f);
        frame();
        EXPECT_FLOAT_EQ(bg->scrollOffset.x, 0.3f);
        EXPECT_FLOAT_EQ(bg->scrollOffset.y, 0.8f);
        for (size_t i = 0; i < before.size(); ++i) {
            // Twice the default scroll of -0.5 is -1; a box that passes -2000 comes back 4000
            // further on.
            const float x = before[i].position.x - 1.0f;
            EXPECT_EQ(bg->blocks()[i].position.x, x < -2000.0f ? x + 4000.0f : x) << i;
            EXPECT_EQ(bg->blocks()[i].phase, before[i].phase + before[i].phaseSpeed);
        }
        setScroll(0, 0, 0);
        frame();
        EXPECT_FLOAT_EQ(bg->scrollOffset.y, 1.6f) << "0.8 a frame without a scroll";
        const vek::vector4 t = game->getCamera()->getTarget();
        EXPECT_EQ(bg->camera().getPosition().z, t.z + 1000.0f);
        EXPECT_EQ(bg->frames(), 2);
    }

    // the scroll (-1, sy / 2) moves a box by (-2, sy)
    typedef void (*Update)(BobbingBlock&);
    const Update four = stage4::Background::updateBlock, zeroFour = stage04::Background::updateBlock;
    const struct { Update update; float x, y, sy, ax, ay; } wraps[] = {
        {four, -1999, 0, 0, 1999, 0},     {four, 0, -1499, -2, -2, 1499},   {four, 0, 1499, 2, -2, 1501},
        {four, 0, 3000, 0, -2, 3000},     {zeroFour, -1999, 0, 0, 1999, 0}, {zeroFour, 0, -999, -2, -2, 999},
        {zeroFour, 0, 999, 2, -2, -999},  {zeroFour, 0, 500, 0, -2, 500},
    };
    // Each box first moves by -2 in x, so -1999 becomes -2001 and wraps to 1999. In y, stage 4
    // wraps only at the lower edge: -1499 goes to 1499 but 1499 runs on to 1501. Stage04 wraps at
    // both, so 999 comes out at -999.
    for (const auto& w : wraps) {
        BobbingBlock b;
        b.position = vek::vector4(w.x, w.y, 0, 1);
        setScroll(-1, w.sy / 2, 0);
        w.update(b);
        EXPECT_EQ(b.position.x, w.ax) << (w.update == four ? "stage4 " : "stage04 ") << w.x << "," << w.y;
        EXPECT_EQ(b.position.y, w.ay) << (w.update == four ? "stage4 " : "stage04 ") << w.x << "," << w.y;
    }
}

TEST_F(BackgroundTest, DirectedCubesFaceTheirBackgroundsMsequenceRunningOnAcrossTheProcess) {
    start();
    auto expected = [](int n) {
        MsequenceRandom m;
        std::vector<vek::vector4> d;
        for (int i = 0; i < n; ++i) {
            // The three values are drawn in separate declarators because C++ does not fix the
            // order in which arguments of one call are evaluated, and the order decides which axis
            // gets which value.
            const float p = m.NextGaussian(), q = m.NextGaussian(), r = m.NextGaussian();
            d.push_back(vek::vector4(1 + p / 15, 1 + q / 15, 1 + r / 15, 0));
        }
        return d;
    };
    const std::vector<vek::vector4> seq = expected(2000);
    const struct {
        const char* name;
        std::function<BandsBackground*()> make;
        int wall;
    } cases[] = {
        {"stage04", [] { return new stage04::Background(); }, 9},
        {"ending", [] { return new clear_demo::Background(); }, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BandsBackground* a = c.make();
        BandsBackground* b = c.make();
        // The first wall has a fixed direction and takes nothing from the sequence, so the
        // comparison starts at the block after it.
        for (int i = 0; i < c.wall; ++i) EXPECT_EQ(a->blocks()[i].direction.x, 1.0f) << "the first wall faces (1, 1, 1)";
        const size_t n = a->blocks().size() - c.wall;
        // Earlier tests may have moved the sequence on, so a's place is found by the x of its
        // first drawn direction; the loop below then checks all three components.
        size_t at = 0;
        while (at < seq.size() && seq[at].x != a->blocks()[c.wall].direction.x) ++at;
        // Both backgrounds must fit behind the place found: 2 times 230 directions for the ending,
        // 2 times 23 for stage04.
        ASSERT_LE(at + 2 * n, seq.size()) << "the directions come from the sequence";
        for (size_t i = 0; i < n; ++i) {
            const vek::vector4& d = a->blocks()[c.wall + i].direction;
            EXPECT_TRUE(d.x == seq[at + i].x && d.y == seq[at + i].y && d.z == seq[at + i].z) << i;
            // The second background starts n directions after the first, so the sequence is not
            // restarted for each one.
            EXPECT_EQ(b->blocks()[c.wall + i].direction.x, seq[at + n + i].x) << "a second one goes on";
            EXPECT_TRUE(a->blocks()[c.wall + i].directed);
        }
    }
}

TEST(Lines, RunTowardsPlusXOrPlusYAndCollapseAtTheirLifetime) {
    Lines l(2.5f, 50);
    EXPECT_GE(l.counter, 0);
    EXPECT_LT(l.counter, 20);
    // A new trail starts at a count between 0 and 19; setting it to 0 makes the number of updates
    // up to the lifetime of 50 known.
    l.counter = 0;
    for (int i = 0; i < 49; ++i) {
        // The step is read before the update, which may choose another one.
        const vek::vector2 s = l.step;
        EXPECT_TRUE((s.x == 0 && (s.y == 5 || s.y == 2.5f)) || (s.x == 2.5f && s.y == 0));
        l.update();
        ASSERT_EQ(l.trail.size(), 100u);
        EXPECT_EQ(l.trail.front().x, l.head.x);
    }
    // Every step moves the head by at least 2.5 along one axis, so 49 updates make at least 122.5.
    EXPECT_GT(l.head.x + l.head.y, 49 * 2.5f - 0.01f);
    // This is the 50th update, the lifetime: the count, the head and every point of the trail
    // return to zero together.
    l.update();
    EXPECT_EQ(l.counter, 0);
    EXPECT_EQ(l.head.x, 0.0f);
    EXPECT_EQ(l.head.y, 0.0f);
    for (const vek::vector2& p : l.trail) EXPECT_TRUE(p.x == 0 && p.y == 0);
}

} // namespace
