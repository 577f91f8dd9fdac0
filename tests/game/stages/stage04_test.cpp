// stage04 on a real Game: the route chosen from the ship's height at Scene1's
// frame 900, the scenes of each route, what they spawn, Scene2_A's slow-down
// and its falling blocks, and a play started at a later scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage04/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

struct Spawn {
    int32_t scene, frame;
    std::string what;
    vek::vector4 p, axis;
};

struct Play {
    std::vector<Spawn> spawns;
    std::map<int32_t, std::string> scenes;   // scene number -> class
    std::map<int32_t, int32_t> updates;      // scene number -> frames it was current
    std::map<int32_t, vek::vector4> scroll;  // Scene2_A frame -> scroll after it
    std::string text;
};
Play* rec = nullptr;
StageBase* playing = nullptr;

std::string vec(const vek::vector4& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return b;
}

void record(const char* function, GameObject* o) {
    if (!rec || !playing || !playing->getCurrentScene()) return;
    Spawn s{playing->getSceneCount(), playing->getCurrentScene()->getSceneFrame(), function, o->getPosition(), {}};
    if (auto* b = dynamic_cast<MediumBlock*>(o)) s.axis = b->getAxis();
    rec->spawns.push_back(s);
    char b[64];
    std::snprintf(b, sizeof b, "%d %d %s ", s.scene, s.frame, function);
    rec->text += b + vec(s.p) + " | " + vec(s.axis) + "\n";
}

GameObject* stage04Only(int32_t) {
    playing = stage04::createStage();
    return playing;
}

template <class T>
bool is(SceneBase* s) {
    return dynamic_cast<T*>(s) != nullptr;
}

class Stage04Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = stage04Only;
        seam::spawnRecorder = record;
    }
    void TearDown() override {
        PlayFixture::TearDown();
        resetInputClient();
        seam::spawnRecorder = nullptr;
        rec = nullptr;
        playing = nullptr;
    }
    // A play with one ship, held at height y through Scene1's frame 900, from
    // its first scene up to the boss scene (or `frames` frames).
    void run(Play& r, float y, int threads = 1, GameStartRecord start_ = GameStartRecord(), int frames = 12000) {
        rec = &r;
        setInputClient(std::make_shared<InputClientLocal>("stage04"));
        start(start_, threads);
        ASSERT_EQ(stage(), playing);
        for (int i = 0; i < frames && (i == 0 || playing->getSceneCount() < 6); ++i) {
            SceneBase* s = playing->getCurrentScene();
            if (playing->getSceneCount() == 1 && (!s || s->getSceneFrame() <= 900)) {
                IPlayer* p = game->getPlayer(0);
                ASSERT_NE(p, nullptr);
                p->setPosition(vek::vector4(0.0f, y, 0.0f, 1.0f));
            }
            frame();
            s = playing->getCurrentScene();
            const int32_t n = playing->getSceneCount();
            ++r.updates[n];
            if (s && !r.scenes.count(n)) r.scenes[n] = typeid(*s).name();
            if (is<stage04::Scene2_A>(s)) r.scroll[s->getSceneFrame() - 1] = scrollStep;
        }
        char b[64];
        std::snprintf(b, sizeof b, "objects %zu\n", game->getObjects().size());
        r.text += b;
        stop();
    }
    static int count(const Play& r, int32_t scene, int32_t frame, const std::string& what) {
        int n = 0;
        for (const Spawn& s : r.spawns) n += s.scene == scene && s.frame == frame && s.what == what;
        return n;
    }
    static std::vector<const Spawn*> at(const Play& r, int32_t scene, int32_t frame) {
        std::vector<const Spawn*> out;
        for (const Spawn& s : r.spawns)
            if (s.scene == scene && s.frame == frame) out.push_back(&s);
        return out;
    }
    // One play of each route at 1 thread, shared by the tests that only read it.
    const Play& upper() {
        static Play r;
        if (r.text.empty()) run(r, 0.0f);
        return r;
    }
    const Play& lower() {
        static Play r;
        if (r.text.empty()) run(r, -0.001f);
        return r;
    }
};

std::string name(const std::type_info& t) { return t.name(); }

} // namespace

TEST(Stage04Route, BelowZeroOrNotANumberIsTheLowerRoute) {
    const struct {
        float y;
        int32_t route;
    } cases[] = {{0.0f, 0}, {-0.0f, 0}, {250.0f, 0}, {-0.001f, 1}, {-300.0f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 1}, {-std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) EXPECT_EQ(stage04::routeOf(vek::vector4(5.0f, c.y, 0.0f, 1.0f)), c.route) << c.y;
}

TEST(Stage04Route, SetScrollDropsW) {
    setScroll(vek::vector4(1.0f, -2.0f, 3.0f, 1.0f));
    EXPECT_EQ(vec(scrollStep), "1 -2 3");
    EXPECT_EQ(scrollStep.w, 0.0f);
}

// Each route's scenes in order, each lasting its last frame plus one.
TEST_F(Stage04Test, EachRoutePlaysItsScenesToTheBoss) {
    const Play& up = upper();
    const Play& down = lower();
    EXPECT_EQ(up.scenes, (std::map<int32_t, std::string>{{1, name(typeid(stage04::Scene1))},
                                                          {2, name(typeid(stage04::Scene2_1))},
                                                          {3, name(typeid(stage04::Scene2_2))},
                                                          {4, name(typeid(stage04::Scene2_3))},
                                                          {5, name(typeid(stage04::Scene3))},
                                                          {6, name(typeid(BossScene))}}));
    EXPECT_EQ(down.scenes, (std::map<int32_t, std::string>{{1, name(typeid(stage04::Scene1))},
                                                            {2, name(typeid(stage04::Scene2_A))},
                                                            {3, name(typeid(stage04::Scene2_B))},
                                                            {4, name(typeid(stage04::Scene2_C))},
                                                            {5, name(typeid(stage04::Scene3))},
                                                            {6, name(typeid(BossScene))}}));
    EXPECT_EQ(up.updates, (std::map<int32_t, int32_t>{{1, 2161}, {2, 721}, {3, 3141}, {4, 1081}, {5, 2521}, {6, 1}}));
    EXPECT_EQ(down.updates, (std::map<int32_t, int32_t>{{1, 2041}, {2, 781}, {3, 2611}, {4, 1081}, {5, 2521}, {6, 1}}));

    // Up to frame 899 both routes spawn the same, from the same stage source.
    auto before900 = [](const Play& r) {
        std::string t;
        for (const Spawn& s : r.spawns)
            if (s.scene == 1 && s.frame < 900) t += s.what + " " + vec(s.p) + " " + vec(s.axis) + "\n";
        return t;
    };
    EXPECT_EQ(before900(up), before900(down));
    // Frame 900: the lower route's wall of 30 blocks, two planks, two small and two large hatches.
    EXPECT_EQ(at(up, 1, 900).size(), 0u);
    EXPECT_EQ(count(down, 1, 900, "spawnDynamicBlock"), 30);
    EXPECT_EQ(count(down, 1, 900, "spawnDynamicGround"), 2);
    EXPECT_EQ(count(down, 1, 900, "spawnSmallHatch"), 2);
    EXPECT_EQ(count(down, 1, 900, "spawnLargeHatch"), 2);
    // Frame 910: the four fighters of both routes first, then the upper route's six.
    EXPECT_EQ(at(down, 1, 910).size(), 4u);
    const std::vector<const Spawn*> f910 = at(up, 1, 910);
    ASSERT_EQ(f910.size(), 10u);
    EXPECT_EQ(f910[3]->p.x, -480.0f);
    EXPECT_EQ(f910[4]->p.x, -911.0f + 480.0f + 820.0f);   // P(820, .) after 911 frames at x -1
    // The upper route's five large hatches on g5 with their eight Zab triggers.
    EXPECT_EQ(count(up, 1, 1000, "spawnLargeHatch"), 5);
    EXPECT_EQ(count(up, 1, 1000, "spawnZabTrigger"), 8);
    // Scene3's opening comes from the side of the route: rising from below on the upper one.
    const std::vector<const Spawn*> u0 = at(up, 5, 0), d0 = at(down, 5, 0);
    ASSERT_EQ(u0.size(), 9u);
    ASSERT_EQ(d0.size(), 9u);
    EXPECT_EQ(vec(u0[0]->p), "-200 -400 0");
    EXPECT_EQ(vec(d0[0]->p), "-200 400 0");
    EXPECT_EQ(vec(u0[5]->p), "-180 480 0");
    EXPECT_EQ(vec(d0[5]->p), "-180 -480 0");
    // The lower route draws more axes before Scene3, so its spins differ there.
    EXPECT_NE(vec(u0[5]->axis), vec(d0[5]->axis));
    // The fighter at (-480, 17) six times, 45 frames apart.
    for (int f = 30; f <= 255; f += 45) EXPECT_EQ(count(up, 5, f, "spawnFighterStraight"), 1) << f;
    // Terrain points follow the origin: Scene2_1's first ground, one frame of (0, -1) in.
    EXPECT_EQ(vec(at(up, 2, 0).front()->p), vec(vek::vector4(-323.0f, -1.0f + 887.5f, 0.0f)));
    // Scene2_B frame 1800: terrain, filter, hatches and triggers first, the three chasers last.
    const std::vector<const Spawn*> b1800 = at(down, 3, 1800);
    ASSERT_EQ(b1800.size(), 3u + 1u + 5u + 8u + 3u);
    EXPECT_EQ(b1800[3]->what, "spawnFilter");
    for (int i = 17; i < 20; ++i) EXPECT_EQ(vec(b1800[i]->p).substr(0, 4), "-480") << i;
}

// Scene2_A eases the descent to exactly nothing at frame 720, and it stays so.
TEST_F(Stage04Test, SceneTwoAStopsTheScrollAtFrame720) {
    const Play& r = lower();
    EXPECT_EQ(vec(r.scroll.at(599)), "0 1 0");
    EXPECT_EQ(vec(r.scroll.at(600)), "0 1 0");
    EXPECT_GT(r.scroll.at(634).y, 0.00005f);
    EXPECT_LT(r.scroll.at(634).y, 0.0002f);
    for (int f = 601; f <= 720; ++f) EXPECT_LE(r.scroll.at(f).y, r.scroll.at(f - 1).y) << f;
    EXPECT_EQ(vec(r.scroll.at(720)), "0 0 0");
    EXPECT_EQ(r.scroll.at(720).y, 0.0f);
    EXPECT_EQ(vec(r.scroll.at(780)), "0 0 0");
}

// The slow-down scales whatever the scroll is by then.
TEST_F(Stage04Test, TheSlowDownScalesTheVectorInForce) {
    start();
    setupStageRandom(stage04::random);
    stage04::Scene2_A* s = new stage04::Scene2_A();
    for (int f = 0; f < 600; ++f) s->progress(f);
    setScroll(2.0f, 4.0f, -8.0f);
    for (int f = 600; f <= 610; ++f) s->progress(f);
    EXPECT_LT(scrollStep.x, 2.0f);
    EXPECT_EQ(scrollStep.y, 2.0f * scrollStep.x);
    EXPECT_EQ(scrollStep.z, -4.0f * scrollStep.x);
    for (int f = 611; f <= 720; ++f) s->progress(f);
    EXPECT_EQ(vec(scrollStep), "0 0 -0");
    EXPECT_EQ(scrollStep.w, 0.0f);
}

// The ten falling blocks take x from the Game's seed and their spins from the stage's.
TEST_F(Stage04Test, FallingBlocksFollowTheGameSeedAndTheStageAxes) {
    auto blocks = [this](int32_t seed) {
        GameStartRecord r;
        r.seed = seed;
        start(r);
        setupStageRandom(stage04::random);
        static std::vector<std::pair<vek::vector4, vek::vector4>> seen;
        seen.clear();
        seam::spawnRecorder = [](const char* what, GameObject* o) {
            if (std::string(what) == "spawnMediumBlock")
                seen.push_back({o->getPosition(), static_cast<MediumBlock*>(o)->getAxis()});
        };
        stage04::Scene2_A* s = new stage04::Scene2_A();
        for (int f = 0; f <= 300; ++f) s->progress(f);
        seam::spawnRecorder = nullptr;
        stop();
        return seen;
    };
    const auto a = blocks(1), again = blocks(1), b = blocks(2);
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(vec(a[i].first), vec(again[i].first)) << i;
        EXPECT_EQ(vec(a[i].second), vec(b[i].second)) << i;
        EXPECT_EQ(a[i].first.y, b[i].first.y) << i;
        // P(520 + 60 r, 710) on frames 30, 90, ...; P(460 + 60 r, 710) on 60, 120, ...: x = a - 362.
        const float base = (i % 2 == 0 ? 520.0f : 460.0f) - 362.0f;
        for (float x : {a[i].first.x, b[i].first.x}) {
            EXPECT_GE(x, base) << i;
            EXPECT_LT(x, base + 60.0f) << i;
        }
        differ += a[i].first.x != b[i].first.x;
    }
    EXPECT_GE(differ, 9);
}

// A play started at scene n of the stage plays the upper route, whatever the ship's height.
TEST_F(Stage04Test, AStartAtALaterSceneTakesTheUpperRoute) {
    const struct {
        int32_t scene;
        const std::type_info& type;
    } cases[] = {{2, typeid(stage04::Scene2_1)}, {3, typeid(stage04::Scene2_2)}, {4, typeid(stage04::Scene2_3)},
                 {5, typeid(stage04::Scene3)}, {6, typeid(BossScene)}, {7, typeid(EndScene)}};
    for (const auto& c : cases) {
        Play r;
        GameStartRecord s;
        s.startStage = 1;
        s.startScene = c.scene;
        run(r, -200.0f, 1, s, 1);
        EXPECT_EQ(r.scenes.at(c.scene), name(c.type)) << c.scene;
        if (c.scene == 5) {
            EXPECT_EQ(vec(at(r, 5, 0).front()->p), "-200 -400 0");
        }
    }
}

// The spawn log repeats byte for byte, at one and at eight threads.
TEST_F(Stage04Test, TheSpawnLogsRepeatAtOneAndEightThreads) {
    for (float y : {0.0f, -0.001f}) {
        const Play& a = y == 0.0f ? upper() : lower();
        Play b;
        run(b, y, 8);
        ASSERT_GT(a.text.size(), 10000u);
        EXPECT_EQ(a.text, b.text) << y;
    }
}
