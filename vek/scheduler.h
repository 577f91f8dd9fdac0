#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

// A unit of work. `done` is true while the task is not queued and after it
// has run; a push clears it, whoever runs the task sets it after exec().
class Task {
public:
    Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    virtual ~Task() = default;

    virtual void exec() = 0;

    bool isDone() const { return done.load(std::memory_order_acquire); }

    std::atomic<bool> done{true};
    // When set, only that thread may take the task from the queue.
    std::thread::id owner;
    // Above 0: of the workers only those of lane below it take the task
    // (a thread waiting for tasks takes any). A worker's lane is its index
    // unless its processor is busy with others (see Scheduler::rankWorkers).
    int lanes = 0;

private:
    friend class Scheduler;
    // What exec() threw; rethrown by Scheduler::waitTask.
    std::exception_ptr error;
};

typedef std::shared_ptr<Task> TaskPtr;

class Scheduler;

namespace impl {

// A spin-wait's pause.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Test-and-test-and-set lock for the queue: its holds are a few instructions,
// too short for a kernel sleep.
class SpinLock {
public:
    void lock();
    bool try_lock() { return !flag.load(std::memory_order_relaxed) && !flag.exchange(true, std::memory_order_acquire); }
    void unlock() { flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag{false};
};

// A word that sleepers wait on until it changes: spin a little, then sleep in
// the kernel (a futex) without using a processor. notify() changes the word and
// wakes up to `count` sleepers in one call.
class WakeWord {
public:
    uint32_t snapshot() const { return word.load(std::memory_order_seq_cst); }
    // Returns once the word differs from `seen` (or spuriously). Spins for
    // spinNanos, and on up to busyNanos while `busy` counts running tasks:
    // the next batch of the same phase is on its way then.
    // It also spins on while the steady clock (nanoseconds) is before `until`.
    void wait(uint32_t seen, long spinNanos, const std::atomic<int>* busy = nullptr, long busyNanos = 0,
              const std::atomic<long>* until = nullptr);
    void notify(int count);

private:
    std::atomic<uint32_t> word{0};
    std::atomic<int> sleepers{0};
};

class TaskThread;

// Which workers' processors are busy with other threads (or taken by the
// host), from the share of their awake time they were not running: a worker
// that loses its processor while it holds a slice stalls the whole batch.
// The busy ones get the last lanes; one that was out of the lanes long
// enough is tried again.
class WorkerRanks {
public:
    // Per worker (count n), since the last call: nanoseconds awake (running
    // or spinning, not asleep) and of them not on a processor. True when
    // the order changed.
    bool update(const long* awake, const long* lost, int n);
    // The workers by lane.
    const std::vector<int>& order() const { return order_; }
    bool isOut(int worker) const { return worker < static_cast<int>(out_.size()) && out_[worker]; }
    int outCount() const { return outs_; }
    // Lost shares (of 1024): past OUT a worker goes last, under IN it comes
    // back. A share is judged on SAMPLE_NS of awake time or more; an out
    // worker's share shrinks by a 64th each call without a judgement, less
    // each time it goes out again before it ran freely.
    static const long OUT = 300, IN = 100;
    static const long SAMPLE_NS = 8000000;

private:
    std::vector<long> share_, awake_, lost_;
    std::vector<char> out_;
    std::vector<int> strikes_;
    std::vector<int> order_;
    int outs_ = 0;
};

// The workers' word: spinning workers watch it; a worker that sleeps sleeps on
// a word of its own, and a notify for n tasks wakes the n that fell asleep
// last: their caches hold the lines of the latest batches. The notifier wakes
// the first of them only, each woken one up to two more (a wake costs the
// waker several microseconds on a virtual machine).
class IdleWorkers {
public:
    // below[l]: the workers of lane below l, as bits of their indices.
    explicit IdleWorkers(const std::atomic<uint64_t>* below) : below(below) {}
    uint32_t snapshot() const { return word.load(std::memory_order_seq_cst); }
    // As WakeWord::wait, for the worker `self`.
    void wait(TaskThread& self, uint32_t seen, long spinNanos, const std::atomic<int>* busy, long busyNanos,
              const std::atomic<long>* until);
    // With lanes > 0, only workers of lane below it are woken for the tasks.
    void notify(int count, int lanes = 0);

private:
    const std::atomic<uint64_t>* below;
    std::atomic<uint32_t> word{0};
    std::atomic<int> sleeping{0};
    // Workers (index below 64) spinning, and woken by a notify and not yet up.
    std::atomic<uint64_t> spinMask{0}, wakeMask{0};
    std::atomic<int> spinning{0};
    // Taken off the list by a notify and not yet back from their sleep.
    std::atomic<int> waking{0};
    SpinLock lock;
    std::vector<TaskThread*> asleep; // latest last
    std::vector<TaskThread*> picked; // a notify's, first woken first
};

class alignas(64) TaskThread {
public:
    // processor < 0: not pinned.
    TaskThread(Scheduler* scheduler, int index, int processor);
    ~TaskThread(); // joins
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void run();

    // Its time awake and the part of it off its processor (ns, so far).
    std::atomic<long> awake{0}, lost{0};

private:
    friend class vek::Scheduler;
    friend class IdleWorkers;
    Scheduler* scheduler;
    std::atomic<int> stop{0};
    // Its sleep: the word it sleeps on, whether it is in the sleepers' list
    // (guarded by that list's lock).
    std::atomic<uint32_t> sleepWord{0};
    bool listed = false;
    // Whom it wakes once woken (guarded by the list's lock).
    TaskThread* relay[2] = {nullptr, nullptr};
    int index; // among the workers, from 0
    int processor;
    // Its lane (see Task::lanes).
    std::atomic<int> lane;
    // The scheduler's last look at awake and lost.
    long seenAwake = 0, seenLost = 0;
    std::thread thread;
};

} // namespace impl

// Number of processors this process may run on.
int processorCount();
// Confines the calling thread to processor index `processor` modulo
// processorCount(). False when the system refuses.
bool pinThread(int processor);
// Gives the calling thread (or a freshly forked child) back the processor
// mask the process started with. Linux threads and processes inherit the
// mask of their creator, so every thread or child started after pinning
// calls this first.
bool restoreThreadAffinity();
// Starts a thread that runs `fn` with the process's original processor mask.
std::thread startThread(std::function<void()> fn);

// Process-wide task scheduler: one FIFO queue served by threadCount - 1
// pinned worker threads and by whoever waits for a task. Threads without work
// spin for a few microseconds, then sleep until a push (or, for a waiter, a
// finished task) wakes them.
class Scheduler {
public:
    // threadCount <= 0: one runner per processor. pinCaller: confine the
    // calling thread to processor 0 now (pass false to pin it later with
    // pinThread(0), once libraries have started their own threads).
    // pinWorkers: each worker on a processor of its own, else the workers
    // run wherever the system puts them.
    explicit Scheduler(int threadCount, bool pinCaller = true, bool pinWorkers = true);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The live scheduler, or null.
    static std::atomic<Scheduler*> instance;
    // Several may exist while all but one are set aside (a benchmark that
    // switches thread counts): setAside() leaves `instance` empty if it was
    // this one, takeOver() makes this one live (false while another is).
    void setAside();
    bool takeOver();

    void pushTask(const TaskPtr& task);
    // Tasks are on their way: up to `count` idle workers wake now and spin for
    // them a while instead of being woken from their sleep by the push; with
    // lanes > 0 only workers of lane below it (those that will take them).
    void wakeWorkers(int count = INT32_MAX, int lanes = 0);
    TaskPtr popTask();
    TaskPtr waitForTask(impl::TaskThread& self);

    // Runs queued tasks until `task` is done; rethrows what its exec() threw.
    void waitTask(Task& task);
    void waitTask(const TaskPtr& task) { waitTask(*task); }
    // Returns once the queue is empty and no task is running.
    void waitAll();

    template <class It>
    void pushTasks(It first, It last)
    {
        int count = 0, lanes = -1;
        bool owned = false;
        {
            std::lock_guard<impl::SpinLock> lock(mutex);
            for (; first != last; ++first) {
                enqueueLocked(*first);
                owned = owned || (*first)->owner != std::thread::id();
                const int l = (*first)->lanes;
                lanes = lanes < 0 ? std::max(l, 0) : (l <= 0 || lanes == 0 ? 0 : std::max(lanes, l));
                ++count;
            }
            idleCount = 0;
        }
        if (count)
            wake(count, owned, lanes);
    }
    template <class Range>
    void pushTasks(const Range& tasks) { pushTasks(std::begin(tasks), std::end(tasks)); }

    template <class It>
    void waitTasks(It first, It last)
    {
        for (; first != last; ++first)
            waitTask(**first);
    }
    template <class Range>
    void waitTasks(const Range& tasks) { waitTasks(std::begin(tasks), std::end(tasks)); }

    // Threads that run tasks, the caller included.
    int getThreadCount() const { return static_cast<int>(workers.size()) + 1; }
    int getWorkerCount() const { return static_cast<int>(workers.size()); }
    // The calling worker's lane; -1 for any other thread.
    static int currentLane();

    // Gives the workers whose processors are busy with other threads the last
    // lanes (once a frame, before tasks with lanes are pushed; by one thread
    // at a time).
    void rankWorkers();
    // Workers whose processors the last ranking found busy with others (the
    // last lanes), when fewer than half of them; more: the whole machine is
    // busy, and the runner trial weighs what they are worth.
    int getBusyWorkers() const
    {
        const int busy = ranks.outCount();
        return 2 * busy < getWorkerCount() ? busy : 0;
    }

private:
    friend class impl::TaskThread;

    void enqueueLocked(const TaskPtr& task);
    TaskPtr popLocked();
    // Wakes idle workers for `count` new tasks (all of them when a task is
    // meant for one thread; of lane below `lanes` when above 0) and every
    // thread waiting in waitTask/waitAll.
    void wake(int count, bool owned, int lanes = 0);
    void runTask(const TaskPtr& task);
    void stopWorkers();
    // Whether `self` takes tasks of `lanes`.
    static bool inLanes(const impl::TaskThread& self, int lanes);

    // Queue: a ring of handles, oldest at head; guarded by `mutex`, like
    // idleCount and stopping.
    alignas(64) impl::SpinLock mutex;
    std::vector<TaskPtr> ring;
    size_t head = 0, count = 0;
    size_t ownedCount = 0; // queued tasks with an owner
    size_t laneCount = 0;  // queued tasks with lanes
    int idleCount = 0;
    bool stopping = false;
    // laneMasks[l]: the workers of lane below l (by index bits).
    alignas(64) std::atomic<uint64_t> laneMasks[65];
    impl::WorkerRanks ranks;
    // Changed by every push and by stop: idle workers sleep on it.
    alignas(64) impl::IdleWorkers workWord{laneMasks};
    // Changed by every push and every finished task: waiters sleep on it.
    alignas(64) impl::WakeWord doneWord;
    // Tasks taken from the queue and not yet done.
    alignas(64) std::atomic<int> running{0};
    // Until then (steady clock, ns) idle workers spin: set by wakeWorkers().
    alignas(64) std::atomic<long> expectUntil{0};
    // Their lanes (0: any worker): the others do not spin on for them.
    std::atomic<int> expectLanes{0};
    alignas(64) std::vector<std::unique_ptr<impl::TaskThread>> workers;
};

} // namespace vek
