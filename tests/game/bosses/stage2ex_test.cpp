// The stage02 boss in a Game with a player, with the real script of the run
// directory, with small scripts of the tests and without a script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage2ex.h"
#include "game/enemies/fighter.h"
#include "game/frame/play/messenger.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage2ex::Boss;

namespace {

const char* const kRealScript = STRIVALON_BINARY_DIR "/game/resource/arcade/script/boss2ex.nut";
const char* const kQuietStart = "Config = { max_life = { 1000, 1000, 1000, 1000, 1000 } }\nsuspend()\nsuspend()\n";

using bosstest::ScriptFile;

struct CueRecorder : seam::CueDriver {
    CueRecorder() { seam::setCueDriver(this); }
    ~CueRecorder() override { seam::setCueDriver(nullptr); }
    XactCueHandle play(const char* name) override {
        played.push_back(name);
        handle = std::make_shared<s_xactCueData>(std::weak_ptr<platform::audio::Engine>(), 1);
        return handle;
    }
    bool isPlaying(const XactCueHandle& h) override { return h && h == handle && !stopped; }
    void stop(const XactCueHandle& h) override { stopped |= h && h == handle; }
    void setPitch(const XactCueHandle& h, float v) override {
        if (h && h == handle) pitches.push_back(v);
    }
    std::vector<std::string> played;
    std::vector<float> pitches;
    XactCueHandle handle;
    bool stopped = false;
};

class Stage2exBoss : public ::testing::Test {
protected:
    Boss* build(const std::string& path) {
        boss = new Boss(path.c_str());
        return boss;
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    int count(int (*is)(GameObject*)) {
        int n = 0;
        for (GameObject* o : h.game->getObjects()) n += !o->isDead() && is(o) ? 1 : 0;
        return n;
    }
    template <class T>
    int countOf() {
        return count([](GameObject* o) { return dynamic_cast<T*>(o) != nullptr ? 1 : 0; });
    }
    bool anyGeneratorFires() {
        for (int i = 0; i < 8; ++i)
            if (boss->getGenerator(i)->getFireInterval() > 0) return true;
        return false;
    }
    bool allBitsDocked() {
        for (int i = 0; i < 4; ++i)
            if (boss->getBit(i) && !boss->getBit(i)->isDocked()) return false;
        return true;
    }
    // Hits on the core until its life is at most ratio of its maximum.
    void hitCoreTo(float ratio, float step = 20.0f) {
        Boss::Core* core = boss->getStage2exCore();
        for (int n = 0; n < 2000 && core->getLife() > ratio * core->getMaxLife(); ++n) {
            messenger()->damage(nullptr, core, step, nullptr);
            h.frame();
        }
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

} // namespace

// The factory's boss reads its script from the working directory; there is
// none here, so only the defaults act: the entry, the first phase at frame
// 300, the 9000-frame timer from the start, and no part ever moves or fires.
TEST_F(Stage2exBoss, WithoutAScriptOnlyTheDefaultsAct) {
    boss = dynamic_cast<Boss*>(stage2ex::createBoss());
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::NotLoaded);
    EXPECT_EQ(boss->getStage2exCore()->getLife(), 1900.0f);   // level 1
    const int enemies = count(isEnemy);
    for (int f = 1; f <= 600; ++f) {
        h.frame();
        ASSERT_EQ(boss->inEntry(), f < 300) << f;
        ASSERT_EQ(boss->getEscapeTimer(), 9000 - f) << f;
        ASSERT_FALSE(anyGeneratorFires()) << f;
        ASSERT_TRUE(allBitsDocked()) << f;
    }
    EXPECT_TRUE(boss->inPhase1());
    EXPECT_FALSE(boss->getStage2exCore()->isCoreInvincible());
    EXPECT_EQ(count(isEnemy), enemies);
    EXPECT_EQ(countOf<Boss::BoundLaser>(), 0);
    EXPECT_EQ(countOf<Blaster>(), 0);
    const vek::vector4 p = boss->getOuterLayer()->getRelativePosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

// The real script: the boss enters in 300 frames; the script's first
// natives act once SyncAppear has turned false (180 frames into the first
// phase): the generators start firing, bits open, enemies come.
TEST_F(Stage2exBoss, TheRealScriptActsOnceTheEntryIsOver) {
    build(kRealScript);
    ASSERT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
    EXPECT_EQ(boss->getEscapeTimer(), 9000);
    const int enemies = count(isEnemy);
    for (int f = 1; f <= 480; ++f) {
        h.frame();
        ASSERT_EQ(boss->inEntry(), f < 300) << f;
        ASSERT_FALSE(anyGeneratorFires()) << f;
        ASSERT_TRUE(allBitsDocked()) << f;
    }
    EXPECT_EQ(count(isEnemy), enemies);
    h.frame();
    EXPECT_TRUE(anyGeneratorFires());
    bool opened = false, lasers = false;
    for (int f = 0; f < 300; ++f) {
        h.frame();
        opened |= !allBitsDocked();
        lasers |= countOf<Boss::BoundLaser>() > 0;
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(lasers);
    EXPECT_GT(count(isEnemy), enemies);
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
}

// Each generator breaks when the life ratio falls below its threshold, and
// only in a frame in which the core's hit flash runs: a life set lower
// without a hit breaks nothing until the next hit.
TEST_F(Stage2exBoss, GeneratorsBreakAtTheirThresholdsOnlyInHitFlashFrames) {
    build("/nonexistent/boss2ex.nut");
    h.frames(300);
    Boss::Core* core = boss->getStage2exCore();
    bool broken[8] = {};
    int breaks = 0;
    float before = 1.0f;
    for (int n = 0; n < 400 && core->getLife() > 0.25f * core->getMaxLife(); ++n) {
        messenger()->damage(nullptr, core, 7.0f, nullptr);
        h.frame();
        const float ratio = core->getLife() / core->getMaxLife();
        for (int i = 0; i < 8; ++i) {
            Boss::Generator* g = boss->getGenerator(i);
            if (g->isBroken() == broken[i]) {
                // The hit lands in one frame; its flash breaks in the next.
                if (!broken[i]) {
                    ASSERT_GE(before, g->getThreshold()) << i;
                }
                continue;
            }
            broken[i] = true;
            ++breaks;
            ASSERT_TRUE(core->isDamaged()) << i;
            ASSERT_LT(ratio, g->getThreshold()) << i;
        }
        before = ratio;
    }
    EXPECT_EQ(breaks, 7);   // thresholds 0.9 down to 0.3
    EXPECT_FALSE(boss->getGenerator(7)->isBroken());
    for (int n = 0; n < 200 && core->isDamaged(); ++n) h.frame();
    ASSERT_FALSE(core->isDamaged());
    core->setLife(0.1f * core->getMaxLife());
    h.frames(30);
    EXPECT_FALSE(boss->getGenerator(7)->isBroken());
    messenger()->damage(nullptr, core, 1.0f, nullptr);
    h.frames(2);
    EXPECT_TRUE(boss->getGenerator(7)->isBroken());
}

// The real script pauses the escape timer while the shafts are out in the
// second phase, and lets it run again when they close.
TEST_F(Stage2exBoss, PauseEscapeCounterFreezesTheTimer) {
    build(kRealScript);
    h.frames(300);
    hitCoreTo(0.5f);
    int n = 0;
    while (boss->escapeCounterRuns() && n++ < 2000) h.frame();
    ASSERT_FALSE(boss->escapeCounterRuns());
    ASSERT_TRUE(boss->inPhase2());
    const int32_t timer = boss->getEscapeTimer();
    h.frames(60);
    EXPECT_EQ(boss->getEscapeTimer(), timer);
    n = 0;
    while (!boss->escapeCounterRuns() && n++ < 2000) h.frame();
    ASSERT_TRUE(boss->escapeCounterRuns());
    const int32_t later = boss->getEscapeTimer();
    h.frames(10);
    EXPECT_EQ(boss->getEscapeTimer(), later - 10);
}

// Config: the escape time in seconds, the life by level (the level digit
// counts from 0), the defaults when a value is missing; a missing element
// gives a life of 0.
TEST(Stage2exConfig, TheTimerAndTheLifeComeFromConfig) {
    const struct {
        const char* config;
        int32_t level;
        int32_t timer;
        float life;
    } cases[] = {
        {"Config = { auto_destroy_time = 150 }", 1, 9000, 1900.0f},
        {"Config = { auto_destroy_time = 2.5 }", 0, 150, 1800.0f},
        {"Config = { auto_destroy_time = 'soon' }", 1, 0, 1900.0f},
        {"Config = { auto_destroy_time = 1e30 }", 1, 2000000000, 1900.0f},
        {"Config = { max_life = 1500 }", 4, 9000, 1500.0f},
        {"Config = { max_life = { 10, 11, 12, 13, 14 } }", 2, 9000, 12.0f},
        {"Config = { max_life = { 1000, 1100, 1200 } }", 3, 9000, 0.0f},
        {"Config = 4", 1, 9000, 1900.0f},
    };
    for (const auto& c : cases) {
        ScriptFile file(std::string(c.config) + "\nsuspend() suspend()\n");
        bosstest::Harness h(c.level);
        Boss* boss = new Boss(file.path.c_str());
        EXPECT_EQ(boss->getEscapeTimer(), c.timer) << c.config;
        EXPECT_EQ(boss->getStage2exCore()->getLife(), c.life) << c.config;
        EXPECT_EQ(boss->getStage2exCore()->getMaxLife(), c.life) << c.config;
        // A life of 0 (level 3 with three entries) is a defeat in the first update.
        h.frame();
        EXPECT_EQ(boss->inDestroyedState(), c.life == 0.0f) << c.config;
    }
}

// A timer of 0 never meets 0 on its way down, so that boss never escapes.
TEST_F(Stage2exBoss, ATimerOfZeroNeverEscapes) {
    ScriptFile file("Config = { auto_destroy_time = 0 }\nsuspend() suspend()\n");
    build(file.path);
    h.frames(400);
    EXPECT_FALSE(boss->inEscapeState());
    EXPECT_EQ(boss->getEscapeTimer(), -400);
}

// A script that loops without suspending is cut off by the instruction
// limit: the boss goes on without it.
TEST_F(Stage2exBoss, AnEndlessLoopWithoutSuspendDoesNotHang) {
    ScriptFile file(std::string(kQuietStart) + "while true do end\n");
    build(file.path);
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
    h.frame();
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Idle);
    h.frames(300);
    EXPECT_TRUE(boss->inPhase1());
}

// Natives called in the constructor's steps, before the parts exist, do
// nothing; bit and shaft natives after the clean-up touch no removed object.
TEST_F(Stage2exBoss, NativesWithoutTheirPartsDoNothing) {
    ScriptFile file(
        "Config = { max_life = 500 }\n"
        "local function all()\n"
        "  BitOpen() BitSearch() BitShootLaser() BitClose() BitFlash() BitOpenWithShaft() BitCloseWithShaft()\n"
        "  ShaftFire() ShowShaft() GenBeginShoot(5) GenEndShoot() SetInvincible(false)\n"
        "  life = GetCoreLife() engines = NumAliveEngine()\n"
        "end\n"
        "all() suspend() all() suspend()\n"
        "while true do all() suspend() end\n");
    build(file.path);
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
    EXPECT_EQ(boss->getScript().getFloat("life"), 0.0f);
    EXPECT_EQ(boss->getScript().getFloat("engines"), 0.0f);
    EXPECT_TRUE(boss->getStage2exCore()->isCoreInvincible());
    EXPECT_FALSE(anyGeneratorFires());
    h.frames(320);
    messenger()->damage(nullptr, boss->getStage2exCore(), 1000.0f, nullptr);
    int n = 0;
    while (!boss->isDead() && n++ < 600) h.frame();
    EXPECT_TRUE(boss->isDead());
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
    h.frames(60);
}

// RotateSpeed ramps the spin over 60 frames to 360 / (s x 60) degrees a
// frame; the kept "se032" follows it as its pitch and stops when the boss
// dies.
TEST_F(Stage2exBoss, TheSpinRampsAndTheKeptCueStopsWithTheBoss) {
    CueRecorder cues;
    ScriptFile file(std::string(kQuietStart) + "RotateSpeed(6.0) for i = 1, 100 do suspend() end RotateSpeed(0.0)\n"
                                               "while true do suspend() end\n");
    build(file.path);
    ASSERT_EQ(cues.played, (std::vector<std::string>{"se032"}));
    // Called in the first frame's step, after that frame's spin.
    h.frames(62);
    EXPECT_EQ(boss->getSpinSpeed(), 1.0f);
    EXPECT_EQ(boss->getSpinLayer()->getRotateSpeed(), 1.0f);
    EXPECT_EQ(cues.pitches.back(), 1.0f);
    EXPECT_LT(cues.pitches[30], 1.0f);
    h.frames(100);
    EXPECT_EQ(boss->getSpinSpeed(), 0.0f);
    EXPECT_FALSE(cues.stopped);
    messenger()->kill(nullptr, boss);
    h.frame();
    EXPECT_TRUE(cues.stopped);
}

// A bit opens only when docked and closes only when open; closed four times
// it docks one slot further each time; a shaft fires nine blasters.
TEST_F(Stage2exBoss, BitsDockOneSlotOnAndShaftsFireNineShots) {
    build("/nonexistent/boss2ex.nut");
    h.frames(300);
    Boss::Bit* bit = boss->getBit(0);
    bit->close();
    EXPECT_TRUE(bit->isDocked());
    for (int i = 1; i <= 4; ++i) {
        bit->open();
        EXPECT_FALSE(bit->isDocked());
        bit->open();
        h.frames(15);
        bit->close();
        h.frames(15);
        EXPECT_TRUE(bit->isDocked());
        EXPECT_EQ(bit->getSlot(), i % 4);
    }
    bit->open();
    h.frames(15);
    bit->closeWithShaft();
    EXPECT_EQ(bit->getSlot(), 0);

    // The docked bits sit over the launchers: without them the shots fly.
    for (int i = 0; i < 4; ++i) messenger()->destroy(nullptr, boss->getBit(i), 1);
    h.frames(3);
    EXPECT_EQ(boss->getBit(0), nullptr);
    Boss::Shaft* shaft = boss->getShaft(0);
    int32_t lastSerial = 0;
    for (GameObject* o : h.game->getObjects()) lastSerial = std::max(lastSerial, o->getSerial());
    shaft->fire();
    int shots = 0;
    for (int f = 0; f < 110; ++f) {
        h.frame();
        for (GameObject* o : h.game->getObjects()) {
            if (o->getSerial() <= lastSerial) continue;
            lastSerial = o->getSerial();
            shots += dynamic_cast<Blaster*>(o) ? 1 : 0;
        }
    }
    EXPECT_EQ(shots, 9);
    EXPECT_TRUE(shaft->inState(&Boss::Shaft::idle));
}

// The escape ends 240 frames after the timer (2.5 s here) ran out, during
// the entry, and clears the generators; a defeat ends at frame 430, the bits
// breaking up within 35 frames of it.
TEST_F(Stage2exBoss, TheEscapeEndsAt240AndTheDefeatAt430) {
    ScriptFile file(std::string("Config = { auto_destroy_time = 2.5 }\nsuspend() suspend()\n"));
    build(file.path);
    boss->getGenerator(0)->setFireInterval(30);
    h.frames(150);
    ASSERT_TRUE(boss->inEscapeState());
    h.frames(2);
    EXPECT_EQ(boss->getGenerator(0)->getFireInterval(), -1);
    EXPECT_EQ(boss->getShaft(0), nullptr);   // the clean-up took the shafts
    EXPECT_NE(boss->getBit(0), nullptr);
    h.frames(237);
    EXPECT_FALSE(boss->isDead());
    h.frame();
    EXPECT_TRUE(boss->isDead());

    Boss* defeated = new Boss("/nonexistent/boss2ex.nut");
    h.frames(300);
    defeated->getStage2exCore()->setLife(0.0f);
    h.frame();
    ASSERT_TRUE(defeated->inDestroyedState());
    h.frame();
    EXPECT_EQ(h.game->getBossTimeLeft(), 150 - 5);   // 9000 - 301 frames, rounded up
    h.frames(35);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(defeated->getBit(i), nullptr) << i;
    h.frames(430 - 37);   // to frame 429 of the state
    EXPECT_FALSE(defeated->isDead());
    h.frame();
    EXPECT_TRUE(defeated->isDead());
}

// Only the player's rays and laser and the bits' lasers count on a jet
// engine; ten counted hits leave it invincible until the next open.
TEST_F(Stage2exBoss, AJetEngineCountsOnlyBeamHits) {
    build("/nonexistent/boss2ex.nut");
    h.frames(300);
    Boss::Bit* bit = boss->getBit(0);
    bit->openWithShaft();
    h.frames(2);
    Boss::Bit::JetEngine* engine = bit->getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->visible);
    messenger()->damage(nullptr, engine, 5.0f, nullptr);
    messenger()->damage(nullptr, engine, 5.0f, boss->getStage2exCore());
    h.frame();
    EXPECT_EQ(engine->getHits(), 10);
    Laser* beam = new Laser(boss->getGenerator(0));
    for (int i = 0; i < 10; ++i) {
        messenger()->damage(nullptr, engine, 1.0f, beam);
        h.frame();
    }
    EXPECT_EQ(engine->getHits(), 0);
    EXPECT_EQ(engine->getLife(), 9999.0f);
    h.frame();
    EXPECT_TRUE(engine->isInvincible());
    bit->closeWithShaft();
    h.frames(15);
    bit->open();
    h.frame();
    EXPECT_EQ(engine->getHits(), 10);
    EXPECT_FALSE(engine->isInvincible());
}

// A fighter on path 1 mirrored in x moves 150 to the right, turns and goes
// 800 down, and is killed at the path's end.
TEST(Stage2exParts, AFighterFollowsItsTurnPathToTheEnd) {
    bosstest::Harness h;
    Fighter* g = new Fighter(RefPtr<IControler>(new stage2ex::Fighter_Turn(1, true, false)));
    g->setPosition(vek::vector4(-300.0f, 400.0f, 0.0f));
    float maxX = -300.0f, minY = 400.0f;
    int n = 0;
    while (!g->isDead() && n++ < 2000) {
        h.frame();
        if (g->isDead()) break;
        maxX = std::max(maxX, g->getRelativePosition().x);
        minY = std::min(minY, g->getRelativePosition().y);
    }
    EXPECT_TRUE(g->isDead());
    EXPECT_NEAR(maxX, -300.0f + 220.0f, 1.0f);
    EXPECT_NEAR(minY, 400.0f - 800.0f, 4.0f);
}
