// Stage 4 on a real Game: the elevators' gear feedback, the linkages, the
// layouts and the frames its scenes end on, scene 4's ships, and the arrows
// whose gear is gone.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/stageeffects.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage4/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

class Stage4Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = [](int32_t position) -> GameObject* {
            return position == 1 ? stage4::createStage() : nullptr;
        };
    }
    void play(int32_t scene) {
        GameStartRecord r;
        r.startStage = 1;
        r.startScene = scene;
        start(r);
    }
    IThreadSpecificMethod* messenger() { return game->getObjects().front()->getThreadSpecificMethod(); }
    size_t arrows() {
        size_t n = 0;
        if (ParticleSet<Arrow>* set = ParticleSet<Arrow>::getCurrent())
            for (Arrow* a : set->live)
                if (!a->dead) ++n;
        return n;
    }
};

// A hit on an elevator's frame: its other object, the normal, the gear's
// speed before and after.
TEST_F(Stage4Test, TheGearFeedbackOfAHitOnTheFrame) {
    courseStageFactory() = nullptr;
    start();
    StaticGround* wall = new StaticGround();
    DynamicGround* loose = new DynamicGround();
    const struct {
        const char* what;
        bool vh;          // the VHElevator's gears, else the VElevator's
        bool horizontal;  // which VHElevator gear is looked at
        GameObject* other;
        float nx, ny, speed, after;
    } cases[] = {
        {"slow gear stopped by a wall comes back reversed", false, false, wall, 0, -0.9f, 0.005f, -0.005f},
        {"fast gear stopped by a wall", false, false, wall, 0, -0.9f, 0.5f, 0.0f},
        {"negative gear stopped by a wall", false, false, wall, 0, 0.9f, -0.5f, 0.0f},
        {"a loose ground slows it by a step", false, false, loose, 0, -0.9f, 0.5f, 0.49f},
        {"a loose ground may cross zero", false, false, loose, 0, -0.9f, 0.005f, -0.005f},
        {"a push along its way speeds it up", false, false, wall, 0, 0.9f, 0.5f, 0.51f},
        {"exactly -0.8 changes nothing", false, false, wall, 0, -0.8f, 0.5f, 0.5f},
        {"exactly 0.8 changes nothing", false, false, wall, 0, 0.8f, 0.5f, 0.5f},
        {"no solid changes nothing", false, false, nullptr, 0, -0.9f, 0.5f, 0.5f},
        {"vertical gear steps by 0.02", true, false, loose, 0, 0.9f, 0.5f, 0.52f},
        {"horizontal gear's sign is turned", true, true, loose, -0.9f, 0, 0.5f, 0.52f},
        {"horizontal gear stopped by a wall", true, true, wall, 0.9f, 0, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        auto* v = new stage4::VElevator();
        auto* vh = new stage4::VHElevator();
        SmallGear* g = !c.vh ? v->getGear() : c.horizontal ? vh->getHorizontalGear() : vh->getVerticalGear();
        g->setRotateSpeed(c.speed);
        CollideMessage m;
        m.from = c.other;
        m.normal = vek::vector4(c.nx, c.ny, 0.0f, 0.0f);
        if (c.vh) {
            vh->onCollide(&m);
        } else {
            v->onCollide(&m);
        }
        EXPECT_FLOAT_EQ(g->getRotateSpeed(), c.after) << c.what;
        if (c.vh) {
            SmallGear* o = c.horizontal ? vh->getVerticalGear() : vh->getHorizontalGear();
            EXPECT_EQ(o->getRotateSpeed(), 0.0f) << c.what;
        }
    }
}

// The gear's angle moves the carrier; a gear that is gone leaves it where it was.
TEST_F(Stage4Test, TheGearsMoveTheCarrierUntilTheyAreGone) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.0f, 0.0f);
    auto* v = new stage4::VElevator();
    auto* vh = new stage4::VHElevator();
    frame();
    v->getGear()->setRotate(200.0f);
    vh->getVerticalGear()->setRotate(100.0f);
    vh->getHorizontalGear()->setRotate(-300.0f);
    frame();
    EXPECT_FLOAT_EQ(v->getCarrier()->getRelativePosition().y, 20.0f);
    EXPECT_FLOAT_EQ(vh->getCarrier()->getRelativePosition().y, 10.0f);
    EXPECT_FLOAT_EQ(vh->getCarrier()->getRelativePosition().x, 30.0f);
    messenger()->kill(nullptr, v->getGear());
    messenger()->kill(nullptr, vh->getVerticalGear());
    frame();
    frame();
    vh->getHorizontalGear()->setRotate(-100.0f);
    frame();
    EXPECT_EQ(v->getGear(), nullptr);
    EXPECT_FLOAT_EQ(v->getCarrier()->getRelativePosition().y, 20.0f);
    EXPECT_FLOAT_EQ(vh->getCarrier()->getRelativePosition().y, 10.0f);
    EXPECT_FLOAT_EQ(vh->getCarrier()->getRelativePosition().x, 10.0f);
    EXPECT_FALSE(v->isDead());
}

// The block under a destroyed turret goes with it; a block destroyed first
// leaves the turret.
TEST_F(Stage4Test, ADestroyLinkageTakesTheBlockWithItsTurret) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.0f, 0.0f);
    for (bool turretFirst : {true, false}) {
        StaticGround* g = new StaticGround();
        g->setBox(vek::Box(vek::vector4(0.0f, -50.0f, -30.0f), vek::vector4(90.0f, 50.0f, 30.0f)));
        LaserTurret* t = new LaserTurret(RefPtr<IControler>(new LaserTurret_Normal(9999)));
        t->setParent(g);
        auto* link = new stage4::DestroyLinkage(t, g);
        // Read by serial: the dead are freed a frame later.
        const int32_t ls = link->getSerial(), gs = g->getSerial();
        frame();
        messenger()->destroy(nullptr, turretFirst ? static_cast<GameObject*>(t) : g, 0);
        frame();
        frame();
        EXPECT_EQ(liveBySerial(ls), nullptr) << turretFirst;
        EXPECT_EQ(liveBySerial(gs), nullptr) << turretFirst;
    }
}

// A turning fighter flies distance / 2 frames, turns a quarter turn (the
// other way mirrored) and is removed 370 frames after the turn began.
TEST_F(Stage4Test, AT1FighterFliesItsDistanceTurnsAndGoes) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.0f, 0.0f);
    for (bool mirror : {false, true}) {
        auto* c = new stage4::Fighter_Turns1(175.0f, mirror);
        Fighter* f = new Fighter(RefPtr<IControler>(c));
        f->setBound(vek::Box(vek::vector4(5000.0f, 5000.0f, 5000.0f)));
        f->setPosition(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        f->setDirection(vek::vector4(0.0f, 1.0f, 0.0f, 1.0f));
        const int32_t serial = f->getSerial();
        while (c->getCount() < 87) frame();
        EXPECT_FLOAT_EQ(f->getPosition().y, 172.0f) << mirror;   // straight for 86 updates
        while (c->getCount() < 107) frame();
        EXPECT_FLOAT_EQ(f->getPosition().y, 172.0f) << mirror;   // no motion while turning
        EXPECT_NEAR(f->getDirection().x, mirror ? 1.0f : -1.0f, 1e-5f) << mirror;
        while (c->getCount() < 456) frame();
        EXPECT_NEAR(f->getPosition().x, mirror ? 698.0f : -698.0f, 1e-2f) << mirror;
        frame();
        frame();
        EXPECT_EQ(liveBySerial(serial), nullptr) << mirror;
    }
}

// A shutter goes 200 down (or up) over 120 steps after its delay, waking its
// hatches on the first step.
TEST_F(Stage4Test, AShutterLiftsBy200AndWakesItsHatches) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.0f, 0.0f);
    for (bool down : {true, false}) {
        StaticGround* g = new StaticGround();
        g->setBox(vek::Box(vek::vector4(0.0f, 0.0f, -25.0f), vek::vector4(100.0f, 200.0f, 25.0f)));
        g->setPosition(vek::vector4(down ? -600.0f : 600.0f, 0.0f, 0.0f, 1.0f));
        SmallHatch* h = new SmallHatch();
        h->setParent(g);
        h->setGroup(g->getGroup());
        auto* a = new stage4::Scene2::Act2(g, h, nullptr, 10, down);
        const int32_t serial = a->getSerial(), hs = h->getSerial(), gs = g->getSerial();
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_NE(liveBySerial(gs), nullptr) << down;
        ASSERT_NE(liveBySerial(hs), nullptr) << down;
        EXPECT_FALSE(h->getControler()) << down;
        frame();
        EXPECT_TRUE(h->getControler()) << down;
        Layer* lift = a->getLift();
        for (int i = 0; i < 119; ++i) frame();
        EXPECT_NEAR(lift->getRelativePosition().y, down ? -200.0f : 200.0f, 1e-3f) << down;
        frame();
        EXPECT_EQ(liveBySerial(serial), nullptr) << down;
    }
}

// A frame resting on a wall: the bars' hits reach the elevator through the
// serial update and change its gear, alike at one and at eight threads.
TEST_F(Stage4Test, AFrameOnAWallFeedsItsGearAtAnyThreadCount) {
    courseStageFactory() = nullptr;
    std::vector<float> speeds[2];
    for (int k = 0; k < 2; ++k) {
        start(GameStartRecord(), k == 0 ? 1 : 8);
        setScroll(0.0f, 0.0f, 0.0f);
        auto* e = new stage4::VElevator();
        (new StaticGround())->setBox(vek::Box(vek::vector4(-150.0f, -120.0f, -40.0f), vek::vector4(150.0f, -90.0f, 40.0f)));
        frame();
        e->getGear()->setRotateSpeed(-0.5f);
        for (int i = 0; i < 20; ++i) {
            frame();
            speeds[k].push_back(e->getGear()->getRotateSpeed());
        }
    }
    EXPECT_EQ(speeds[0].back(), 0.0f) << "the wall stops the gear that drives the frame into it";
    EXPECT_EQ(speeds[0], speeds[1]);
}

// Each scene's layout on its first frame and its last frame at the nominal scroll.
TEST_F(Stage4Test, LayoutsAndSceneEnds) {
    play(1);
    StageBase* st = stage();
    ASSERT_NE(st, nullptr);
    std::map<int32_t, int32_t> last;
    std::map<int32_t, std::vector<size_t>> built;
    std::map<int32_t, std::vector<int32_t>> builtAt;
    for (int i = 0; i < 16000 && st->getSceneCount() <= 4; ++i) {
        frame();
        auto* s = dynamic_cast<stage4::Scene*>(st->getCurrentScene());
        if (!s) continue;
        const int32_t n = st->getSceneCount();
        last[n] = s->getSceneFrame() - 1;
        if (s->getBuiltCount() && (built[n].empty() || built[n].back() != s->getBuiltCount())) {
            built[n].push_back(s->getBuiltCount());
            builtAt[n].push_back(last[n]);
        }
    }
    EXPECT_EQ(last[1], 2839);
    EXPECT_EQ(last[2], 2600);
    EXPECT_EQ(last[3], 6844);
    EXPECT_EQ(last[4], 2749);
    EXPECT_EQ(built[1], std::vector<size_t>({31}));
    EXPECT_EQ(built[2], std::vector<size_t>({53}));
    EXPECT_EQ(built[3], std::vector<size_t>({57, 37}));
    EXPECT_EQ(builtAt[3], std::vector<int32_t>({0, 3595})) << "layout B once the descent passes -500";
}

// The right side starts with a carrier, the left with a turtle; a lost ship
// is followed 150 frames later by the other kind on its side.
TEST_F(Stage4Test, Scene4AlternatesCarrierAndTurtlePerSide) {
    play(4);
    frame();
    auto* s = dynamic_cast<stage4::Scene4*>(stage()->getCurrentScene());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(dynamic_cast<LargeCarrier*>(s->getShip(0)), nullptr);
    ASSERT_NE(dynamic_cast<Turtle*>(s->getShip(1)), nullptr);
    messenger()->kill(nullptr, s->getShip(0));
    messenger()->kill(nullptr, s->getShip(1));
    frame();   // the loss is seen on the next progress
    frame();
    EXPECT_EQ(s->getShip(0), nullptr);
    for (int i = 0; i < 149; ++i) frame();
    EXPECT_EQ(s->getShip(0), nullptr);
    frame();
    EXPECT_NE(dynamic_cast<Turtle*>(s->getShip(0)), nullptr);
    EXPECT_NE(dynamic_cast<LargeCarrier*>(s->getShip(1)), nullptr);
    EXPECT_EQ(s->getCount(0), 2);
    EXPECT_EQ(s->getCount(1), 2);
}

// Scene 2's arrow at frame 380 points at elevator 1's gear, or is skipped
// when the gear is gone.
TEST_F(Stage4Test, AnArrowWhoseGearIsGoneIsSkipped) {
    for (bool gone : {false, true}) {
        play(2);
        frame();
        auto* s = dynamic_cast<stage4::Scene2*>(stage()->getCurrentScene());
        ASSERT_NE(s, nullptr);
        auto* e = dynamic_cast<stage4::VElevator*>(s->getElevator(0));
        ASSERT_NE(e, nullptr);
        if (gone) messenger()->kill(nullptr, e->getGear());
        while (s->getSceneFrame() <= 380) frame();
        EXPECT_EQ(arrows(), gone ? 0u : 1u) << gone;
    }
}

} // namespace
