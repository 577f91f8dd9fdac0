// The stage 5 boss in a Game with a player: what hurts its core, the timer
// through the moves, the phases' spawns, the red-ray fans, the scenery's
// tint and collapse, and the end states.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage5.h"
#include "game/enemies/blocks.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/laserturret.h"
#include "game/enemies/shell.h"
#include "game/enemies/zab.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/boss_scenery.h"
#include "game/objects/fraction.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage5::Boss;

namespace {

class FakeScenery : public stage5::BossScenery {
public:
    FakeScenery() { stage5::scenery = this; }
    ~FakeScenery() override { stage5::scenery = nullptr; }
    void startCollapse() override { ++collapses; }
    int collapses = 0;
};

class Stage5Boss : public ::testing::Test {
protected:
    void SetUp() override {
        boss = dynamic_cast<Boss*>(stage5::createBoss());
        ASSERT_NE(boss, nullptr);
        // Out of the way of what the boss throws.
        h.game->getPlayer(0)->setInvincible(1000000);
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    Boss::Core* core() { return boss->getStage5Core(); }
    float maxLife() { return boss->getMaxLife(); }
    int framesUntilDead(int limit) { return h.framesUntilDead(boss, limit); }
    // Through the entry into phase 1, until the core's collision is on.
    void enterPhase1() {
        h.frames(361);
        ASSERT_EQ(boss->getPhase(), 1);
        h.frames(100);
    }
    // From phase 1 through the move into the given phase.
    void enterPhase(int phase) {
        enterPhase1();
        if (phase >= 2) {
            core()->setLife(0.6f * maxLife());
            h.frames(362);
            ASSERT_EQ(boss->getPhase(), 2);
        }
        if (phase >= 3) {
            core()->setLife(0.25f * maxLife());
            h.frames(362);
            ASSERT_EQ(boss->getPhase(), 3);
        }
    }
    int32_t lastSerial() { return h.game->getObjects().back()->getSerial(); }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

void collide(GameObject* from, GameObject* to) {
    CollideMessage m;
    m.from = from;
    m.to = to;
    static_cast<HaveMessageQueue<Object>*>(to)->onCollide(&m);
}

// What the core loses by source, hit directly or through an edge part; the
// thrown object goes, the player's weapons and the enemies' beams do nothing.
TEST_F(Stage5Boss, TheCoreIsHurtOnlyByWhatIsKnockedIntoIt) {
    enterPhase1();
    GameObject* ship = dynamic_cast<GameObject*>(h.game->getPlayer(0));
    ASSERT_NE(ship, nullptr);
    enum Kind { RedRay, Pendulum, LaserBar, PlayerRay, PlayerLaser, EnemyLaser };
    const struct {
        Kind kind;
        bool throughPart;
        float loss;
    } cases[] = {
        {RedRay, false, 20},      {RedRay, true, 18},       {Pendulum, false, 250},  {Pendulum, true, 225},
        {LaserBar, false, 200},   {LaserBar, true, 180},    {PlayerRay, false, 0},   {PlayerRay, true, 0},
        {PlayerLaser, false, 0},  {PlayerLaser, true, 0},   {EnemyLaser, false, 0},  {EnemyLaser, true, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.kind) + (c.throughPart ? " via a part" : " direct");
        GameObject* target = c.throughPart ? static_cast<GameObject*>(boss->getPart(5)) : core();
        GameObject* thrown = nullptr;
        GameObject* beam = nullptr;
        const vek::vector4 away(250.0f, -200.0f, 0.0f, 1.0f);   // on screen, clear of the boss and the ship
        switch (c.kind) {
        case RedRay: thrown = new strivalon::RedRay(nullptr); break;
        case Pendulum: thrown = new stage5::Pendulum(); break;
        case LaserBar: thrown = new stage5::LaserBar(); break;
        case PlayerRay: beam = new Ray(ship, away, vek::vector4(0, -1, 0, 0), nullptr); break;
        case PlayerLaser: beam = new GLaser(ship); break;
        case EnemyLaser: beam = new Laser(nullptr); break;
        }
        if (auto* p = dynamic_cast<stage5::Pendulum*>(thrown)) p->setPosition(away);
        if (auto* b = dynamic_cast<stage5::LaserBar*>(thrown)) b->setPosition(away);
        if (auto* r = dynamic_cast<strivalon::RedRay*>(thrown)) r->setPosition(away);
        const int32_t thrownSerial = thrown ? thrown->getSerial() : 0, beamSerial = beam ? beam->getSerial() : 0;
        h.frame();
        ASSERT_TRUE(!thrown || liveBySerial(thrownSerial)) << what;
        const float life = core()->getLife();
        if (thrown) collide(thrown, target);
        else messenger()->damage(ship, target, 30.0f, beam);
        h.frames(2);   // a part's share reaches the core a frame later
        EXPECT_FLOAT_EQ(life - core()->getLife(), c.loss) << what;
        // The thrown object went; once dead it is deleted, so it is looked
        // up by its serial, never read through the old pointer.
        if (thrown) {
            EXPECT_EQ(liveBySerial(thrownSerial), nullptr) << what;
        }
        for (int32_t serial : {thrownSerial, beamSerial})
            if (GameObject* o = serial ? liveBySerial(serial) : nullptr) messenger()->kill(nullptr, o);
        h.frame();
        core()->setLife(maxLife());
    }
    // Plain damage is taken, but not while the core is invincible.
    const float life = core()->getLife();
    core()->setCoreInvincible(true);
    messenger()->damage(nullptr, boss->getPart(0), 10.0f, nullptr);
    h.frames(2);
    EXPECT_EQ(core()->getLife(), life);
    core()->setCoreInvincible(false);
    messenger()->damage(nullptr, boss->getPart(0), 10.0f, nullptr);
    h.frames(2);
    EXPECT_FLOAT_EQ(life - core()->getLife(), 9.0f);
}

// The core and its parts fade in; their collision comes on past 0.7.
TEST_F(Stage5Boss, TheCoreAndItsPartsCollideOnceTheyHaveFadedIn) {
    int n = 0;
    while (core()->getOpacity() <= 0.7f && n < 1000) {
        EXPECT_EQ(core()->getCollisionModel()->getType(), 0) << n;
        h.frame();
        ++n;
    }
    EXPECT_GT(n, 360) << "still fading in when phase 1 begins";
    h.frames(2);
    EXPECT_NE(core()->getCollisionModel()->getType(), 0);
    for (int i = 0; i < 12; ++i) EXPECT_NE(boss->getPart(i)->getCollisionModel()->getType(), 0) << i;
}

// The timer runs in the entry and the phases and stands still through both
// moves, in which the core refuses damage.
TEST_F(Stage5Boss, TheTimerStandsStillDuringTheTwoMoves) {
    h.frames(100);
    EXPECT_EQ(boss->getEscapeTimer(), 14400 - 100);
    enterPhase1();
    for (float cut : {0.6f, 0.25f}) {
        core()->setLife(cut * maxLife());
        h.frame();
        ASSERT_TRUE(boss->inMove());
        const int32_t held = boss->getEscapeTimer();
        const float life = core()->getLife();
        for (int f = 0; f < 359; ++f) {
            messenger()->damage(nullptr, core(), 10.0f, nullptr);
            h.frame();
            ASSERT_TRUE(boss->inMove()) << f;
        }
        EXPECT_EQ(boss->getEscapeTimer(), held);
        EXPECT_EQ(core()->getLife(), life);
        h.frames(11);
        EXPECT_GT(boss->getPhase(), 1);
        EXPECT_LT(boss->getEscapeTimer(), held);
        EXPECT_GE(boss->getEscapeTimer(), held - 11);
    }
    EXPECT_EQ(boss->getPhase(), 3);
}

// What a run of frames built, by exact class, counted as it appears.
struct Tally {
    std::map<std::type_index, int> seen;
    template <class T>
    int count() const {
        auto i = seen.find(typeid(T));
        return i == seen.end() ? 0 : i->second;
    }
};

// The phases begin at 66 % and 30 % of the life, each with its own spawns.
TEST_F(Stage5Boss, EachPhaseSpawnsItsOwn) {
    auto run = [&](int frames) {
        Tally t;
        int32_t serial = lastSerial();
        for (int i = 0; i < frames; ++i) {
            h.frame();
            for (GameObject* o : h.game->getObjects())
                if (o->getSerial() > serial) ++t.seen[typeid(*o)];
            serial = lastSerial();
        }
        return t;
    };
    enterPhase1();
    core()->setLife(0.661f * maxLife());
    Tally t = run(1600);   // phase 1 frames 102 to 1701
    EXPECT_EQ(boss->getPhase(), 1);
    EXPECT_GE(t.count<stage5::Pendulum>(), 2);
    EXPECT_EQ(t.count<Fighter>(), 8);
    EXPECT_EQ(t.count<Shell>(), 4);
    EXPECT_EQ(t.count<Egg>(), 2);
    EXPECT_EQ(t.count<LargeBlock>(), 14);
    EXPECT_EQ(t.count<MediumBlock>(), 20);
    // A pendulum gone comes back 20 frames later (slot 0).
    stage5::Pendulum* p = Boss::getPendulum(0);
    ASSERT_NE(p, nullptr);
    messenger()->kill(nullptr, p);
    h.frames(2);
    EXPECT_EQ(Boss::getPendulum(0), nullptr);
    int n = 0;
    while (!Boss::getPendulum(0) && n < 100) {
        h.frame();
        ++n;
    }
    EXPECT_EQ(n, 19);

    core()->setLife(0.659f * maxLife());
    h.frames(361);
    ASSERT_EQ(boss->getPhase(), 2);
    t = run(800);   // phase 2 frames 1 to 800
    EXPECT_EQ(t.count<MoveGround>(), 6 * 20 + 1);
    EXPECT_EQ(t.count<LaserTurret>(), 1);
    EXPECT_EQ(t.count<stage5::LaserBar>(), 5);
    EXPECT_EQ(t.count<Zab>(), 3 * 5 + 4 * 6);
    EXPECT_EQ(t.count<Fighter>() + t.count<stage5::Pendulum>(), 0);

    core()->setLife(0.29f * maxLife());
    h.frames(3);
    for (GameObject* o : h.game->getObjects()) {
        EXPECT_FALSE(dynamic_cast<stage5::LaserBar*>(o) || dynamic_cast<LaserTurret*>(o)) << "bars and turrets go";
    }
    h.frames(358);
    ASSERT_EQ(boss->getPhase(), 3);
    t = run(700);
    EXPECT_GE(t.count<WeakIterator>(), 2);
    EXPECT_EQ(t.count<stage5::RedRayBitWithBox>(), 5);   // at frames 144, 275, 398, 513, 622
    EXPECT_EQ(t.count<stage5::RedRayWithBox>(), 4 * 15);   // each fires 180 frames on
    EXPECT_EQ(t.count<Zab>(), 6);
    EXPECT_EQ(t.count<MoveGround>(), 0);
}

// Phase 3's fans come every 150 frames at first, every 75 from frame 1500 on,
// from the left and the right by turns.
TEST_F(Stage5Boss, TheRedRayIntervalShrinksFrom150To75Frames) {
    enterPhase(3);
    std::vector<int32_t> fired;
    std::vector<float> sides;
    int32_t count = Boss::getRedRayCount(), serial = lastSerial();
    while (boss->getStateFrame() < 2000) {
        h.frame();
        if (Boss::getRedRayCount() == count) continue;
        count = Boss::getRedRayCount();
        fired.push_back(boss->getStateFrame());
        for (GameObject* o : h.game->getObjects())
            if (o->getSerial() > serial && dynamic_cast<stage5::RedRayBitWithBox*>(o)) {
                sides.push_back(o->getPosition().x);
                serial = o->getSerial();
            }
    }
    ASSERT_GE(fired.size(), 10u);
    EXPECT_GE(fired[0], 140);
    EXPECT_LE(fired[0], 150);
    for (size_t i = 1; i < fired.size(); ++i) {
        const int32_t gap = fired[i] - fired[i - 1];
        EXPECT_LE(gap, 150) << i;
        EXPECT_GE(gap, 75) << i;
        if (fired[i - 1] > 1500) {
            EXPECT_EQ(gap, 75) << i;
        }
    }
    ASSERT_EQ(sides.size(), fired.size());
    // Seen a frame into their flight from (-+250, 150) to the core.
    for (size_t i = 0; i < sides.size(); ++i) EXPECT_NEAR(sides[i], i % 2 == 0 ? -250.0f : 250.0f, 5.0f) << i;
}

// A fan: 15 rays, each with its block at its head, in the owner's group;
// a ray that goes takes its block along.
TEST_F(Stage5Boss, ABitFansOutFifteenRaysThatCarryBlocks) {
    enterPhase1();
    auto* bit = new stage5::RedRayBitWithBox(core());
    bit->setPosition(vek::vector4(0.0f, 300.0f, 0.0f, 1.0f));
    bit->destination = vek::vector4(0.0f, 300.0f, 0.0f, 1.0f);
    bit->travel = 5;
    const int32_t serial = lastSerial();
    h.frames(36);
    std::vector<stage5::RedRayWithBox*> rays;
    for (GameObject* o : h.game->getObjects())
        if (o->getSerial() > serial)
            if (auto* r = dynamic_cast<stage5::RedRayWithBox*>(o)) rays.push_back(r);
    ASSERT_EQ(rays.size(), 15u);
    for (stage5::RedRayWithBox* r : rays) {
        EXPECT_EQ(r->getGroup(), core()->getGroup());
        ASSERT_NE(r->getBlock(), nullptr);
        const vek::vector4 d = r->getBlock()->getPosition() - r->getPosition();
        EXPECT_LT(d.length(), 5.0f);
    }
    const int32_t block = rays[0]->getBlock()->getSerial(), block2 = rays[1]->getBlock()->getSerial();
    messenger()->kill(nullptr, rays[0]);
    messenger()->destroy(nullptr, rays[1], 1);
    h.frames(2);
    EXPECT_EQ(liveBySerial(block), nullptr) << "killed with its ray";
    EXPECT_EQ(liveBySerial(block2), nullptr) << "destroyed with its ray";
    EXPECT_NE(rays[2]->getBlock(), nullptr);
}

// The pendulum eases out to its first target in int(300 x 0.30303) frames,
// then swings to beyond the player; a moving ground destroys it.
TEST_F(Stage5Boss, APendulumSwingsPastThePlayerAndBreaksOnAMovingGround) {
    setScroll(0.0f, 0.0f, 0.0f);
    h.game->getPlayer(0)->setPosition(vek::vector4(0.0f, -100.0f, 0.0f, 1.0f));
    auto* p = new stage5::Pendulum();
    const vek::vector4 start(300.0f, 300.0f, 0.0f, 1.0f), target(300.0f, 0.0f, 0.0f, 1.0f);
    p->setPosition(start);
    p->setTarget(target);
    h.frames(90);
    EXPECT_NEAR(p->getPosition().x, target.x, 0.01f);
    EXPECT_NEAR(p->getPosition().y, target.y, 0.01f);
    EXPECT_FALSE(p->inSwing());
    h.frames(40);
    EXPECT_TRUE(p->inSwing());
    // Beyond the player: player + unit(player - p) x (0.5 d + 100).
    const vek::vector4 player = h.game->getPlayer(0)->getPosition();
    const vek::vector4 d = player - target;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    const vek::vector4 next = player + d * ((0.5f * dist + 100.0f) / dist);
    h.frames(static_cast<int>(0.2f * (1.5f * dist + 100.0f) + 0.5f));
    EXPECT_NEAR(p->getPosition().x, next.x, 0.5f);
    EXPECT_NEAR(p->getPosition().y, next.y, 0.5f);

    auto* ground = new MoveGround();
    ground->setPosition(vek::vector4(0.0f, 900.0f, 0.0f, 1.0f));
    h.frame();
    collide(ground, p);
    h.frame();
    EXPECT_TRUE(p->isDestroyed());
}

// The scenery's tint follows the life: (1 + |l - m| / m, 1, 1 + 1.2 l / m, 1).
TEST_F(Stage5Boss, TheLifeTintsTheScenery) {
    FakeScenery scenery;
    const struct {
        float life;
        vek::vector4 tint;
    } cases[] = {{1.0f, {1.0f, 1.0f, 2.2f, 1.0f}}, {0.5f, {1.5f, 1.0f, 1.6f, 1.0f}}, {0.0f, {2.0f, 1.0f, 1.0f, 1.0f}}};
    for (const auto& c : cases) {
        core()->setLife(c.life * maxLife());
        h.frame();
        const vek::vector4& t = scenery.baseColor;
        EXPECT_FLOAT_EQ(t.x, c.tint.x) << c.life;
        EXPECT_FLOAT_EQ(t.y, c.tint.y) << c.life;
        EXPECT_FLOAT_EQ(t.z, c.tint.z) << c.life;
        EXPECT_FLOAT_EQ(t.w, c.tint.w) << c.life;
    }
    EXPECT_EQ(scenery.collapses, 0);
}

// A defeat: the field cleared but for the core's parts, the core destroyed
// (not just killed) at frame 480 with the collapse, then the boss's kill.
TEST_F(Stage5Boss, TheDestroyedStateEndsAt480WithTheCoresDestruction) {
    FakeScenery scenery;
    enterPhase1();
    h.frames(300);
    const int32_t timer = boss->getEscapeTimer();
    h.game->setBossTimeLeft(-1);
    core()->setLife(0.0f);
    Boss::Core* c = core();
    Boss::CoreParts* part = boss->getPart(3);
    int n = 0, collapsedAt = -1;
    bool coreDestroyed = false;
    while (!boss->isDead() && n < 1000) {
        h.frame();
        ++n;
        if (n == 3) {
            EXPECT_FALSE(part->isDead()) << "the parts stay";
            for (GameObject* o : h.game->getObjects())
                if (isEnemy(o) && o != c && !dynamic_cast<Boss::CoreParts*>(o) && !o->isDead()) {
                    EXPECT_TRUE(o->isDestroyed()) << "cleared";
                }
        }
        if (collapsedAt < 0 && scenery.collapses > 0) collapsedAt = boss->getStateFrame();
        if (!boss->isDead()) coreDestroyed = c->isDestroyed();
        else coreDestroyed = coreDestroyed || c->isDestroyed();
    }
    EXPECT_EQ(n, 481);   // state frames 0 to 480
    EXPECT_EQ(collapsedAt, 480);
    EXPECT_TRUE(coreDestroyed);
    EXPECT_EQ(h.game->getBossTimeLeft(), secondsLeft(timer));
}

// The escape leaves upward and ends at its frame 240 without time left and
// without the core's destruction.
TEST_F(Stage5Boss, TheEscapeEndsAt240) {
    enterPhase1();
    boss->setEscapeTimer(1);
    h.game->setBossTimeLeft(-1);
    h.frame();
    ASSERT_TRUE(boss->inEscapeState());
    const float y0 = boss->getTopLayer()->getPosition().y;
    h.frames(200);
    EXPECT_NEAR(boss->getTopLayer()->getPosition().y - y0, 400.0f * (140.0f / 180.0f) * (140.0f / 180.0f), 0.5f);
    Boss::Core* c = core();
    EXPECT_EQ(framesUntilDead(1000), 40);
    EXPECT_FALSE(c->isDestroyed());
    EXPECT_EQ(h.game->getBossTimeLeft(), -1);
}

} // namespace
