// Stage 3's scenes on a real Game with the course's stages: what they
// spawn and when, their chunks by distance, their turning layers, the arrows
// at the pillars, and the repeat of it all at one and eight threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/properties.h"
#include "game/objects/stageeffects.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage3/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

// What came on one scene frame.
struct Spawn {
    int32_t scene, frame;
    std::string what;
    vek::vector4 p;
    float angle;   // an arrow's
};

struct Record {
    std::vector<Spawn> spawns;
    std::map<int32_t, int32_t> updates;                 // scene -> frames seen
    std::map<int32_t, std::vector<int32_t>> chunks;     // scene -> frames a chunk was built
    std::map<int32_t, std::map<int32_t, float>> angle;  // scene -> frame -> layer angle
    std::string text;
};

std::string vec(const vek::vector4& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return b;
}

Record* rec = nullptr;
void log(const Spawn& s);

// The scene's spawn operations, logged with the values they were given.
template <class S>
class Logged : public S {
public:
    explicit Logged(int32_t n) : n_(n) {}
    void progress(int32_t f) override {
        frame_ = f;
        S::progress(f);
    }
    PillerBlock* spawnPillerBlock(const vek::vector4& p, const vek::Box& box, float life) override {
        return put("PillerBlock", S::spawnPillerBlock(p, box, life));
    }
    DynamicGround* spawnDynamicGround(const vek::vector4& p, const vek::Box& box) override {
        return put("DynamicGround", S::spawnDynamicGround(p, box));
    }
    StaticGround* spawnStaticGround(const vek::vector4& p, const vek::Box& box) override {
        return put("StaticGround", S::spawnStaticGround(p, box));
    }
    CoverGround* spawnCoverGround(const vek::vector4& p, const vek::Box& box) override {
        return put("CoverGround", S::spawnCoverGround(p, box));
    }
    Egg* spawnEggMine(const vek::vector4& p, const vek::vector4& d, bool follow) override {
        return put("EggMine", S::spawnEggMine(p, d, follow));
    }
    Egg* spawnEggMissile(const vek::vector4& p, const vek::vector4& d, bool follow) override {
        return put("EggMissile", S::spawnEggMissile(p, d, follow));
    }
    Fighter* spawnFighterStraight(const vek::vector4& p, const vek::vector4& d, float speed) override {
        return put("Fighter", S::spawnFighterStraight(p, d, speed));
    }
    MediumBlock* spawnMediumBlock(const vek::vector4& p) override {
        return put("MediumBlock", S::spawnMediumBlock(p));
    }

private:
    template <class T>
    T* put(const char* what, T* o) {
        log(Spawn{n_, frame_, what, o->getPosition(), 0.0f});
        return o;
    }
    int32_t n_;
    int32_t frame_ = 0;
};

// Stage 3's source and its four scenes, logged; nothing after them.
using LoggedStage =
    stagestest::WrappedStage<Logged, stage3::Scene1, stage3::Scene2, stage3::Scene3, stage3::Scene4>;
GameObject* loggedStage(int32_t position) { return position == 5 ? new LoggedStage(stage3::random) : nullptr; }

void log(const Spawn& s) {
    rec->spawns.push_back(s);
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %s ", s.scene, s.frame, s.what.c_str());
    rec->text += b + vec(s.p) + (s.what == "Arrow" ? " " + std::to_string(s.angle) : std::string()) + "\n";
}

int32_t chunkOf(SceneBase* s) {
    if (auto* s2 = dynamic_cast<stage3::Scene2*>(s)) return s2->getChunk();
    if (auto* s3 = dynamic_cast<stage3::Scene3*>(s)) return s3->getChunk();
    if (auto* s4 = dynamic_cast<stage3::Scene4*>(s)) return s4->getChunk();
    return -1;
}

class Stage3Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = loggedStage;
    }
    void TearDown() override {
        PlayFixture::TearDown();
        rec = nullptr;
    }
    // A play of stage 3 from `scene` through scene `last`, logging the spawns,
    // the heavy fighters and hatches (as they stand after their first frame)
    // and the arrows; these in their parent's coordinates. `hook` runs after each frame with the scene and its frame.
    void run(Record& r, int threads, int32_t scene, int32_t last,
             const std::function<void(SceneBase*, int32_t)>& hook = nullptr) {
        rec = &r;
        GameStartRecord record;
        record.startStage = 3;
        record.startScene = scene;
        start(record, threads);
        StageBase* st = stage();
        ASSERT_NE(st, nullptr);
        int32_t maxSerial = 0;
        for (GameObject* o : game->getObjects()) maxSerial = std::max(maxSerial, o->getSerial());
        std::set<Arrow*> arrows;
        int32_t chunk = 0;
        SceneBase* seen = nullptr;
        for (int i = 0; i < 30000; ++i) {
            frame();
            SceneBase* s = st->getCurrentScene();
            const int32_t n = st->getSceneCount();
            if (!s || n > last) break;
            const int32_t f = s->getSceneFrame() - 1;
            if (s != seen) seen = s, chunk = 0;
            ++r.updates[n];
            for (GameObject* o : game->getObjects()) {
                if (o->getSerial() <= maxSerial) continue;
                maxSerial = o->getSerial();
                const std::string name = classNameOf(*o);
                for (const char* c : {"HeavyFighter", "SmallHatch", "LargeHatch", "Fighter"})
                    if (name == std::string("strivalon::") + c)
                        log(Spawn{n, f, std::string(c) + "*", static_cast<BasicEnemy*>(o)->getRelativePosition(), 0.0f});
            }
            std::set<Arrow*> now;
            if (ParticleSet<Arrow>* set = ParticleSet<Arrow>::getCurrent())
                for (Arrow* a : set->live) {
                    now.insert(a);
                    if (!arrows.count(a)) log(Spawn{n, f, "Arrow", a->getPosition(), a->getRotate().x});
                }
            arrows.swap(now);
            if (chunkOf(s) != chunk) r.chunks[n].push_back(f), chunk = chunkOf(s);
            if (auto* s3 = dynamic_cast<stage3::Scene*>(s))
                if (s3->getLayer()) r.angle[n][f] = s3->getLayer()->getRotate();
            if (hook) hook(s, f);
        }
        stop();
    }
    // "Class x y" of one scene frame, in spawn order (those named `only`).
    static std::vector<std::string> at(const Record& r, int32_t scene, int32_t frame, const std::string& only = "") {
        std::vector<std::string> out;
        for (const Spawn& s : r.spawns) {
            if (s.scene != scene || s.frame != frame || (!only.empty() && s.what != only)) continue;
            char b[96];
            std::snprintf(b, sizeof b, "%s %g %g", s.what.c_str(), s.p.x, s.p.y);
            out.push_back(b);
        }
        return out;
    }
    static int count(const Record& r, int32_t scene, const std::string& what) {
        int n = 0;
        for (const Spawn& s : r.spawns) n += s.scene == scene && s.what == what;
        return n;
    }
    void destroy(GameObject* o) {
        if (o) game->getThreadSpecificMethod()->destroy(nullptr, o, 0);
    }
};

} // namespace

// Scene1: the opening's table, the ring of mines, the heavy fighters and
// the layer's quarter turn; 2451 frames.
TEST_F(Stage3Test, SceneOneSpawnsItsOpeningAndRingAndTurnsItsLayer) {
    Record r;
    run(r, 1, 1, 1);
    EXPECT_EQ(r.updates[1], 2451);
    // Frame 690 belongs to both parts: only the ring spawns there.
    const std::vector<std::string> f690 = at(r, 1, 690);
    ASSERT_EQ(f690.size(), 2u);
    EXPECT_EQ(f690[0].rfind("MediumBlock ", 0), 0u);
    EXPECT_EQ(f690[1], "EggMine 580 0");
    EXPECT_EQ(at(r, 1, 30, "Fighter"), std::vector<std::string>{"Fighter 400 50"});
    EXPECT_EQ(at(r, 1, 55, "Fighter"), std::vector<std::string>{"Fighter 400 -50"});
    EXPECT_EQ(at(r, 1, 180, "EggMine"), (std::vector<std::string>{"EggMine 500 200", "EggMine 500 -200"}));
    EXPECT_EQ(at(r, 1, 430, "EggMine"), (std::vector<std::string>{"EggMine -500 200", "EggMine -500 -200"}));
    EXPECT_EQ(count(r, 1, "Fighter"), 23);
    EXPECT_EQ(count(r, 1, "MediumBlock"), 7 + 5);
    EXPECT_EQ(count(r, 1, "EggMine"), 4 + 18);
    // The first heavy fighter at b = 200, the second at b = 500.
    std::vector<int32_t> heavies;
    for (const Spawn& s : r.spawns)
        if (s.what == "HeavyFighter*") heavies.push_back(s.frame);
    ASSERT_GE(heavies.size(), 2u);
    EXPECT_EQ(heavies[0], 890);
    EXPECT_EQ(heavies[1], 1190);
    EXPECT_LE(heavies.back(), 2290);
    // The ring's second mine, at 37 degrees (the layer still stands at b = 100).
    const std::vector<std::string> f790 = at(r, 1, 790, "EggMine");
    ASSERT_EQ(f790.size(), 1u);
    vek::vector4 ring;
    for (const Spawn& s : r.spawns)
        if (s.scene == 1 && s.frame == 790 && s.what == "EggMine") ring = s.p;
    EXPECT_NEAR(ring.x, 580.0f * std::cos(37.0f * vek::degToRad), 1e-3);
    EXPECT_NEAR(ring.y, 580.0f * std::sin(37.0f * vek::degToRad), 1e-3);

    EXPECT_EQ(r.angle[1][990], 0.0f);
    EXPECT_GT(r.angle[1][991], 0.0f);
    EXPECT_FLOAT_EQ(r.angle[1][1690], 45.0f);
    EXPECT_EQ(r.angle[1][2390], 90.0f);
    EXPECT_EQ(r.angle[1][2449], 90.0f);
}

// Scene2: the chunks come by distance at frames 1250 and 2499, the floor of
// each is taken off when the next comes, the climb stops and the layer turns.
TEST_F(Stage3Test, SceneTwoBuildsItsChunksByDistanceAndTurnsAtTheEnd) {
    Record r;
    int32_t floors[2] = {};
    run(r, 1, 2, 2, [&](SceneBase* s, int32_t f) {
        auto* s2 = static_cast<stage3::Scene2*>(s);
        if (f == 0 || f == 1250) floors[f != 0] = s2->getFloor()->getSerial();
        // Each floor goes when the next chunk comes.
        if (f == 1249 || f == 2498) {
            EXPECT_NE(liveBySerial(floors[f != 1249]), nullptr) << f;
        }
        if (f == 1252 || f == 2501) {
            EXPECT_EQ(liveBySerial(floors[f != 1252]), nullptr) << f;
        }
        if (f == 2499) {
            EXPECT_EQ(s2->getFloor(), nullptr);
        }
        if (f == 4599 || f == 4600) {
            EXPECT_EQ(scrollStep.y > 0.0f, f == 4599) << f;
        }
    });
    EXPECT_EQ(r.updates[2], 4901);
    EXPECT_EQ(r.chunks[2], (std::vector<int32_t>{0, 1250, 2499}));
    EXPECT_NE(floors[0], floors[1]);
    EXPECT_EQ(r.angle[2][4600], 0.0f);
    EXPECT_FLOAT_EQ(r.angle[2][4700], 45.0f);
    EXPECT_EQ(r.angle[2][4800], 90.0f);
    // The falling eggs of the start, x = 450 down to -450.
    std::vector<std::string> eggs;
    for (int f = 60; f <= 420; f += 60)
        for (const std::string& e : at(r, 2, f, "EggMissile")) eggs.push_back(e);
    EXPECT_EQ(eggs, (std::vector<std::string>{"EggMissile 450 450", "EggMissile 300 450", "EggMissile 150 450", "EggMissile 0 450", "EggMissile -150 450",
                                              "EggMissile -300 450", "EggMissile -450 450"}));
    // Nobody shoots: every arrow shows.
    std::vector<int32_t> arrowFrames;
    for (const Spawn& s : r.spawns)
        if (s.what == "Arrow") arrowFrames.push_back(s.frame);
    EXPECT_EQ(arrowFrames, (std::vector<int32_t>{1400, 1460, 1550, 2000, 2120, 2300, 2800, 3100, 3160, 3160}));
    // Chunk 1: fourteen pieces and nine bolt hatches, the floor last.
    int grounds = 0, pillars = 0, hatches = 0;
    for (const Spawn& s : r.spawns) {
        if (s.scene != 2 || s.frame != 0) continue;
        grounds += s.what == "DynamicGround" || s.what == "StaticGround";
        pillars += s.what == "PillerBlock";
        hatches += s.what == "SmallHatch*";
    }
    EXPECT_EQ(grounds, 10);
    EXPECT_EQ(pillars, 5);
    EXPECT_EQ(hatches, 9);
}

// An arrow at a pillar shows only while that pillar stands; the one of frame
// 3100 needs all five pillars of the second chunk.
TEST_F(Stage3Test, SceneTwosArrowsAreLeftOutForDestroyedPillars) {
    struct Case {
        const char* what;
        int32_t frame;                  // destroyed at this scene frame
        std::vector<int> pillars;
        std::vector<int32_t> arrows;    // the arrow frames of kind 1
    };
    const Case cases[] = {
        {"W0 and W2 early", 100, {0, 2}, {1460, 2120, 2300, 3100, 3160, 3160}},
        {"W4 before its arrow", 2250, {4}, {1400, 1460, 2000, 2120, 3100, 3160, 3160}},
        {"W9 alone", 3000, {9}, {1400, 1460, 2000, 2120, 2300, 3160, 3160}},
        {"W6 after 3100", 3120, {6}, {1400, 1460, 2000, 2120, 2300, 3100, 3160}},
    };
    for (const Case& c : cases) {
        Record r;
        run(r, 1, 2, 2, [&](SceneBase* s, int32_t f) {
            if (f != c.frame) return;
            for (int i : c.pillars) destroy(static_cast<stage3::Scene2*>(s)->getPillar(i));
        });
        std::vector<int32_t> got;
        for (const Spawn& s : r.spawns)
            if (s.what == "Arrow" && s.frame != 1550 && s.frame != 2800) got.push_back(s.frame);
        EXPECT_EQ(got, c.arrows) << c.what;
    }
}

// A pillar under a layer turned a quarter turn falls and climbs with the
// world's scroll as one under no layer does, pushes do not move it, and its
// destruction leaves no fragments.
TEST_F(Stage3Test, APillarFollowsTheScrollUnderATurnedLayerAndBreaksClean) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.4f, 0.0f);
    RotLayer* layer = new RotLayer();
    layer->retain();
    layer->setRotate(90.0f);
    PillerBlock* b[2] = {new PillerBlock(), new PillerBlock()};
    b[0]->setParent(layer);
    b[0]->setPosition(vek::vector4(100.0f, 0.0f, 0.0f, 1.0f));   // world (0, 100)
    b[1]->setPosition(vek::vector4(300.0f, 100.0f, 0.0f, 1.0f));
    for (PillerBlock* p : b) {
        p->setBox(vek::Box(vek::vector4(-20.0f, 0.0f, -30.0f), vek::vector4(20.0f, 100.0f, 30.0f)));
        p->setLife(50.0f);
        EXPECT_EQ(p->getCredit(), 50.0f);
    }
    frame();
    const vek::vector4 p0 = b[0]->getPosition(), p1 = b[1]->getPosition();
    EXPECT_NEAR(p0.x, 0.0f, 1e-3);
    for (int i = 0; i < 10; ++i) {
        game->getThreadSpecificMethod()->accel(nullptr, b[0], vek::vector4(5.0f, 0.0f, 0.0f, 0.0f));
        frame();
    }
    EXPECT_NEAR(b[0]->getPosition().x, p0.x, 1e-3);
    EXPECT_NEAR(b[1]->getPosition().x, p1.x, 1e-3);
    EXPECT_NE(b[0]->getPosition().y, p0.y);
    EXPECT_NEAR(b[0]->getPosition().y - p0.y, b[1]->getPosition().y - p1.y, 1e-3);
    destroy(b[0]);
    frame();
    EXPECT_TRUE(b[0]->isDead());
    size_t fragments = 0;
    for (GameObject* o : game->getObjects()) fragments += isFraction(o) ? 1 : 0;
    EXPECT_EQ(fragments, 0u);
    layer->release();
}

// Scene3: four chunks by the distance along x at frames 833, 1749 and 2583,
// heavy fighters turning through, straight fighters, the quarter turn back.
TEST_F(Stage3Test, SceneThreeScrollsLeftThroughItsChunksAndTurnsBack) {
    Record r;
    run(r, 1, 3, 3, [&](SceneBase* s, int32_t f) {
        auto* s3 = static_cast<stage3::Scene3*>(s);
        // The rest of each chunk step carries into the next.
        if (f == 833 || f == 1749 || f == 2583) {
            EXPECT_GT(s3->getChunkSum().x, -0.6f) << f;
            EXPECT_LE(s3->getChunkSum().x, 0.0f) << f;
        }
        if (f == 3699 || f == 3700) {
            EXPECT_EQ(scrollStep.x < 0.0f, f == 3699) << f;
        }
    });
    EXPECT_EQ(r.updates[3], 4001);
    EXPECT_EQ(r.chunks[3], (std::vector<int32_t>{0, 833, 1749, 2583}));
    EXPECT_EQ(r.angle[3][3700], 0.0f);
    EXPECT_FLOAT_EQ(r.angle[3][3850], -45.0f);
    EXPECT_NEAR(r.angle[3][3999], -90.0f, 0.01f);
    // Heavy fighters (in the layer, as they stand after their first frame):
    // A at 1099 at x = 360, B at 2166, C at 2499; the slow ones at 3166, 3466 and 3766,
    // their gaps shrinking with the scroll.
    std::map<int32_t, float> heavies;
    for (const Spawn& s : r.spawns)
        if (s.what == "HeavyFighter*") heavies[s.frame] = s.p.x;
    ASSERT_EQ(heavies.count(1099), 1u);
    EXPECT_NEAR(heavies[1099], 360.0f, 1.0f);
    EXPECT_EQ(heavies.count(2166) + heavies.count(2499), 2u);
    ASSERT_EQ(heavies.count(3166) + heavies.count(3466) + heavies.count(3766), 3u);
    EXPECT_NEAR(heavies[3166], 100.0f, 2.0f);
    EXPECT_NEAR(heavies[3466], -80.0f, 2.0f);
    EXPECT_NEAR(heavies[3766], -190.0f, 2.0f);
    // Nine and eight straight fighters, two at once from 1560 to 1800.
    std::map<int32_t, int> straight;
    for (const Spawn& s : r.spawns)
        if (s.what == "Fighter*" && s.frame <= 2400) ++straight[s.frame];
    std::map<int32_t, int> want;
    for (int f = 840; f <= 1800; f += 120) ++want[f];
    for (int f = 1560; f <= 2400; f += 120) ++want[f];
    EXPECT_EQ(straight, want);
    // The opening's two eggs, and the hatches of chunk 4: two fighter and four rush hatches.
    EXPECT_EQ(at(r, 3, 291, "EggMissile"), (std::vector<std::string>{"EggMissile -450 100", "EggMissile -450 -100"}));
    int large = 0;
    for (const Spawn& s : r.spawns) large += s.what == "LargeHatch*" && s.frame == 2583;
    EXPECT_EQ(large, 6);
}

// Scene4: chunks at frames 666 and 1777, a heavy fighter straight down every
// 300 frames, the first egg at 1499 (D passes 675 one frame early in single
// precision), and an egg shot in its window comes again on the next frame.
TEST_F(Stage3Test, SceneFourClimbsWithItsEggWindowsAndHeavyFighters) {
    Record r;
    std::map<int32_t, float> d;
    int32_t shot = 0;
    run(r, 1, 4, 4, [&](SceneBase* s, int32_t f) {
        auto* s4 = static_cast<stage3::Scene4*>(s);
        d[f] = s4->getScrollSum().y;
        if (f == 1600) destroy(s4->getEgg(0));
        if (!shot && s4->getEgg(0) && s4->getEgg(0)->isDead()) shot = f;
    });
    EXPECT_EQ(r.updates[4], 5001);
    EXPECT_EQ(r.chunks[4], (std::vector<int32_t>{0, 666, 1777}));
    std::vector<int32_t> heavies, eggs;
    for (const Spawn& s : r.spawns) {
        if (s.what == "HeavyFighter*") heavies.push_back(s.frame);
        if (s.what == "EggMissile") eggs.push_back(s.frame);
    }
    std::vector<int32_t> want;
    for (int f = 290; f <= 4190; f += 300) want.push_back(f);
    EXPECT_EQ(heavies, want);
    ASSERT_GE(eggs.size(), 3u);
    EXPECT_EQ(eggs[0], 1499);
    ASSERT_GT(shot, 1600);
    const std::vector<std::string> again = at(r, 4, shot + 1, "EggMissile");
    ASSERT_EQ(again.size(), 1u);
    char b[64];
    std::snprintf(b, sizeof b, "EggMissile 600 %g", d[shot + 1] - 875.0f);
    EXPECT_EQ(again[0], b);
}

// The small fighter's program, plain and mirrored: 148 units up (down), a
// quarter turn, then left; killed at 445. The fighter hatch opens on its
// 11th update, launches sixteen of them and closes.
TEST_F(Stage3Test, TheTurningFightersAndTheirHatch) {
    courseStageFactory() = nullptr;
    start();
    setScroll(0.0f, 0.0f, 0.0f);
    struct Case {
        bool mirror;
        float y74;
    } cases[] = {{false, 148.0f}, {true, -148.0f}};
    for (const Case& c : cases) {
        Fighter* f = new Fighter(RefPtr<IControler>(new stage3::Scene3::Fighter_Turns1(c.mirror)));
        f->setPosition(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        f->setBound(vek::Box(vek::vector4(5000.0f, 5000.0f, 5000.0f)));
        for (int i = 0; i < 74; ++i) frame();
        EXPECT_NEAR(f->getPosition().y, c.y74, 1e-3) << c.mirror;
        for (int i = 74; i < 444; ++i) frame();
        EXPECT_FALSE(f->isDead());
        EXPECT_LT(f->getDirection().x, -0.999f) << c.mirror;
        EXPECT_NEAR(f->getPosition().x, -700.0f, 25.0f) << c.mirror;
        const int32_t serial = f->getSerial();
        frame();
        frame();
        EXPECT_EQ(liveBySerial(serial), nullptr) << c.mirror;
    }

    StaticGround* g = new StaticGround();
    g->setBox(vek::Box(vek::vector4(200.0f, 20.0f, 20.0f)));
    LargeHatch* h = stage3::Scene3::spawnHatchFighterT1(g, vek::vector4(0.0f, 20.0f, 0.0f, 1.0f),
                                                        vek::vector4(0.0f, 1.0f, 0.0f, 1.0f), false);
    EXPECT_EQ(h->getGroup(), g->getGroup());
    int32_t maxSerial = h->getSerial();
    std::vector<int> launches;
    for (int i = 1; i <= 1420; ++i) {
        frame();
        if (i == 10 || i == 11) {
            EXPECT_EQ(h->isOpen() || h->isLidMoving(), i == 11) << i;
        }
        for (GameObject* o : game->getObjects()) {
            if (o->getSerial() <= maxSerial) continue;
            maxSerial = o->getSerial();
            if (classNameOf(*o) == "strivalon::Fighter") launches.push_back(i);
        }
    }
    std::vector<int> want;
    for (int c = 80; c <= 1280; c += 80) want.push_back(11 + c);
    EXPECT_EQ(launches, want);
    EXPECT_FALSE(h->isOpen());
}

// The log of the four scenes repeats byte for byte, and the parallel update
// changes nothing in it.
TEST_F(Stage3Test, TheSpawnLogIsTheSameTwiceAndAtEightThreads) {
    Record a, b, c;
    run(a, 1, 1, 4);
    run(b, 1, 1, 4);
    run(c, 8, 1, 4);
    ASSERT_GT(a.text.size(), 1000u);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.text, c.text);
}
