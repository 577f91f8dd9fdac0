// stage02's scenes on a real Game: what the kit spawns on which scene frame,
// the terrain points, the distance events of Scene3 and the frame guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage02/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

// One line per spawn: scene, scene frame, function, position and two vectors.
struct Spawn {
    int32_t scene, frame;
    std::string what;
    vek::vector4 p, a, b;
    const void* object;  // compared only: the objects are gone after the run
    const void* parent;
};

struct Record {
    std::vector<Spawn> spawns;
    std::map<int32_t, int32_t> updates;     // scene -> frames it was current
    std::map<int32_t, int32_t> scrollTurns; // scene frame of Scene3 -> new scroll y * 1000
    std::string text;
};
Record* rec = nullptr;
StageBase* playing = nullptr;

std::string vec(const vek::vector4& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return b;
}

// Short codes of the spawn functions, for the per-frame tables.
char code(const std::string& f) {
    static const std::map<std::string, char> codes = {
        {"spawnMediumBlock", 'M'},     {"spawnLargeBlock", 'L'},        {"spawnLongBlock", 'G'},
        {"spawnFighterStraight", 'F'}, {"spawnFighterRush", 'R'},       {"spawnShellBlaster", 'S'},
        {"spawnShellBurstMissile", 'B'}, {"spawnLargeCarrier", 'C'},    {"spawnStaticGround", 'T'},
        {"spawnDynamicGround", 'D'},   {"spawnDynamicBlock", 'K'},      {"spawnSmallHatch", 'H'},
        {"spawnTurtle", 'U'},          {"spawnHeavyFighterMissiles", 'X'}};
    auto i = codes.find(f);
    return i == codes.end() ? '?' : i->second;
}

void record(const char* function, GameObject* o) {
    if (!rec || !playing || !playing->getCurrentScene()) return;
    Spawn s{playing->getSceneCount(), playing->getCurrentScene()->getSceneFrame(), function, {}, {}, {}, o, nullptr};
    if (auto* b = dynamic_cast<MediumBlock*>(o)) {
        s.p = b->getPosition(), s.a = b->getVel(), s.b = b->getAxis();
    } else if (auto* f = dynamic_cast<Fighter*>(o)) {
        s.p = f->getPosition(), s.a = f->getAccel(), s.b = f->getDirection();
    } else if (auto* h = dynamic_cast<SmallHatch*>(o)) {
        s.p = h->getRelativePosition(), s.b = h->getDirection(), s.parent = h->getParent();
    } else if (auto* g = dynamic_cast<Solid*>(o)) {
        s.p = g->getPosition();
        if (auto* box = dynamic_cast<StaticGround*>(o)) s.a = box->getBox().min, s.b = box->getBox().max;
    }
    rec->spawns.push_back(s);
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %s ", s.scene, s.frame, function);
    rec->text += b + vec(s.p) + " | " + vec(s.a) + " | " + vec(s.b) + "\n";
}

GameObject* stage02Only(int32_t position) {
    if (position != 1) return nullptr;
    playing = stage02::createStage();
    return playing;
}

class Stage02Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = stage02Only;
        seam::spawnRecorder = record;
    }
    void TearDown() override {
        PlayFixture::TearDown();
        seam::spawnRecorder = nullptr;
        rec = nullptr;
        playing = nullptr;
    }
    // The stage from its first scene up to its boss scene.
    void run(Record& r, int threads) {
        rec = &r;
        start(GameStartRecord(), threads);
        ASSERT_EQ(stage(), playing);
        float scrollY = scrollStep.y;
        for (int i = 0; i < 12000 && playing->getSceneCount() < 5; ++i) {
            frame();
            const int32_t n = playing->getSceneCount();
            ++r.updates[n];
            if (n == 3 && scrollStep.y != scrollY)
                r.scrollTurns[playing->getCurrentScene()->getSceneFrame() - 1] =
                    static_cast<int32_t>(scrollStep.y * 1000.0f);
            scrollY = scrollStep.y;
        }
        char b[64];
        std::snprintf(b, sizeof b, "objects %zu\n", game->getObjects().size());
        r.text += b;
        stop();
    }
    // Codes of each scene frame's spawns, in spawn order.
    static std::map<int32_t, std::string> table(const Record& r, int32_t scene) {
        std::map<int32_t, std::string> out;
        for (const Spawn& s : r.spawns)
            if (s.scene == scene) out[s.frame] += code(s.what);
        return out;
    }
    // One play at 1 thread, shared by the tests that only read it.
    const Record& played() {
        static Record r;
        static bool done = false;
        if (!done) {
            run(r, 1);
            done = true;
        }
        return r;
    }
    static std::vector<const Spawn*> at(const Record& r, int32_t scene, int32_t frame) {
        std::vector<const Spawn*> out;
        for (const Spawn& s : r.spawns)
            if (s.scene == scene && s.frame == frame) out.push_back(&s);
        return out;
    }
};

std::string n(char c, int k) { return std::string(k, c); }

} // namespace

TEST_F(Stage02Test, TheFourScenesSpawnTheirTablesAndLastTheirFrames) {
    const Record& r = played();
    // The scene in force on each frame, the first one from the stage's first frame.
    EXPECT_EQ(r.updates.at(1), 2401);
    EXPECT_EQ(r.updates.at(2), 3601);
    EXPECT_EQ(r.updates.at(3), 2401);
    EXPECT_EQ(r.updates.at(4), 2201);

    const std::map<int32_t, std::string> scene1{
        {120, "MMM"}, {150, "LL"}, {300, "MM"}, {380, "G"}, {400, n('F', 6)}, {450, "MMM"},
        {750, "LL" + n('F', 7)}, {850, n('F', 6)}, {990, "MM"}, {1120, n('F', 6)}, {1130, "SSSS"},
        {1150, n('F', 6)}, {1280, "MM"}, {1340, "FFF"}, {1430, "MM"}, {1560, "GG"}, {1600, "FFF"},
        {1700, "BBBB"}, {1800, n('F', 6)}, {1880, n('F', 6)}, {1940, "G"}, {2140, "MM"}, {2220, "RRRRR"},
        {2300, n('F', 6)}};
    EXPECT_EQ(table(r, 1), scene1);

    std::map<int32_t, std::string> scene2{{0, n('T', 10)}, {1, n('S', 6)}, {280, "MMM"}, {300, n('K', 18)},
                                          {360, "DDD" + n('K', 15)}, {420, "RRRRR"}, {1360, "MMM"}, {1480, n('F', 6)},
                                          {2760, "C"}, {3000, "ML"}, {3380, "C"}, {3520, "LM"}};
    for (int f : {1520, 2020, 1770, 2300}) scene2[f] += "G";
    for (int f : {1760, 2260, 2010, 2540}) scene2[f] += "SSS";
    for (int f : {2000, 2320, 2640, 2960}) scene2[f] += "MMM";
    for (int f = 500; f <= 1359; ++f) {
        if ((f - 500) % 60 == 0) scene2[f] += "F";
        if (f > 640 && f % 60 == 0) scene2[f] += "F";
        if ((f - 560) % 360 == 0 || (f - 740) % 360 == 0) scene2[f] += "M";
    }
    EXPECT_EQ(table(r, 2), scene2);
    EXPECT_EQ(scene2[800], "F") << "the arrow, then the ceiling fighter of rule 1";

    std::map<int32_t, std::string> scene3{{0, n('T', 10) + "HHHH"}, {380, "TH"}, {440, "THH"}, {500, "THH"},
                                          {520, "FFF"}, {640, "FFF"}, {760, n('M', 6)}, {780, "U"},
                                          {1120, "MMM"}, {1460, "FFF"}, {1580, n('F', 6)}, {1650, n('F', 6)},
                                          {1690, n('F', 6)}, {1700, "LLLL"}, {1860, "MM"}, {1900, "MM"},
                                          {1980, "SSSS"}};
    for (int f : {1820, 1885, 1950, 2015, 2080, 2145}) scene3[f] += "FF";
    EXPECT_EQ(table(r, 3), scene3);

    std::map<int32_t, std::string> scene4{{0, n('T', 12) + n('H', 13)}, {500, "LLLL"}, {660, n('M', 6)},
                                          {900, "XLL"}, {920, n('F', 10)}, {1240, "LLFFF"}, {1260, "MMMM"},
                                          {1340, "XX"}, {1460, n('S', 6)}, {1480, n('M', 5)}};
    for (int f : {40, 105, 170, 440, 505, 570, 840}) scene4[f] = "FFF";
    for (int f : {120, 185, 250, 520, 585, 650}) scene4[f] = "FF";
    EXPECT_EQ(table(r, 4), scene4);

    // The first block takes the first three draws of the stage source for its axis.
    StageRandom twin;
    setupStageRandom(twin);
    vek::vector4 axis;
    randomAxis(axis, twin);
    const Spawn& first = r.spawns.front();
    EXPECT_EQ(first.what, "spawnMediumBlock");
    EXPECT_EQ(vec(first.p), vec(vek::vector4(620, 120, 0, 1)));
    EXPECT_EQ(vec(first.a), vec(vek::vector4(-0.01f, 0, 0, 0)));
    EXPECT_EQ(vec(first.b), vec(axis));
    // The kit's straight fighters keep their row's acceleration and heading.
    const Spawn& f400 = *at(r, 1, 400)[3];
    EXPECT_EQ(vec(f400.p), vec(vek::vector4(-480, -280, 0, 1)));
    EXPECT_EQ(vec(f400.a), vec(vek::vector4(0.03f, 0.007f, 0, 0)));
    EXPECT_NEAR(f400.b.y / f400.b.x, 0.07f / 0.3f, 1e-6f);
}

// Terrain points move with the origin, the float sum of the scroll.
TEST_F(Stage02Test, TerrainPointsFollowTheScrollSum) {
    const Record& r = played();
    // Scene2 frame 0: origin (-0.8, 0); P(80, 0) = origin + (480 + 80, 390).
    const std::vector<const Spawn*> g = at(r, 2, 0);
    ASSERT_EQ(g.size(), 10u);
    EXPECT_EQ(g[0]->p.x, -0.8f + 480.0f + 0.0f + 80.0f);
    EXPECT_EQ(g[0]->p.y, 390.0f);
    EXPECT_EQ(vec(g[0]->a), vec(vek::vector4(0, -240, -20, 1)));
    EXPECT_EQ(vec(g[0]->b), vec(vek::vector4(80, 0, 20, 1)));
    EXPECT_EQ(g[3]->p.y, 390.0f - 720.0f);
    // Rule 1's fighter at P(360, 420) on frames 500 and 1340: x by the sum of
    // -0.8 a frame, y down 0.125 a frame on frames 901 to 1250.
    float x = 0.0f, y = 0.0f;
    std::map<int32_t, vek::vector4> want;
    for (int f = 0; f <= 1340; ++f) {
        x += -0.8f;
        if (f >= 901 && f <= 1250) y += -0.125f;
        if (f == 500 || f == 1340) want[f] = vek::vector4(x + 480.0f + 0.0f + 360.0f, y + 390.0f + 0.0f + 420.0f, 0, 1);
    }
    for (int f : {500, 1340}) {
        const Spawn* s = at(r, 2, f).front();
        EXPECT_EQ(s->what, "spawnFighterStraight");
        EXPECT_EQ(vec(s->p), vec(want[f])) << f;
    }
    EXPECT_EQ(want[1340].y, 810.0f - 43.75f);
    // Scene3's hatches sit on their ground: (40, -570) on G3 is P(160, -570).
    const std::vector<const Spawn*> s3 = at(r, 3, 0);
    ASSERT_EQ(s3.size(), 14u);
    EXPECT_EQ(s3[10]->parent, s3[2]->object);
    EXPECT_EQ(s3[2]->p.x + s3[10]->p.x, -1.0f + 480.0f + 0.0f + 160.0f);
    EXPECT_EQ(s3[2]->p.y + s3[10]->p.y, 390.0f + 480.0f - 570.0f);
    EXPECT_EQ(s3[12]->parent, s3[6]->object);
}

// Scene3's two events come on the frames where the origin reaches -730 and -1140 exactly.
TEST_F(Stage02Test, SceneThreesDistanceEventsFireAt729And1549) {
    const Record& r = played();
    EXPECT_EQ(r.scrollTurns, (std::map<int32_t, int32_t>{{729, -500}, {1549, 0}}));
    // After the second: the wider span moves terrain points up by 45.
    const Spawn* s = at(r, 3, 1580).front();
    EXPECT_EQ(s->p.y, (-0.5f * 820.0f) + 435.0f + 480.0f - 230.0f);
}

// The spawn log repeats byte for byte, and the parallel update changes nothing in it.
TEST_F(Stage02Test, TheSpawnLogIsTheSameTwiceAndAtEightThreads) {
    const Record& a = played();
    Record b, c;
    run(b, 1);
    run(c, 8);
    ASSERT_GT(a.text.size(), 10000u);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.text, c.text);
}

// A frame handled twice spawns nothing more and moves the origin once; so no
// distance event fires twice.
TEST_F(Stage02Test, AFrameIsHandledOnce) {
    start();
    static int spawned;
    spawned = 0;
    seam::spawnRecorder = [](const char*, GameObject*) { ++spawned; };
    setScroll(0.0f, 0.0f, 0.0f);
    stage02::Scene2* two = new stage02::Scene2();
    two->progress(0);
    EXPECT_EQ(spawned, 10);
    two->progress(0);
    EXPECT_EQ(spawned, 10);
    EXPECT_EQ(two->origin.x, -0.8f);
    EXPECT_EQ(two->lastFrame, 0);
    two->progress(1);
    EXPECT_EQ(spawned, 16);
    stage02::Scene3* three = new stage02::Scene3();
    three->origin.x = -729.0f;
    three->progress(728);
    EXPECT_EQ(three->origin.x, -730.0f);
    EXPECT_EQ(scrollStep.x, -0.5f);
    setScroll(-1.0f, 0.0f, 0.0f);
    three->progress(728);
    EXPECT_EQ(three->origin.x, -730.0f);
    EXPECT_EQ(scrollStep.x, -1.0f);
    EXPECT_EQ(scrollStep.y, 0.0f);
}
