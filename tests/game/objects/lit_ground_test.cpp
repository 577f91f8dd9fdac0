// The lit-ground renderer in a real Game: grounds register with it, the dead
// are dropped, it ends itself when its list is empty and a later ground makes
// a new one, also while the old one waits for its disposal.
#include <gtest/gtest.h>

#include "game/objects/lit_ground.h"
#include "tests/game/frame/play/game_fixture.h"

using namespace strivalon;
using stage2::LightGroundDrawer;

namespace {

struct Ground : HavePosition<IEffect>, stage2::ILightDirection {
    Ground() {
        getGame()->addObject(this);
        LightGroundDrawer::add(this);
    }
    float getDrawPriority() override { return -1.0f; }
    void draw() override { ++draws; }
    int draws = 0;
};

struct LitGrounds : test::GameFixture {
    void kill(GameObject* o) { game->getThreadSpecificMethod()->kill(nullptr, o); }
    // The renderer's draw as the Game's draw list would call it.
    void drawAll() {
        if (LightGroundDrawer* r = LightGroundDrawer::current()) r->draw();
    }
};

TEST_F(LitGrounds, TheRendererListsItsGroundsDropsTheDeadAndEndsWithTheLast) {
    EXPECT_EQ(LightGroundDrawer::current(), nullptr);
    Ground* a = new Ground();
    LightGroundDrawer* r = LightGroundDrawer::current();
    ASSERT_NE(r, nullptr);
    Ground* b = new Ground();
    EXPECT_EQ(LightGroundDrawer::current(), r) << "one renderer for all";
    EXPECT_EQ(r->grounds, (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(r->getDrawPriority(), 1.1f);

    frame();
    drawAll();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(r->frameCount, 1);

    // a dead ground is skipped at once and dropped by the renderer's next update
    kill(a);
    frame();
    drawAll();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(r->grounds, (std::vector<GameObject*>{b}));

    // with the last one gone the renderer ends itself
    kill(b);
    frame();
    EXPECT_FALSE(r->isDead()) << "b died after the renderer's update";
    frame();
    EXPECT_TRUE(r->isDead());
    EXPECT_EQ(LightGroundDrawer::current(), nullptr);
    frame();
    frame();
    EXPECT_EQ(LightGroundDrawer::current(), nullptr);
}

TEST_F(LitGrounds, AGroundMadeWhileTheRendererAwaitsItsDisposalIsDrawnByANewOne) {
    Ground* a = new Ground();
    LightGroundDrawer* old = LightGroundDrawer::current();
    frame();
    kill(a);
    frame();   // a dies before the renderer's update, which then ends it
    ASSERT_TRUE(old->isDead()) << "deleted one frame later";

    Ground* b = new Ground();
    LightGroundDrawer* fresh = LightGroundDrawer::current();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->grounds, (std::vector<GameObject*>{b}));
    for (int i = 0; i < 3; ++i) {
        frame();
        drawAll();
    }
    EXPECT_EQ(LightGroundDrawer::current(), fresh) << "the old one's end leaves the new one";
    EXPECT_FALSE(fresh->isDead());
    EXPECT_EQ(b->draws, 3);
    EXPECT_EQ(fresh->frameCount, 3);
}

TEST(LightUniforms, EachKindSweepsItsAxisAndOthersLightAlongX) {
    const struct {
        int kind;
        int dir;
        float mask0, mask1, value, mult, freq;
    } cases[] = {
        {0, 0, 1, 0, 0, 1, -9},  {1, 0, 1, 0, -750, -1, 9}, {2, 0, 0, 1, 0, 1, -9},
        {3, 0, 0, 1, -750, -1, 9}, {7, 7, 1, 0, 0, 1, 9},    {-1, -1, 1, 0, 0, 1, 9},
    };
    for (const auto& c : cases) {
        const stage2::LightUniforms u = stage2::lightUniforms(c.kind, 9);
        EXPECT_EQ(u.dir, c.dir) << c.kind;
        EXPECT_EQ(u.mask[0], c.mask0) << c.kind;
        EXPECT_EQ(u.mask[1], c.mask1) << c.kind;
        EXPECT_EQ(u.mask[2] + u.mask[3], 0.0f) << c.kind;
        EXPECT_EQ(u.value, c.value) << c.kind;
        EXPECT_EQ(u.multValue, c.mult) << c.kind;
        EXPECT_EQ(u.freq, c.freq) << c.kind;
    }
}

} // namespace
