#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <list>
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

private:
    friend class Scheduler;
    // What exec() threw; rethrown by Scheduler::waitTask.
    std::exception_ptr error;
};

typedef std::shared_ptr<Task> TaskPtr;

class Scheduler;

namespace impl {

class TaskThread {
public:
    TaskThread(Scheduler* scheduler, int processor);
    ~TaskThread(); // joins
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void run();

private:
    friend class vek::Scheduler;
    Scheduler* scheduler;
    std::atomic<int> stop{0};
    int processor;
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
// pinned worker threads and by whoever waits for a task.
class Scheduler {
public:
    // threadCount <= 0: one runner per processor. pinCaller: confine the
    // calling thread to processor 0 now (pass false to pin it later with
    // pinThread(0), once libraries have started their own threads).
    explicit Scheduler(int threadCount, bool pinCaller = true);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The live scheduler, or null.
    static std::atomic<Scheduler*> instance;

    void pushTask(const TaskPtr& task);
    TaskPtr popTask();
    TaskPtr waitForTask();

    // Runs queued tasks until `task` is done; rethrows what its exec() threw.
    void waitTask(Task& task);
    void waitTask(const TaskPtr& task) { waitTask(*task); }
    // Returns once the queue is empty and no task is running.
    void waitAll();

    template <class It>
    void pushTasks(It first, It last)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t count = 0;
        bool owned = false;
        for (; first != last; ++first) {
            const TaskPtr& t = *first;
            t->done.store(false, std::memory_order_relaxed);
            t->error = nullptr;
            owned = owned || t->owner != std::thread::id();
            queue.push_back(t);
            ++count;
        }
        idleCount = 0;
        wakeLocked(count, owned);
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

private:
    friend class impl::TaskThread;

    TaskPtr popLocked();
    // Wakes as many idle workers as there are new tasks; all of them when a
    // task is meant for one thread.
    void wakeLocked(size_t count, bool owned);
    void runTask(const TaskPtr& task);
    void stopWorkers();

    std::list<TaskPtr> queue;
    int idleCount = 0;
    int running = 0; // tasks taken from the queue and not yet done
    bool stopping = false;
    size_t workerCount = 0; // set before the workers start
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::unique_ptr<impl::TaskThread>> workers;
};

} // namespace vek
