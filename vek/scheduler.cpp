#include "vek/scheduler.h"

#include <pthread.h>
#include <sched.h>

#include <stdexcept>

namespace vek {

namespace {

// The mask the process started with: captured before anything pins a thread.
const cpu_set_t& initialMask()
{
    static const cpu_set_t mask = [] {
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

bool restoreThreadAffinity()
{
    // sched_setaffinity(0) acts on the calling thread and is safe after fork.
    return sched_setaffinity(0, sizeof(cpu_set_t), &initialMask()) == 0;
}

std::thread startThread(std::function<void()> fn)
{
    return std::thread([fn = std::move(fn)] {
        restoreThreadAffinity();
        fn();
    });
}

namespace impl {

TaskThread::TaskThread(Scheduler* s, int p) : scheduler(s), processor(p)
{
    thread = std::thread([this] { run(); });
}

TaskThread::~TaskThread()
{
    if (thread.joinable())
        thread.join();
}

void TaskThread::run()
{
    pinThread(processor);
    while (stop.load(std::memory_order_acquire) == 0) {
        TaskPtr task = scheduler->waitForTask();
        if (task)
            scheduler->runTask(task);
    }
}

} // namespace impl

std::atomic<Scheduler*> Scheduler::instance{nullptr};

Scheduler::Scheduler(int threadCount, bool pinCaller)
{
    Scheduler* expected = nullptr;
    if (!instance.compare_exchange_strong(expected, this))
        throw std::runtime_error("Scheduler::Scheduler()");

    try {
        if (pinCaller)
            pinThread(0);
        int n = threadCount > 0 ? threadCount : processorCount();
        workerCount = n > 1 ? static_cast<size_t>(n - 1) : 0;
        for (int i = 1; i < n; ++i)
            workers.emplace_back(new impl::TaskThread(this, i));
    } catch (...) {
        stopWorkers();
        instance.store(nullptr);
        throw;
    }
}

Scheduler::~Scheduler()
{
    stopWorkers();
    instance.store(nullptr);
}

void Scheduler::stopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& w : workers)
            w->stop.store(1, std::memory_order_release);
        stopping = true;
        idleCount = 0;
        cond.notify_all();
    }
    workers.clear();
}

void Scheduler::pushTask(const TaskPtr& task)
{
    std::lock_guard<std::mutex> lock(mutex);
    task->done.store(false, std::memory_order_relaxed);
    task->error = nullptr;
    queue.push_back(task);
    idleCount = 0;
    wakeLocked(1, task->owner != std::thread::id());
}

void Scheduler::wakeLocked(size_t count, bool owned)
{
    if (owned || count >= workerCount) {
        cond.notify_all();
        return;
    }
    for (size_t i = 0; i < count; ++i)
        cond.notify_one();
}

TaskPtr Scheduler::popLocked()
{
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((*it)->owner == std::thread::id() || (*it)->owner == self) {
            TaskPtr task = std::move(*it);
            queue.erase(it);
            ++running;
            return task;
        }
    }
    return TaskPtr();
}

TaskPtr Scheduler::popTask()
{
    std::lock_guard<std::mutex> lock(mutex);
    return popLocked();
}

TaskPtr Scheduler::waitForTask()
{
    std::unique_lock<std::mutex> lock(mutex);
    TaskPtr task = popLocked();
    if (task)
        return task;
    if (stopping)
        return task;
    ++idleCount;
    cond.wait(lock);
    return popLocked();
}

void Scheduler::runTask(const TaskPtr& task)
{
    try {
        task->exec();
    } catch (...) {
        task->error = std::current_exception();
    }
    task->done.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mutex);
    --running;
}

void Scheduler::waitTask(Task& task)
{
    while (!task.done.load(std::memory_order_acquire)) {
        TaskPtr t = popTask();
        if (t)
            runTask(t);
        else
            std::this_thread::yield();
    }
    if (task.error) {
        std::exception_ptr e = task.error;
        task.error = nullptr;
        std::rethrow_exception(e);
    }
}

void Scheduler::waitAll()
{
    for (;;) {
        TaskPtr t;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty() && running == 0)
                return;
            t = popLocked();
        }
        if (t)
            runTask(t);
        else
            std::this_thread::yield();
    }
}

} // namespace vek
