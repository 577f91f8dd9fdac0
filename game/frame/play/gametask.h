#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/play/fraction_set.h"
#include "game/frame/play/messenger.h"
#include "vek/scheduler.h"

namespace strivalon {

class Game;
class FractionSet;

// A slice of objects with its own messenger, reused from frame to frame.
// Slices run on different threads at once: each sits on cache lines of its
// own.
class alignas(64) SolidTask : public vek::Task {
public:
    explicit SolidTask(IGame* game) : messenger(game) {}
    virtual void setRange(uint32_t first, uint32_t last) {
        first_ = first;
        last_ = last;
    }
    virtual std::string getName() { return std::string(); }

    uint32_t getFirst() const { return first_; }
    uint32_t getLast() const { return last_; }

    ThreadSpecificMethodAsync messenger;

protected:
    uint32_t first_ = 0;
    uint32_t last_ = 0;
};

// Solid collisions of a slice of the solid list.
class CollideTask : public SolidTask {
public:
    CollideTask(const ObjectList* solids, Game* game);
    void setRange(uint32_t first, uint32_t last) override;
    void exec() override;

private:
    const ObjectList* list_;
};

// A fragment's contact with a later serial, as the detector found it.
struct FractionHit {
    vek::vector4 point, normal;
    GameObject* other;
    float depth;
    bool live;      // the other alive at the copy
    uint8_t part;   // the other's part for the flush
};
// The contacts of one fragment, by its X position in the snapshot.
struct FractionHitRef {
    const FractionHit* first;
    uint32_t count;
};

// Finds the contacts of a piece of the snapshot's X order: fragments near
// in space follow one another, and so do the lines their searches read.
class alignas(64) FractionSearchTask : public vek::Task {
public:
    static const size_t PIECE = 512;
    explicit FractionSearchTask(FractionSet* set) : set_(set) {}
    void exec() override;
    size_t first = 0, last = 0;
    std::vector<FractionHitRef>* refs = nullptr;   // written for [first, last)
    // The serials that start the flush's parts (see ThreadSpecificMethodAsync).
    const int32_t* partSerials = nullptr;
    size_t partSerialCount = 0;

private:
    const FractionSet* set_;
    std::vector<uint32_t> near_;
    std::vector<uint32_t> starts_;
    std::vector<FractionHit> hits_;
    FractionSet::XWindow window_;
};

// Fragment collisions of a slice of the fraction set's entries, posted in
// slot order from the search batch's contacts (found here without them).
class FractionCollideTask : public SolidTask {
public:
    FractionCollideTask(const FractionSet* set, Game* game);
    void setRange(uint32_t first, uint32_t last) override;
    void setHits(const std::vector<FractionHitRef>* refs) { refs_ = refs; }
    void exec() override;

private:
    const FractionSet* set_;
    const std::vector<FractionHitRef>* refs_ = nullptr;
    std::vector<uint32_t> near_;
    std::vector<FractionHit> hits_;
};

// asyncUpdate of a slice of the object list.
class FractionUpdateTask : public SolidTask {
public:
    FractionUpdateTask(const ObjectList* objects, Game* game);
    void setRange(uint32_t first, uint32_t last) override;
    void exec() override;

private:
    const ObjectList* list_;
};

// Merges a part of one fragment order's sorted runs into the order.
class alignas(64) MergePartTask : public vek::Task {
public:
    // Keys a part (about; the parts are cut at sampled keys).
    static const size_t PIECE = 2048;
    explicit MergePartTask(FractionSet* set) : set_(set) {}
    void exec() override;
    bool x = false;
    size_t part = 0;

private:
    FractionSet* set_;
};

// Copies a piece of the fragment positions for the phase's searches.
class alignas(64) CopyPositionsTask : public vek::Task {
public:
    static const size_t PIECE = 1024;
    explicit CopyPositionsTask(FractionSet* set) : set_(set) {}
    void exec() override;
    size_t first = 0, last = 0;

private:
    FractionSet* set_;
};

// Marks the entries of a piece of the fragments whose objects died.
class alignas(64) MarkDroppedTask : public vek::Task {
public:
    static const size_t PIECE = 512;
    explicit MarkDroppedTask(FractionSet* set) : set_(set) {}
    void exec() override;
    size_t first = 0, last = 0, dropped = 0;

private:
    FractionSet* set_;
};

// Drops the removed fragments from one of the set's orders.
class alignas(64) CompactOrderTask : public vek::Task {
public:
    CompactOrderTask(FractionSet* set, bool x) : set_(set), x_(x) {}
    void exec() override;

private:
    FractionSet* set_;
    bool x_;
};

// Moves the kept entries of a piece where they go, `before` dropped ahead of it.
class alignas(64) CompactEntriesTask : public vek::Task {
public:
    explicit CompactEntriesTask(FractionSet* set) : set_(set) {}
    void exec() override;
    size_t first = 0, last = 0, before = 0;

private:
    FractionSet* set_;
};

// Makes a piece of the sort keys of one fragment order.
class alignas(64) SortKeysTask : public vek::Task {
public:
    static const size_t PIECE = 1024;
    explicit SortKeysTask(FractionSet* set) : set_(set) {}
    void exec() override;
    bool x = false;
    size_t first = 0, last = 0;

private:
    FractionSet* set_;
};

// Delivers one part of the parked messages of a batch's slices, slice by slice.
// With `posted`, as flushPartPosted().
class alignas(64) FlushPartTask : public vek::Task {
public:
    FlushPartTask(const std::vector<vek::TaskPtr>* batch, size_t part, bool posted = false)
        : batch_(batch), part_(part), posted_(posted) {}
    void exec() override;

private:
    const std::vector<vek::TaskPtr>* batch_;
    size_t part_;
    bool posted_;
};

// Runs the tasks of a batch: each runner takes the next task not yet taken
// until none is left. A batch of many small slices costs the scheduler one
// push and one wait per runner, not per slice; every slice still runs once,
// with its own messenger. The first error is kept and rethrown by run().
class SliceRunners {
public:
    // Runs the batch on up to `runners` threads (this one included) and
    // waits for all of it.
    void run(vek::Scheduler& s, const std::vector<vek::TaskPtr>& batch, size_t runners);
    // What the last run's tasks took together, in nanoseconds.
    int64_t getWork() const { return work_.load(std::memory_order_relaxed); }
    // For the phase's clock: with m > 0, run() notes when the first m tasks
    // of the batch were all done (steady clock, nanoseconds).
    void setMark(size_t m) { markAfter_ = m; }
    // Of the workers only those of index below it run the batches (0: any).
    void setLanes(int lanes) { lanes_ = lanes; }
    int64_t getMarkTime() const { return markTime_.load(std::memory_order_acquire); }
    // For the next run: the first item of each task from `shared` on (in
    // ascending order) and the items' count. Each runner then keeps to the
    // tasks of its own stretch of the items, the same stretch for the same
    // worker in every batch (their lines stay on its processor), and takes
    // from the others' once its own are done. The tasks before `shared` are
    // taken by all first.
    std::vector<size_t>& stretchFirsts() { return firsts_; }
    void setStretches(size_t items, size_t shared) {
        items_ = items;
        shared_ = shared;
    }
    // Where the stretches of `count` runners end over tasks [shared, n)
    // with those firsts: ends[h] is the task after stretch h.
    static void stretchEnds(const std::vector<size_t>& firsts, size_t shared, size_t n, size_t items, size_t count,
                            size_t* ends);
    // For the next run with stretches: task h of `openers` runs before any
    // task of stretch h, once, on whichever runner gets to the stretch first
    // (the others take other stretches meanwhile, then wait for it).
    // Without one for every stretch, all of them run first on this thread.
    void setOpeners(const std::vector<vek::TaskPtr>* openers) { openers_ = openers; }
    // Whether the last run ran the openers.
    bool openedStretches() const { return opened_; }

private:
    class Runner : public vek::Task {
    public:
        explicit Runner(SliceRunners* owner) : owner_(owner) {}
        void exec() override { owner_->drain(); }

    private:
        SliceRunners* owner_;
    };
    void drain();
    void runTask(size_t k, int64_t& busy);
    // A stretch of the batch's tasks: [next, end).
    struct alignas(64) Stretch {
        std::atomic<size_t> next{0};
        size_t end = 0;
        // Its opener: 0 not begun, 1 running, 2 done (or none).
        std::atomic<int> gate{2};
    };
    // Runs stretch h's opener if no one began it; true once it is done.
    bool open(size_t h, int64_t& busy);
    void runOpeners();
    void rethrow();
    static const size_t MAX_STRETCHES = 64;

    const std::vector<vek::TaskPtr>* batch_ = nullptr;
    std::vector<vek::TaskPtr> runners_;
    size_t markAfter_ = 0;
    int lanes_ = 0;
    std::vector<size_t> firsts_;
    const std::vector<vek::TaskPtr>* openers_ = nullptr;
    bool opened_ = false;
    size_t items_ = 0, shared_ = 0, sharedEnd_ = 0, stretchCount_ = 0;
    std::unique_ptr<Stretch[]> stretches_;
    alignas(64) std::atomic<uint64_t> claimed_{0};
    alignas(64) std::atomic<size_t> next_{0};
    alignas(64) std::atomic<size_t> marked_{0};
    std::atomic<int64_t> markTime_{0};
    std::atomic<int64_t> work_{0};
    std::atomic<bool> failed_{false};
    std::exception_ptr error_;
};

// A batch's work (ns on all threads) a runner must get to be worth its
// hand-over; the update's more: it writes its objects, and the serial update
// that follows reads each one back from the thread that wrote it.
extern const int64_t RUNNER_WORK_NS, UPDATE_RUNNER_WORK_NS;

// What each batch of the last phases took on all its threads together
// (nanoseconds, a running mean); -1 before the first.
struct PhaseWork {
    int64_t copies = -1, collide = -1, posts = -1, update = -1, marks = -1, keys = -1, merges = -1;
    void note(int64_t& field, int64_t ns) { field = field < 0 ? ns : (3 * field + ns) / 4; }
};

// The parallel phase of a frame, on a worker while the main thread draws (one
// too small to share on the main thread, once it is waited for).
class AsyncUpdateTask : public vek::Task {
public:
    explicit AsyncUpdateTask(Game* game) : game_(game) {}
    void exec() override;
    const PhaseWork& getWork() const { return work_; }

private:
    // Parked messages of the batch's slices: enough to share.
    bool flushShared() const;
    // Delivers the slices' parked messages and empties the batch; `posted`
    // for the collisions' (see flushPosted()).
    void flushBatch(vek::Scheduler& s, size_t threads, bool posted = false);
    // Runs the batch on the runners its last work keeps busy and notes
    // what it took into `work` (a field of work_).
    void runMeasured(vek::Scheduler& s, size_t threads, int64_t& work, int64_t perRunner = RUNNER_WORK_NS) {
        runMeasured(s, batch_, threads, work, perRunner);
    }
    void runMeasured(vek::Scheduler& s, const std::vector<vek::TaskPtr>& batch, size_t threads, int64_t& work,
                     int64_t perRunner = RUNNER_WORK_NS);

    Game* game_;
    SliceRunners runners_;
    std::vector<vek::TaskPtr> batch_;
    std::vector<std::shared_ptr<CopyPositionsTask>> copyTasks_;
    std::vector<std::shared_ptr<FractionSearchTask>> searchTasks_;
    std::vector<FractionHitRef> hitRefs_;
    std::vector<vek::TaskPtr> postBatch_;
    std::vector<std::shared_ptr<MarkDroppedTask>> markTasks_;
    std::vector<std::shared_ptr<SortKeysTask>> keyTasks_;
    std::vector<std::shared_ptr<MergePartTask>> mergeTasks_;
    std::vector<vek::TaskPtr> compactOrders_;
    std::vector<std::shared_ptr<CompactEntriesTask>> compactTasks_;
    std::vector<vek::TaskPtr> flushTasks_;
    // The collisions' slices while their parts are delivered at the start
    // of the update's stretches, and those parts' tasks.
    std::vector<vek::TaskPtr> postedBatch_;
    std::vector<vek::TaskPtr> postedFlushes_, openers_;
    // The update's slices, cut at the phase's start: the collisions' messages
    // are parked by the stretch of the objects that will take them.
    std::vector<vek::TaskPtr> updateBatch_;
    std::vector<size_t> updateFirsts_;
    std::vector<int32_t> updateSerials_;
    size_t updaters_ = 1;
    PhaseWork work_;
};

// Objects a slice of each batch takes.
extern const uint32_t COLLIDE_SLICE, FRAGMENT_SLICE, UPDATE_SLICE;
// Threads for a batch of `tasks` tasks out of `threads`: a small batch runs on
// the phase's own thread alone. With `work` (what the batch took last, ns,
// on all threads together) known, no more than it keeps busy (one for every
// `perRunner` of it).
size_t runnersFor(size_t tasks, size_t threads, int64_t work = -1, int64_t perRunner = RUNNER_WORK_NS);

// Threads for a frame's parallel phase: as many as its largest batch runs on,
// from the counts at the end of the serial update and the work of the last
// phases. One: the phase stays on the main thread.
size_t phaseRunners(size_t objects, size_t solids, size_t fragments, size_t threads,
                    const PhaseWork& work = PhaseWork());

// Learns how many runners the phase is worth from what the frames cost the
// main thread: its wait for the phase and the serial update after it (which
// reads the lines the phase left on other processors). The count in use and
// a neighbour (one: the phase kept on the main thread) are tried on alternate
// frames, PAIRS pairs at a look. The count with more runners is kept only
// when the median of the paired differences favours it by more than their
// spread allows for (twice the quartiles' gap over the root of the pairs);
// fewer win the same way, and a look that tells neither adds PAIRS more
// pairs, up to MAX_PAIRS, then goes by the median's side, fewer on a tie;
// against half of them, the half (more runners cost more on a loaded machine
// for a gain lost in the noise).
// A trial that moves the count by more than the noise tries the next one
// that way at once; else the count stays RETRY frames before the next
// trial, twice as long after each trial in a row that kept it or moved it
// by the median alone, up to MAX_RETRY. The first
// trial down, from four or more, is of half the count; when half wins, the
// counts above it are tried next. A trial begun while the work or busy
// workers hold the count below the cap and lost leaves the cap as it was.
// Work grown by two runners or more past the most it asked for since the
// last start starts over from the top; a trial begun on a start's first
// frame below the cap is dropped once the work asks for the cap.
class RunnerTrial {
public:
    static const int PAIRS = 8, MAX_PAIRS = 3 * PAIRS;
    static const int RETRY = 120, MAX_RETRY = 8 * RETRY;
    // The runners for the next phase, out of `threads`: at most `wanted`, what
    // its work keeps busy.
    size_t next(size_t wanted, size_t threads);
    // What the frame of the phase from the last next() cost, in nanoseconds.
    void record(int64_t ns);
    // At most this many, for as much work as now.
    size_t getCap() const { return cap_; }

private:
    void settle(bool moved, bool clear);

    size_t threads_ = 0, cap_ = 0, other_ = 0;
    size_t held_ = 0; // the cap before the trial under way
    size_t peakWanted_ = 0; // the most the work asked for since the last start
    int side_ = -1;   // of the pending phase: 0 the cap, 1 the other, -1 not counted
    int wait_ = 0;    // frames before the next trial
    int retry_ = RETRY; // the wait after the next trial that keeps the count
    int pairs_ = PAIRS; // the pairs of the trial's next look
    bool up_ = false; // the next trial's side
    bool halve_ = false; // the first trial down: to half the count
    bool halving_ = false; // the trial under way is that one
    bool first_ = false; // the next frame is a start's first
    bool early_ = false; // the trial under way begun on such a frame, below the cap
    int counted_[2] = {0, 0};
    int64_t costs_[2][MAX_PAIRS] = {};
};

// The steady clock in nanoseconds: the phase's and the runner trial's times.
int64_t steadyNanos();

// The share of a batch of `count` items cut into `size` that starts at item
// `first`, with the items in `stretches` stretches as SliceRunners cuts
// them: no share crosses a stretch's end, and each stretch's shares shrink
// toward it, down to an eighth, each at most half of what is left of the
// stretch. Its runner takes the large ones first; the small ones at its end
// are what the runners done with their own come for.
size_t stretchShareOf(size_t first, size_t count, size_t size, size_t stretches);

// Number of slices for n objects, `size` a slice.
inline uint32_t sliceCount(size_t n, uint32_t size) { return static_cast<uint32_t>((n + size - 1) / size); }

} // namespace strivalon
