// The ending demo's timeline on a real Game: the strip, the button, the
// closing message, the hold while a ranking is pending, the parked ship.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/objects/player.h"
#include "game/stages/clear_demo/scenes.h"
#include "game/stages/course_stage.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

uint32_t buttons = 0;
int32_t ranking = 0;

class EndingTest : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = nullptr;
        buttons = 0;
        ranking = 0;
        clear_demo::Scene1::readButtons = [] { return buttons; };
        clear_demo::Scene1::rankingState = [] { return ranking; };
        // A live session: the Game has its ship.
        setInputClient(std::make_shared<InputClientLocal>("ending"));
        start();
    }
    void TearDown() override {
        PlayFixture::TearDown();
        resetInputClient();
    }
    // Updates of a scene until it has ended.
    int32_t runOut(clear_demo::Scene1* s) {
        int32_t n = 0;
        while (!s->isDead() && n < 20000) {
            frame();
            ++n;
        }
        return n;
    }

};

} // namespace

TEST_F(EndingTest, TheStripScrollsToItsEndAndTheSceneEndsAfterCounter3600) {
    clear_demo::Scene1* s = new clear_demo::Scene1();
    for (int i = 0; i < 2879; ++i) frame();
    EXPECT_EQ(s->getStripOffset(), -2399.0f);
    frame();
    EXPECT_EQ(s->getStripOffset(), -2400.0f);
    EXPECT_EQ(s->getMessageAlpha(), 0.0f);
    // Then the message fades in over 20 frames and stays.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_NEAR(s->getMessageAlpha(), 1.0f, 1e-5);
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(s->getStripOffset(), -2400.0f) << "never below";
    EXPECT_EQ(s->getMessageAlpha(), 1.0f);
    // From counter 3360 strip and message fade out over 240 frames.
    while (s->getCounter() < 3361) frame();
    EXPECT_EQ(s->getStripAlpha(), 1.0f - 0.004166667f);
    EXPECT_LT(s->getMessageAlpha(), 1.0f);
    EXPECT_EQ(runOut(s) + 3361, 3602) << "ends on its update at counter 3601";
    EXPECT_EQ(s->getCounter(), 3602);
}

TEST_F(EndingTest, TheButtonScrollsFourTimesAsFastUntilTheEndingFade) {
    clear_demo::Scene1* s = new clear_demo::Scene1();
    buttons = 0x10;
    frame();
    buttons = 0x20;   // another button does nothing; the speed stays
    for (int i = 1; i < 719; ++i) frame();
    EXPECT_EQ(s->getStripOffset(), -2396.0f);
    frame();
    EXPECT_EQ(s->getStripOffset(), -2400.0f);
    EXPECT_EQ(s->getScrollSpeed(), 4);
    while (s->getCounter() < 3360) frame();
    frame();
    EXPECT_EQ(s->getScrollSpeed(), 1);
}

TEST_F(EndingTest, APendingRankingHoldsTheCounterAtMostThirtySeconds) {
    struct Case {
        const char* what;
        int32_t pendingUntil;   // scene update at which the ranking state returns to 0
        int32_t updates;
    };
    for (const Case& c : {Case{"answered after 500 updates", 3130 + 500, 3602 + 500},
                          Case{"never answered", 100000, 3602 + clear_demo::Scene1::kHoldLimit}}) {
        clear_demo::Scene1* s = new clear_demo::Scene1();
        ranking = 1;
        int32_t n = 0;
        while (!s->isDead() && n < 20000) {
            if (n == c.pendingUntil) ranking = 0;
            frame();
            ++n;
            if (n == 3200) {
                EXPECT_EQ(s->getCounter(), 3130) << c.what;
                EXPECT_EQ(s->getStripOffset(), -2400.0f) << c.what;
                EXPECT_EQ(s->getMessageAlpha(), 1.0f) << c.what;
            }
        }
        EXPECT_EQ(n, c.updates) << c.what;
        ranking = 0;
    }
}

TEST_F(EndingTest, TheShipSitsTheEndingOut) {
    Player* p = dynamic_cast<Player*>(game->getPlayer(0));
    ASSERT_NE(p, nullptr);
    p->setCharge(50.0f);
    StageBase* stage = clear_demo::createStage();
    EXPECT_TRUE(p->isInputLocked());
    frame();
    ASSERT_NE(dynamic_cast<clear_demo::Scene1*>(stage->getCurrentScene()), nullptr);
    frame();
    EXPECT_EQ(p->getCharge(), 0.0f);
    EXPECT_EQ(p->getPosition().x, 1000000.0f);
    EXPECT_EQ(p->getPosition().y, 1000000.0f);
}
