/*
 * Runs queued tasks on a set of worker threads and lets waiting threads help. pushTask puts a task
 * in a ring under a spin lock and bumps workWord; a worker pops it, runs it and bumps doneWord, on
 * which waitTask and waitAll sleep. Sleepers take a snapshot of the word before looking for work,
 * so a change in between ends their wait. Workers also measure how much awake time they lose, and
 * rankWorkers turns that into lanes, which limit the workers that may take certain tasks.
 * Processor pinning rests on one shared mask.
 */
#include "vek/scheduler.h"
#include "vek/affinity.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <stdexcept>

namespace vek {

namespace {

// The mask the process started with: captured before anything pins a thread.
cpu_set_t& initialMask()
{
    // Set up once, on the first call. If the system gives no usable mask, the first
    // hardware_concurrency() processors stand in, at least one, so the count is not zero and
    // processorId can divide by it.
    static cpu_set_t mask = [] {
        cpu_set_t m;
        CPU_ZERO(&m);
        if (sched_getaffinity(0, sizeof m, &m) != 0 || CPU_COUNT(&m) == 0) {
            CPU_ZERO(&m);
            unsigned n = std::thread::hardware_concurrency();
            for (unsigned i = 0; i < (n ? n : 1) && i < CPU_SETSIZE; ++i)
                CPU_SET(i, &m);
        }
        return m;
    }();
    return mask;
}

const bool maskCaptured = (initialMask(), true);

// The system number of the index-th processor we may use.
int processorId(int index)
{
    const cpu_set_t& m = initialMask();
    int count = CPU_COUNT(&m);
    // Wraps around in both directions: with processors {2, 3, 6} allowed, index 4 becomes 1 and
    // gives 3, while -1 becomes 2 and gives 6.
    index %= count;
    if (index < 0)
        index += count;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &m) && index-- == 0)
            return cpu;
    }
    return 0;
}

} // namespace

int processorCount()
{
    (void)maskCaptured;
    return CPU_COUNT(&initialMask());
}

bool pinThread(int processor)
{
    cpu_set_t m;
    CPU_ZERO(&m);
    CPU_SET(processorId(processor), &m);
    return pthread_setaffinity_np(pthread_self(), sizeof m, &m) == 0;
}

// Only a mask the system accepted replaces the shared one; later pins, restores and processor
// counts follow it. The call moves just the calling thread, so threads already running keep their
// masks.
bool useProcessors(const cpu_set_t& mask)
{
    if (CPU_COUNT(&mask) == 0 || sched_setaffinity(0, sizeof mask, &mask) != 0)
        return false;
    initialMask() = mask;
    return true;
}

bool restoreThreadAffinity()
{
    // sched_setaffinity(0) acts on the calling thread and is safe after fork.
    return sched_setaffinity(0, sizeof(cpu_set_t), &initialMask()) == 0;
}

std::thread startThread(std::function<void()> fn)
{
    // A new thread inherits its creator's mask, so one started from a pinned thread would stay on
    // that processor without the restore.
    return std::thread([fn = std::move(fn)] {
        restoreThreadAffinity();
        fn();
    });
}

namespace impl {

namespace {

// The worker index of the calling thread; -1 for any other thread.
thread_local int workerIndex = -1;

inline uint64_t bitOf(int index) { return index >= 0 && index < 64 ? uint64_t(1) << index : 0; }
// 64 lanes are handled apart because shifting a 64-bit value by 64 is undefined; 3 lanes give
// binary 111.
inline uint64_t maskBelow(int lanes) { return lanes >= 64 ? ~uint64_t(0) : (uint64_t(1) << lanes) - 1; }

long nowNanos()
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// How long a thread without work keeps its processor before it sleeps: long
// enough to catch the next batch of the same phase, short enough not to take
// a processor from anyone else between frames.
const long WORKER_SPIN_NS = 50000;
const long WAITER_SPIN_NS = 50000;
// While any task runs (a phase cut into batches), the gaps between batches
// are spun through up to this long: waking a sleeper costs more than a gap.
const long BUSY_SPIN_NS = 500000;
// How often an awake worker adds up its times.
const long AWAKE_LOOK_NS = 1000000;

long threadCpuNanos()
{
    timespec t;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return static_cast<long>(t.tv_sec) * 1000000000L + t.tv_nsec;
}

// A worker's stretch awake: opened when it wakes, closed before it sleeps and
// every AWAKE_LOOK_NS, when its wall and processor times go to its counts.
// The host's steal is not processor time either.
struct AwakeClock {
    TaskThread* self = nullptr;
    long wall = 0, cpu = 0;
    bool open = false;
};
thread_local AwakeClock awakeClock;

void openAwake()
{
    AwakeClock& c = awakeClock;
    if (!c.self)
        return;
    c.wall = nowNanos();
    c.cpu = threadCpuNanos();
    c.open = true;
}

void closeAwake()
{
    AwakeClock& c = awakeClock;
    if (!c.self || !c.open)
        return;
    // Read in the opposite order to openAwake, so the processor interval lies inside the wall
    // interval. A stretch of 1000000 ns with 900000 ns of processor time adds 100000 to lost.
    const long cpu = threadCpuNanos(), wall = nowNanos();
    const long awake = wall - c.wall;
    c.self->awake.fetch_add(awake, std::memory_order_relaxed);
    c.self->lost.fetch_add(std::max(0L, awake - (cpu - c.cpu)), std::memory_order_relaxed);
    c.open = false;
}

} // namespace

// Keeps a smoothed share of lost time per worker, in 1024ths, and moves a worker out above OUT and
// back in below IN. The order is rebuilt only when the number of workers or someone's in or out
// state changes, so a change in share alone does not reshuffle the lanes.
bool WorkerRanks::update(const long* awake, const long* lost, int n)
{
    bool changed = static_cast<int>(order_.size()) != n;
    if (changed) {
        share_.assign(static_cast<size_t>(n), 0);
        awake_.assign(static_cast<size_t>(n), 0);
        lost_.assign(static_cast<size_t>(n), 0);
        out_.assign(static_cast<size_t>(n), 0);
        strikes_.assign(static_cast<size_t>(n), 0);
    }
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        awake_[i] += std::max(0L, awake[i]);
        lost_[i] += std::max(0L, std::min(lost[i], awake[i]));
        long& s = share_[i];
        // Short stretches pile up until there is enough time for a ratio. An old share of 200 with
        // a quarter of the time lost becomes (200 + 256) / 2 = 228.
        if (awake_[i] >= SAMPLE_NS) {
            // Half the old share, half the new.
            s = (s + 1024 * lost_[i] / awake_[i]) / 2;
            awake_[i] = lost_[i] = 0;
            // Running freely in the lanes again: the next time out is short.
            if (!out_[i] && s < IN)
                strikes_[i] = 0;
        } else if (out_[i]) {
            // Each time out in a row twice as long, up to eight times.
            const long d = 64L << std::min(strikes_[i] - 1, 3);
            // Rounded up, so a positive share falls by at least 1 per call even when the worker is
            // not awake long enough to be sampled. With d = 64 a share of 100 drops by 2.
            s -= (s + d - 1) / d;
        }
        const char was = out_[i];
        if (!out_[i] && s > OUT) {
            out_[i] = 1;
            ++strikes_[i];
        } else if (out_[i] && s < IN) {
            out_[i] = 0;
        }
        changed = changed || out_[i] != was;
    }
    if (changed) {
        // The others in index order, then the busy ones, the least busy first.
        outs_ = static_cast<int>(std::count(out_.begin(), out_.end(), 1));
        order_.clear();
        for (int i = 0; i < n; ++i)
            if (!out_[static_cast<size_t>(i)])
                order_.push_back(i);
        const size_t in = order_.size();
        for (int i = 0; i < n; ++i)
            if (out_[static_cast<size_t>(i)])
                order_.push_back(i);
        std::stable_sort(order_.begin() + static_cast<std::ptrdiff_t>(in), order_.end(),
                         [&](int a, int b) { return share_[static_cast<size_t>(a)] < share_[static_cast<size_t>(b)]; });
    }
    return changed;
}

void SpinLock::lock()
{
    for (int spins = 0;; ++spins) {
        if (!flag.exchange(true, std::memory_order_acquire))
            return;
        while (flag.load(std::memory_order_relaxed)) {
            // The holder may have lost its processor: let it run.
            if (++spins > 200)
                sched_yield();
            else
                cpuRelax();
        }
    }
}

namespace {

// Spins while `word` is `seen`; false once it changed.
bool spinOn(const std::atomic<uint32_t>& word, uint32_t seen, long spinNanos, const std::atomic<int>* busy,
            long busyNanos, const std::atomic<long>* until)
{
    // Clock reads are cheap next to a sleep, but not free: look every 64 turns.
    const long start = nowNanos();
    for (unsigned i = 1;; ++i) {
        if (word.load(std::memory_order_acquire) != seen)
            return false;
        cpuRelax();
        if ((i & 63) == 0) {
            const long now = nowNanos(), spun = now - start;
            // Past spinNanos the spin goes on only while a task runs, and at most for busyNanos,
            // or until the announced time is reached. A null busy or until drops that extension.
            const bool phase = busy && spun < busyNanos && busy->load(std::memory_order_relaxed) > 0;
            const bool expected = until && now < until->load(std::memory_order_relaxed);
            if (spun >= spinNanos && !phase && !expected)
                return true;
        }
    }
}

} // namespace

void WakeWord::wait(uint32_t seen, long spinNanos, const std::atomic<int>* busy, long busyNanos,
                    const std::atomic<long>* until)
{
    if (!spinOn(word, seen, spinNanos, busy, busyNanos, until))
        return;
    // Announced before the last look at the word, while notify changes the word before it reads
    // sleepers: one of the two sees the other, so no wake is lost. The wait may also end early, so
    // callers check their condition again.
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    // The kernel compares the word with `seen` before sleeping: a change made
    // after our last look is never slept through.
    if (word.load(std::memory_order_seq_cst) == seen) {
        closeAwake();
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        openAwake();
    }
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void WakeWord::notify(int count)
{
    word.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) > 0)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void IdleWorkers::wait(TaskThread& self, uint32_t seen, long spinNanos, const std::atomic<int>* busy,
                       long busyNanos, const std::atomic<long>* until)
{
    // A spinner sees every change of the word: a notify wakes sleepers only
    // for the tasks that the spinners cannot take.
    spinning.fetch_add(1, std::memory_order_seq_cst);
    spinMask.fetch_or(bitOf(self.index), std::memory_order_seq_cst);
    const bool sleep = spinOn(word, seen, spinNanos, busy, busyNanos, until);
    if (!sleep) {
        spinMask.fetch_and(~bitOf(self.index), std::memory_order_seq_cst);
        spinning.fetch_sub(1, std::memory_order_seq_cst);
        return;
    }
    uint32_t mine;
    {
        std::lock_guard<SpinLock> guard(lock);
        spinMask.fetch_and(~bitOf(self.index), std::memory_order_seq_cst);
        spinning.fetch_sub(1, std::memory_order_seq_cst);
        // Counted before the last look: a notify after it finds us listed.
        sleeping.fetch_add(1, std::memory_order_seq_cst);
        if (word.load(std::memory_order_seq_cst) != seen) {
            sleeping.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        // Read under the lock and before listing: a notify that picks this worker raises
        // sleepWord, so the futex call below returns at once if that happens before it sleeps.
        mine = self.sleepWord.load(std::memory_order_relaxed);
        asleep.push_back(&self);
        self.listed = true;
    }
    closeAwake();
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&self.sleepWord), FUTEX_WAIT_PRIVATE, mine, nullptr, nullptr, 0);
    openAwake();
    TaskThread* next[2];
    {
        std::lock_guard<SpinLock> guard(lock);
        // The flag tells who ended the sleep: notify clears it and has already moved this worker
        // from the sleeping count to the waking one, so each branch undoes a different count.
        if (self.listed) {
            // Woken by something else than a notify: off the list.
            asleep.erase(std::find(asleep.begin(), asleep.end(), &self));
            self.listed = false;
            sleeping.fetch_sub(1, std::memory_order_relaxed);
        } else {
            waking.fetch_sub(1, std::memory_order_relaxed);
            wakeMask.fetch_and(~bitOf(self.index), std::memory_order_relaxed);
        }
        // Taken under the lock, woken after it: these are the sleepers this worker has to wake in
        // notify's tree. Skipping them would leave picked workers asleep though they are off the
        // list.
        next[0] = self.relay[0];
        next[1] = self.relay[1];
        self.relay[0] = self.relay[1] = nullptr;
    }
    for (TaskThread* t : next)
        if (t)
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&t->sleepWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Picks sleepers only for what the workers already awake cannot cover, and makes a single system
// call, since woken workers wake the rest. With count 5, no lanes, two spinning and one on its way
// up, two sleepers are picked. INT32_MAX skips the subtraction and takes every listed worker the
// lanes allow.
void IdleWorkers::notify(int count, int lanes)
{
    word.fetch_add(1, std::memory_order_seq_cst);
    if (sleeping.load(std::memory_order_seq_cst) == 0)
        return;
    // Those on their way up will see the word too.
    if (count != INT32_MAX) {
        if (lanes > 0)
            count -= __builtin_popcountll((spinMask.load(std::memory_order_seq_cst) |
                                           wakeMask.load(std::memory_order_seq_cst)) &
                                          below[std::min(lanes, 64)].load(std::memory_order_relaxed));
        else
            count -= spinning.load(std::memory_order_seq_cst) + waking.load(std::memory_order_seq_cst);
    }
    if (count <= 0)
        return;
    TaskThread* first;
    {
        std::lock_guard<SpinLock> guard(lock);
        // The latest asleep first, of the lanes when given.
        picked.clear();
        for (size_t i = asleep.size(); i-- > 0 && picked.size() < static_cast<size_t>(count);)
            if (lanes <= 0 || asleep[i]->lane.load(std::memory_order_relaxed) < lanes)
                picked.push_back(asleep[i]);
        const int n = static_cast<int>(picked.size());
        if (n == 0)
            return;
        // The i-th woken wakes the (2i+1)-th and (2i+2)-th.
        uint64_t woken = 0;
        // With five picked, 0 wakes 1 and 2, and 1 wakes 3 and 4. Every picked sleepWord is raised
        // here, before the first wake call, so a picked worker not yet in the kernel does not fall
        // asleep.
        for (int i = 0; i < n; ++i) {
            TaskThread* t = picked[static_cast<size_t>(i)];
            t->listed = false;
            t->relay[0] = 2 * i + 1 < n ? picked[static_cast<size_t>(2 * i + 1)] : nullptr;
            t->relay[1] = 2 * i + 2 < n ? picked[static_cast<size_t>(2 * i + 2)] : nullptr;
            t->sleepWord.fetch_add(1, std::memory_order_seq_cst);
            woken |= bitOf(t->index);
        }
        first = picked.front();
        asleep.erase(std::remove_if(asleep.begin(), asleep.end(), [](TaskThread* t) { return !t->listed; }),
                     asleep.end());
        sleeping.fetch_sub(n, std::memory_order_relaxed);
        waking.fetch_add(n, std::memory_order_relaxed);
        wakeMask.fetch_or(woken, std::memory_order_relaxed);
    }
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&first->sleepWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

TaskThread::TaskThread(Scheduler* s, int i, int p) : scheduler(s), index(i), processor(p), lane(i)
{
    thread = std::thread([this] { run(); });
}

TaskThread::~TaskThread()
{
    if (thread.joinable())
        thread.join();
}

// Settles the thread's affinity and identity, then takes and runs tasks until stop is set. An
// empty task from waitForTask is normal, after a wake that others answered first or during
// shutdown, and just leads to another look at stop.
void TaskThread::run()
{
    if (processor >= 0)
        pinThread(processor);
    else
        restoreThreadAffinity();
    workerIndex = index;
    awakeClock.self = this;
    openAwake();
    while (stop.load(std::memory_order_acquire) == 0) {
        TaskPtr task = scheduler->waitForTask(*this);
        if (task)
            scheduler->runTask(task);
        if (nowNanos() - awakeClock.wall >= AWAKE_LOOK_NS) {
            closeAwake();
            openAwake();
        }
    }
    awakeClock.self = nullptr;
}

} // namespace impl

std::atomic<Scheduler*> Scheduler::instance{nullptr};

// One scheduler at a time holds instance, and a second constructor throws. The caller counts as
// one of the threads: a threadCount of 4 starts 3 workers, with indexes 0 to 2 and, when pinned,
// processors 1 to 3.
Scheduler::Scheduler(int threadCount, bool pinCaller, bool pinWorkers)
{
    Scheduler* expected = nullptr;
    if (!instance.compare_exchange_strong(expected, this))
        throw std::runtime_error("Scheduler::Scheduler()");

    for (int l = 0; l <= 64; ++l)
        laneMasks[l].store(impl::maskBelow(l), std::memory_order_relaxed);
    try {
        // A power of two, kept by doubling, since positions are wrapped with size - 1 as a mask.
        ring.resize(64);
        if (pinCaller)
            pinThread(0);
        int n = threadCount > 0 ? threadCount : processorCount();
        for (int i = 1; i < n; ++i)
            workers.emplace_back(new impl::TaskThread(this, i - 1, pinWorkers ? i : -1));
    } catch (...) {
        // The destructor does not run when the constructor throws, so threads already started are
        // joined and instance is freed here.
        stopWorkers();
        instance.store(nullptr);
        throw;
    }
}

Scheduler::~Scheduler()
{
    stopWorkers();
    setAside();
}

void Scheduler::setAside()
{
    Scheduler* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

bool Scheduler::takeOver()
{
    Scheduler* expected = nullptr;
    return instance.compare_exchange_strong(expected, this) || expected == this;
}

// stop ends the workers' loops and stopping keeps waitForTask from going to sleep; the notify then
// wakes those asleep. A worker finishes the task in hand, but nothing here runs what is still
// queued.
void Scheduler::stopWorkers()
{
    {
        std::lock_guard<impl::SpinLock> lock(mutex);
        for (auto& w : workers)
            w->stop.store(1, std::memory_order_release);
        stopping = true;
        idleCount = 0;
    }
    workWord.notify(INT32_MAX);
    // A woken worker may still wake another: all are joined before any goes.
    for (auto& w : workers)
        if (w->thread.joinable())
            w->thread.join();
    workers.clear();
}

// The mutex must be held. done and error are reset so that a finished task can be queued again.
void Scheduler::enqueueLocked(const TaskPtr& task)
{
    task->done.store(false, std::memory_order_relaxed);
    task->error = nullptr;
    if (count == ring.size()) {
        std::vector<TaskPtr> bigger(ring.size() * 2);
        for (size_t i = 0; i < count; ++i)
            bigger[i] = std::move(ring[(head + i) & (ring.size() - 1)]);
        ring.swap(bigger);
        head = 0;
    }
    ring[(head + count) & (ring.size() - 1)] = task;
    ++count;
    if (task->owner != std::thread::id())
        ++ownedCount;
    if (task->lanes > 0)
        ++laneCount;
}

void Scheduler::pushTask(const TaskPtr& task)
{
    const bool owned = task->owner != std::thread::id();
    const int lanes = task->lanes;
    {
        std::lock_guard<impl::SpinLock> lock(mutex);
        enqueueLocked(task);
        idleCount = 0;
    }
    wake(1, owned, lanes);
}

void Scheduler::wakeWorkers(int count, int lanes)
{
    if (workers.empty() || count <= 0)
        return;
    // Tells workers before the word changes that tasks are coming, so those in the lanes spin on
    // for up to BUSY_SPIN_NS instead of sleeping.
    expectUntil.store(impl::nowNanos() + impl::BUSY_SPIN_NS, std::memory_order_relaxed);
    expectLanes.store(lanes, std::memory_order_relaxed);
    workWord.notify(count, lanes);
}

// An owned task can be taken by one thread only, and the notify cannot single that thread out, so
// all workers are woken. doneWord changes too, because threads in waitTask and waitAll also run
// tasks.
void Scheduler::wake(int n, bool owned, int lanes)
{
    const int workerCount = static_cast<int>(workers.size());
    if (lanes >= workerCount)
        lanes = 0;
    if (workerCount > 0)
        workWord.notify(owned || (n >= workerCount && lanes <= 0) ? INT32_MAX : n, owned ? 0 : lanes);
    doneWord.notify(INT32_MAX);
}

// Takes the oldest task this thread may run; the mutex must be held. Tasks owned by another thread
// are skipped, and so are, for a worker, tasks whose lanes it is outside; other threads ignore
// lanes. When no such restriction can apply, the scan is left out and the head is taken.
TaskPtr Scheduler::popLocked()
{
    const size_t mask = ring.size() - 1;
    size_t i = 0;
    const int me = impl::workerIndex;
    if (ownedCount || (laneCount && me >= 0)) {
        const std::thread::id self = std::this_thread::get_id();
        for (; i < count; ++i) {
            const Task& t = *ring[(head + i) & mask];
            if ((t.owner == std::thread::id() || t.owner == self) &&
                (t.lanes <= 0 || me < 0 || inLanes(*workers[static_cast<size_t>(me)], t.lanes)))
                break;
        }
    }
    if (count == 0 || i == count)
        return TaskPtr();
    TaskPtr task = std::move(ring[(head + i) & mask]);
    if (task->owner != std::thread::id())
        --ownedCount;
    if (task->lanes > 0)
        --laneCount;
    // Close the gap: the older entries move up by one.
    for (; i > 0; --i)
        ring[(head + i) & mask] = std::move(ring[(head + i - 1) & mask]);
    // With head 10 and i = 2, the entries at 10 and 11 have moved to 11 and 12, so the free slot
    // is the head and the order is kept.
    head = (head + 1) & mask;
    --count;
    // Counted under the mutex, so waitAll cannot find the ring empty and running at 0 while a
    // taken task has yet to run.
    running.fetch_add(1, std::memory_order_relaxed);
    return task;
}

int Scheduler::currentLane()
{
    const impl::TaskThread* self = impl::awakeClock.self;
    return self ? self->lane.load(std::memory_order_relaxed) : -1;
}

bool Scheduler::inLanes(const impl::TaskThread& self, int lanes)
{
    return lanes <= 0 || self.lane.load(std::memory_order_relaxed) < lanes;
}

void Scheduler::rankWorkers()
{
    // The first 64 workers are ranked; any beyond keep their index.
    const int n = std::min(64, getWorkerCount());
    if (n == 0)
        return;
    long awake[64] = {}, lost[64] = {};
    for (int i = 0; i < n; ++i) {
        impl::TaskThread& w = *workers[static_cast<size_t>(i)];
        const long a = w.awake.load(std::memory_order_relaxed), l = w.lost.load(std::memory_order_relaxed);
        awake[i] = a - w.seenAwake;
        lost[i] = l - w.seenLost;
        w.seenAwake = a;
        w.seenLost = l;
    }
    if (!ranks.update(awake, lost, n))
        return;
    const std::vector<int>& order = ranks.order();
    uint64_t mask = 0;
    for (int l = 0; l < n; ++l) {
        const int w = order[static_cast<size_t>(l)];
        workers[static_cast<size_t>(w)]->lane.store(l, std::memory_order_relaxed);
        // Stored before worker w is added, so laneMasks[l] covers lanes 0 to l - 1: for the order
        // 0, 2, 1, laneMasks[2] is binary 101.
        laneMasks[l].store(mask, std::memory_order_relaxed);
        mask |= impl::bitOf(w);
    }
    for (int l = n; l <= 64; ++l)
        laneMasks[l].store(mask | (impl::maskBelow(l) & ~impl::maskBelow(n)), std::memory_order_relaxed);
}

TaskPtr Scheduler::popTask()
{
    std::lock_guard<impl::SpinLock> lock(mutex);
    return popLocked();
}

TaskPtr Scheduler::waitForTask(impl::TaskThread& self)
{
    // Taken before the queue is searched: a push after the search changes the word, and the wait
    // returns at once.
    const uint32_t seen = workWord.snapshot();
    {
        std::lock_guard<impl::SpinLock> lock(mutex);
        TaskPtr task = popLocked();
        if (task || stopping)
            return task;
        ++idleCount;
    }
    // Outside the lanes of the tasks on their way: no longer than any idle spin.
    const int lanes = expectLanes.load(std::memory_order_relaxed);
    const bool outside = !inLanes(self, lanes);
    workWord.wait(self, seen, impl::WORKER_SPIN_NS, outside ? nullptr : &running, impl::BUSY_SPIN_NS,
                  outside ? nullptr : &expectUntil);
    return popTask();
}

// Expects a task from popLocked, which raised running. An exception is kept in the task rather
// than ending the worker. done is released after error is written, so a waiter that sees done also
// sees error, and doneWord changes last, when done and running are up to date.
void Scheduler::runTask(const TaskPtr& task)
{
    try {
        task->exec();
    } catch (...) {
        task->error = std::current_exception();
    }
    task->done.store(true, std::memory_order_release);
    running.fetch_sub(1, std::memory_order_release);
    doneWord.notify(INT32_MAX);
}

// Rather than only block, the waiting thread runs whatever tasks it may take, so unrelated tasks
// can run inside this call. A stored exception is rethrown here and cleared, so a later wait on
// the same task does not throw it again.
void Scheduler::waitTask(Task& task)
{
    for (;;) {
        const uint32_t seen = doneWord.snapshot();
        if (task.done.load(std::memory_order_acquire))
            break;
        TaskPtr t = popTask();
        if (t)
            runTask(t);
        else
            doneWord.wait(seen, impl::WAITER_SPIN_NS, &running, impl::BUSY_SPIN_NS);
    }
    if (task.error) {
        std::exception_ptr e = task.error;
        task.error = nullptr;
        std::rethrow_exception(e);
    }
}

// Returns when the ring is empty and no taken task is still running, both checked under the mutex.
// Called from inside a task it would not return, since that task keeps running above 0. Exceptions
// stay in their tasks.
void Scheduler::waitAll()
{
    for (;;) {
        const uint32_t seen = doneWord.snapshot();
        TaskPtr t;
        {
            std::lock_guard<impl::SpinLock> lock(mutex);
            if (count == 0 && running.load(std::memory_order_acquire) == 0)
                return;
            t = popLocked();
        }
        if (t)
            runTask(t);
        else
            doneWord.wait(seen, impl::WAITER_SPIN_NS);
    }
}

} // namespace vek
