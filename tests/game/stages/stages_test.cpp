// The stage framework on a real Game: scene sequencing, start scenes, the end
// of a stage, the background fades, the boss and end scenes, the course order
// and the play-log lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/player.h"
#include "game/stages/backgrounds/msequence.h"
#include "game/stages/bossscene.h"
#include "game/stages/course_stage.h"
#include "platform/datadir/datadir.h"
#include "tests/support/files.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// What the probes saw.
struct Probe {
    std::vector<int32_t> built;            // course positions the factory was asked for
    std::map<int32_t, int32_t> created;    // scene number -> constructions
    std::map<int32_t, int32_t> updates;    // scene number -> updates
    std::vector<int32_t> sceneEnds;        // scene number -> the frame its timeline ends
    int32_t lastScene = 0;                 // scenes above it are none
    int32_t endings = 0;
};
Probe* probe = nullptr;

class ProbeScene : public SceneBase {
public:
    ProbeScene(int32_t n, int32_t lastFrame) : n_(n), last_(lastFrame) { ++probe->created[n]; }
    void progress(int32_t f) override {
        ++probe->updates[n_];
        if (f == last_) end();
    }

private:
    int32_t n_, last_;
};

class ProbeStage : public StageBase {
public:
    SceneBase* createScene(int32_t n) override {
        if (n < 1 || n > probe->lastScene) return nullptr;
        const size_t i = static_cast<size_t>(n - 1);
        return new ProbeScene(n, i < probe->sceneEnds.size() ? probe->sceneEnds[i] : 100000);
    }
};

GameObject* probeFactory(int32_t position) {
    probe->built.push_back(position);
    return new ProbeStage();
}

// A temporary data drive with an open play log on a fixed clock.
class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/stages-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir + "/data");
        platform::setDataDir(dir + "/data");
        LogSystem::SetClock([] { return std::time_t(1300000000); });   // 2011/03/13 07:06:40 UTC
        GetLogSystem() = new LogSystem(std::time_t(1300000000));
        probe = &seen;
        saved = courseStageFactory();
        courseStageFactory() = probeFactory;
        playEndActions().openEnding = [] { ++probe->endings; };
        scheduler.reset(new vek::Scheduler(1, false));
    }
    void TearDown() override {
        if (game) game->destroyAllObjects();
        game.reset();
        scheduler.reset();
        playEndActions().openEnding = nullptr;
        courseStageFactory() = saved;
        probe = nullptr;
        delete GetLogSystem();
        GetLogSystem() = nullptr;
        LogSystem::SetClock(nullptr);
        platform::setDataDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start(const GameStartRecord& r = GameStartRecord()) { game.reset(new Game(r)); }
    void frame() {
        game->update();
        game->waitParallelPhase();
    }
    StageBase* stage() { return static_cast<StageBase*>(game->getStageObject()); }
    // The play log so far, as stored.
    std::string logText() { return testsupport::readFile(GetLogSystem()->FileName()); }

    std::string dir;
    Probe seen;
    CourseStageFactory saved = nullptr;
    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<Game> game;
};

int32_t count(const std::string& text, const std::string& what) {
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

// New objects are updated in the frame in which they are made: the stage's
// first frame also runs frame 0 of the scene it creates.
TEST_F(StageTest, ScenesRunTheirTimelinesOneAfterAnother) {
    seen.lastScene = 3;
    seen.sceneEnds = {5, 9};
    start();
    int32_t frames = 0;
    while (seen.created[3] == 0 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(seen.updates[1], 6);
    EXPECT_EQ(seen.updates[2], 10);
    EXPECT_EQ(seen.created[1], 1);
    EXPECT_EQ(seen.created[2], 1);
    // 6 updates of scene 1, its death seen on the 7th frame (scene 2 starts
    // there), 10 of scene 2, its death seen on the 17th.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(stage()->getSceneCount(), 3);
    EXPECT_EQ(stage()->getFrame(), 17);
}

TEST_F(StageTest, AStartSceneSkipsTheScenesBeforeIt) {
    seen.lastScene = 3;
    GameStartRecord r;
    r.startStage = 1;
    r.startScene = 3;
    start(r);
    frame();
    EXPECT_EQ(seen.created.count(1), 0u);
    EXPECT_EQ(seen.created.count(2), 0u);
    EXPECT_EQ(seen.created[3], 1);
    EXPECT_EQ(stage()->call("nothing", boost::any(1)), false);
}

TEST_F(StageTest, AStageWithoutScenesMovesOnOnceAndDies) {
    seen.lastScene = 0;
    start();
    StageBase* first = stage();
    // Its successor has scenes (else it would move on in the same frame).
    courseStageFactory() = [](int32_t position) -> GameObject* {
        probe->built.push_back(position);
        probe->lastScene = 1;
        return new ProbeStage();
    };
    frame();
    EXPECT_EQ(seen.built, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(first->isDead());
    EXPECT_NE(stage(), first);
    EXPECT_EQ(game->getStage(), 2);
    frame();
    EXPECT_EQ(seen.built.size(), 2u);
}

TEST_F(StageTest, PlayLogLinesAreShiftJis) {
    seen.lastScene = 1;
    start();
    frame();
    game->destroyAllObjects();
    // ステージ in Shift-JIS.
    const std::string label = "\x83\x58\x83\x65\x81\x5B\x83\x57";
    const std::string text = logText();
    EXPECT_NE(text.find(",,STAGE START,-1,,,2011/03/13,07:06:40," + label + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",,STAGE CLEAR,-1,,,2011/03/13,07:06:40," + label + "\n"), std::string::npos) << text;
}

TEST_F(StageTest, BackgroundFadesInOver60AndOutOver450Updates) {
    seen.lastScene = 1;
    start();
    BackgroundBase* slot = nullptr;
    PlainBackground* bg = attachBackground(slot, new PlainBackground());
    EXPECT_EQ(bg->fade, 1.0f);
    EXPECT_EQ(bg->fadeState, BackgroundBase::kFadingIn);
    EXPECT_EQ(bg->getDrawPriority(), 0.0f);
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_GT(bg->fade, 0.0f);
    EXPECT_EQ(bg->fadeState, BackgroundBase::kFadingIn);
    frame();
    EXPECT_EQ(bg->fade, 0.0f);
    EXPECT_EQ(bg->fadeState, BackgroundBase::kSteady);

    bg->fadeState = BackgroundBase::kFadingOut;
    for (int i = 0; i < 449; ++i) frame();
    EXPECT_FALSE(bg->isDead());
    frame();
    EXPECT_TRUE(bg->isDead());
    EXPECT_EQ(slot, bg);
    // Disposed one frame after its death; the stage's pointer goes with it.
    frame();
    frame();
    EXPECT_EQ(slot, nullptr);
}

namespace {
// A boss that dies by itself at its K-th update.
int32_t bossLife = 0;
GameObject* lastBoss = nullptr;
class ProbeBoss : public Optional {
public:
    void onUpdate(UpdateMessage*) override {
        if (++age_ == bossLife) getThreadSpecificMethod()->kill(nullptr, this);
    }

private:
    int32_t age_ = 0;
};
GameObject* probeBoss() { return lastBoss = new ProbeBoss(); }
GameObject* noBoss() { return nullptr; }

const BossSceneValues probeBossValues{L"\"probe\"", "boss1.ogg", probeBoss, true, {50, 100}, {-50, -100},
                                      true, false, false};
const BossSceneValues missingBossValues{L"\"probe\"", "boss1.ogg", noBoss, false, {0, 0}, {0, 0},
                                        false, false, false};

class BossStage : public StageBase {
public:
    explicit BossStage(const BossSceneValues& v) : values_(v) {}
    SceneBase* createScene(int32_t n) override {
        ++probe->created[n];
        return n == 1 ? new BossScene(values_) : nullptr;
    }

private:
    const BossSceneValues& values_;
};
} // namespace

TEST_F(StageTest, BossSceneEndsTheFrameAfterItsBossDies) {
    seen.lastScene = 1;
    start();
    new BossStage(probeBossValues);
    bossLife = 30;
    lastBoss = nullptr;
    std::string text = logText();
    EXPECT_EQ(count(text, ",,BOSS START,,,,2011/03/13,07:06:40,\n"), 0);
    // The stage's first frame makes the scene (frame 0): BOSS START.
    frame();
    EXPECT_EQ(count(logText(), "BOSS START"), 1);
    // Frames 1-199; frame 200 makes the boss (no sound engine: no wait).
    for (int i = 0; i < 199; ++i) frame();
    EXPECT_EQ(lastBoss, nullptr);
    EXPECT_FALSE(game->isBossMode());
    frame();
    ASSERT_NE(lastBoss, nullptr);
    EXPECT_TRUE(game->isBossMode());
    // The boss updates first in frame 200 too: it dies on its 30th update, in
    // scene frame 229; the scene sees it at 230 and ends.
    for (int i = 0; i < 29; ++i) frame();
    EXPECT_TRUE(lastBoss->isDead());
    EXPECT_TRUE(game->isBossMode());
    frame();
    EXPECT_FALSE(game->isBossMode());
    EXPECT_EQ(count(logText(), "BOSS CLEAR"), 0) << "written when the scene object goes";
    frame();
    frame();
    EXPECT_EQ(count(logText(), ",,BOSS CLEAR,,,,2011/03/13,07:06:40,\n"), 1);
}

TEST_F(StageTest, ABossThatCannotBeBuiltCountsAsGone) {
    seen.lastScene = 1;
    start();
    new BossStage(missingBossValues);
    for (int i = 0; i < 201; ++i) frame();
    EXPECT_FALSE(game->isBossMode());
    frame();
    frame();
    EXPECT_EQ(seen.created[2], 1) << "the stage moved past its boss scene";
}

namespace {
// Stages of one scene that ends at once: the course walks a stage a frame or two.
GameObject* fastFactory(int32_t position) {
    probe->built.push_back(position);
    probe->lastScene = 1;
    probe->sceneEnds = {0};
    return new ProbeStage();
}
} // namespace

TEST_F(StageTest, TheCourseRunsInItsOrder) {
    struct Row {
        int32_t course;
        std::vector<int32_t> order;
    };
    for (const Row& row : {Row{1, {1, 2, 3, 4, 5, 6, 7, 8}}, Row{0, {1, 2, 3}}}) {
        OperatorSettings& s = LoadOperatorSettings();
        s.course = row.course;
        seen = Probe();
        courseStageFactory() = fastFactory;
        start();
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_EQ(seen.built, row.order) << "course " << row.course;
        EXPECT_EQ(seen.endings, 1) << "course " << row.course;
        game->destroyAllObjects();
        game.reset();
    }
}

TEST_F(StageTest, AChosenStageReturnsToTheTitle) {
    GameStartRecord r;
    r.startStage = 2;
    courseStageFactory() = fastFactory;
    start(r);
    EXPECT_EQ(seen.built, (std::vector<int32_t>{3})) << "stage 2 is the course's third";
    EXPECT_EQ(game->getStage(), 2);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(seen.built.size(), 1u);
    EXPECT_EQ(seen.endings, 0);
}

// The course's own stages, with their bosses escaping (the stage 1 boss after its timer).
// The frame budget only catches a course that hangs.
TEST_F(StageTest, TheCourseStagesPlayToTheEnding) {
    LoadOperatorSettings().course = 1;
    installCourseStages();
    start();
    std::vector<int32_t> positions{game->getStage()};
    for (int i = 0; i < 400000 && seen.endings == 0; ++i) {
        frame();
        if (positions.back() != game->getStage()) positions.push_back(game->getStage());
    }
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(seen.endings, 1);
    const std::string text = logText();
    EXPECT_EQ(count(text, "STAGE START"), 8);
    EXPECT_EQ(count(text, "STAGE CLEAR"), 7) << "the ending demo is the one left";
    EXPECT_EQ(count(text, "BOSS START"), 7);
    EXPECT_EQ(count(text, "BOSS CLEAR"), 7);
}

TEST_F(StageTest, TheShortCourseEndScenesWaitForTheAllClearWindow) {
    struct Row {
        int32_t course;
        int32_t endUpdates;
    };
    for (const Row& row : {Row{0, 1121}, Row{1, 701}}) {
        OperatorSettings& s = LoadOperatorSettings();
        s.course = row.course;
        seen = Probe();
        installCourseStages();
        GameStartRecord r;
        r.startStage = 2;
        r.startScene = 4;   // stage 2's end scene
        start(r);
        int32_t frames = 0;
        GameObject* first = stage();
        while (!first->isDead() && frames < 2000) {
            frame();
            ++frames;
        }
        // The end scene's updates, then the frame on which the stage sees it dead.
        EXPECT_EQ(frames, row.endUpdates + 1) << "course " << row.course;
        game->destroyAllObjects();
        game.reset();
    }
}

TEST(MsequenceRandom, WordsAndNormalValuesOfTheFixedSeed) {
    MsequenceRandom r;
    EXPECT_EQ(r.getIndex(), 520);
    const uint32_t first[6] = {0x42160bce, 0xb2a59cd2, 0x091f0d24, 0x2d8fc213, 0xb00cb7c9, 0xf8bebc12};
    for (uint32_t w : first) EXPECT_EQ(r.NextInt(), w);
    for (int i = 6; i < 521; ++i) r.NextInt();
    EXPECT_EQ(r.getIndex(), 520);
    EXPECT_EQ(r.NextInt(), 0x46a6c97bu);
    EXPECT_EQ(r.getIndex(), 0);
    EXPECT_EQ(r.NextInt(), 0xb23276aau);

    MsequenceRandom a, b;
    const double normal[4] = {-0.52975833316083, 1.1292040649623494, 0.851662963502315, 0.8800352358820406};
    for (double n : normal) {
        const float x = a.NextGaussian();
        EXPECT_NEAR(x, n, 2e-6);
        EXPECT_EQ(x, b.NextGaussian());
    }
}
