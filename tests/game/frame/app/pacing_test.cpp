#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/frame/app/app.h"

namespace {

using strivalon::App;

// Simulated time: every clock read costs 0.1 ms, an update `updateCost` and a
// draw `drawCost` (microseconds); the run ends after `limit`.
struct SimHost : strivalon::PacingHost {
    uint64_t now = 0;  // microseconds
    uint64_t limit = 10000000;
    uint64_t updateCost = 1000, drawCost = 3000;
    bool vsync = false, fps30 = false;
    int fps = 0;
    int updates = 0, draws = 0, vsyncOffs = 0;
    std::vector<uint64_t> drawTimes;
    // Called after each draw (tests change settings or costs here).
    std::function<void(SimHost&)> afterDraw;

    uint32_t ticks() {
        ++reads;
        maxReadsInARow = std::max(maxReadsInARow, ++readsInARow);
        now += 100;
        return static_cast<uint32_t>(now / 1000);
    }
    strivalon::TickSource clock() {
        return [this] { return ticks(); };
    }
    void stepUpdate() override {
        readsInARow = 0;
        ++updates;
        updateTicks.push_back(static_cast<uint32_t>(now / 1000));
        now += updateCost;
    }
    void stepDraw() override {
        ++draws;
        now += drawCost;
        drawTimes.push_back(now);
        if (afterDraw) afterDraw(*this);
    }
    bool isExitRequested() const override { return now >= limit; }
    bool isVsyncOn() const override { return vsync; }
    bool is30fpsOn() const override { return fps30; }
    void switchVsyncOff() override {
        vsync = false;
        ++vsyncOffs;
    }
    int getFramesLastSecond() const override { return fps; }
    void sleepMs(uint32_t ms) override {
        if (!canSleep) return;   // the old way: every wait is spun
        ++sleeps;
        readsInARow = 0;
        now += uint64_t(ms) * 1000u;
    }
    void sleepUs(uint32_t us) override {
        if (!canSleep) return;
        ++naps;
        readsInARow = 0;
        now += us;
    }
    // A wake at a tick's turn comes this late (microseconds).
    bool canWakeAtTick = false;
    uint64_t tickWakeLate = 30;
    int tickSleeps = 0;
    bool sleepUntilTick(uint32_t tick) override {
        if (!canWakeAtTick) return false;
        ++tickSleeps;
        readsInARow = 0;
        now = std::max(now, uint64_t(tick) * 1000u + tickWakeLate);
        return true;
    }
    void notePeriod(bool late) override {
        ++periods;
        if (late) ++latePeriods;
    }
    int periods = 0, latePeriods = 0;
    bool canSleep = true;
    int sleeps = 0, naps = 0;
    uint64_t reads = 0;
    // Clock reads with no sleep or step between them: a spin shows as many.
    int readsInARow = 0, maxReadsInARow = 0;
    std::vector<uint32_t> updateTicks;
};

TEST(PacingTest, SixtyLogicStepsASecondInBothTimedLoops) {
    SimHost sixty;
    App::runPacing(sixty, sixty.clock());
    EXPECT_NEAR(sixty.updates, 600, 3);
    EXPECT_NEAR(sixty.draws, 600, 3);

    SimHost thirty;
    thirty.fps30 = true;
    thirty.vsync = true;  // the 30 Hz loop whatever vsync says
    App::runPacing(thirty, thirty.clock());
    EXPECT_NEAR(thirty.updates, 600, 3);
    EXPECT_NEAR(thirty.draws, 300, 3);
    EXPECT_EQ(thirty.vsyncOffs, 0);
}

// The timed loops sleep into the millisecond before each deadline and nap
// through that one: the steps come at the same ticks as when every wait is
// spun, and no wait reads the clock twice without sleeping.
TEST(PacingTest, WaitsSleepAndKeepTheStepTimes) {
    for (bool fps30 : {false, true}) {
        SimHost spun, slept;
        spun.canSleep = false;
        for (SimHost* h : {&spun, &slept}) {
            h->fps30 = fps30;
            h->limit = 2000000;
            App::runPacing(*h, h->clock());
        }
        EXPECT_EQ(slept.updateTicks, spun.updateTicks) << fps30;
        EXPECT_GT(slept.sleeps, slept.draws / 2) << fps30;
        EXPECT_GT(slept.naps, slept.draws / 2) << fps30;
        EXPECT_LT(slept.reads, static_cast<uint64_t>(slept.draws) * 8) << fps30;
        // base, now and the first wait's read at the start; two a frame after
        EXPECT_LE(slept.maxReadsInARow, 3) << fps30;
        EXPECT_GT(spun.maxReadsInARow, 100) << fps30;
    }
}

// A host that wakes at a tick's turn: one sleep a frame, the same step ticks.
TEST(PacingTest, OneSleepToTheDeadlinesTick) {
    for (bool fps30 : {false, true}) {
        SimHost spun, slept;
        spun.canSleep = false;
        slept.canWakeAtTick = true;
        for (SimHost* h : {&spun, &slept}) {
            h->fps30 = fps30;
            h->limit = 2000000;
            App::runPacing(*h, h->clock());
        }
        EXPECT_EQ(slept.updateTicks, spun.updateTicks) << fps30;
        EXPECT_EQ(slept.sleeps + slept.naps, 0) << fps30;
        EXPECT_LE(slept.tickSleeps, slept.draws + 1) << fps30;
        EXPECT_GE(slept.tickSleeps, slept.draws - 1) << fps30;
        EXPECT_LE(slept.maxReadsInARow, 3) << fps30;
    }
}

TEST(PacingTest, ThePacingClockSleepsToATicksTurn) {
    strivalon::PacingClock clock;
    for (uint32_t ahead : {0u, 1u, 3u}) {
        const uint32_t target = clock.ticks() + ahead;
        clock.sleepUntil(target);
        EXPECT_GE(static_cast<int32_t>(clock.ticks() - target), 0) << ahead;
    }
    // A tick already passed: no wait (a hang would show as a time-out).
    const uint32_t now = clock.ticks();
    clock.sleepUntil(now - 5);
    EXPECT_LT(clock.ticks() - now, 1000u);
}

TEST(PacingTest, LateFrameRebasesWithoutCatchUp) {
    SimHost host;
    host.limit = 1000000;
    host.afterDraw = [](SimHost& h) {
        // The 10th frame's draw takes 40 ms.
        h.drawCost = h.draws == 9 ? 40000 : 3000;
    };
    App::runPacing(host, host.clock());
    ASSERT_GT(host.drawTimes.size(), 14u);
    // After the long frame the next starts at once, then the 16.7 ms rhythm
    // resumes (whole ticks, each step at most a nap after its tick).
    const uint64_t longEnd = host.drawTimes[9];
    EXPECT_LT(host.drawTimes[10] - longEnd, 5000u);
    for (size_t i = 11; i < 14; ++i) EXPECT_NEAR(double(host.drawTimes[i] - host.drawTimes[i - 1]), 16667.0, 1000.0);
    // A second lost: about 58 frames, not 60.
    EXPECT_NEAR(host.draws, 58, 2);
    // The long frame made one period late, and the pacer counted it.
    EXPECT_EQ(host.latePeriods, 1);
    EXPECT_EQ(host.periods, host.draws);
}

TEST(PacingTest, FramesWithinTheirPeriodAreNeverCountedLate) {
    SimHost host;
    host.drawCost = 12000;  // 13 ms of the 16.7 with the update
    App::runPacing(host, host.clock());
    EXPECT_NEAR(host.periods, 600, 3);
    EXPECT_EQ(host.latePeriods, 0);
}

TEST(PacingTest, VsyncLoopSwitchesOnTheFrameRateAndThe30fpsSetting) {
    // No vertical sync honoured: more than 100 counted frames switch vsync off
    // and the 60 Hz loop takes over.
    SimHost fast;
    fast.vsync = true;
    fast.limit = 3000000;
    fast.afterDraw = [](SimHost& h) { h.fps = h.now > 1000000 ? 250 : 0; };
    App::runPacing(fast, fast.clock());
    EXPECT_EQ(fast.vsyncOffs, 1);
    EXPECT_FALSE(fast.vsync);
    EXPECT_NEAR(fast.updates, 250 + 120, 8);  // one free-running second, then two paced

    // An honoured vsync at 60 keeps the loop.
    SimHost synced;
    synced.vsync = true;
    synced.limit = 2000000;
    synced.fps = 60;
    App::runPacing(synced, synced.clock());
    EXPECT_EQ(synced.vsyncOffs, 0);

    // 30fps switched on mid-run: the frame ends and the 30 Hz loop runs.
    SimHost change;
    change.vsync = true;
    change.fps = 60;
    change.afterDraw = [](SimHost& h) {
        if (h.draws == 10) h.fps30 = true;
    };
    App::runPacing(change, change.clock());
    EXPECT_EQ(change.vsyncOffs, 0);
    EXPECT_NEAR(change.updates - 10, 2 * (change.draws - 10), 1);
}

} // namespace
