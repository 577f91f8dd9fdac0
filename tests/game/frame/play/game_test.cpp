#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>
#include <zlib.h>

#include "game/frame/play/game.h"
#include "game/frame/draw/camera.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputsender.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/frame/play/players.h"
#include "game/objects/bloom.h"
#include "game/objects/cache.h"
#include "game/objects/fraction.h"
#include "game/objects/screentest.h"
#include "game/objects/overlays.h"
#include "vek/glstate.h"
#include "vek/light.h"
#include "tests/game/frame/play/game_fixture.h"
#include "tests/game/frame/play/testobjects.h"
#include "vek/scheduler.h"

using namespace strivalon;
using test::Thing;

namespace {

// Three task threads.
struct GameFixture : test::GameFixture {
    GameFixture() : test::GameFixture(3) {}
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
    // The Game's own bloom pass joins before the stage.
    GameObject* bloom = game->getObjects().front();
    ASSERT_NE(dynamic_cast<Bloom*>(bloom), nullptr);
    EXPECT_EQ(game->getDrawList(), (ObjectList{bloom, game->getStageObject(), background}));
    EXPECT_EQ(game->getObjects().size(), 4u);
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

TEST_F(GameUpdate, DestroyAllObjectsSendsThroughTheMainMessenger) {
    struct Receiver : Thing {
        std::vector<int>* log = nullptr;
        void handleMessage(Message* m) override {
            log->push_back(m->getType());
            Thing::handleMessage(m);
        }
    };
    struct Sender : Thing {
        GameObject* to = nullptr;
        void onKill(KillMessage* m) override {
            getThreadSpecificMethod()->damage(this, to, 1.0f, nullptr);
            Thing::onKill(m);
        }
    };
    std::vector<int> log;
    Sender* s = new Sender;
    Receiver* r = new Receiver;
    r->log = &log;
    s->to = r;
    game->update();
    game->update();   // the parallel phase hands out the workers' messengers
    game->waitParallelPhase();
    log.clear();
    game->destroyAllObjects();
    EXPECT_EQ(log, (std::vector<int>{MESSAGE_DAMAGE, MESSAGE_KILL}));
}

// Front-end and GUI actions run while the workers read the lists: their
// objects join at the next serial phase and run in it.
TEST_F(GameUpdate, ObjectAddedWhileTheWorkersRunJoinsAtTheNextSerialPhase) {
    for (int i = 0; i < 700; ++i) new test::Ball(vek::vector4(static_cast<float>(i % 50) * 3, 0, 0, 1), 1.0f);
    game->update();   // the parallel phase is running
    const size_t before = game->getObjects().size();
    std::vector<Thing*> late;
    for (int i = 0; i < 200; ++i) late.push_back(new Thing);
    EXPECT_EQ(game->getObjects().size(), before);
    EXPECT_EQ(game->findObject(late[0]->getSerial()), nullptr);
    game->update();
    EXPECT_EQ(game->getObjects().size(), before + late.size());
    EXPECT_EQ(game->findObject(late[0]->getSerial()), late[0]);
    const uint32_t f = game->getFrame();
    EXPECT_EQ(late.back()->handled, (std::vector<Thing::Handled>{{f, MESSAGE_CONSTRUCT}, {f, MESSAGE_UPDATE}}));
    // Added after the last update and never updated: still deleted.
    bool deleted = false;
    new Thing(1.0f, &deleted);
    game->destroyAllObjects();
    EXPECT_TRUE(deleted);
}

// A constructor that throws after the object joined leaves nothing behind,
// whether it joined at once or waited for the next serial phase.
TEST_F(GameUpdate, AConstructorThatThrowsAfterJoiningLeavesNoObjectBehind) {
    struct Failing : Thing {
        explicit Failing(bool* deleted) : Thing(1.0f, deleted) { throw std::runtime_error("Failing"); }
    };
    for (int i = 0; i < 700; ++i) new test::Ball(vek::vector4(static_cast<float>(i % 50) * 3, 0, 0, 1), 1.0f);
    for (bool duringPhase : {false, true}) {
        SCOPED_TRACE(duringPhase ? "while the parallel phase runs" : "in the serial phase");
        game->update();
        if (!duringPhase) game->waitParallelPhase();
        const size_t before = game->getObjects().size();
        bool deleted = false;
        EXPECT_THROW(new Failing(&deleted), std::runtime_error);
        EXPECT_TRUE(deleted);
        game->update();   // ASan: a heap-use-after-free of the forgotten object
        game->waitParallelPhase();
        EXPECT_EQ(game->getObjects().size(), before);
        Thing* next = new Thing;   // the next object joins as usual
        frame();
        EXPECT_EQ(game->findObject(next->getSerial()), next);
    }
}

// The stages end a stage with the stage result: the boss bonus goes to the
// score, and the result overlay shows it with the stage's score and chain.
TEST_F(GameUpdate, StageResultShowsTheStageFiguresAndAddsTheBossBonus) {
    SceneGameSub::PlayPart* part = SceneGameSub::PlayPart::Instance();
    ASSERT_NE(part, nullptr) << "the Game's in-game overlay";
    game->addHitCount(3);
    game->addHitCount(2);
    game->addScore(1000.0f);   // x 1.001
    game->setBossTimeLeft(7);
    const float before = game->getScore();
    game->showStageResult();
    const int64_t bonus = 7 * StageResult::bonusFactor(game->getLevel());
    EXPECT_EQ(part->result.values[0], bonus * 10);
    EXPECT_EQ(part->result.values[1], 10010);
    EXPECT_EQ(part->result.values[2], 5);
    EXPECT_FLOAT_EQ(game->getScore(), before + static_cast<float>(bonus) * 1.001f);
    frame();
    int shown = 0;
    for (GameObject* o : game->getObjects()) shown += dynamic_cast<StageResult*>(o) != nullptr;
    EXPECT_EQ(shown, 1);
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

std::array<float, 4> xyzw(const vek::vector4& v) { return {v.x, v.y, v.z, v.w}; }

// A replay client with n sessions, each with the given words, read from a
// small gzip file.
std::shared_ptr<IInputClient> replayClient(int n, const std::vector<uint16_t>& words = {}) {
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
        put(static_cast<int32_t>(words.size()));
        for (uint16_t w : words) gzwrite(out, &w, 2);
    }
    gzclose(out);
    gzFile in = gzopen(path, "rb");
    auto client = std::make_shared<InputClientReplay>(in);
    gzclose(in);
    unlink(path);
    return client;
}

struct GamePlayers : ::testing::Test {
    std::unique_ptr<vek::Scheduler> scheduler{new vek::Scheduler(2, false)};
    int continues = 0;
    void SetUp() override { playEndActions().openContinuePanel = [this] { ++continues; }; }
    void TearDown() override {
        playEndActions() = PlayEndActions();
        resetInputClient();
    }
};

TEST_F(GamePlayers, RecordsFromTheSessions) {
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
    EXPECT_NE(dump.find("object: 3\nsolid: 0\nfraction: 0\ncache:\n\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("strivalon::Bloom\n  pos: 0.00, 0.00, 0.00\n\nstrivalon::StageStandIn\n\ntest::Thing\n\n"),
              std::string::npos)
        << dump;
}

TEST_F(GameUpdate, CameraAndLightAsConstructed) {
    const vek::PerspectiveCamera& c = *game->getCamera();
    EXPECT_EQ(xyzw(c.getPosition()), xyzw(vek::vector4(0, 0, 500, 1)));
    EXPECT_EQ(xyzw(c.getTarget()), xyzw(vek::vector4(0, 0, 0, 1)));
    EXPECT_EQ(c.fovy, 60.0f);
    EXPECT_EQ(c.getZFar(), 10000.0f);
    EXPECT_EQ(xyzw(game->getLight()->position), xyzw(vek::vector4(1000, 2000, 1000, 1)));
}

// Logic projects through the camera whatever the last draw left in the
// matrices: a run with a screen-space draw between updates sees the same.
TEST_F(GameUpdate, LogicProjectionDoesNotDependOnTheLastDraw) {
    std::vector<vek::vector2> seen;
    Thing* t = new Thing;
    t->onUpdateHook = [&](Thing&) { seen.push_back(projectToScreen(vek::vector4(100, -50, 0, 1))); };
    auto run = [&](bool drawBetween) {
        seen.clear();
        for (int i = 0; i < 4; ++i) {
            game->update();
            if (drawBetween) {
                vek::loadMatrix(GL_PROJECTION, vek::orthoMatrix(0, 800, 600, 0, -1, 1));
                vek::loadMatrix(GL_MODELVIEW, vek::matrix44());
            }
        }
        return seen;
    };
    const std::vector<vek::vector2> quiet = run(false);
    const std::vector<vek::vector2> drawn = run(true);
    ASSERT_EQ(quiet.size(), 4u);
    // Eye (0, 0, 500), 60 degrees: x 100 at z 0 lands right of the centre.
    EXPECT_GT(quiet[0].x, 320.0f);
    EXPECT_GT(quiet[0].y, 240.0f);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x, quiet[0].x) << i;
        EXPECT_EQ(drawn[i].y, quiet[0].y) << i;
    }
}

// A fragment's update goes in the message it keeps, queued where the walk
// reaches it: after what an object walked before it sent, and again each frame.
TEST(GameWalk, FragmentUpdatesInItsOwnMessageInWalkOrder) {
    vek::Scheduler scheduler(1, false);
    Game game{GameStartRecord()};
    Thing* before = new Thing;
    Fraction* f = TCache<Fraction>::getInstance().create();
    Message* own = f->ownUpdateMessage();
    ASSERT_NE(own, nullptr);
    before->onUpdateHook = [&](Thing&) {
        if (IThreadSpecificMethod* t = game.getThreadSpecificMethod()) t->accel(nullptr, f, vek::vector4(1, 0, 0, 0));
    };
    for (int frame = 1; frame <= 2; ++frame) {
        game.update();   // one thread: the phase waits for waitParallelPhase
        const MessageQueue& q = f->getQueue();
        const auto at = std::find(q.begin(), q.end(), own);
        ASSERT_NE(at, q.end()) << frame;
        ASSERT_NE(at, q.begin()) << frame;
        EXPECT_EQ((*(at - 1))->getType(), MESSAGE_ACCEL) << frame;
        EXPECT_EQ(std::count(q.begin(), q.end(), own), 1) << frame;
        EXPECT_TRUE(own->inUse.load()) << frame;
        game.waitParallelPhase();
        EXPECT_FALSE(own->inUse.load()) << frame;
        EXPECT_NEAR(f->getVel()->x, static_cast<float>(frame), 0.1f) << frame;   // the pushes, less the drift
    }
    game.destroyAllObjects();
}

// With nothing queued at its step, the fragment queues the walk's update
// itself when its update begins: still ahead of what an object walked after
// it sent, the same at every thread count; a queue filled before its step
// keeps the walk's post. So many that workers do their steps before the
// walk, which passes them by unless sent to first.
TEST(GameWalk, FragmentQueuesTheWalksUpdateAheadOfLaterMessages) {
    // How far each fragment moved along x after each of two frames.
    auto run = [](int threads, bool alsoBefore) {
        vek::Scheduler scheduler(threads, false);
        Game game{GameStartRecord()};
        Thing* before = new Thing;
        std::vector<Fraction*> f;
        for (int k = 0; k < 1200; ++k) {
            f.push_back(TCache<Fraction>::getInstance().create());
            f.back()->setPosition(vek::vector4(-390.0f + 20.0f * (k % 40), -290.0f + 20.0f * (k / 40), 0, 1));
        }
        Thing* after = new Thing;
        std::vector<float> x0;
        for (Fraction* x : f) x0.push_back(x->getPosition().x);
        auto push = [&](int from) {
            if (IThreadSpecificMethod* t = game.getThreadSpecificMethod())
                for (size_t k = static_cast<size_t>(from); k < f.size(); k += 3) t->accel(nullptr, f[k], vek::vector4(1, 0, 0, 0));
        };
        after->onUpdateHook = [&](Thing&) { push(0); };
        if (alsoBefore) before->onUpdateHook = [&](Thing&) { push(1); };
        std::vector<float> xs;
        for (int frame = 0; frame < 2; ++frame) {
            game.update();
            game.waitParallelPhase();
            for (size_t k = 0; k < f.size(); ++k) {
                EXPECT_FALSE(f[k]->ownUpdateMessage()->inUse.load());
                EXPECT_TRUE(f[k]->getQueue().empty());
                xs.push_back(f[k]->getPosition().x - x0[k]);
            }
        }
        game.destroyAllObjects();
        return xs;
    };
    for (bool alsoBefore : {false, true}) {
        const std::vector<float> one = run(1, alsoBefore);
        EXPECT_EQ(run(4, alsoBefore), one);
        const size_t n = one.size() / 2;
        for (size_t k = 0; k + 3 < n; k += 3) {
            // Pushed after its step: moved by the push a frame later.
            EXPECT_NEAR(one[k], one[k + 2], 1e-3f) << k;
            EXPECT_NEAR(one[n + k] - one[n + k + 2], 1.0f, 0.05f) << k;
            // Pushed before its step: at once.
            if (alsoBefore) {
                EXPECT_NEAR(one[k + 1] - one[k + 2], 1.0f, 0.05f) << k;
            }
        }
    }
}

// A fragment's off-screen test is made in its own sync: from the place an
// object walked before it gave it, under the view such an object set; the
// same fragments go at every thread count.
TEST(GameScreenTests, FragmentsAreTestedAtTheirPlaceAndViewOfTheirSync) {
    enum Change { Moves, View };
    // Which fragments died in the second frame.
    auto run = [](int threads, Change change) {
        vek::Scheduler scheduler(threads, false);
        Game game{GameStartRecord()};
        Thing* before = new Thing;
        // 46 x 46 on the play plane, 13 apart: none touches another.
        std::vector<Fraction*> f;
        for (int k = 0; k < 46 * 46; ++k) {
            f.push_back(TCache<Fraction>::getInstance().create());
            f.back()->setPosition(vek::vector4(-292.5f + 13.0f * (k % 46), -292.5f + 13.0f * (k / 46), 0, 1));
        }
        Thing* after = new Thing;
        const vek::vector4 home = f[1]->getPosition(), far(5000, 0, 0, 1);
        // f[1] leaves after its sync of the first frame and is back before
        // its sync of the second.
        after->onUpdateHook = [&](Thing&) {
            if (game.getFrame() == 1) f[1]->setPosition(far);
        };
        before->onUpdateHook = [&](Thing&) {
            if (game.getFrame() != 2) return;
            if (change == Moves) {
                f[0]->setPosition(far);
                f[1]->setPosition(home);
            } else {
                vek::matrix44 away;
                away.translate(0, 5000, 0);
                vek::loadMatrix(GL_MODELVIEW, away);
            }
        };
        game.update();
        game.waitParallelPhase();
        game.update();
        game.waitParallelPhase();
        std::vector<bool> dead;
        for (Fraction* x : f) dead.push_back(x->isDead());
        game.destroyAllObjects();
        return dead;
    };
    const size_t n = 46 * 46;
    const std::vector<bool> moved = run(3, Moves), movedAlone = run(1, Moves);
    EXPECT_EQ(moved, movedAlone);
    EXPECT_TRUE(moved[0]);
    EXPECT_FALSE(moved[1]);
    EXPECT_EQ(std::count(moved.begin(), moved.end(), true), 1);

    const std::vector<bool> view = run(3, View), viewAlone = run(1, View);
    EXPECT_EQ(view, viewAlone);
    EXPECT_EQ(std::count(view.begin(), view.end(), true), static_cast<std::ptrdiff_t>(n));
}

// With many fragments and workers, the draw's snapshots of the fragments are
// taken before the walk: the same as in the walk at one thread, also for
// fragments moved by an object walked before them, which the walk snapshots
// at their turn, or left off the screen, which it kills.
TEST(GameWalk, FragmentSnapshotsTakenBeforeTheWalkMatchTheWalks) {
    struct Seen {
        bool visible, dead;
        float heat;
        std::array<float, 16> matrix;
        bool operator==(const Seen& o) const {
            return visible == o.visible && dead == o.dead && heat == o.heat && matrix == o.matrix;
        }
    };
    const vek::vector4 away(5000, 0, 0, 1);
    // What the draw would read after each update, fragment by fragment.
    auto run = [&](int threads) {
        vek::Scheduler scheduler(threads, false);
        Game game{GameStartRecord()};
        Thing* before = new Thing;
        std::vector<Fraction*> f;
        for (int k = 0; k < 48 * 48; ++k) {
            f.push_back(TCache<Fraction>::getInstance().create());
            f.back()->setPosition(vek::vector4(-300.0f + 13.0f * (k % 48), -300.0f + 13.0f * (k / 48), 0, 1));
            // The last row fast, away from the others: it glows.
            if (k / 48 == 47) f.back()->setVel(vek::vector4(0, 6, 0, 1));
        }
        before->onUpdateHook = [&](Thing&) {
            const uint32_t frame = game.getFrame();
            if (frame < 2) return;
            // Moved in the walk, on and off the screen.
            f[frame * 5]->setPosition(vek::vector4(10.0f * frame, 20, 0, 1));
            f[frame * 5 + 1]->setPosition(away);
        };
        std::vector<Seen> seen;
        for (int frame = 0; frame < 5; ++frame) {
            game.update();
            for (Fraction* x : f) {
                Seen s{x->isVisible(), false, x->getDrawHeat(), {}};
                std::copy(x->getDrawMatrix().m, x->getDrawMatrix().m + 16, s.matrix.begin());
                seen.push_back(s);
            }
            game.waitParallelPhase();
            // Death once the phase has applied the walk's kills: read while
            // it runs, it depends on how far the workers got.
            for (size_t k = 0; k < f.size(); ++k) seen[seen.size() - f.size() + k].dead = f[k]->isDead();
        }
        game.destroyAllObjects();
        return seen;
    };
    const std::vector<Seen> alone = run(1), shared = run(4);
    ASSERT_EQ(alone.size(), shared.size());
    const size_t n = 48 * 48;
    for (size_t k = 0; k < alone.size(); ++k) EXPECT_TRUE(alone[k] == shared[k]) << "frame " << k / n << ", " << k % n;
    // Moved before its turn in the fifth frame: drawn at the new place then.
    const Seen& moved = shared[4 * n + 25];
    EXPECT_TRUE(moved.visible);
    EXPECT_FLOAT_EQ(moved.matrix[12], 50.0f);
    EXPECT_FLOAT_EQ(moved.matrix[13], 20.0f);
    // Moved off the screen in the fourth: drawn there, killed by the walk,
    // dead after the phase.
    EXPECT_TRUE(shared[3 * n + 21].visible);
    EXPECT_FLOAT_EQ(shared[3 * n + 21].matrix[12], 5000.0f);
    EXPECT_TRUE(shared[4 * n + 21].dead);
    EXPECT_FALSE(shared[4 * n + 21].visible);
    EXPECT_TRUE(std::any_of(shared.begin() + static_cast<std::ptrdiff_t>(4 * n), shared.end(),
                            [](const Seen& s) { return s.heat > 0.0f; }));
}

TEST_F(GamePlayers, SinglePlayerLivesDiesAndReachesTheContinuePanelOnce) {
    setInputClient(replayClient(1));
    Game g{GameStartRecord()};
    IPlayer* p = g.getPlayer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(isPlayer(p));
    EXPECT_EQ(g.getPlayer(1), nullptr);
    g.update();
    p->setPosition(vek::vector4(30, 40, 0, 1));
    g.update();
    EXPECT_EQ(xyzw(g.getPlayerPosition(0)), xyzw(vek::vector4(30, 40, 0, 1)));
    g.waitParallelPhase();
    g.getThreadSpecificMethod()->kill(nullptr, p);
    p->processMessages();
    EXPECT_EQ(g.getPlayer(0), nullptr);
    g.update();   // the death is noticed
    for (int f = 1; f < 150; ++f) g.update();
    EXPECT_EQ(continues, 0);
    g.update();
    EXPECT_EQ(continues, 1);
    for (int f = 0; f < 200; ++f) g.update();
    EXPECT_EQ(continues, 1);
    // The panel's continue: a new ship at the last position.
    g.spawnPlayer(0);
    ASSERT_NE(g.getPlayer(0), nullptr);
    EXPECT_EQ(xyzw(g.getPlayer(0)->getPosition()), xyzw(vek::vector4(30, 40, 0, 1)));
    g.destroyAllObjects();
    EXPECT_EQ(g.getPlayer(0), nullptr);
}

// A ship made after one was destroyed faces as that one did, within the
// play; a new play starts facing right again.
TEST_F(GamePlayers, RespawnsFaceAsTheLastShipANewPlayFacesRight) {
    setInputClient(replayClient(1));
    {
        Game g{GameStartRecord()};
        IPlayer* p = g.getPlayer(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(xyzw(*p->getDirection()), xyzw(vek::vector4(1, 0, 0, 1)));
        *p->getDirection() = vek::vector4(0, 1, 0, 1);
        g.waitParallelPhase();
        g.getThreadSpecificMethod()->destroy(nullptr, p, 0);
        p->processMessages();
        g.update();   // the death is noticed
        g.spawnPlayer(0);
        ASSERT_NE(g.getPlayer(0), nullptr);
        EXPECT_EQ(xyzw(*g.getPlayer(0)->getDirection()), xyzw(vek::vector4(0, 1, 0, 1)));
        g.destroyAllObjects();
    }
    Game next{GameStartRecord()};
    ASSERT_NE(next.getPlayer(0), nullptr);
    EXPECT_EQ(xyzw(*next.getPlayer(0)->getDirection()), xyzw(vek::vector4(1, 0, 0, 1)));
    next.destroyAllObjects();
}

TEST_F(GamePlayers, SeveralPlayersStartAtTheirPlacesAndRespawnWithLives) {
    setInputClient(replayClient(2));
    Game g{GameStartRecord()};
    ASSERT_NE(g.getPlayer(1), nullptr);
    EXPECT_EQ(g.getPlayer(0)->getPosition().y, 120.0f);
    EXPECT_EQ(g.getPlayer(1)->getPosition().y, -120.0f);
    g.update();
    EXPECT_EQ(g.getPlayerPosition(1).y, -120.0f);
    IPlayer* p = g.getPlayer(1);
    const int32_t firstSerial = p->getSerial();
    g.waitParallelPhase();
    g.getThreadSpecificMethod()->kill(nullptr, p);
    p->processMessages();
    g.update();   // the death is noticed
    for (int f = 1; f < 120; ++f) g.update();
    EXPECT_EQ(g.getPlayer(1), nullptr);
    g.update();
    ASSERT_NE(g.getPlayer(1), nullptr);
    EXPECT_GT(g.getPlayer(1)->getSerial(), firstSerial);
    EXPECT_EQ(g.getPlayer(1)->getPosition().y, -120.0f);
    EXPECT_EQ(g.getPlayerRecords()[1].lives, 3);
    g.destroyAllObjects();
}

// A play of several ships ends when no ship and no life is left: the
// game-over band 150 frames after the last ship is lost, the title at 360.
TEST_F(GamePlayers, SeveralShipsAllOutShowTheGameOverBandThenTheTitle) {
    int toTitle = 0;
    controlActions().returnToTitle = [&] { ++toTitle; };
    setInputClient(replayClient(2, std::vector<uint16_t>(2000, 0)));
    Game g{GameStartRecord()};
    auto bands = [&] {
        int n = 0;
        for (GameObject* o : g.getObjects()) n += dynamic_cast<GameOver*>(o) != nullptr;
        return n;
    };
    int lastLoss = -1, bandAt = -1, titleAt = -1;
    for (int f = 0; f < 2000 && titleAt < 0; ++f) {
        g.update();
        g.waitParallelPhase();
        if (bands() && bandAt < 0) bandAt = f;
        if (toTitle && titleAt < 0) titleAt = f;
        for (int i = 0; i < 2; ++i)
            if (IPlayer* p = g.getPlayer(i)) {
                g.getThreadSpecificMethod()->kill(nullptr, p);
                p->processMessages();
                lastLoss = f;
                EXPECT_LT(bandAt, 0) << "no band while a ship is left";
            }
    }
    controlActions().returnToTitle = nullptr;
    EXPECT_EQ(g.getPlayerRecords()[0].lives, 0);
    EXPECT_EQ(g.getPlayerRecords()[1].lives, 0);
    // noticed in the next update, which counts as the loss's frame 0
    EXPECT_EQ(bandAt, lastLoss + 1 + PlayerRules::kGameOverFrames);
    EXPECT_EQ(titleAt, lastLoss + 1 + PlayerRules::kTitleFrames);
    EXPECT_EQ(toTitle, 1);
    g.destroyAllObjects();
}

// The sender finds the Game's ship and its turn words turn the ship.
TEST_F(GamePlayers, TurnWordsTurnTheShipTheSenderSees) {
    setInputClient(replayClient(1, {kTurnCounterClockwise, kTurnCounterClockwise, kTurnClockwise, 0}));
    Game g{GameStartRecord()};
    LiveInputStateSource live;
    SenderPlayer seen;
    ASSERT_TRUE(live.getPlayer(0, seen));
    EXPECT_EQ(xyzw(seen.direction), xyzw(vek::vector4(1, 0, 0, 1)));
    EXPECT_EQ(seen.turnStep, g.getPlayer(0)->turnStep);
    const float step = seen.turnStep * 0.017453292f;
    const float expected[] = {step, 2 * step, step, step};
    for (float a : expected) {
        g.update();
        ASSERT_TRUE(live.getPlayer(0, seen));
        EXPECT_NEAR(std::atan2(seen.direction.y, seen.direction.x), a, 1e-5f);
    }
    g.destroyAllObjects();
    EXPECT_FALSE(live.getPlayer(0, seen));
}

} // namespace
