// Stage 1's scenes on a real Game: what they spawn, when, and with which
// values; the carrier waves of Scene3; the long block.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/stages/stage1/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

// One line per spawn: scene, scene frame, class, position, velocity, axis or heading.
struct Spawn {
    int32_t scene, frame;
    std::string what;
    vek::vector4 p, v, axis;
};

struct Record {
    std::vector<Spawn> spawns;
    std::map<int32_t, int32_t> updates;   // scene -> updates
    std::string text;                      // the log as text, for the byte comparisons
    // Scene3: called before each frame's timeline with the scene frame.
    void (*beforeFrame)(stage1::Scene3*, int32_t) = nullptr;
};
Record* rec = nullptr;

std::string vec(const vek::vector4& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return b;
}

template <class S>
class Logged : public S {
public:
    explicit Logged(int32_t n) : n_(n) {}
    void progress(int32_t f) override {
        frame_ = f;
        ++rec->updates[n_];
        if (rec->beforeFrame)
            if (stage1::Scene3* s = dynamic_cast<stage1::Scene3*>(this)) rec->beforeFrame(s, f);
        S::progress(f);
    }
    Fighter* spawnFighterStraight(const vek::vector4& p) override {
        Fighter* o = S::spawnFighterStraight(p);
        log("Fighter", o->getPosition(), o->getVel(), o->getDirection());
        return o;
    }
    Shell* spawnShellBlaster(const vek::vector4& p) override {
        Shell* o = S::spawnShellBlaster(p);
        log("Shell", o->getPosition(), o->getVel(), o->getDirection());
        return o;
    }
    stage1::LongBlock* spawnLongBlock(const vek::vector4& p) override {
        stage1::LongBlock* o = S::spawnLongBlock(p);
        log("LongBlock", o->getPosition(), vek::vector4(0, 0, 0, 0), vek::vector4(o->getRotate(), 0, 0, 0));
        return o;
    }
    MediumBlock* spawnMediumBlock(const vek::vector4& p) override {
        MediumBlock* o = S::spawnMediumBlock(p);
        log("MediumBlock", o->getPosition(), o->getVel(), o->getAxis());
        return o;
    }
    LargeBlock* spawnLargeBlock(const vek::vector4& p) override {
        LargeBlock* o = S::spawnLargeBlock(p);
        log("LargeBlock", o->getPosition(), o->getVel(), o->getAxis());
        return o;
    }
    LargeCarrier* spawnLargeCarrier(const vek::vector4& p) override {
        LargeCarrier* o = S::spawnLargeCarrier(p);
        log("LargeCarrier", o->getPosition(), vek::vector4(0, 0, 0, 0), o->getDirection());
        return o;
    }

private:
    void log(const char* what, const vek::vector4& p, const vek::vector4& v, const vek::vector4& a) {
        rec->spawns.push_back(Spawn{n_, frame_, what, p, v, a});
        char b[64];
        std::snprintf(b, sizeof b, "%d %d %s ", n_, frame_, what);
        rec->text += b + vec(p) + " vel " + vec(v) + " axis " + vec(a) + "\n";
    }
    int32_t n_;
    int32_t frame_ = 0;
};

// Stage 1's source and scenes, logged; nothing after Scene3.
using LoggedStage = stagestest::WrappedStage<Logged, stage1::Scene1, stage1::Scene2, stage1::Scene3>;

// The course ends with it.
GameObject* loggedStage(int32_t position) { return position == 1 ? new LoggedStage(stage1::random) : nullptr; }

class Stage1Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        courseStageFactory() = loggedStage;
    }
    void TearDown() override {
        PlayFixture::TearDown();
        rec = nullptr;
    }
    // A play from `scene` until the stage has no scene left (the scenes' ends
    // and the object count are logged as they come), at most `frames` frames.
    void run(Record& r, int threads, int32_t scene = 1, int frames = 20000) {
        rec = &r;
        GameStartRecord record;
        record.startScene = scene;
        start(record, threads);
        StageBase* s = stage();
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < frames; ++i) {
            const int32_t before = s->getSceneCount();
            frame();
            if (s->isDead()) break;
            if (s->getSceneCount() != before) {
                char b[96];
                std::snprintf(b, sizeof b, "frame %u scene %d objects %zu\n", game->getFrame(), s->getSceneCount(),
                              game->getObjects().size());
                r.text += b;
            }
        }
        stop();
    }
    // The spawns of one scene frame, as "Class x y" in spawn order.
    static std::vector<std::string> at(const Record& r, int32_t scene, int32_t frame) {
        std::vector<std::string> out;
        for (const Spawn& s : r.spawns) {
            if (s.scene != scene || s.frame != frame) continue;
            char b[96];
            std::snprintf(b, sizeof b, "%s %g %g", s.what.c_str(), s.p.x, s.p.y);
            out.push_back(b);
        }
        return out;
    }

};

} // namespace

// The three scenes in a row with nobody shooting: their lengths, their
// spawn tables and the first values of the stage source.
TEST_F(Stage1Test, TheScenesSpawnTheirTablesAndLastTheirFrames) {
    Record r;
    run(r, 1);
    EXPECT_EQ(r.updates[1], 3121);
    EXPECT_EQ(r.updates[2], 2701);
    EXPECT_EQ(r.updates[3], 4801);
    ASSERT_FALSE(r.spawns.empty());

    // The first two draws place the block, its five set its motion and axis.
    const Spawn& first = r.spawns.front();
    EXPECT_EQ(first.what, "MediumBlock");
    EXPECT_EQ(first.frame, 0);
    EXPECT_NEAR(first.p.x, 649.44, 0.01);
    EXPECT_NEAR(first.p.y, -41.49, 0.01);
    EXPECT_NEAR(first.v.x, 0.3651, 1e-4);
    EXPECT_NEAR(first.v.y, 0.4406, 1e-4);
    EXPECT_EQ(first.v.z, 0.0f);
    EXPECT_NEAR(first.axis.length(), 1.0f, 1e-6);

    std::vector<std::string> row;
    for (int x = 400; x <= 1300; x += 100) row.push_back("Fighter " + std::to_string(x) + " 150");
    EXPECT_EQ(at(r, 1, 120), row);
    const std::vector<std::string> f1200{
        "LargeBlock 400 -120", "MediumBlock 480 -200", "MediumBlock 480 -170", "Shell 650 -230",
        "Shell 650 -140",      "Fighter 400 200",      "Fighter 500 150",      "Fighter 500 250",
        "Fighter 650 80",      "Fighter 750 30",       "Fighter 750 130",      "Fighter 900 -40",
        "Fighter 1000 -90",    "Fighter 1000 10",      "Fighter 1150 -160",    "Fighter 1250 -210",
        "Fighter 1250 -110"};
    EXPECT_EQ(at(r, 1, 1200), f1200);
    EXPECT_EQ(at(r, 1, 2820), (std::vector<std::string>{"Shell 550 100", "Shell 550 0", "Shell 550 -100"}));

    // Per scene frame: what came (the periodic blocks, the arc and spray at 2520).
    std::map<int32_t, std::string> scene1;
    for (const Spawn& s : r.spawns)
        if (s.scene == 1) scene1[s.frame] += s.what[0];
    std::map<int32_t, std::string> want;
    for (int f = 0; f < 2520; f += 180) want[f] = "M";
    want[120] = std::string(10, 'F');
    want[660] = std::string(10, 'F');
    want[1200] = "LMMSS" + std::string(12, 'F');
    want[1860] = "LMMSS" + std::string(12, 'F');
    want[2520] = std::string(13, 'F') + std::string(12, 'M');
    want[2820] = "SSS";
    EXPECT_EQ(scene1, want);
    // The arc starts at the bottom; the large block keeps its speed whatever the draws.
    const std::vector<std::string> arc = at(r, 1, 2520);
    EXPECT_EQ(arc.front(), "Fighter 1100 -225");
    EXPECT_EQ(arc[6], "Fighter 400 0");
    for (const Spawn& s : r.spawns) {
        if (s.what == "LargeBlock") {
            EXPECT_EQ(vec(s.v), vec(vek::vector4(-1.5f, 0, 0, 0)));
        }
    }

    // Scene2: a long block every 270 frames, shells at its third, fifth and seventh.
    std::map<int32_t, std::string> scene2;
    for (const Spawn& s : r.spawns)
        if (s.scene == 2) scene2[s.frame] += s.what.substr(0, 2);
    int32_t waves = 0;
    for (int f = 0; f < 2400; f += 10) {
        std::string w;
        if (f % 270 == 0) {
            ++waves;
            w = "Lo";
            if (waves == 3) w += "Sh";
            if (waves == 5) w += "ShSh";
            if (waves == 7) w += "ShShShSh";
        }
        if (f % 70 == 0) w += "Me";
        if (!w.empty()) {
            EXPECT_EQ(scene2[f], w) << "scene 2 frame " << f;
        }
    }
    const std::vector<std::string> third = at(r, 2, 540);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1], "Shell 700 " + third[0].substr(third[0].rfind(' ') + 1)) << "at the long block's height";
    const std::vector<std::string> seventh = at(r, 2, 1620);
    EXPECT_EQ(std::vector<std::string>(seventh.begin() + 1, seventh.begin() + 5),
              (std::vector<std::string>{"Shell 700 200", "Shell 700 100", "Shell 700 0", "Shell 700 -100"}));

    // Scene3 untouched: the three carriers, then c3 and c4 at their deadlines;
    // c3 and c4 outlive frame 3600, so no third wave.
    std::vector<std::string> carriers;
    for (const Spawn& s : r.spawns) {
        if (s.scene == 3 && s.what == "LargeCarrier")
            carriers.push_back(std::to_string(s.frame) + " " + std::to_string(static_cast<int>(s.p.x)));
    }
    EXPECT_EQ(carriers, (std::vector<std::string>{"0 700", "400 800", "800 900", "2400 800", "3500 600"}));
}

// The log repeats byte for byte, and the parallel update changes nothing in it.
TEST_F(Stage1Test, TheSpawnLogIsTheSameTwiceAndAtEightThreads) {
    Record a, b, c;
    run(a, 1);
    run(b, 1);
    run(c, 8);
    ASSERT_GT(a.text.size(), 1000u);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.text, c.text);
}

namespace {
void destroy(GameObject* o) {
    if (o) getGame()->getThreadSpecificMethod()->destroy(nullptr, o, 0);
}
std::vector<std::string> carriersOf(const Record& r) {
    std::vector<std::string> out;
    for (const Spawn& s : r.spawns)
        if (s.what == "LargeCarrier")
            out.push_back(std::to_string(s.frame) + " " + std::to_string(static_cast<int>(s.p.x)) + " " +
                          std::to_string(static_cast<int>(s.p.y)));
    return out;
}
} // namespace

// The waves of Scene3 when the player takes carriers out early, late, or
// pushes one out of the scene's box.
TEST_F(Stage1Test, SceneThreesWavesFollowTheCarriersThatAreGone) {
    struct Case {
        const char* what;
        void (*script)(stage1::Scene3*, int32_t);
        std::vector<std::string> carriers;
    };
    const Case cases[] = {
        {"all shot at 1000",
         [](stage1::Scene3* s, int32_t f) {
             if (f == 1000)
                 for (int i = 0; i < 3; ++i) destroy(s->getCarrier(i));
             if (f == 1300) destroy(s->getCarrier(3)), destroy(s->getCarrier(4));
         },
         {"0 700 -50", "400 800 260", "800 900 -170", "1201 800 160", "1201 600 -160", "1301 1100 -250",
          "1301 800 0", "1301 500 250"}},
        {"c0 to c2 shot, c3 and c4 after 3000",
         [](stage1::Scene3* s, int32_t f) {
             if (f == 1500)
                 for (int i = 0; i < 3; ++i) destroy(s->getCarrier(i));
             if (f == 3100) destroy(s->getCarrier(3)), destroy(s->getCarrier(4));
         },
         {"0 700 -50", "400 800 260", "800 900 -170", "1501 800 160", "1501 600 -160", "3101 800 0",
          "3101 500 250"}},
        {"c1 and c2 pushed out of the box",
         [](stage1::Scene3* s, int32_t f) {
             if (f == 1300)
                 for (int i = 1; i < 3; ++i)
                     if (LargeCarrier* c = s->getCarrier(i)) c->setPosition(vek::vector4(1500.0f, 0.0f, 0.0f, 1.0f));
         },
         {"0 700 -50", "400 800 260", "800 900 -170", "1301 600 -160"}},
    };
    for (const Case& c : cases) {
        Record r;
        r.beforeFrame = c.script;
        run(r, 1, 3);
        EXPECT_EQ(r.updates[3], 4801) << c.what;
        std::vector<std::string> got = carriersOf(r);
        // Unshot, c0 flies out by itself, c3 follows it by frame 2400 at the latest.
        if (got.size() == 5 && got[4].compare(got[4].size() - 8, 8, " 800 160") == 0 && std::stoi(got[4]) <= 2400)
            got.pop_back();
        EXPECT_EQ(got, c.carriers) << c.what;
    }
}

// A long block turns and drifts by itself, ignoring the scroll, and leaves a
// medium impact when destroyed.
TEST_F(Stage1Test, ALongBlockTurnsDriftsAndBreaks) {
    Record r;
    rec = &r;
    courseStageFactory() = nullptr;
    start();
    stage1::LongBlock* b = new stage1::LongBlock();
    b->setPosition(vek::vector4(100.0f, 20.0f, 0.0f, 1.0f));
    b->setRotate(10.0f);
    EXPECT_EQ(b->getLife(), 150.0f);
    EXPECT_EQ(vec(b->getAxis()), "0 0 1");
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NEAR(b->getPosition().x, 92.0f, 1e-4);
    EXPECT_EQ(b->getPosition().y, 20.0f);
    EXPECT_NEAR(b->getRotate(), 17.0f, 1e-4);
    const int64_t impacts = seam::effectCounts().mediumImpacts;
    game->getThreadSpecificMethod()->destroy(nullptr, b, 0);
    frame();
    EXPECT_TRUE(b->isDead());
    EXPECT_EQ(seam::effectCounts().mediumImpacts, impacts + 1);
}
