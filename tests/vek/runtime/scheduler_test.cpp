#include "vek/scheduler.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;

struct FnTask : vek::Task {
    explicit FnTask(std::function<void()> f) : fn(std::move(f)) {}
    void exec() override { fn(); }
    std::function<void()> fn;
};

vek::TaskPtr task(std::function<void()> f) { return std::make_shared<FnTask>(std::move(f)); }

std::vector<int> cpusOf(const cpu_set_t& m)
{
    std::vector<int> v;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &m)) v.push_back(c);
    return v;
}

std::vector<int> threadCpus()
{
    cpu_set_t m;
    CPU_ZERO(&m);
    pthread_getaffinity_np(pthread_self(), sizeof m, &m);
    return cpusOf(m);
}

// The test process's own mask, read before any scheduler pins the main thread.
const std::vector<int> allowedCpus = [] {
    cpu_set_t m;
    CPU_ZERO(&m);
    sched_getaffinity(0, sizeof m, &m);
    return cpusOf(m);
}();

// Gives the main thread its mask back after a test that pinned it.
struct Unpin {
    ~Unpin() { vek::restoreThreadAffinity(); }
};

// Each task adds its index to its own slot, so a task run twice, skipped,
// or read before it finished shows up as a wrong slot.
struct SlotTask : vek::Task {
    SlotTask(std::vector<long>& s, int i) : slots(s), index(i) {}
    void exec() override { slots[index] += index; }
    std::vector<long>& slots;
    int index;
};

enum class Wait { EachTask, Batches, All, Nested };

struct StressCase {
    int threads;
    Wait wait;
};

class SchedulerStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(SchedulerStress, EveryTaskRunsOnceAndItsResultIsVisible)
{
    Unpin unpin;
    const int count = 100000;
    const StressCase c = GetParam();
    vek::Scheduler s(c.threads);
    ASSERT_EQ(s.getThreadCount(), c.threads);
    std::vector<long> slots(count, 0);
    std::vector<vek::TaskPtr> tasks;
    for (int i = 0; i < count; ++i)
        tasks.push_back(std::make_shared<SlotTask>(slots, i));

    switch (c.wait) {
    case Wait::EachTask:
        for (auto& t : tasks) s.pushTask(t);
        for (auto& t : tasks) s.waitTask(t);
        break;
    case Wait::Batches: // slices of 300, as the game cuts its object work
        for (int i = 0; i < count; i += 300) {
            auto first = tasks.begin() + i, last = tasks.begin() + std::min(count, i + 300);
            s.pushTasks(first, last);
            s.waitTasks(first, last);
        }
        break;
    case Wait::All:
        s.pushTasks(tasks);
        s.waitAll();
        break;
    case Wait::Nested: { // a task that fans out and waits on a worker
        std::vector<vek::TaskPtr> parents;
        for (int p = 0; p < 10; ++p) {
            auto first = tasks.begin() + p * (count / 10), last = first + count / 10;
            parents.push_back(task([&s, first, last] {
                s.pushTasks(first, last);
                s.waitTasks(first, last);
            }));
        }
        s.pushTasks(parents);
        s.waitTasks(parents);
        break;
    }
    }
    for (auto& t : tasks) ASSERT_TRUE(t->isDone());
    for (int i = 0; i < count; ++i) ASSERT_EQ(slots[i], i) << "task " << i;
}

std::string stressName(const ::testing::TestParamInfo<StressCase>& i)
{
    static const char* const names[] = {"EachTask", "Batches", "All", "Nested"};
    return std::to_string(i.param.threads) + "threads_" + names[static_cast<int>(i.param.wait)];
}

INSTANTIATE_TEST_SUITE_P(Threads, SchedulerStress,
                         ::testing::Values(StressCase{1, Wait::EachTask}, StressCase{1, Wait::Batches},
                                           StressCase{1, Wait::All}, StressCase{1, Wait::Nested},
                                           StressCase{2, Wait::EachTask}, StressCase{2, Wait::Batches},
                                           StressCase{2, Wait::All}, StressCase{2, Wait::Nested},
                                           StressCase{8, Wait::EachTask}, StressCase{8, Wait::Batches},
                                           StressCase{8, Wait::All}, StressCase{8, Wait::Nested}),
                         stressName);

TEST(Scheduler, OneInstanceAtATime)
{
    Unpin unpin;
    {
        vek::Scheduler first(2);
        EXPECT_EQ(vek::Scheduler::instance.load(), &first);
        try {
            vek::Scheduler second(2);
            FAIL() << "second scheduler constructed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Scheduler::Scheduler()");
        }
        EXPECT_EQ(vek::Scheduler::instance.load(), &first);
        auto t = task([] {});
        first.pushTask(t);
        first.waitTask(t); // the first one still works
    }
    EXPECT_EQ(vek::Scheduler::instance.load(), nullptr);
    vek::Scheduler again(1);
    EXPECT_EQ(vek::Scheduler::instance.load(), &again);
}

TEST(Scheduler, SetAsideSchedulersTakeTurnsAsTheLiveOne)
{
    Unpin unpin;
    vek::Scheduler a(2, false);
    a.setAside();
    EXPECT_EQ(vek::Scheduler::instance.load(), nullptr);
    vek::Scheduler b(3, false);
    EXPECT_FALSE(a.takeOver()); // b is live
    EXPECT_TRUE(b.takeOver());  // already
    a.setAside();               // not the live one: no change
    EXPECT_EQ(vek::Scheduler::instance.load(), &b);
    b.setAside();
    ASSERT_TRUE(a.takeOver());
    EXPECT_EQ(vek::Scheduler::instance.load(), &a);
    // The one set aside still runs its tasks when called on.
    int ran = 0;
    auto t = task([&] { ++ran; });
    b.pushTask(t);
    b.waitTask(t);
    EXPECT_EQ(ran, 1);
    {
        vek::Scheduler* live = &a;
        a.setAside();
        ASSERT_TRUE(b.takeOver());
        EXPECT_NE(vek::Scheduler::instance.load(), live);
    }
}

TEST(Scheduler, ZeroOrNegativeCountMeansOneRunnerPerProcessor)
{
    Unpin unpin;
    EXPECT_EQ(vek::processorCount(), static_cast<int>(allowedCpus.size()));
    for (int n : {0, -3}) {
        vek::Scheduler s(n);
        EXPECT_EQ(s.getThreadCount(), vek::processorCount());
    }
}

TEST(Scheduler, SingleThreadRunsEverythingOnTheCaller)
{
    Unpin unpin;
    vek::Scheduler s(1);
    EXPECT_EQ(s.getWorkerCount(), 0);
    const auto self = std::this_thread::get_id();
    int ranElsewhere = 0, ran = 0;
    std::vector<vek::TaskPtr> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(task([&] {
            ++ran;
            if (std::this_thread::get_id() != self) ++ranElsewhere;
        }));
    s.pushTasks(tasks);
    EXPECT_FALSE(tasks[0]->isDone());

    // Waiting for a task that is done already runs nothing.
    auto idle = task([] {});
    s.waitTask(idle);
    EXPECT_EQ(ran, 0);

    s.waitTask(tasks[4]); // runs the queue in order up to the awaited task
    EXPECT_EQ(ran, 5);
    s.waitAll();
    EXPECT_EQ(ran, 10);
    EXPECT_EQ(ranElsewhere, 0);
}

TEST(Scheduler, OwnedTasksRunOnlyOnTheirOwner)
{
    Unpin unpin;
    vek::Scheduler s(8);
    const auto self = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    std::vector<vek::TaskPtr> tasks;
    for (int i = 0; i < 200; ++i) {
        auto t = task([&] {
            if (std::this_thread::get_id() != self) ++elsewhere;
        });
        t->owner = self;
        tasks.push_back(t);
    }
    s.pushTasks(tasks);
    std::this_thread::sleep_for(20ms); // workers see them and must leave them
    s.waitTasks(tasks);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(Scheduler, WaitAllWaitsForARunningTask)
{
    Unpin unpin;
    vek::Scheduler s(3);
    std::atomic<bool> started{false};
    bool finished = false;
    auto slow = task([&] {
        started = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    s.pushTask(slow);
    while (!started) std::this_thread::yield(); // a worker has taken it
    s.waitAll();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(slow->isDone());
}

TEST(Scheduler, TaskExceptionIsRethrownByWaitTask)
{
    Unpin unpin;
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        vek::Scheduler s(threads);
        auto bad = task([] { throw std::runtime_error("boom"); });
        s.pushTask(bad);
        if (threads > 1) // let the worker run it, not the waiter
            while (!bad->isDone()) std::this_thread::yield();
        try {
            s.waitTask(bad);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "boom");
        }
        EXPECT_TRUE(bad->isDone());
        // Reported once; the scheduler keeps working.
        s.waitTask(bad);
        int ran = 0;
        auto good = task([&] { ++ran; });
        s.pushTask(good);
        s.waitTask(good);
        EXPECT_EQ(ran, 1);
    }
}

TEST(Scheduler, WorkersArePinnedAndOtherThreadsAreNot)
{
    Unpin unpin;
    const int p = static_cast<int>(allowedCpus.size());
    vek::Scheduler s(8);
    ASSERT_EQ(s.getWorkerCount(), 7);

    // Seven tasks that hold their worker until all seven are held, so each
    // worker reports once. The main thread only polls.
    std::mutex m;
    std::vector<std::vector<int>> reported;
    std::atomic<int> arrived{0};
    std::vector<vek::TaskPtr> tasks;
    for (int i = 0; i < 7; ++i)
        tasks.push_back(task([&] {
            {
                std::lock_guard<std::mutex> lock(m);
                reported.push_back(threadCpus());
            }
            ++arrived;
            auto until = std::chrono::steady_clock::now() + 10s;
            while (arrived < 7 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }));
    s.pushTasks(tasks);
    for (auto& t : tasks)
        while (!t->isDone()) std::this_thread::sleep_for(1ms);

    std::vector<std::vector<int>> expected;
    for (int i = 1; i <= 7; ++i) expected.push_back({allowedCpus[i % p]});
    std::sort(expected.begin(), expected.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(threadCpus(), std::vector<int>{allowedCpus[0]});

    // A thread started from the pinned main thread gets the full mask back.
    std::vector<int> childCpus;
    vek::startThread([&] { childCpus = threadCpus(); }).join();
    EXPECT_EQ(childCpus, allowedCpus);
    if (p > 1) {
        EXPECT_GT(childCpus.size(), 1u);
    }

    // So does a forked child that restores it before it runs anything.
    pid_t pid = fork();
    if (pid == 0) {
        vek::restoreThreadAffinity();
        cpu_set_t mask;
        CPU_ZERO(&mask);
        sched_getaffinity(0, sizeof mask, &mask);
        _exit(CPU_COUNT(&mask) == p ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The state letter of every thread of this process but the caller.
std::vector<char> otherThreadStates()
{
    std::vector<char> states;
    const std::string self = std::to_string(static_cast<long>(syscall(SYS_gettid)));
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return states;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == ".." || name == self)
            continue;
        std::ifstream f("/proc/self/task/" + name + "/stat");
        std::string line;
        std::getline(f, line);
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size())
            states.push_back(line[close + 2]);
    }
    closedir(dir);
    return states;
}

// True once every other thread of the process sleeps at the same moment.
bool othersFallAsleep(size_t atLeast)
{
    for (int i = 0; i < 10000; ++i) {
        const std::vector<char> st = otherThreadStates();
        if (st.size() >= atLeast && std::count(st.begin(), st.end(), 'S') == static_cast<long>(st.size()))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(Scheduler, IdleWorkersAndWaitersSleepAndABatchWakesThem)
{
    Unpin unpin;
    vek::Scheduler s(4, false);
    for (int round = 0; round < 3; ++round) {
        // Without work every worker ends up asleep in the kernel, not spinning,
        // also when they were told that tasks would come and none came.
        if (round == 1)
            s.wakeWorkers();
        ASSERT_TRUE(othersFallAsleep(3)) << "round " << round;
        // One batch wakes them all: three tasks that each wait for the other
        // two can only finish on three threads at once; the caller polls.
        std::atomic<int> arrived{0};
        std::vector<vek::TaskPtr> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(task([&] {
                ++arrived;
                while (arrived < 3)
                    std::this_thread::yield();
            }));
        s.pushTasks(tasks);
        for (auto& t : tasks)
            while (!t->isDone())
                std::this_thread::sleep_for(1ms);
        EXPECT_EQ(arrived.load(), 3);
    }

    // A thread waiting for a task that runs long elsewhere sleeps too, and
    // wakes when it is done.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> started{false};
    auto slow = task([&] {
        started = true;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    });
    s.pushTask(slow);
    while (!started)
        std::this_thread::sleep_for(1ms); // a worker has it
    std::thread waiter([&] { s.waitTask(slow); });
    EXPECT_TRUE(othersFallAsleep(4));
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    waiter.join();
    EXPECT_TRUE(slow->isDone());
}

// A push to sleeping workers wakes the one that fell asleep last (its cache
// holds the last batch), and a wake for one task wakes one worker.
TEST(Scheduler, APushWakesTheLatestSleeperAndNoMore)
{
    Unpin unpin;
    vek::Scheduler s(8, false);
    std::thread::id last;
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(othersFallAsleep(7)) << "round " << round;
        std::thread::id ran;
        auto t = task([&] { ran = std::this_thread::get_id(); });
        s.pushTask(t);
        while (!t->isDone())
            std::this_thread::sleep_for(100us);
        if (round > 0) {
            EXPECT_EQ(ran, last) << "round " << round;
        }
        last = ran;
    }
    ASSERT_TRUE(othersFallAsleep(7));
    s.wakeWorkers(1);
    size_t most = 0;
    for (int i = 0; i < 50; ++i) {
        const std::vector<char> st = otherThreadStates();
        most = std::max<size_t>(most, static_cast<size_t>(st.size() - std::count(st.begin(), st.end(), 'S')));
    }
    EXPECT_LE(most, 1u);
}

// Runs k tasks that each wait for all k (up to a hang budget), so they end
// only once k workers are up at once; returns how many arrived.
int runTogether(vek::Scheduler& s, int k) {
    std::atomic<int> arrived{0};
    std::vector<vek::TaskPtr> tasks;
    for (int i = 0; i < k; ++i)
        tasks.push_back(task([&] {
            ++arrived;
            auto until = std::chrono::steady_clock::now() + 10s;
            while (arrived < k && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }));
    s.pushTasks(tasks);
    for (auto& t : tasks)
        while (!t->isDone())
            std::this_thread::sleep_for(100us);
    return arrived;
}

// The notifier wakes one sleeper and the woken wake the rest: k tasks that
// each wait for all k can only finish once k workers are up at once.
TEST(Scheduler, AWakeForSeveralTasksReachesThatManySleepers)
{
    Unpin unpin;
    vek::Scheduler s(8, false);
    for (int k : {2, 3, 6, 7}) {
        ASSERT_TRUE(othersFallAsleep(7)) << k << " tasks";
        EXPECT_EQ(runTogether(s, k), k);
    }
    ASSERT_TRUE(othersFallAsleep(7));
}

// Tasks with lanes run only on the workers of index below them (pinned to
// the caller's next processors), whether those spin or sleep and the others
// spin beside them: two that wait for each other need both up at once.
TEST(Scheduler, TasksWithLanesRunOnlyOnTheirWorkers)
{
    if (allowedCpus.size() < 7)
        GTEST_SKIP() << "needs 7 processors";
    Unpin unpin;
    vek::Scheduler s(8, false);
    const std::vector<int> lane0{allowedCpus[1]}, lane1{allowedCpus[2]};
    for (int round = 0; round < 8; ++round) {
        if (round % 2)
            ASSERT_TRUE(othersFallAsleep(7)) << "round " << round;
        else
            s.wakeWorkers();
        std::atomic<int> arrived{0};
        std::vector<std::vector<int>> where(2);
        std::vector<vek::TaskPtr> tasks;
        for (int i = 0; i < 2; ++i) {
            tasks.push_back(task([&, i] {
                where[static_cast<size_t>(i)] = threadCpus();
                ++arrived;
                auto until = std::chrono::steady_clock::now() + 10s;
                while (arrived < 2 && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }));
            tasks.back()->lanes = 2;
        }
        if (round % 2 == 0)
            s.wakeWorkers(2, 2);
        s.pushTasks(tasks);
        for (auto& t : tasks)
            while (!t->isDone())
                std::this_thread::sleep_for(100us);
        EXPECT_EQ(arrived.load(), 2) << "round " << round;
        for (const auto& w : where)
            EXPECT_TRUE(w == lane0 || w == lane1) << "round " << round << ": on " << (w.empty() ? -1 : w[0]);
    }
}

// Frames fed to the ranks, each a sample long for the workers awake.
struct RankFrames {
    vek::impl::WorkerRanks ranks;
    // Frames until the order changes (-1: not within `limit`), each worker
    // fed awake[i] and lost[i] (as shares of a sample) a frame.
    int until(const std::vector<double>& awake, const std::vector<double>& lost, int limit)
    {
        const long sample = vek::impl::WorkerRanks::SAMPLE_NS;
        std::vector<long> a, l;
        for (size_t i = 0; i < awake.size(); ++i) {
            a.push_back(static_cast<long>(awake[i] * sample));
            l.push_back(static_cast<long>(lost[i] * sample));
        }
        for (int f = 1; f <= limit; ++f)
            if (ranks.update(a.data(), l.data(), static_cast<int>(a.size())))
                return f;
        return -1;
    }
};

TEST(WorkerRanks, AWorkerLosingItsProcessorGoesLastUntilItStops)
{
    RankFrames r;
    const std::vector<double> awake(4, 1.0), none(4, 0.0);
    // The first call sets the order up.
    EXPECT_EQ(r.until(awake, none, 1), 1);
    EXPECT_EQ(r.ranks.order(), (std::vector<int>{0, 1, 2, 3}));
    // Some loss everywhere, more on one, a burst on another: no change.
    EXPECT_EQ(r.until(awake, {0.05, 0.2, 0.1, 0.0}, 40), -1);
    EXPECT_EQ(r.until(awake, {0.05, 0.2, 0.45, 0.0}, 1), -1);
    // Half of worker 1's time lost: out within two frames.
    const int out = r.until(awake, {0.0, 0.5, 0.0, 0.0}, 40);
    EXPECT_TRUE(out == 1 || out == 2) << out;
    EXPECT_EQ(r.ranks.order(), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_TRUE(r.ranks.isOut(1));
    EXPECT_EQ(r.ranks.outCount(), 1);
    // Out of the lanes it sleeps: tried again later, not at once; still busy
    // there, out again, and tried again later still.
    const std::vector<double> asleep{1.0, 0.0, 1.0, 1.0};
    const int back = r.until(asleep, none, 400);
    EXPECT_GT(back, 30);
    EXPECT_EQ(r.ranks.order(), (std::vector<int>{0, 1, 2, 3}));
    const int again = r.until(awake, {0.0, 0.5, 0.0, 0.0}, 40);
    EXPECT_TRUE(again == 1 || again == 2) << again;
    EXPECT_GT(r.until(asleep, none, 2000), 3 * back / 2);
    EXPECT_GT(r.until(awake, {0.0, 0.5, 0.0, 0.0}, 40), 0);
    // Running freely: back within a few frames, and next time out briefly.
    const int freed = r.until(awake, none, 40);
    EXPECT_GT(freed, 0);
    EXPECT_LE(freed, 3);
    EXPECT_EQ(r.until(awake, none, 1), -1);
    EXPECT_GT(r.until(awake, {0.0, 0.5, 0.0, 0.0}, 40), 0);
    EXPECT_LE(r.until(asleep, none, 400), back + 10);
    // Less than a sample awake is judged once the sample is full.
    EXPECT_EQ(r.until({0.25, 0.25, 0.25, 0.25}, {0.0, 0.0, 0.25, 0.0}, 40), 4);
    EXPECT_TRUE(r.ranks.isOut(2));
    // All busy: the least busy first.
    for (int f = 0; f < 8; ++f)
        r.until(awake, {0.6, 0.5, 0.9, 0.6}, 1);
    EXPECT_EQ(r.ranks.outCount(), 4);
    EXPECT_EQ(r.ranks.order(), (std::vector<int>{1, 0, 3, 2}));
}

TEST(Scheduler, UnpinnedCallerKeepsItsMaskUntilPinned)
{
    Unpin unpin;
    vek::Scheduler s(2, false);
    EXPECT_EQ(threadCpus(), allowedCpus);
    EXPECT_TRUE(vek::pinThread(0));
    EXPECT_EQ(threadCpus(), std::vector<int>{allowedCpus[0]});
}

} // namespace
