// Stage 2 on a real Game: its lit pieces' light kinds, the falling ground's
// settling and crushing, the scroller's share of the scroll vector, and its
// two scenes: what they spawn and when, Scene2's phases and scroll trace,
// and the repeat of the spawn log at one and eight threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/message.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/spawn_kit.h"
#include "game/stages/stage2/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

// What one play of the stage leaves behind. run() fills it through the spawn hook and the Logged
// scenes, and the tests read it once the play has stopped. Two plays are compared by text alone;
// the maps hold the same play sorted for single checks.
struct Record {
    std::string text;                                  // one line a spawn
    std::map<std::string, int> counts;                 // function -> spawns
    std::map<int32_t, int32_t> updates;                // scene -> frames
    std::map<int32_t, int32_t> phaseStarts;            // phase -> scene frame
    std::map<int32_t, vek::vector4> scroll;            // Scene2 frame -> scroll after the Game frame
    // Keyed by the frame alone, since recordSpawn fills it for Scene1 and no other scene.
    std::map<int32_t, std::vector<std::string>> at;    // "scene:frame" spawns of Scene1
};
// The spawn hook and the scenes are handed no Record, so they find the current one here.
// recordSpawn accepts null, but Logged::progress does not, so it must be set before a logged scene
// runs.
Record* rec = nullptr;
// The labels for spawns: Logged::progress sets them before the scene's own step, recordSpawn reads
// them during it, and run() reads them again after the frame.
int32_t sceneNow = 0, frameNow = 0;

// Nine significant digits tell any two different floats apart, so equal text means equal
// coordinates. w is not written.
std::string vec(const vek::vector4& v) {
    char b[96];
    std::snprintf(b, sizeof b, "%.9g %.9g %.9g", v.x, v.y, v.z);
    return b;
}

// Appends one line such as "1 0 spawnMediumBlock x y z": scene, scene frame, function, position.
// The position is read during the call, so a later move of the object does not show.
void recordSpawn(const char* function, GameObject* o) {
    if (!rec) return;
    ++rec->counts[function];
    char b[64];
    std::snprintf(b, sizeof b, "%d %d %s ", sceneNow, frameNow, function);
    rec->text += b + vec(o->getPosition()) + "\n";
    if (sceneNow == 1) rec->at[frameNow].push_back(function);
}

// A stage 2 scene that behaves as S does but notes its number and frame. The labels must be set
// before S::progress, or the spawns made in that step would carry the previous frame's.
template <class S>
class Logged : public S {
public:
    explicit Logged(int32_t n) : n_(n) {}
    void progress(int32_t f) override {
        sceneNow = n_;
        frameNow = f;
        ++rec->updates[n_];
        S::progress(f);
        // The phase count is read after the scene's step, where 1 marks the phase's first frame;
        // phase 2 is thus noted at 360. For Scene1 the cast gives null and nothing is noted.
        if (auto* s2 = dynamic_cast<stage2::Scene2*>(this))
            if (s2->getPhaseCount() == 1) rec->phaseStarts[s2->getPhase()] = f;
    }

private:
    int32_t n_;
};

using LoggedStage = stagestest::WrappedStage<Logged, stage2::Scene1, stage2::Scene2>;
// Starting at stage 2 asks the course for position 3. The other positions give null, so the logged
// stage is the whole play.
GameObject* loggedStage(int32_t position) { return position == 3 ? new LoggedStage(stage2::random) : nullptr; }
GameObject* noStage(int32_t) { return nullptr; }

class Stage2Test : public stagestest::PlayFixture {
protected:
    void TearDown() override {
        // The Record is a local of the test body and is already gone here, so the hook and the
        // pointer are cleared before the base class takes the play down.
        seam::spawnRecorder = nullptr;
        rec = nullptr;
        PlayFixture::TearDown();
    }
    // An empty play with no scroll.
    void startEmpty() {
        // The factory has to be in place before start(), which builds the play from it.
        courseStageFactory() = noStage;
        start();
        setScroll(0.0f, 0.0f, 0.0f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Plays the stage on the given number of threads until its stage object is gone. The two
    // scenes take 901 + 9380 = 10281 frames, so the limit of 11000 only ends a play that hangs.
    void run(Record& r, int threads) {
        rec = &r;
        seam::spawnRecorder = recordSpawn;
        courseStageFactory() = loggedStage;
        GameStartRecord record;
        record.startStage = 2;
        start(record, threads);
        StageBase* st = stage();
        ASSERT_NE(st, nullptr);
        // The stage is followed by serial, because its pointer may no longer be valid once it has
        // ended.
        const int32_t serial = st->getSerial();
        for (int i = 0; i < 11000; ++i) {
            frame();
            if (!liveBySerial(serial)) break;
            // Sampled after the whole Game frame, so a scroller that ends in this frame has
            // already taken its share back.
            if (sceneNow == 2) r.scroll[frameNow] = scrollStep;
        }
        stop();
        seam::spawnRecorder = nullptr;
    }
};

} // namespace

TEST_F(Stage2Test, FallingPiecesTakeTheirLightKindFromTheirAcceleration) {
    // Expected kinds: 0 for +x, 1 for -x, 2 for +y, 3 for -y. x decides as soon as it is more than
    // slight, even against a larger y: (0.2, -1) gives 0, while (0.05, -1) gives 3.
    const struct {
        float x, y;
        int kind;
    } cases[] = {{0.2f, -1, 0}, {0.05f, -1, 3}, {1, 0, 0}, {-1, 0, 1}, {0, 1, 2}, {0, -1, 3}, {-1, 0.05f, 1}, {0.05f, 0.05f, 0}};
    startEmpty();
    std::vector<stage2::ILightDirection*> blocks, grounds;
    for (const auto& c : cases) {
        const vek::vector4 d(c.x, c.y, 0.0f, 1.0f), p(0.0f, 0.0f, 0.0f, 1.0f);
        blocks.push_back(stage2::spawnMiniFallBlock(d, p));
        grounds.push_back(stage2::spawnMiniFallGround(d, p));
    }
    stage2::MiniFallGround* still = new stage2::MiniFallGround();
    still->setAccel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
    frame();
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->getLightDirection(), cases[i].kind) << cases[i].x << " " << cases[i].y;
        EXPECT_EQ(grounds[i]->getLightDirection(), cases[i].kind) << cases[i].x << " " << cases[i].y;
    }
    EXPECT_EQ(still->getLightDirection(), 0);
    // Every lit piece is in the renderer's list.
    ASSERT_NE(stage2::LightGroundDrawer::current(), nullptr);
    // Eight blocks, eight grounds and the still one: 17.
    EXPECT_EQ(stage2::LightGroundDrawer::current()->grounds.size(), 2 * blocks.size() + 1);
}

TEST_F(Stage2Test, AFallGroundSettlesOnlyAtRestAfterSixHundredFrames) {
    startEmpty();
    stage2::FallGround* rest = stage2::spawnFallGround(vek::vector4(1, 0, 0, 1), vek::vector4(0, 0, 0, 1),
                                                       stage2::halfBox(50, 50, 25), 0.0f);
    rest->setAccel(vek::vector4(0, 0, 0, 0));
    stage2::FallGround* moving = stage2::spawnFallGround(vek::vector4(1, 0, 0, 1), vek::vector4(-1000, 300, 0, 1),
                                                         stage2::halfBox(50, 50, 25), 2.0f);
    // A bound wide enough to keep the mover alive for all 801 frames, so that it is a live object
    // that is found unsettled.
    moving->setBound(stage2::halfBox(5000, 5000, 5000));
    frames(600);
    EXPECT_FALSE(rest->isSettled());
    frame();
    EXPECT_TRUE(rest->isSettled());
    EXPECT_EQ(rest->getSettleCount(), 601);
    frames(200);
    EXPECT_FALSE(moving->isSettled());
    EXPECT_FALSE(moving->isDead());
}

// Falling, it wears down blocks and bounces off lit grounds; settled, or
// against anything else, it does not react.
TEST_F(Stage2Test, AFallGroundCrushesBlocksAndBouncesOffLitGroundsUntilItSettles) {
    startEmpty();
    const vek::vector4 p(0, 0, 0, 1);
    const struct {
        const char* other;
        bool settled;
        bool damaged, bounced;
    } cases[] = {{"block", false, true, false}, {"block", true, false, false},     {"lground", false, false, true},
                 {"lground", true, false, false}, {"ground", false, false, false}, {"minipiece", false, false, false}};
    for (const auto& c : cases) {
        stage2::FallGround* g =
            stage2::spawnFallGround(vek::vector4(1, 0, 0, 1), p, stage2::halfBox(50, 50, 25), c.settled ? 0.0f : 3.0f);
        // A settled case needs no acceleration and 601 frames, the count found in the test above.
        if (c.settled) {
            g->setAccel(vek::vector4(0, 0, 0, 0));
            frames(601);
        }
        ASSERT_EQ(g->isSettled(), c.settled) << c.other << " " << g->getSettleCount();
        // Away from the ground: only the message below touches it.
        const vek::Box b = stage2::halfBox(50, 50, 50);
        const vek::vector4 away(0, 600, 0, 1);
        GameObject* o;
        MediumBlock* block = nullptr;
        const std::string other = c.other;
        if (other == "block") {
            o = block = new MediumBlock();
            block->setBox(b);
            block->setPosition(away);
        } else if (other == "lground") {
            stage2::LGround* l = new stage2::LGround();
            l->setBox(b);
            l->setPosition(away);
            o = l;
        } else if (other == "ground") {
            DynamicGround* d = new DynamicGround();
            d->setBox(b);
            d->setPosition(away);
            o = d;
        } else {
            o = stage2::spawnMiniFallGround(vek::vector4(1, 0, 0, 1), away);
        }
        frame();
        const float life = block ? block->getLife() : 0.0f;
        // Life and velocity are taken after the new object's first frame, so the differences below
        // come from the message alone.
        const vek::vector4 v = g->getVel();
        CollideMessage m;
        m.from = o;
        m.to = g;
        m.normal = vek::vector4(-1, 0, 0, 0);
        g->onCollide(&m);
        // The bounce shows in the velocity as soon as onCollide returns; the block's life is
        // compared after one more frame.
        EXPECT_EQ(g->getVel().x != v.x, c.bounced) << c.other << " settled " << c.settled;
        frame();
        if (block) {
            EXPECT_NEAR(life - block->getLife(), c.damaged ? 0.2f : 0.0f, 1e-5) << "settled " << c.settled;
        }
        // Both go before the next case, which places its pair at the same two positions.
        game->getThreadSpecificMethod()->kill(nullptr, g);
        game->getThreadSpecificMethod()->kill(nullptr, o);
        frame();
    }
}

TEST_F(Stage2Test, AScrollerCarriesItsShareOfTheScrollForItsFrames) {
    startEmpty();
    // The share is the negated distance divided by the frames: -900 over 1200 frames gives +0.75 a
    // frame, 400 over 600 gives -0.667.
    const struct {
        float dx, dy;
        int32_t frames;
        float sx, sy;
    } cases[] = {{-900, 0, 1200, 0.75f, 0}, {0, -350, 600, 0, 350.0f / 600.0f}, {400, -150, 600, -400.0f / 600, 0.25f}};
    for (const auto& c : cases) {
        setScroll(-0.5f, 0.0f, 0.0f);
        stage2::Scroller* s = new stage2::Scroller(vek::vector4(c.dx, c.dy, 0, 1), c.frames);
        // No frame has run yet: the constructor itself adds the share. The w of 1 in the distance
        // must not reach the scroll, whose w stays 0.
        EXPECT_FLOAT_EQ(scrollStep.x, -0.5f + c.sx);
        EXPECT_FLOAT_EQ(scrollStep.y, c.sy);
        EXPECT_EQ(scrollStep.w, 0.0f);
        // The share holds through the last frame but one; the final frame withdraws it and ends
        // the scroller.
        frames(c.frames - 1);
        EXPECT_FLOAT_EQ(scrollStep.x, -0.5f + c.sx);
        EXPECT_FALSE(s->isDead());
        frame();
        EXPECT_TRUE(s->isDead());
        EXPECT_FLOAT_EQ(scrollStep.x, -0.5f);
        EXPECT_NEAR(scrollStep.y, 0.0f, 1e-6);
    }
    // Overlapping ones add up; a set scroll overrides their shares until they end.
    setScroll(0, 0, 0);
    new stage2::Scroller(vek::vector4(-900, 0, 0, 1), 10);
    new stage2::Scroller(vek::vector4(0, -100, 0, 1), 5);
    EXPECT_FLOAT_EQ(scrollStep.x, 90.0f);
    EXPECT_FLOAT_EQ(scrollStep.y, 20.0f);
    frames(5);
    EXPECT_FLOAT_EQ(scrollStep.y, 0.0f);
    // The first scroller still has five frames left. Setting the scroll replaces the sum, its 90
    // included, yet on ending it subtracts 90 all the same: -0.6 - 90 = -90.6.
    setScroll(-0.6f, 0, 0);
    frames(5);
    EXPECT_FLOAT_EQ(scrollStep.x, -90.6f);
    // A scroller of no frames is refused: no share, and gone at once.
    setScroll(-0.5f, 0, 0);
    stage2::Scroller* none = new stage2::Scroller(vek::vector4(-900, 0, 0, 1), 0);
    EXPECT_EQ(scrollStep.x, -0.5f);
    frame();
    EXPECT_TRUE(none->isDead());
    EXPECT_EQ(scrollStep.x, -0.5f);
}

TEST_F(Stage2Test, TheScenesRunTheirTimelinesAndPhasesAndRepeatAtEightThreads) {
    Record r;
    run(r, 1);
    // Frames 0 to 900, the last of which still spawns a block.
    EXPECT_EQ(r.updates[1], 901);
    EXPECT_EQ(r.updates[2], 9380);
    // Scene1: a block at frame 0, the resting ground at 1, the last block at 900.
    EXPECT_EQ(r.at[0], std::vector<std::string>{"spawnMediumBlock"});
    EXPECT_EQ(r.at[1], std::vector<std::string>{"spawnFallGround"});
    EXPECT_EQ(r.at[900], std::vector<std::string>{"spawnMediumBlock"});
    EXPECT_EQ(r.counts["spawnMediumBlock"], 11);
    EXPECT_EQ(r.counts["spawnHeavyFighterMissiles"], 1);

    const std::map<int32_t, int32_t> starts{{1, 0},    {2, 360},  {3, 720},  {4, 1420}, {5, 2320},
                                            {6, 3120}, {7, 3720}, {8, 5220}, {9, 6020}};
    EXPECT_EQ(r.phaseStarts, starts);
    // The scroll vector after each Game frame: the scrollers' steps while they
    // live, then the values phase 8 and phase 9 set.
    const struct {
        // Most rows come in pairs around a change. The share that appears at 720 is last seen at
        // 1918, which is 1199 samples: a scroller of 1200 frames takes its share back in its last
        // one, so 1919 already shows the next.
        int32_t f;
        float x, y;
    } trace[] = {{0, 0, 0},
                 {719, 0, 0},
                 {720, 0.75f, 0},
                 {1918, 0.75f, 0},
                 {1919, 0, 350.0f / 600.0f},
                 {2517, 0, 350.0f / 600.0f},
                 {2518, 0, 0},
                 {2519, -400.0f / 600.0f, 0.25f},
                 {3118, 0, 0},
                 {3120, 400.0f / 600.0f, 0.25f},
                 {3719, 0, 0},
                 {3720, 0, 0.5f},
                 {5718, 0, 0.5f},
                 {5719, 0, 0},
                 {5720, -0.6f, 0},
                 {6519, -0.6f, 0},
                 {6520, -0.7f, 0},
                 {9379, -0.7f, 0}};
    for (const auto& t : trace) {
        // Checked first because operator[] would insert an entry for a missing frame, and the rows
        // that expect zero could then pass unnoticed.
        ASSERT_TRUE(r.scroll.count(t.f)) << t.f;
        EXPECT_NEAR(r.scroll[t.f].x, t.x, 1e-6) << t.f;
        EXPECT_NEAR(r.scroll[t.f].y, t.y, 1e-6) << t.f;
    }
    // Four watched turtles and two more, hatches on five deep grounds, 25 fighters from the generator.
    EXPECT_EQ(r.counts["spawnTurtle"], 6);
    EXPECT_EQ(r.counts["spawnSmallHatch"], 6);
    EXPECT_EQ(r.counts["spawnFighterStraight"], 25);
    EXPECT_EQ(r.counts["spawnLGround"], 1);

    Record eight;
    run(eight, 8);
    // Equal text requires the same spawns in the same order, on the same frames and at the same
    // positions, so the order of work among the threads must not show.
    EXPECT_EQ(eight.text, r.text);
}
