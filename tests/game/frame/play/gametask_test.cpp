#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "game/frame/play/game.h"
#include "tests/game/frame/play/game_fixture.h"
#include "tests/game/frame/play/testobjects.h"
#include "vek/scheduler.h"

using namespace strivalon;
using test::Ball;

namespace {

using PhaseFixture = test::GameFixture;

using ParallelPhase = PhaseFixture;

TEST_F(ParallelPhase, SliceCounts) {
    const int n = static_cast<int>(COLLIDE_SLICE);
    struct Case {
        int solids;
        uint32_t slices;
    } cases[] = {{0, 0}, {n, 1}, {n + 1, 2}};
    for (const Case& c : cases) {
        restart();
        for (int i = 0; i < c.solids; ++i) new Ball(vek::vector4(3000.0f, 0, 0, 1), 1.0f);
        frame();
        EXPECT_EQ(game->getCollideSliceCount(), c.slices) << c.solids;
        if (c.solids == n + 1) {
            const auto& second = game->getCollideTasks()[1];
            EXPECT_EQ(second->getFirst(), COLLIDE_SLICE);
            EXPECT_EQ(second->getLast(), COLLIDE_SLICE + 1);
        }
    }
}

TEST_F(ParallelPhase, GroupsDecideWhoCollides) {
    struct Case {
        int32_t groupA, groupB;
        bool collide;
    } cases[] = {{5, 5, false}, {0, 0, true}, {5, 6, true}};
    for (const Case& c : cases) {
        restart();
        Ball* a = new Ball(vek::vector4(0, 0, 0, 1), 5.0f);
        Ball* b = new Ball(vek::vector4(6, 0, 0, 1), 5.0f);
        a->setGroup(c.groupA);
        b->setGroup(c.groupB);
        frame();
        EXPECT_EQ(a->getQueue().size(), c.collide ? 1u : 0u) << c.groupA << "/" << c.groupB;
        EXPECT_EQ(b->getQueue().size(), c.collide ? 1u : 0u);
        frame();   // the messages are handled in the next serial update
        EXPECT_EQ(a->hits.size(), c.collide ? 1u : 0u);
    }
}

TEST_F(ParallelPhase, NormalsPointAwayFromTheOtherObject) {
    // Different volumes (either goes first to the detector), and equal ones.
    const float radii[][2] = {{5, 3}, {3, 5}, {4, 4}};
    for (const auto& r : radii) {
        restart();
        Ball* left = new Ball(vek::vector4(0, 0, 0, 1), r[0]);
        Ball* right = new Ball(vek::vector4(6, 0, 0, 1), r[1]);
        frame();
        frame();
        ASSERT_EQ(left->hits.size(), 1u);
        ASSERT_EQ(right->hits.size(), 1u);
        EXPECT_EQ(left->hits[0].from, right);
        EXPECT_EQ(right->hits[0].from, left);
        EXPECT_LT(left->hits[0].normal.x, 0.0f) << r[0] << "," << r[1];
        EXPECT_GT(right->hits[0].normal.x, 0.0f);
        EXPECT_EQ(left->hits[0].normal.w, 0.0f);
    }
}

TEST_F(ParallelPhase, FragmentsCollideWithSolidsAndEachOther) {
    const int32_t fraction = TYPE_SOLID | TYPE_FRACTION | TYPE_ENEMY;
    // The fragment is older than the solid: still tested from the solid's slice.
    Ball* f1 = new Ball(vek::vector4(0, 0, 0, 1), 6.0f, fraction);
    Ball* f2 = new Ball(vek::vector4(8, 0, 0, 1), 6.0f, fraction);
    Ball* solid = new Ball(vek::vector4(-8, 0, 0, 1), 6.0f);
    frame();   // fragments join the fraction set at the end of this phase
    EXPECT_EQ(game->getFractionSet().size(), 2u);
    frame();
    frame();
    EXPECT_EQ(solid->hits.size(), 1u);
    ASSERT_EQ(f2->hits.size(), 1u);
    EXPECT_EQ(f2->hits[0].from, f1);
    EXPECT_GT(f2->hits[0].normal.x, 0.0f);
    ASSERT_EQ(f1->hits.size(), 2u);   // from the solid, then from the other fragment
    EXPECT_EQ(f1->hits[0].from, solid);
    EXPECT_EQ(f1->hits[1].from, f2);
    EXPECT_LT(f1->hits[1].normal.x, 0.0f);
}

TEST_F(ParallelPhase, ASolidThatIgnoresFragmentsGetsNoneOfTheirCollisions) {
    struct QuietBall : Ball {
        using Ball::Ball;
        bool ignoresFractionCollisions() override { return true; }
    };
    const int32_t fraction = TYPE_SOLID | TYPE_FRACTION | TYPE_ENEMY;
    Ball* frag = new Ball(vek::vector4(0, 0, 0, 1), 6.0f, fraction);
    Ball* quiet = new QuietBall(vek::vector4(-8, 0, 0, 1), 6.0f);
    Ball* loud = new Ball(vek::vector4(8, 0, 0, 1), 6.0f);
    Ball* solid = new Ball(vek::vector4(-18, 0, 0, 1), 6.0f);   // touches only the quiet one
    frame();
    frame();
    frame();
    // Two frames of the solids' collision, one of the fragment's.
    ASSERT_EQ(quiet->hits.size(), 2u);
    ASSERT_EQ(solid->hits.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(quiet->hits[k].from, solid);
        EXPECT_EQ(solid->hits[k].from, quiet);
    }
    ASSERT_EQ(loud->hits.size(), 1u);
    EXPECT_EQ(loud->hits[0].from, frag);
    // The fragment still hears from both, in the solids' order.
    ASSERT_EQ(frag->hits.size(), 2u);
    EXPECT_EQ(frag->hits[0].from, quiet);
    EXPECT_EQ(frag->hits[1].from, loud);
    EXPECT_GT(frag->hits[0].normal.x, 0.0f);
}

TEST_F(ParallelPhase, QueriesAndTheGridBounds) {
    Ball* far = new Ball(vek::vector4(1600, 0, 0, 1), 5.0f);
    Ball* a = new Ball(vek::vector4(0, 0, 0, 1), 5.0f);
    Ball* b = new Ball(vek::vector4(40, 0, 0, 1), 5.0f);
    Ball* frag = new Ball(vek::vector4(20, 1, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION);
    Ball* frag2 = new Ball(vek::vector4(10, 2, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION);
    Ball* near = new Ball(vek::vector4(1600, 0, 0, 1), 5.0f);   // beyond the grid, touching far
    frame();
    ObjectList result;
    vek::Box box;
    box.max = vek::vector4(50, 10, 10, 1);
    box.min = vek::vector4(-10, -10, -10, 1);
    game->getObjectsInBox(result, box);
    // Grid objects by serial without duplicates, then fragments in x order.
    EXPECT_EQ(result, (ObjectList{a, b, frag2, frag}));
    game->getObjectsInRadius(result, vek::Sphere(vek::vector4(1600, 0, 0, 1), 50.0f));
    EXPECT_TRUE(result.empty());
    frame();
    // Outside the grid: found by no query, so the pair never meets.
    EXPECT_TRUE(far->hits.empty());
    EXPECT_TRUE(near->hits.empty());
}

// A ball that looks around in its own serial update.
struct LookingBall : Ball {
    using Ball::Ball;
    void onUpdate(UpdateMessage*) override {
        seen.clear();
        ObjectIterator& it = getThreadSpecificMethod()->getObjectsInRadius(vek::Sphere(pos, 30.0f));
        while (it.hasNext()) seen.push_back(it.next());
    }
    ObjectList seen;
};

TEST_F(ParallelPhase, AnObjectInItsSerialUpdateIsNotInTheGrid) {
    LookingBall* first = new LookingBall(vek::vector4(0, 0, 0, 1), 5.0f);
    LookingBall* second = new LookingBall(vek::vector4(10, 0, 0, 1), 5.0f);
    frame();   // both enter the grid after their first update
    frame();
    EXPECT_EQ(first->seen, ObjectList{second});
    EXPECT_EQ(second->seen, ObjectList{first});
}

TEST(CollisionGrid, RemovesFromTheCellsItInserted) {
    CollisionGrid grid;
    grid.setBounds(vek::vector4(-1500, -1500, -1500, 1), vek::vector4(1500, 1500, 1500, 1));
    struct Bare : GameObject {   // no Game: it joins nothing
        vek::vector4& getPosition() override { return pos; }
        vek::matrix44& getMatrix() override { return mat; }
        vek::vector4 pos;
        vek::matrix44 mat;
    } object;
    GameObject* key = &object;
    vek::Box at;
    at.max = vek::vector4(10, 10, 10, 1);
    at.min = vek::vector4(-10, -10, -10, 1);
    grid.insert(key, at);
    EXPECT_EQ(grid.cell(50, 50, 0).size(), 1u);
    EXPECT_EQ(grid.cell(49, 49, 0).size(), 1u);
    // The box moved without the grid being told: removal still finds every cell.
    grid.remove(key, at.translate(vek::vector4(600, 0, 0, 1)));
    ObjectList all;
    vek::Box everything;
    everything.max = vek::vector4(1500, 1500, 1500, 1);
    everything.min = vek::vector4(-1500, -1500, -1500, 1);
    grid.gather(everything, all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(grid.trackedCount(), 0u);
    // Non-finite and out-of-range boxes land in no cell.
    vek::Box bad;
    bad.max = vek::vector4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
    bad.min = vek::vector4(-1e30f, 0, 0, 1);
    grid.insert(key, bad);
    grid.gather(everything, all);
    EXPECT_TRUE(all.empty());
}

TEST_F(ParallelPhase, FragmentOrdersAreTotalWithNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = {5, nan, -3, 5, nan, 0};
    std::vector<Ball*> frags;
    for (float x : xs) frags.push_back(new Ball(vek::vector4(x, x, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION));
    frame();
    const auto& order = game->getFractionSet().getXOrder();
    ASSERT_EQ(order.size(), 6u);
    // Ascending, ties by serial, NaN last.
    const Ball* expect[] = {frags[2], frags[5], frags[0], frags[3], frags[1], frags[4]};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(order[i]->object, expect[i]) << i;
        EXPECT_EQ(game->getFractionSet().xIndexOf(order[i]), static_cast<int32_t>(i));
    }
    ObjectList result;
    game->getFractionSet().queryBox(-100, -100, 100, 100, result);
    EXPECT_EQ(result.size(), 4u);
}

TEST_F(ParallelPhase, QueryBoxIncludesTheEntryAtTheUpperYIndex) {
    // y order: a(0) b(5) c(20); a window up to y = 10 ends at c's index.
    Ball* a = new Ball(vek::vector4(1, 0, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION);
    Ball* b = new Ball(vek::vector4(2, 5, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION);
    Ball* c = new Ball(vek::vector4(3, 20, 0, 1), 1.0f, TYPE_SOLID | TYPE_FRACTION);
    frame();
    ObjectList result;
    game->getFractionSet().queryBox(0, 0, 10, 10, result);
    EXPECT_EQ(result, (ObjectList{a, b, c}));
}

} // namespace

namespace {

// The threads that ran a batch's tasks. The task that waits in it holds its
// runner until another thread has run a task: the batch must spread however
// slowly the workers come (the time limit only ends a batch that never does).
struct Threads {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> seen;
    void arrive(bool wait) {
        std::unique_lock<std::mutex> lock(mutex);
        seen.insert(std::this_thread::get_id());
        changed.notify_all();
        if (wait) changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() > 1; });
    }
};

struct CountTask : vek::Task {
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    bool fail = false;
    Threads* threads = nullptr;
    bool waits = false;
    void exec() override {
        ++runs;
        ranOn = std::this_thread::get_id();
        if (threads) threads->arrive(waits);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (fail) throw std::runtime_error("slice failed");
    }
};

// A batch of fewer than two slices a runner is not handed to other threads,
// whatever its work: two and a half update slices of objects and the Game's
// own (three slices) on four threads run on the phase's own thread. Not
// solids: ten collision slices may well take two runners by their work.
TEST_F(ParallelPhase, SmallBatchesStayOnThePhasesThread) {
    struct Recorder : Ball {
        using Ball::Ball;
        void asyncUpdate() override { ranOn = std::this_thread::get_id(); }
        std::thread::id ranOn;
    };
    std::vector<Recorder*> all;
    for (uint32_t i = 0; i < 2 * UPDATE_SLICE + UPDATE_SLICE / 2; ++i)
        all.push_back(new Recorder(vek::vector4(40.0f * static_cast<float>(i), 0, 0, 1), 1.0f, 0));
    for (int f = 0; f < 20; ++f) {
        frame();
        ASSERT_EQ(game->getUpdateSliceCount(), 3u);
        std::set<std::thread::id> threads;
        for (Recorder* r : all) threads.insert(r->ranOn);
        ASSERT_EQ(threads.size(), 1u) << "frame " << f;
    }
}

// A batch runs on a thread for every RUNNER_WORK_NS of its work (from the
// last phases), at most one for two tasks, at least one; before its work is
// known, on one for two tasks. A phase uses as many threads as its largest
// batch: the collisions count the slices of the solids and of the fragments,
// the update those of the objects, the copies and the marks a piece of 1024
// fragments each, the sort keys two, the two sorts two threads.
TEST(PhaseRunners, FollowTheWorkOfTheLargestBatch) {
    const int64_t ms = 1000000;
    struct Case {
        size_t tasks, threads;
        int64_t work;
        size_t runners;
    } batches[] = {
        {0, 8, -1, 1},   {3, 8, -1, 1},      {4, 8, -1, 2},        {40, 8, -1, 8},
        {40, 8, 0, 1},   {40, 8, 10 * ms, 8}, {40, 4, 10 * ms, 4}, {5, 8, 10 * ms, 2},
        {40, 8, RUNNER_WORK_NS - 1, 1}, {40, 8, 3 * RUNNER_WORK_NS, 3},
    };
    for (const Case& c : batches)
        EXPECT_EQ(runnersFor(c.tasks, c.threads, c.work), c.runners)
            << c.tasks << " tasks, " << c.work << " ns on " << c.threads;

    PhaseWork idle;   // every batch measured, none worth a second thread
    idle.copies = idle.collide = idle.update = idle.marks = idle.keys = RUNNER_WORK_NS - 1;
    PhaseWork busy = idle;
    busy.collide = 100 * ms;
    PhaseWork updates = idle;   // an update is shared only for more work
    updates.update = 3 * RUNNER_WORK_NS;
    struct Phase {
        size_t objects, solids, fragments, threads;
        const PhaseWork* work;
        size_t runners;
    } phases[] = {
        {0, 0, 0, 8, nullptr, 1},
        {2, 2 * COLLIDE_SLICE - 1, 0, 8, nullptr, 1},   // one collision slice a thread: kept
        {2, 4 * COLLIDE_SLICE, 0, 8, nullptr, 2},
        {2, 4 * COLLIDE_SLICE, 0, 1, nullptr, 1},
        {2, 4 * COLLIDE_SLICE, 0, 8, &idle, 1},          // many slices, little work: kept
        {2, 40 * COLLIDE_SLICE, 0, 8, &busy, 8},
        {2, 40 * COLLIDE_SLICE, 0, 4, &busy, 4},
        {20 * UPDATE_SLICE, 0, 0, 8, nullptr, 8},
        {20 * UPDATE_SLICE, 0, 0, 8, &idle, 1},
        {20 * UPDATE_SLICE, 0, 0, 8, &updates, 1},
        {1100, 0, 1024, 8, &idle, 2},                   // the two sorts
        {4096, 0, 4096, 8, nullptr, 8},
    };
    for (const Phase& c : phases)
        EXPECT_EQ(phaseRunners(c.objects, c.solids, c.fragments, c.threads, c.work ? *c.work : PhaseWork()),
                  c.runners)
            << c.objects << " " << c.solids << " " << c.fragments << " on " << c.threads;
}

// The runner count from the frames' costs, fed made-up costs (ns by count,
// with a steady jitter and an outlier every 11th frame): it settles on the
// cheapest count, one (the phase kept) included, spends few frames on others,
// and follows a change.
TEST(RunnerTrial, SettlesOnTheCheapestCountAndFollowsAChange) {
    struct Profile {
        const char* name;
        int64_t cost[9];   // by count, 1-8
        size_t best;
    } profiles[] = {
        {"small batches", {0, 300, 200, 215, 235, 250, 270, 290, 310}, 2},
        {"scales", {0, 900, 500, 350, 280, 240, 215, 200, 190}, 8},
        {"kept on the main thread", {0, 200, 230, 240, 250, 260, 270, 280, 290}, 1},
        {"three", {0, 900, 500, 350, 380, 410, 440, 470, 500}, 3},
    };
    for (const Profile& p : profiles) {
        RunnerTrial trial;
        size_t off = 0;
        for (int f = 0; f < 900; ++f) {
            const size_t n = trial.next(8, 8);
            ASSERT_GE(n, 1u);
            ASSERT_LE(n, 8u);
            if (f >= 300 && n != p.best) ++off;
            // Past the best only while trying its neighbour.
            if (f >= 300) {
                ASSERT_LE(n, p.best + 1) << p.name << " frame " << f;
            }
            trial.record(p.cost[n] * 1000 + (f % 3) * 3000 + (f % 11 == 0 ? 900000 : 0));
        }
        EXPECT_EQ(trial.getCap(), p.best) << p.name;
        EXPECT_LT(off, 60u) << p.name;
    }

    // From the first profile to the second: it climbs to 8 within a few trials.
    RunnerTrial trial;
    for (int f = 0; f < 300; ++f) trial.record(profiles[0].cost[trial.next(8, 8)] * 1000);
    ASSERT_EQ(trial.getCap(), 2u);
    int f = 0;
    for (; f < 600 && trial.getCap() != 8; ++f) trial.record(profiles[1].cost[trial.next(8, 8)] * 1000);
    EXPECT_EQ(trial.getCap(), 8u);
    // At worst a wait, a lost trial of one, a wait and six won steps up.
    EXPECT_LE(f, 2 * RunnerTrial::RETRY + 7 * 2 * RunnerTrial::PAIRS);
}

// A count that keeps winning is tried again less and less often, so that
// few frames go to the counts that lose; a change of the costs is still
// followed within the longest wait, and after a move the trials come at
// the first wait again.
TEST(RunnerTrial, ACountThatKeepsWinningIsTriedLessOften) {
    const int64_t small[9] = {0, 300, 200, 215, 235, 250, 270, 290, 310};
    const int64_t scales[9] = {0, 900, 500, 350, 280, 240, 215, 200, 190};
    RunnerTrial trial;
    uint32_t seed = 3;
    auto frame = [&](const int64_t* cost) {
        const size_t n = trial.next(8, 8);
        seed = seed * 1664525u + 1013904223u;
        trial.record(cost[n] * 1000 + static_cast<int64_t>(seed >> 16) % 30000);
        return n;
    };
    for (int f = 0; f < 600; ++f) frame(small);
    ASSERT_EQ(trial.getCap(), 2u);
    // Once the waits are at their longest: a trial, then the longest wait.
    for (int f = 0; f < 2 * RunnerTrial::MAX_RETRY; ++f) frame(small);
    int off = 0;
    const int frames = 4 * RunnerTrial::MAX_RETRY;
    for (int f = 0; f < frames; ++f) off += frame(small) != 2;
    EXPECT_GT(off, 0);
    EXPECT_LE(off, (frames / RunnerTrial::MAX_RETRY + 1) * RunnerTrial::MAX_PAIRS);
    // Each count above two wins by more than the noise: up one trial at a
    // time, each at once after the last.
    int f = 0;
    for (; f < 2 * RunnerTrial::MAX_RETRY && trial.getCap() != 8; ++f) frame(scales);
    EXPECT_EQ(trial.getCap(), 8u);
    EXPECT_LE(f, RunnerTrial::MAX_RETRY + 7 * 2 * RunnerTrial::MAX_PAIRS);
    // Settled there after a move: the next trial down within the first wait.
    for (f = 0; f < RunnerTrial::RETRY + 2 * RunnerTrial::MAX_PAIRS && frame(scales) == 8; ++f) {
    }
    EXPECT_LT(f, RunnerTrial::RETRY + 2 * RunnerTrial::MAX_PAIRS);
}

// Counts from two up that cost the same under noise: the count settles
// and is seldom moved or tried again, whatever the noise's draws.
TEST(RunnerTrial, UnderNoiseTheCountDoesNotWanderWithIt) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        RunnerTrial trial;
        uint32_t random = seed;
        int moves = 0, off = 0;
        size_t cap = 0;
        const int frames = 12 * RunnerTrial::MAX_RETRY;
        for (int f = 0; f < frames; ++f) {
            const size_t n = trial.next(8, 8);
            if (f >= 2 * RunnerTrial::MAX_RETRY) {
                off += n != trial.getCap();
                moves += cap != trial.getCap();
            }
            cap = trial.getCap();
            random = random * 1664525u + 1013904223u;
            trial.record((n == 1 ? 9000000 : 5000000) + static_cast<int64_t>(random >> 8) % 3000000);
        }
        // Retried at once after every move and every RETRY frames, it moved
        // 25-49 times, a fifth of the frames off the count.
        EXPECT_LE(moves, 10) << seed;
        EXPECT_LE(off, 12 * RunnerTrial::MAX_PAIRS) << seed;
    }
}

// The best far below the thread count, its neighbours closer than the
// frames' noise, or it just above half: the first look halfway down, then
// up, finds it within a few trials, none of them a wait.
TEST(RunnerTrial, FirstLooksHalfwayDown) {
    struct Profile {
        int64_t cost[9];
        size_t best;
        int trials;
    } profiles[] = {
        {{0, 900, 500, 400, 300, 305, 310, 315, 320}, 4, 2},
        {{0, 900, 500, 400, 300, 200, 310, 315, 320}, 5, 3},
    };
    for (const Profile& p : profiles) {
        RunnerTrial trial;
        uint32_t seed = 1;
        int f = 0;
        for (; f < 600 && trial.getCap() != p.best; ++f) {
            seed = seed * 1664525u + 1013904223u;
            trial.record(p.cost[trial.next(8, 8)] * 1000 + static_cast<int64_t>(seed >> 16) % 60000);
        }
        EXPECT_EQ(trial.getCap(), p.best);
        EXPECT_LE(f, p.trials * 2 * RunnerTrial::MAX_PAIRS) << p.best;
    }
}

// A play's first frame knows no work and asks for three of eight; the next
// ones ask for all. The trial of three against two begun on the first (it
// would end back at eight) is dropped: the next frame starts the look from
// all of them against half, none goes below that.
TEST(RunnerTrial, ATrialBegunOnAPlaysFirstFrameIsDropped) {
    const int64_t cost[9] = {0, 900, 500, 350, 280, 240, 215, 200, 190};
    RunnerTrial trial;
    trial.record(cost[trial.next(3, 8)] * 1000);
    size_t fewest = 8;
    for (int f = 0; f < 2 * RunnerTrial::MAX_PAIRS; ++f) {
        const size_t n = trial.next(8, 8);
        fewest = std::min(fewest, n);
        trial.record(cost[n] * 1000 + (f % 3) * 2000);
    }
    EXPECT_EQ(fewest, 4u);
    EXPECT_EQ(trial.getCap(), 8u);
}

// A first trial below four (a play's first frames) leaves the look halfway
// down to the first trial from four or more.
TEST(RunnerTrial, AFirstTrialBelowFourLeavesTheHalvingForLater) {
    const int64_t cost[9] = {0, 900, 500, 400, 300, 305, 310, 315, 320};
    RunnerTrial trial;
    for (int f = 0; f < 3 * RunnerTrial::MAX_PAIRS; ++f) trial.record(cost[trial.next(3, 8)] * 1000 + (f % 3) * 2000);
    size_t first = 8;
    for (int f = 0; f < 2 * RunnerTrial::MAX_RETRY && first == 8; ++f) {
        first = trial.next(8, 8);
        trial.record(cost[first] * 1000);
    }
    EXPECT_EQ(first, 4u);
}

// A play's first frames ask for few runners, then the work grows: the count
// is looked for again from all that the work keeps busy, not climbed to a
// neighbour at a time (a wait for every lost trial), and ends no slower than
// on fewer threads.
TEST(RunnerTrial, WorkGrowingFromTheFirstFramesStartsOverFromTheTop) {
    const int64_t cost[9] = {0, 900, 500, 350, 280, 240, 215, 200, 190};
    const size_t ramp[] = {1, 1, 1, 2, 2, 3, 3, 3, 5, 5, 6, 6};
    const int rampFrames = static_cast<int>(sizeof ramp / sizeof ramp[0]);
    for (size_t threads : {size_t(4), size_t(8)}) {
        RunnerTrial trial;
        uint32_t seed = 7;
        // The trial begun on the ramp, then one of all against half; then a
        // wait before the next.
        const int frames = rampFrames + 3 * 2 * RunnerTrial::PAIRS;
        for (int f = 0; f < frames; ++f) {
            const size_t wanted = f < rampFrames ? std::min(ramp[f], threads) : threads;
            seed = seed * 1664525u + 1013904223u;
            trial.record(cost[trial.next(wanted, threads)] * 1000 + static_cast<int64_t>(seed >> 16) % 60000);
        }
        EXPECT_EQ(trial.getCap(), threads);
    }
}

// Work that comes and goes in bursts (lasers): a burst asks again for what an
// earlier one asked and starts nothing over; the cheap count holds.
TEST(RunnerTrial, BurstsOfWorkDoNotStartOverFromTheTop) {
    for (size_t low : {size_t(1), size_t(2)}) {
        RunnerTrial trial;
        uint32_t seed = 11;
        int late = 0, high = 0;
        for (int f = 0; f < 4000; ++f) {
            const size_t wanted = (f / 40) % 3 == 0 ? 6 : low + 1;
            const size_t n = trial.next(wanted, 8);
            seed = seed * 1664525u + 1013904223u;
            trial.record((300 + 40 * static_cast<int64_t>(n)) * 1000 + static_cast<int64_t>(seed >> 16) % 20000);
            if (f >= 1000) ++late, high += n > low + 1;
        }
        EXPECT_LT(high, late / 20) << "bursts to 6, else " << low + 1;
    }
}

// The first look from all of them halfway down keeps no count against the
// other: half of them, cheaper in most pairs and by more than the slow
// frames' spread allows for, is taken though a few of its frames were slow;
// so is four against three, by the median.
TEST(RunnerTrial, FirstLookHalfwayDownTakesTheCheaperMedian) {
    const int64_t cost[9] = {0, 306, 301, 280, 240, 245, 255, 265, 390};
    RunnerTrial trial;
    int atHalf = 0;
    for (int f = 0; f < 600; ++f) {
        const size_t n = trial.next(8, 8);
        // Three of every eight frames on four runners lose their pair.
        const bool slow = n == 4 && (++atHalf % 8 == 1 || atHalf % 8 == 4 || atHalf % 8 == 6);
        trial.record((cost[n] + (slow ? 300 : 0)) * 1000);
        if (f + 1 == 2 * RunnerTrial::MAX_PAIRS) {
            EXPECT_EQ(trial.getCap(), 4u);
        }
    }
    EXPECT_EQ(trial.getCap(), 4u);
}

// Frames whose work asks for fewer than either count tell nothing: the cap
// stays; new thread counts start over from all of them.
TEST(RunnerTrial, FramesOfLittleWorkLeaveTheCapAlone) {
    const int64_t cost[9] = {0, 300, 200, 215, 235, 250, 270, 290, 310};
    RunnerTrial trial;
    for (int f = 0; f < 300; ++f) trial.record(cost[trial.next(8, 8)] * 1000);
    ASSERT_EQ(trial.getCap(), 2u);
    for (int f = 0; f < 500; ++f) {
        const size_t n = trial.next(1, 8);
        EXPECT_EQ(n, 1u);
        trial.record(1000);
    }
    EXPECT_EQ(trial.getCap(), 2u);
    EXPECT_EQ(trial.next(8, 8), 2u);
    EXPECT_EQ(trial.next(4, 4), 4u);
    EXPECT_EQ(trial.getCap(), 4u);
}

// Busy workers now and then hold the work's count below the cap, also on a
// trial's first frame: a trial begun there and lost leaves the cap where it
// was, and all of them are used again once the workers are free.
TEST(RunnerTrial, BusyWorkersNowAndThenLeaveTheCapAlone) {
    const int64_t cost[9] = {0, 900, 500, 350, 280, 240, 215, 200, 190};
    RunnerTrial trial;
    int free = 0, onAll = 0;
    for (int f = 0; f < 1500; ++f) {
        const size_t wanted = f % 7 == 3 ? 6 : f % 5 == 1 ? 7 : 8;
        const size_t n = trial.next(wanted, 8);
        ASSERT_LE(n, wanted);
        if (f >= 300 && wanted == 8) ++free, onAll += n == 8;
        trial.record(cost[n] * 1000 + (f % 3) * 3000);
    }
    EXPECT_EQ(trial.getCap(), 8u);
    EXPECT_GT(onAll, free * 8 / 10);
}

// Noise far above what tells counts apart (frames 0-3 ms apart): counts
// from two up that cost the same go from all of them to half in the first
// trial (more runners only cost more on a loaded machine), for nearly every
// seed, and never to one, dearer; a gain of a third of the noise for every
// runner keeps all of them.
TEST(RunnerTrial, UnderNoiseMoreRunnersOnlyForAClearGain) {
    struct Profile {
        const char* name;
        int64_t gain;   // ns a runner less costs, from eight down to two
        size_t first;   // the lowest cap in the first trial's frames
        int onAll;      // frames of 100 on all of them after it
    } profiles[] = {
        {"the same from two up", 0, 4, 0},
        {"a third of the noise a runner", 1000000, 8, 85},
    };
    const int seeds = 20;
    for (const Profile& p : profiles) {
        int asFirst = 0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            RunnerTrial trial;
            uint32_t random = seed;
            int all = 0;
            size_t least = 8, lowest = 8;
            const int first = 2 * RunnerTrial::MAX_PAIRS, frames = seed <= 3 ? 6000 : first;
            for (int f = 0; f < frames; ++f) {
                const size_t n = trial.next(8, 8);
                if (f >= first) all += n == 8, least = std::min(least, trial.getCap());
                random = random * 1664525u + 1013904223u;
                const int64_t cost = n == 1 ? 9000000 : 5000000 + p.gain * static_cast<int64_t>(8 - n);
                trial.record(cost + static_cast<int64_t>(random >> 8) % 3000000);
                if (f < first) lowest = std::min(lowest, trial.getCap());
            }
            EXPECT_GE(all, (frames - first) * p.onAll / 100) << p.name << " " << seed;
            EXPECT_GE(least, 2u) << p.name << " " << seed;
            asFirst += lowest == p.first;
        }
        EXPECT_GE(asFirst, seeds * 9 / 10) << p.name;
    }
}

// The update's, copies' and searches' shares, cut stretch by stretch.
TEST(SliceRunners, StretchSharesEndEachStretchSmall) {
    struct Case {
        size_t count, size, stretches;
    } cases[] = {{7000, 512, 8}, {7000, 256, 7}, {1000, 128, 3}, {100, 256, 8}, {5, 128, 8}, {1, 128, 2}};
    for (const Case& c : cases) {
        std::vector<size_t> firsts;
        for (size_t first = 0; first < c.count;) {
            const size_t n = stretchShareOf(first, c.count, c.size, c.stretches);
            ASSERT_GE(n, 1u) << c.count << " at " << first;
            ASSERT_LE(n, c.size) << c.count << " at " << first;
            firsts.push_back(first);
            first += n;
        }
        firsts.push_back(c.count);
        const size_t pieces = firsts.size() - 1;
        std::vector<size_t> ends(c.stretches);
        SliceRunners::stretchEnds(firsts, 0, pieces, c.count, c.stretches, ends.data());
        // The runners' stretches hold whole shares, their own items only,
        // and each ends in a small one.
        size_t k = 0;
        for (size_t h = 0; h < c.stretches; ++h) {
            const size_t lo = h * c.count / c.stretches, hi = (h + 1) * c.count / c.stretches;
            for (; k < ends[h]; ++k) {
                EXPECT_GE(firsts[k], lo) << c.count << " stretch " << h;
                EXPECT_LE(firsts[k + 1], hi) << c.count << " stretch " << h;
            }
            if (hi > lo) {
                EXPECT_EQ(firsts[k], hi) << c.count << " stretch " << h;
                EXPECT_LE(firsts[k] - firsts[k - 1], std::max<size_t>(1, c.size / 8)) << c.count << " stretch " << h;
            }
        }
        EXPECT_EQ(k, pieces) << c.count;
    }
}

// Every task of a batch runs exactly once across the runners; an error of
// one task comes back once all have run, and the next batch starts clean.
TEST(SliceRunners, RunEveryTaskOnceAndGiveBackTheFirstError) {
    vek::Scheduler s(4, false);
    SliceRunners runners;
    for (size_t count : {size_t(1), size_t(3), size_t(40)}) {
        std::vector<vek::TaskPtr> batch;
        for (size_t i = 0; i < count; ++i) batch.push_back(std::make_shared<CountTask>());
        auto at = [&](size_t i) { return static_cast<CountTask*>(batch[i].get()); };
        at(count / 2)->fail = true;
        // With many tasks the first one taken waits for a second thread.
        Threads spread;
        if (count >= 40) {
            for (size_t i = 0; i < count; ++i) at(i)->threads = &spread;
            at(0)->waits = true;
        }
        runners.setMark(count);
        EXPECT_THROW(runners.run(s, batch, 4), std::runtime_error) << count;
        std::set<std::thread::id> threads;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(at(i)->runs.load(), 1) << count << " task " << i;
            threads.insert(at(i)->ranOn);
        }
        EXPECT_GT(runners.getMarkTime(), 0) << count;
        if (count >= 40) {
            EXPECT_GT(threads.size(), 1u) << "one thread ran the whole batch";
        }
        at(count / 2)->fail = false;
        spread.seen.clear();
        EXPECT_NO_THROW(runners.run(s, batch, 4)) << count;
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(at(i)->runs.load(), 2) << count << " task " << i;
    }
    EXPECT_NO_THROW(runners.run(s, {}, 4));
}

// A stretch's opener runs once, before every task of its stretch, also when
// another runner gets to the stretch while it runs (the first opener is
// slow: the others' runners finish theirs and come for its tasks). Openers
// that do not match the stretches, or a batch with none, run before all.
TEST(SliceRunners, OpenersRunBeforeTheirStretches) {
    struct Opener : vek::Task {
        std::atomic<int> runs{0};
        std::atomic<bool> done{false};
        int sleepMs = 0;
        void exec() override {
            ++runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            done.store(true);
        }
    };
    struct Piece : vek::Task {
        std::vector<const Opener*> before;   // done before it ran
        std::atomic<int> runs{0}, early{0};
        void exec() override {
            ++runs;
            for (const Opener* o : before) early += !o->done.load();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    };
    vek::Scheduler s(4, false);
    SliceRunners runners;
    const size_t count = 80, stretches = 4;
    for (size_t openerCount : {stretches, stretches - 1}) {
        std::vector<vek::TaskPtr> openers, batch;
        for (size_t h = 0; h < openerCount; ++h) {
            auto o = std::make_shared<Opener>();
            o->sleepMs = h == 0 ? 30 : 1;
            openers.push_back(o);
        }
        for (size_t i = 0; i < count; ++i) {
            auto t = std::make_shared<Piece>();
            const size_t h = i * stretches / count;
            for (size_t k = 0; k < openerCount; ++k)
                if (openerCount != stretches || k == h) t->before.push_back(static_cast<Opener*>(openers[k].get()));
            batch.push_back(t);
            runners.stretchFirsts().push_back(i);
        }
        runners.setStretches(count, 0);
        runners.setOpeners(&openers);
        runners.run(s, batch, stretches);
        EXPECT_EQ(runners.openedStretches(), openerCount == stretches);
        for (const auto& o : openers) EXPECT_EQ(static_cast<Opener*>(o.get())->runs.load(), 1) << openerCount;
        for (size_t i = 0; i < count; ++i) {
            const Piece& t = *static_cast<Piece*>(batch[i].get());
            EXPECT_EQ(t.runs.load(), 1) << openerCount << " task " << i;
            EXPECT_EQ(t.early.load(), 0) << openerCount << " task " << i;
        }
    }
    std::vector<vek::TaskPtr> openers{std::make_shared<Opener>()};
    runners.setOpeners(&openers);
    runners.run(s, {}, 4);
    EXPECT_EQ(static_cast<Opener*>(openers[0].get())->runs.load(), 1);
}

} // namespace
