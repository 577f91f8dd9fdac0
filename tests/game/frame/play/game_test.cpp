#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>
#include <zlib.h>

#include "game/frame/play/game.h"
#include "game/frame/input/inputclient.h"
#include "tests/game/frame/play/testobjects.h"
#include "vek/scheduler.h"

using namespace strivalon;
using test::Thing;

namespace {

struct GameFixture : ::testing::Test {
    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<Game> game;
    void SetUp() override {
        scheduler.reset(new vek::Scheduler(3, false));
        game.reset(new Game(GameStartRecord()));
    }
    void TearDown() override {
        game->destroyAllObjects();
        game.reset();
        scheduler.reset();
    }
};

using GameUpdate = GameFixture;

TEST_F(GameUpdate, ConstructionAndRefusals) {
    EXPECT_EQ(getGame(), game.get());
    EXPECT_EQ(game->getStage(), 1);
    try {
        Game second{GameStartRecord()};
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Game::Game()");
    }
    EXPECT_EQ(getGame(), game.get());
}

TEST(GameStartStage, OutsideTheCourseIsRefused) {
    vek::Scheduler s(1, false);
    for (int stage : {-1, 6, 7}) {
        GameStartRecord r;
        r.startStage = stage;
        EXPECT_THROW(Game{r}, std::runtime_error) << stage;
        EXPECT_EQ(getGame(), nullptr);
    }
    GameStartRecord r;
    r.startStage = 3;
    r.startScene = 4;
    Game g(r);
    EXPECT_EQ(g.getStage(), 3);
    auto* stage = static_cast<StageStandIn*>(g.getStageObject());
    EXPECT_EQ(stage->getSceneCount(), 4);
    g.destroyAllObjects();
}

TEST_F(GameUpdate, DeadObjectIsDeletedOneFrameLater) {
    bool deleted = false;
    Thing* t = new Thing(1.0f, &deleted);
    game->update();   // frame 1: constructed
    t->onUpdateHook = [](Thing& self) { self.getThreadSpecificMethod()->kill(nullptr, &self); };
    game->update();   // frame 2: dies, leaves the lists, stays in memory
    EXPECT_TRUE(t->isDead());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(game->findObject(t->getSerial()), nullptr);
    EXPECT_EQ(game->getDiedLastFrame(), ObjectList{t});
    game->update();   // frame 3: deleted
    EXPECT_TRUE(deleted);
}

TEST_F(GameUpdate, ObjectKilledOutsideItsOwnUpdateLeavesGridAndIsDeleted) {
    test::Ball* ball = new test::Ball(vek::vector4(0, 0, 0, 1), 5.0f);
    Thing* killer = new Thing;
    game->update();
    EXPECT_EQ(game->getGrid().trackedCount(), 1u);
    // The ball has been walked already when the killer runs its queue.
    killer->onUpdateHook = [ball](Thing& self) {
        self.getThreadSpecificMethod()->kill(&self, ball);
        ball->processMessages();
    };
    game->update();
    EXPECT_TRUE(ball->isDead());
    EXPECT_EQ(game->getGrid().trackedCount(), 0u);
    EXPECT_EQ(game->getDiedLastFrame(), ObjectList{ball});
    EXPECT_TRUE(game->getSolids().empty());
}

TEST_F(GameUpdate, ObjectsCreatedDuringTheWalkRunInTheSameFrame) {
    Thing* parent = new Thing;
    Thing* child = nullptr;
    parent->onUpdateHook = [&](Thing&) {
        if (!child) child = new Thing;
    };
    game->update();
    ASSERT_NE(child, nullptr);
    const uint32_t f = game->getFrame();
    EXPECT_EQ(child->handled, (std::vector<Thing::Handled>{{f, MESSAGE_CONSTRUCT}, {f, MESSAGE_UPDATE}}));
    EXPECT_EQ(parent->handled, (std::vector<Thing::Handled>{{f, MESSAGE_CONSTRUCT}, {f, MESSAGE_UPDATE}}));
}

TEST_F(GameUpdate, PauseStepAndLists) {
    Thing* hidden = new Thing(-1.0f);
    Thing* background = new Thing(0.0f);
    game->update();
    EXPECT_EQ(game->getDrawList(), (ObjectList{game->getStageObject(), background}));
    EXPECT_EQ(game->getObjects().size(), 3u);
    (void)hidden;

    game->setPause(true);
    const uint32_t f = game->getFrame();
    game->update();
    EXPECT_EQ(game->getFrame(), f);
    game->stepFrame();
    game->update();
    EXPECT_EQ(game->getFrame(), f + 1);
    game->update();
    EXPECT_EQ(game->getFrame(), f + 1);
}

TEST_F(GameUpdate, AddObjectAndFindObject) {
    Thing* a = new Thing;
    Thing* b = new Thing;
    EXPECT_EQ(game->findObject(a->getSerial()), a);
    EXPECT_EQ(game->findObject(a->getSerial() + 1), b);
    EXPECT_EQ(game->findObject(b->getSerial() + 1), nullptr);
    EXPECT_EQ(game->findObject(0), game->getObjects().front());
#ifdef NDEBUG
    // A second add of the same object is refused.
    const size_t n = game->getObjects().size();
    game->addObject(a);
    game->addObject(b);
    EXPECT_EQ(game->getObjects().size(), n);
#endif
}

// A matrix built lazily, and slow parallel work.
class Lazy : public Thing {
public:
    vek::matrix44& getMatrix() override {
        if (dirty) {
            builtOn = std::this_thread::get_id();
            dirty = false;
        }
        return mat;
    }
    void onUpdate(UpdateMessage*) override { dirty = true; }
    void asyncUpdate() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        asyncDone = true;
    }
    ~Lazy() override { doneWhenDeleted = asyncDone.load(); }
    bool dirty = true;
    std::thread::id builtOn;
    std::atomic<bool> asyncDone{false};
    static bool doneWhenDeleted;
};
bool Lazy::doneWhenDeleted = false;

TEST_F(GameUpdate, LazyStateIsBuiltOnTheMainThreadBeforeTheParallelPhase) {
    Lazy* l = new Lazy;
    game->update();
    game->waitParallelPhase();
    EXPECT_FALSE(l->dirty);
    EXPECT_EQ(l->builtOn, std::this_thread::get_id());
}

TEST_F(GameUpdate, DestroyAllObjectsWaitsForTheParallelPhase) {
    new Lazy;
    Lazy::doneWhenDeleted = false;
    game->update();   // the slow asyncUpdate now runs on a worker
    game->destroyAllObjects();
    EXPECT_TRUE(Lazy::doneWhenDeleted);
}

TEST_F(GameUpdate, AverageFrameRate) {
    std::time_t now = 1000;
    static std::time_t* clock;
    clock = &now;
    Game::wallClock = [] { return *clock; };
    for (int i = 0; i < 30; ++i) game->update();   // the partial first second
    EXPECT_NE(game->getStatusText().find("avg. fps: 0\n"), std::string::npos);
    for (int s = 0; s < 10; ++s) {
        ++now;
        for (int i = 0; i < 60; ++i) game->update();
    }
    ++now;
    game->update();
    Game::wallClock = [] { return std::time(nullptr); };
    const std::string status = game->getStatusText();
    EXPECT_NE(status.find("avg. fps: 61\n"), std::string::npos) << status;
    EXPECT_EQ(status.find("frame: 631\n"), 0u) << status;
}

// A replay client with n sessions, read from a small gzip file.
std::shared_ptr<IInputClient> replayClient(int n) {
    char path[] = "/tmp/game_test_replay_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    gzFile out = gzopen(path, "wb");
    auto put = [&](int32_t v) { gzwrite(out, &v, 4); };
    put(n);
    for (int i = 0; i < n; ++i) {
        put(1);
        gzwrite(out, "p", 1);
        put(0);
    }
    gzclose(out);
    gzFile in = gzopen(path, "rb");
    auto client = std::make_shared<InputClientReplay>(in);
    gzclose(in);
    unlink(path);
    return client;
}

TEST(GamePlayers, RecordsFromTheSessions) {
    vek::Scheduler s(1, false);
    struct Case {
        int sessions;
        int32_t lives;
        std::vector<float> y;
    } cases[] = {{1, 2, {0}}, {2, 4, {120, -120}}, {3, 4, {120, 0, -120}}, {4, 4, {120, 40, -40, -120}}};
    for (const Case& c : cases) {
        setInputClient(replayClient(c.sessions));
        {
            Game g{GameStartRecord()};
            EXPECT_TRUE(g.isReplay());
            ASSERT_EQ(g.getPlayerCount(), c.sessions);
            for (int k = 0; k < c.sessions; ++k) {
                EXPECT_EQ(g.getPlayerRecords()[k].lives, c.lives);
                EXPECT_EQ(g.getPlayerPosition(k).y, c.y[k]) << c.sessions << " " << k;
            }
            g.destroyAllObjects();
        }
        resetInputClient();
    }
}

TEST(GameRandom, StaysBelowOne) {
    EXPECT_LT(unitFloat(1.0 - 1.0 / 4294967296.0), 1.0f);
    EXPECT_EQ(unitFloat(0.5), 0.5f);
    EXPECT_EQ(unitFloat(0.0), 0.0f);
}

TEST_F(GameUpdate, DumpText) {
    new Thing;
    game->update();
    const std::string dump = game->getDumpText();
    EXPECT_NE(dump.find("object: 2\nsolid: 0\nfraction: 0\ncache:\n\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("strivalon::StageStandIn\n\ntest::Thing\n\n"), std::string::npos) << dump;
}

} // namespace
