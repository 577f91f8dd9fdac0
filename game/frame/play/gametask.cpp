#include "game/frame/play/gametask.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "game/frame/play/fraction_set.h"
#include "game/frame/play/game.h"
#include "game/frame/play/prefetch.h"
#include "game/objects/object.h"
#include "vek/collision.h"

namespace strivalon {

namespace {
vek::vector4 negated(const vek::vector4& n) { return vek::vector4(-n.x, -n.y, -n.z, 0.0f); }
} // namespace

// ---- CollideTask

CollideTask::CollideTask(const ObjectList* solids, Game* game) : SolidTask(game), list_(solids) {}

void CollideTask::setRange(uint32_t first, uint32_t last) {
    SolidTask::setRange(first, std::min<uint32_t>(last, static_cast<uint32_t>(list_->size())));
}

void CollideTask::exec() {
    vek::CollisionDetector detector;
    for (uint32_t i = first_; i < last_; ++i) {
        Solid* q = static_cast<Solid*>((*list_)[i]);
        vek::ICollisionModel* qm = q->getCollisionModel();
        if (!qm) continue;
        ObjectIterator& it = messenger.getObjectsInBox(qm->getBoundingBox());
        const bool quiet = q->ignoresFractionCollisions();
        while (it.hasNext()) {
            GameObject* co = it.next();
            Solid* c = toSolid(co);
            if (!c) continue;
            // Two grid solids meet once, from the newer one; fragments always.
            const bool fraction = isFraction(c);
            if (!(fraction || c->getSerial() < q->getSerial())) continue;
            const int32_t group = q->getGroup();
            if (group != 0 && group == c->getGroup()) continue;
            vek::ICollisionModel* cm = c->getCollisionModel();
            if (!cm) continue;
            // The smaller volume goes first; on equal volumes the candidate.
            const bool qFirst = c->getVolume() > q->getVolume();
            const bool touch = qFirst ? detector.detect(qm, cm) : detector.detect(cm, qm);
            if (!touch) continue;
            const vek::vector4 n = detector.normal;
            // The object passed first gets the negated normal: each normal
            // points away from the other object.
            messenger.collide(q, c, detector.point, qFirst ? n : negated(n), detector.depth);
            if (quiet && fraction) continue;
            messenger.collide(c, q, detector.point, qFirst ? negated(n) : n, detector.depth);
        }
    }
}

// ---- FractionCollideTask

FractionCollideTask::FractionCollideTask(const FractionSet* set, Game* game) : SolidTask(game), set_(set) {}

void FractionCollideTask::setRange(uint32_t first, uint32_t last) {
    SolidTask::setRange(first, std::min<uint32_t>(last, static_cast<uint32_t>(set_->getEntries().size())));
}

namespace {
// Appends the contacts of the fragment at X position px with the later
// serials about it, in X order; returns how many.
uint32_t findHits(const FractionSet& set, size_t px, vek::CollisionDetector& detector, std::vector<uint32_t>& near,
                  std::vector<FractionHit>& out, const int32_t* serials, size_t serialCount,
                  FractionSet::XWindow* window = nullptr) {
    const auto& xs = set.getXItems();
    const auto& bounds = set.getXBounds();
    const FractionSet::XItem& self = xs[px];
    const FractionSet::XBounds& sb = bounds[px];
    vek::ICollisionModel* pm = self.model;
    if (!pm) return 0;
    const vek::vector4 sc(sb.x, sb.y, sb.z);
    // Only the later serials that may touch, found on the packed copies.
    set.findTouchingAt(px, 12.0f, near, window);
    const size_t before = out.size();
    // The list's next lines were last written a frame ago, maybe elsewhere.
    if (before + 4 < out.capacity()) prefetchForWrite(out.data() + before + 4);
    for (uint32_t k : near) {
        const FractionSet::XItem& e = xs[k];
        const FractionSet::XBounds& eb = bounds[k];
        if (sb.kind == FractionSet::POINT_MODEL && eb.kind == FractionSet::POINT_MODEL) {
            // The bounds met: the detector's sphere test on the copies.
            if (!vek::touchSpheres(detector, sc, sb.radius, vek::vector4(eb.x, eb.y, eb.z), eb.radius)) continue;
        } else if (!detector.detect(pm, e.model)) {
            continue;
        }
        const size_t part = serials ? ThreadSpecificMethodAsync::partAt(serials, serialCount, e.serial) : 0;
        out.push_back(FractionHit{detector.point, detector.normal, e.object, detector.depth, e.live,
                                  static_cast<uint8_t>(part)});
    }
    return static_cast<uint32_t>(out.size() - before);
}
} // namespace

void FractionSearchTask::exec() {
    if (!set_->hasSnapshot()) return;
    vek::CollisionDetector detector;
    hits_.clear();
    starts_.resize(last - first);
    // The window's lists kept from frame to frame; its places anew.
    window_.lo = window_.hi = 0;
    window_.next = SIZE_MAX;
    window_.column = window_.columnEnd = UINT32_MAX;
    FractionSet::XWindow& window = window_;
    for (size_t px = first; px < last; ++px) {
        starts_[px - first] = static_cast<uint32_t>(hits_.size());
        findHits(*set_, px, detector, near_, hits_, partSerials, partSerialCount, &window);
    }
    // The piece's contacts stand still from here.
    for (size_t px = first; px < last; ++px) {
        const uint32_t b = starts_[px - first];
        const uint32_t e = px + 1 < last ? starts_[px + 1 - first] : static_cast<uint32_t>(hits_.size());
        (*refs)[px] = FractionHitRef{hits_.data() + b, e - b};
    }
}

void FractionCollideTask::exec() {
    // The phase copied the positions along the orders; none has moved since.
    if (!set_->hasSnapshot()) return;   // orders not built yet
    const auto& xs = set_->getXItems();
    const auto& xIndex = set_->getXIndices();
    vek::CollisionDetector detector;
    // Entries by slot: an entry is touched only for a hit.
    for (uint32_t i = first_; i < last_; ++i) {
        const size_t px = static_cast<size_t>(xIndex[i]);
        const FractionSet::XItem& self = xs[px];
        FractionHitRef r;
        if (refs_) {
            // By slot, the contacts lie anywhere: asked for ahead, the
            // reference first, its contacts once it is in.
            if (i + 16 < last_) __builtin_prefetch(&(*refs_)[static_cast<size_t>(xIndex[i + 16])]);
            if (i + 8 < last_) {
                const size_t ax = static_cast<size_t>(xIndex[i + 8]);
                __builtin_prefetch(&xs[ax]);
                // Their lines (up to 8): a contact is 48 bytes, and its
                // lines come from the search's processor.
                const FractionHitRef& ar = (*refs_)[ax];
                const uintptr_t from = reinterpret_cast<uintptr_t>(ar.first) & ~uintptr_t(63);
                const uintptr_t end = std::min(reinterpret_cast<uintptr_t>(ar.first + ar.count), from + 8 * 64);
                for (uintptr_t l = from; l < end; l += 64)
                    __builtin_prefetch(reinterpret_cast<const void*>(l));
            }
            r = (*refs_)[px];
        } else {
            hits_.clear();
            r.count = findHits(*set_, px, detector, near_, hits_, nullptr, 0);
            r.first = hits_.data();
        }
        GameObject* ps = self.object;
        // Parts known from the copies' serials when the searches found them.
        const bool parted = refs_ && messenger.hasPartSerials();
        const size_t selfPart = parted ? messenger.partAt(self.serial) : 0;
        for (const FractionHit* h = r.first; h != r.first + r.count; ++h) {
            if (self.live && h->live && parted) {
                // Both alive at the copy, so now: their lines stay where they are.
                // Fragments both: no solid bodies.
                messenger.collideLive(h->part, ps, h->other, h->point, h->normal, h->depth, false);
                messenger.collideLive(selfPart, h->other, ps, h->point, negated(h->normal), h->depth, false);
            } else if (self.live && h->live) {
                messenger.collideLive(ps, h->other, h->point, h->normal, h->depth, false);
                messenger.collideLive(h->other, ps, h->point, negated(h->normal), h->depth, false);
            } else {
                messenger.collide(ps, h->other, h->point, h->normal, h->depth);
                messenger.collide(h->other, ps, h->point, negated(h->normal), h->depth);
            }
        }
    }
}

// ---- FractionUpdateTask

FractionUpdateTask::FractionUpdateTask(const ObjectList* objects, Game* game)
    : SolidTask(game), list_(objects) {}

void FractionUpdateTask::setRange(uint32_t first, uint32_t last) {
    SolidTask::setRange(first, std::min<uint32_t>(last, static_cast<uint32_t>(list_->size())));
}

void FractionUpdateTask::exec() {
    for (uint32_t i = first_; i < last_; ++i) {
        // The queues were filled on other threads (or long ago on this one).
        prefetchAhead(*list_, i, last_);
        // A fragment's update writes its last lines too (motion, glow).
        if (i + kAhead / 2 < last_ && isFraction((*list_)[i + kAhead / 2]))
            prefetchLines(reinterpret_cast<const char*>((*list_)[i + kAhead / 2]) + 4 * 64, 3);
        GameObject* o = (*list_)[i];
        messenger.setCurrentObject(o);
        AsyncTurnScope turn(o, &messenger);
        o->asyncUpdate();
    }
    messenger.setCurrentObject(nullptr);
}

// ---- slice runners

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SliceRunners::runTask(size_t k, int64_t& busy) {
    const int64_t t0 = steadyNanos();
    try {
        (*batch_)[k]->exec();
    } catch (...) {
        if (!failed_.exchange(true, std::memory_order_acq_rel)) error_ = std::current_exception();
    }
    const int64_t t1 = steadyNanos();
    busy += t1 - t0;
    if (k < markAfter_ && marked_.fetch_add(1, std::memory_order_acq_rel) + 1 == markAfter_)
        markTime_.store(t1, std::memory_order_release);
}

void SliceRunners::drain() {
    int64_t busy = 0;
    for (;;) {
        const size_t k = next_.fetch_add(1, std::memory_order_relaxed);
        if (k >= sharedEnd_) break;
        runTask(k, busy);
    }
    const size_t n = stretchCount_;
    if (n > 0) {
        // A worker's own stretch when free, else the first free one.
        const int w = vek::Scheduler::currentLane();
        size_t home = w >= 0 ? static_cast<size_t>(w) % n : n - 1;
        uint64_t mask = claimed_.load(std::memory_order_relaxed);
        for (;;) {
            if (mask & (uint64_t(1) << home)) {
                size_t free = 0;
                while (free < n && (mask & (uint64_t(1) << free))) ++free;
                if (free == n) break;   // more runners than stretches
                home = free;
            }
            if (claimed_.compare_exchange_weak(mask, mask | (uint64_t(1) << home), std::memory_order_relaxed))
                break;
        }
        // A stretch whose opener another runner is running is left for
        // later (bit j of `later`), then waited for.
        uint64_t later = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t j = 0; j < n; ++j) {
                const size_t h = (home + j) % n;
                if (pass == 1 && !(later & (uint64_t(1) << j))) continue;
                Stretch& st = stretches_[h];
                if (pass == 0 && !open(h, busy)) {
                    later |= uint64_t(1) << j;
                    continue;
                }
                while (st.gate.load(std::memory_order_acquire) != 2) vek::impl::cpuRelax();
                for (;;) {
                    const size_t k = st.next.fetch_add(1, std::memory_order_relaxed);
                    if (k >= st.end) break;
                    runTask(k, busy);
                }
            }
            if (!later) break;
        }
    }
    work_.fetch_add(busy, std::memory_order_relaxed);
}

bool SliceRunners::open(size_t h, int64_t& busy) {
    Stretch& st = stretches_[h];
    int gate = st.gate.load(std::memory_order_acquire);
    if (gate == 0 && st.gate.compare_exchange_strong(gate, 1, std::memory_order_acq_rel)) {
        const int64_t t0 = steadyNanos();
        try {
            (*openers_)[h]->exec();
        } catch (...) {
            if (!failed_.exchange(true, std::memory_order_acq_rel)) error_ = std::current_exception();
        }
        busy += steadyNanos() - t0;
        st.gate.store(2, std::memory_order_release);
        return true;
    }
    return gate == 2;
}

void SliceRunners::stretchEnds(const std::vector<size_t>& firsts, size_t shared, size_t n, size_t items,
                               size_t count, size_t* ends) {
    size_t k = shared;
    for (size_t h = 0; h < count; ++h) {
        const size_t bound = (h + 1) * items / count;
        while (k < n && (h + 1 == count || firsts[k - shared] < bound)) ++k;
        ends[h] = k;
    }
}

void SliceRunners::run(vek::Scheduler& s, const std::vector<vek::TaskPtr>& batch, size_t runners) {
    markTime_.store(0, std::memory_order_relaxed);
    work_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    error_ = nullptr;
    struct Reset {
        SliceRunners& r;
        ~Reset() {
            r.batch_ = nullptr;
            r.markAfter_ = 0;
            r.firsts_.clear();
            r.openers_ = nullptr;
            r.items_ = r.shared_ = 0;
        }
    } reset{*this};
    if (batch.empty()) {
        if (openers_) runOpeners();
        rethrow();
        return;
    }
    batch_ = &batch;
    next_.store(0, std::memory_order_relaxed);
    marked_.store(0, std::memory_order_relaxed);
    runners = std::max<size_t>(1, std::min(runners, batch.size()));
    // Stretches of the items, one a runner, when the tasks' firsts are given.
    const size_t n = batch.size();
    const size_t shared = std::min(shared_, n);
    stretchCount_ = 0;
    sharedEnd_ = n;
    opened_ = false;
    if (runners > 1 && items_ > 0 && firsts_.size() == n - shared) {
        const size_t count = std::min(runners, MAX_STRETCHES);
        if (!stretches_) stretches_.reset(new Stretch[MAX_STRETCHES]);
        size_t ends[MAX_STRETCHES];
        stretchEnds(firsts_, shared, n, items_, count, ends);
        opened_ = openers_ && openers_->size() == count;
        for (size_t h = 0; h < count; ++h) {
            stretches_[h].next.store(h == 0 ? shared : ends[h - 1], std::memory_order_relaxed);
            stretches_[h].end = ends[h];
            stretches_[h].gate.store(opened_ ? 0 : 2, std::memory_order_relaxed);
        }
        stretchCount_ = count;
        sharedEnd_ = shared;
        claimed_.store(0, std::memory_order_relaxed);
    }
    // Openers without stretches of their own go first, here.
    if (openers_ && !opened_) runOpeners();
    while (runners_.size() < runners) runners_.push_back(std::make_shared<Runner>(this));
    for (size_t k = 1; k < runners; ++k) runners_[k]->lanes = lanes_;
    // This thread is the first runner; the push publishes the state above.
    if (runners > 1) s.pushTasks(runners_.begin() + 1, runners_.begin() + static_cast<std::ptrdiff_t>(runners));
    drain();
    if (runners > 1) s.waitTasks(runners_.begin() + 1, runners_.begin() + static_cast<std::ptrdiff_t>(runners));
    rethrow();
}

void SliceRunners::runOpeners() {
    for (const vek::TaskPtr& t : *openers_) {
        try {
            t->exec();
        } catch (...) {
            if (!failed_.exchange(true, std::memory_order_acq_rel)) error_ = std::current_exception();
        }
    }
}

void SliceRunners::rethrow() {
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

// ---- flushes

void FlushPartTask::exec() {
    for (const vek::TaskPtr& t : *batch_) {
        ThreadSpecificMethodAsync& m = static_cast<SolidTask*>(t.get())->messenger;
        if (posted_) m.flushPartPosted(part_);
        else m.flushPart(part_);
    }
}

bool AsyncUpdateTask::flushShared() const {
    // Worth the workers when there is much to deliver.
    if (batch_.empty() || !static_cast<SolidTask*>(batch_.front().get())->messenger.isPartitioned()) return false;
    size_t parked = 0;
    for (auto& t : batch_) parked += static_cast<SolidTask*>(t.get())->messenger.getParkedCount();
    return parked >= 2048;
}

void AsyncUpdateTask::flushBatch(vek::Scheduler& s, size_t threads, bool posted) {
    // Each part holds all of its receivers' messages in slice order: the
    // queues come out as from one flush after another in slice order.
    if (flushShared()) {
        if (flushTasks_.empty())
            for (size_t p = 0; p < ThreadSpecificMethodAsync::PARTS; ++p)
                flushTasks_.push_back(std::make_shared<FlushPartTask>(&batch_, p));
        runners_.run(s, flushTasks_, threads);
        for (auto& t : batch_) static_cast<SolidTask*>(t.get())->messenger.endFlush();
    } else {
        for (auto& t : batch_) {
            ThreadSpecificMethodAsync& m = static_cast<SolidTask*>(t.get())->messenger;
            if (posted) m.flushPosted();
            else m.flush();
        }
    }
    batch_.clear();
}

// ---- copies of the fragment positions

void CopyPositionsTask::exec() { set_->copyPositions(first, last); }

// ---- upkeep

void MarkDroppedTask::exec() { dropped = set_->markDropped(first, last); }
void CompactOrderTask::exec() { set_->compactOrder(x_); }
void CompactEntriesTask::exec() { set_->compactEntries(first, last, before); }

// ---- sorts

void SortKeysTask::exec() { set_->makeKeys(x, first, last); }
void MergePartTask::exec() { set_->mergePart(x, part); }

// ---- the parallel phase

// A runner is worth its hand-over with two slices or pieces or more, and
// once the batch's work is known, with RUNNER_WORK_NS of it.
const size_t TASKS_PER_RUNNER = 2;
const int64_t RUNNER_WORK_NS = 30000, UPDATE_RUNNER_WORK_NS = 100000;
// The marks and the merges come mid-phase, the workers spinning: a runner
// is worth its hand-over with less of them.
const int64_t SHORT_RUNNER_WORK_NS = 10000;

// Solids cost the most each (grid searches, models; a solid may find
// hundreds of fragments about it); a slice of each batch is small enough
// that the last one taken ends soon after the others. The messages come out
// in slice order whatever the slices.
const uint32_t COLLIDE_SLICE = 32, FRAGMENT_SLICE = 150, UPDATE_SLICE = 128;

size_t runnersFor(size_t tasks, size_t threads, int64_t work, int64_t perRunner) {
    size_t n = std::min(threads, tasks / TASKS_PER_RUNNER);
    if (work >= 0) n = std::min(n, static_cast<size_t>(work / perRunner));
    return std::max<size_t>(1, n);
}

size_t phaseRunners(size_t objects, size_t solids, size_t fragments, size_t threads, const PhaseWork& work) {
    const size_t pieces = (fragments + CopyPositionsTask::PIECE - 1) / CopyPositionsTask::PIECE;
    size_t n = runnersFor(sliceCount(solids, COLLIDE_SLICE) + sliceCount(fragments, FRAGMENT_SLICE), threads,
                          work.collide);
    n = std::max(n, runnersFor(sliceCount(objects, UPDATE_SLICE), threads, work.update, UPDATE_RUNNER_WORK_NS));
    n = std::max(n, runnersFor(pieces, threads, work.copies));
    n = std::max(n, runnersFor(pieces, threads, work.marks));
    n = std::max(n, runnersFor(2 * pieces, threads, work.keys));
    if (fragments >= CopyPositionsTask::PIECE) n = std::max<size_t>(n, std::min<size_t>(2, threads));
    return n;
}

// ---- the runner count from the frames' costs

size_t RunnerTrial::next(size_t wanted, size_t threads) {
    wanted = std::max<size_t>(1, std::min(wanted, threads));
    // A new thread count, or work grown well past what the count was settled
    // for (a play's first frames ask for few): as from the start, all that
    // the work keeps busy against half of them. Climbing there a neighbour
    // at a time would take a wait for every lost trial.
    const bool grown = other_ == 0 && cap_ < wanted && wanted >= peakWanted_ + 2;
    if (threads != threads_ || grown) {
        peakWanted_ = wanted;
        threads_ = threads;
        cap_ = threads;
        other_ = 0;
        wait_ = 0;
        retry_ = RETRY;
        up_ = false;
        halve_ = true;
        first_ = true;
    }
    // Work that comes and goes asks again for what it asked before: no start over.
    peakWanted_ = std::max(peakWanted_, wanted);
    side_ = -1;
    // A trial begun on a start's first frame below the cap (a play's first
    // knows no work and asks for few) is dropped once the work asks for the
    // cap: the next one from the cap at once.
    if (other_ != 0 && early_ && wanted >= held_) {
        cap_ = held_;
        other_ = 0;
    }
    const bool first = first_;
    first_ = false;
    const size_t a = std::min(wanted, cap_);
    if (other_ == 0) {
        if (wait_ > 0) {
            --wait_;
            return a;
        }
        // Down to one too: the phase kept on the main thread is charged its
        // whole run, a shared one only what the draw left of it to wait for.
        // The first look down goes halfway: next to all of them a neighbour
        // seldom differs by more than the noise.
        size_t b = up_ ? (a < wanted ? a + 1 : 0) : (a > 1 ? a - 1 : 0);
        halving_ = !up_ && halve_ && a >= 4;
        if (halving_) b = a / 2;
        if (!up_ && a >= 4) halve_ = false;
        up_ = !up_;
        if (b == 0) return a;
        held_ = cap_;
        early_ = first && a < cap_;
        cap_ = a;
        other_ = b;
        counted_[0] = counted_[1] = 0;
        pairs_ = PAIRS;
        // Back to the side it goes.
        up_ = !up_;
    }
    const size_t b = std::min(wanted, other_);
    // The work asks for fewer than both: nothing to tell them apart by.
    if (a == b) return a;
    // ABBA: neither is always first.
    const int k = counted_[0] + counted_[1];
    side_ = (k ^ (k >> 1)) & 1;
    if (counted_[side_] == pairs_) side_ ^= 1;
    return side_ ? b : a;
}

void RunnerTrial::record(int64_t ns) {
    if (side_ < 0 || other_ == 0) return;
    costs_[side_][counted_[side_]++] = ns;
    side_ = -1;
    if (counted_[0] < pairs_ || counted_[1] < pairs_) return;
    // More runners less what fewer cost, pair by pair: the median is the
    // gain's estimate, the quartiles' gap its noise (outliers move neither).
    const bool more = other_ > cap_;
    const int n = pairs_;
    int64_t d[MAX_PAIRS];
    for (int k = 0; k < n; ++k) d[k] = more ? costs_[1][k] - costs_[0][k] : costs_[0][k] - costs_[1][k];
    std::sort(d, d + n);
    const int64_t median = (d[(n - 1) / 2] + d[n / 2]) / 2;
    // About two standard errors of the median.
    const double margin = 2.0 * static_cast<double>(d[n - n / 4] - d[n / 4 - 1]) / std::sqrt(static_cast<double>(n));
    const double m = static_cast<double>(median);
    bool fewer;
    const bool clear = m < -margin || m > margin;
    if (m < -margin) fewer = false;
    else if (m > margin) fewer = true;
    // Still unclear at the last look: half of them, for a gain that small
    // next to twice the runners is noise; else the median's side (next to a
    // neighbour a small gain is real), fewer on a tie.
    else if (n >= MAX_PAIRS) fewer = halving_ || m >= 0;
    else {
        // Too close to tell yet: more pairs.
        pairs_ += PAIRS;
        return;
    }
    // Fewer is the cap unless the trial is of more.
    settle(more != fewer, clear);
}

void RunnerTrial::settle(bool moved, bool clear) {
    if (moved) {
        // On the same side at once; after half the count, back up between.
        cap_ = other_ > cap_ ? std::max(other_, held_) : other_;
        wait_ = 0;
        if (halving_) up_ = true;
        // Moved by the median alone, the frames told the counts no further
        // apart than the noise: the next trial waits as after a keep, or
        // the count would wander with the noise, each trial half on the
        // dearer count.
        if (clear) {
            retry_ = RETRY;
        } else {
            wait_ = retry_;
            retry_ = std::min(2 * retry_, MAX_RETRY);
        }
    } else {
        // Begun below the cap (little work, busy workers): the cap stays.
        // Half the frames of a trial go to the count that loses: a count
        // that keeps winning is tried less often.
        cap_ = held_;
        wait_ = retry_;
        retry_ = std::min(2 * retry_, MAX_RETRY);
        up_ = !up_;
    }
    other_ = 0;
}

size_t stretchShareOf(size_t first, size_t count, size_t size, size_t stretches) {
    size_t h = first * stretches / count;
    while ((h + 1) * count / stretches <= first) ++h;
    const size_t left = (h + 1) * count / stretches - first;
    return std::min(left, std::min(size, std::max(std::max<size_t>(1, size / 8), left / 2)));
}

namespace {
// The next of `left` items' share of a batch cut into `size`: on several
// runners the shares at the end shrink, down to a quarter, each at most
// 1/(2 runners) of what is left, so that the last ones taken end about
// together.
size_t shareOf(size_t left, size_t size, size_t runners) {
    if (runners <= 1) return size;
    return std::min(size, std::max(std::max<size_t>(1, size / 4), left / (2 * runners)));
}

// With workers, the slices park their messages by receiver for the parallel
// flush. With `stretches` above one, cut as addPieces() cuts.
template <class T, class Make>
uint32_t prepareSlices(std::vector<std::shared_ptr<T>>& tasks, size_t count, uint32_t size, Make make,
                       std::vector<vek::TaskPtr>& batch, bool partitioned, size_t runners = 1,
                       std::vector<size_t>* firsts = nullptr, size_t stretches = 0) {
    uint32_t slices = 0;
    for (size_t first = 0; first < count; ++slices) {
        const size_t n = stretches > 1 ? stretchShareOf(first, count, size, stretches)
                                       : shareOf(count - first, size, runners);
        if (firsts) firsts->push_back(first);
        if (tasks.size() <= slices) tasks.push_back(make());
        tasks[slices]->messenger.setPartitioned(partitioned);
        tasks[slices]->setRange(static_cast<uint32_t>(first), static_cast<uint32_t>(first + n));
        batch.push_back(tasks[slices]);
        first += n;
    }
    return slices;
}

// Appends pieces of `piece` (T::PIECE) covering [0, count) to the batch,
// from tasks[used] on (made when missing); returns how many tasks are in use.
// On several runners the pieces at the end shrink as the slices do; with
// `stretches` above one, those at the end of each stretch.
template <class T>
size_t addPieces(std::vector<std::shared_ptr<T>>& tasks, size_t used, size_t count, FractionSet* set,
                 std::vector<vek::TaskPtr>& batch, size_t piece = T::PIECE, size_t runners = 1,
                 std::vector<size_t>* firsts = nullptr, size_t stretches = 0) {
    for (size_t first = 0; first < count; ++used) {
        const size_t n = stretches > 1 ? stretchShareOf(first, count, piece, stretches)
                                       : shareOf(count - first, piece, runners);
        if (firsts) firsts->push_back(first);
        if (tasks.size() <= used) tasks.push_back(std::make_shared<T>(set));
        tasks[used]->first = first;
        tasks[used]->last = std::min(count, first + n);
        batch.push_back(tasks[used]);
        first += n;
    }
    return used;
}

// Times the steps of a phase when the Game asks for it.
class PhaseClock {
public:
    explicit PhaseClock(PhaseTimes* sink) : sink_(sink) {
        if (sink_) start_ = last_ = now();
    }
    void lap(int64_t PhaseTimes::*field) {
        if (sink_) lapAt(field, now());
    }
    // A lap that ended at t (0: not at all).
    void lapAt(int64_t PhaseTimes::*field, int64_t t) {
        if (!sink_) return;
        if (t < last_) t = last_;
        sink_->*field = t - last_;
        last_ = t;
    }
    void finish() {
        if (sink_) sink_->total = now() - start_;
    }

private:
    static int64_t now() { return steadyNanos(); }
    PhaseTimes* sink_;
    int64_t start_ = 0, last_ = 0;
};
} // namespace

void AsyncUpdateTask::runMeasured(vek::Scheduler& s, const std::vector<vek::TaskPtr>& batch, size_t threads,
                                  int64_t& work, int64_t perRunner) {
    runners_.run(s, batch, runnersFor(batch.size(), threads, work, perRunner));
    if (!batch.empty()) work_.note(work, runners_.getWork());
}

void AsyncUpdateTask::exec() {
    Game& g = *game_;
    vek::Scheduler& s = *g.scheduler_;
    PhaseClock clock(g.phaseTimes_);
    // Nothing moves until the update batch: searches read copied positions,
    // until the upkeep or whatever ends the phase. The copying is a batch of
    // its own: it also gets the workers going for the collisions.
    // No batch runs on more threads than the phase woke (one when kept).
    const size_t threads = std::max<size_t>(1, g.phaseRunners_);
    // On the workers the phase woke.
    runners_.setLanes(static_cast<int>(threads));
    // Messages are parked by receiver for a parallel flush only when the
    // phase is shared at all (a kept phase runs on the main thread).
    const bool partitioned = !g.keptPhase_ && threads > 1;
    // The update's slices and stretches; the serial that starts each stretch
    // after the first.
    updateBatch_.clear();
    updateFirsts_.clear();
    updateSerials_.clear();
    g.updateSlices_ =
        prepareSlices(g.fractionUpdateTasks_, g.objects_.size(), UPDATE_SLICE,
                      [&] { return std::make_shared<FractionUpdateTask>(&g.objects_, &g); }, updateBatch_, partitioned,
                      threads, &updateFirsts_, threads);
    updaters_ = std::min(runnersFor(updateBatch_.size(), threads, work_.update, UPDATE_RUNNER_WORK_NS),
                         std::max<size_t>(1, updateBatch_.size()));
    if (partitioned && updaters_ > 1 && updaters_ <= ThreadSpecificMethodAsync::PARTS) {
        size_t ends[ThreadSpecificMethodAsync::PARTS];
        SliceRunners::stretchEnds(updateFirsts_, 0, updateBatch_.size(), g.objects_.size(), updaters_, ends);
        for (size_t h = 0; h + 1 < updaters_; ++h)
            updateSerials_.push_back(ends[h] < updateFirsts_.size() ? g.objects_[updateFirsts_[ends[h]]]->getSerial()
                                                                   : INT32_MAX);
    } else {
        updaters_ = 1;
    }
    const int32_t* serials = updaters_ > 1 ? updateSerials_.data() : nullptr;
    const size_t copies = g.fractions_.beginSnapshot();
    batch_.clear();
    // In quarter pieces: runners that come late find pieces left, and a few
    // thousand fragments keep more runners busy.
    // Each worker keeps to its stretch of the X order in the copies and the
    // searches, and to its stretch of the slots and the objects after them.
    addPieces(copyTasks_, 0, copies, &g.fractions_, batch_, CopyPositionsTask::PIECE / 4, 1,
              &runners_.stretchFirsts(), threads);
    runners_.setStretches(copies, 0);
    runMeasured(s, threads, work_.copies);
    g.fractions_.endSnapshot(copies);
    clock.lap(&PhaseTimes::copies);
    struct Drop {
        FractionSet& set;
        ~Drop() { set.dropSnapshot(); }
    } drop{g.fractions_};

    // Collision of solids, with the fragments' contacts found in X order;
    // then those posted in slot order (the messages' order).
    batch_.clear();
    const size_t searched = g.fractions_.hasSnapshot() ? copies : 0;
    // The solids' slices shrink only where no searches follow them.
    g.collideSlices_ = prepareSlices(g.collideTasks_, g.solids_.size(), COLLIDE_SLICE,
                                     [&] { return std::make_shared<CollideTask>(&g.solids_, &g); }, batch_,
                                     partitioned, searched == 0 ? threads : 1);
    hitRefs_.resize(searched);
    // Each search piece takes a runner a while: smaller ones end the batch.
    const size_t searches =
        addPieces(searchTasks_, 0, searched, &g.fractions_, batch_, FractionSearchTask::PIECE, threads,
                  &runners_.stretchFirsts(), threads);
    runners_.setStretches(searched, g.collideSlices_);
    for (size_t k = 0; k < searches; ++k) {
        searchTasks_[k]->refs = &hitRefs_;
        searchTasks_[k]->partSerials = serials;
        searchTasks_[k]->partSerialCount = updateSerials_.size();
    }
    for (uint32_t k = 0; k < g.collideSlices_; ++k)
        g.collideTasks_[k]->messenger.setPartSerials(serials, updateSerials_.size());
    // Collide slices are taken first; the clock notes when they were done.
    runners_.setMark(g.collideSlices_);
    runMeasured(s, threads, work_.collide);
    clock.lapAt(&PhaseTimes::collide, runners_.getMarkTime());
    batch_.resize(g.collideSlices_);
    const size_t before = batch_.size();
    g.fractionCollideSlices_ =
        prepareSlices(g.fractionCollideTasks_, g.fractions_.size(), FRAGMENT_SLICE,
                      [&] { return std::make_shared<FractionCollideTask>(&g.fractions_, &g); }, batch_, partitioned,
                      threads, &runners_.stretchFirsts());
    if (serials) {
        // Each slice in the stretch of the update that takes its fragment:
        // the messages to it are made where its update reads them.
        std::vector<size_t>& firsts = runners_.stretchFirsts();
        const auto& entries = g.fractions_.getEntries();
        size_t last = 0;
        for (size_t& f : firsts) {
            const size_t p = ThreadSpecificMethodAsync::partAt(serials, updateSerials_.size(), entries[f]->serial);
            f = last = std::max(last, p);
        }
        runners_.setStretches(updaters_, 0);
    } else {
        runners_.setStretches(g.fractions_.size(), 0);
    }
    postBatch_.assign(batch_.begin() + static_cast<std::ptrdiff_t>(before), batch_.end());
    for (uint32_t k = 0; k < g.fractionCollideSlices_; ++k) {
        g.fractionCollideTasks_[k]->setHits(searched ? &hitRefs_ : nullptr);
        g.fractionCollideTasks_[k]->messenger.setPartSerials(serials, updateSerials_.size());
    }
    runMeasured(s, postBatch_, threads, work_.posts);
    clock.lap(&PhaseTimes::fractionCollide);
    // Shared, the collisions' messages are parked by the update's stretch
    // of their receivers: each part is delivered before its stretch's first
    // update, by whichever runner comes first.
    const bool opened = serials && flushShared();
    if (opened) {
        postedBatch_.swap(batch_);
        if (postedFlushes_.empty())
            for (size_t p = 0; p < ThreadSpecificMethodAsync::PARTS; ++p)
                postedFlushes_.push_back(std::make_shared<FlushPartTask>(&postedBatch_, p, true));
        openers_.assign(postedFlushes_.begin(), postedFlushes_.begin() + static_cast<std::ptrdiff_t>(updaters_));
    } else {
        flushBatch(s, threads, true);
    }
    clock.lap(&PhaseTimes::collideFlush);

    // asyncUpdate of every object.
    batch_.swap(updateBatch_);
    runners_.stretchFirsts().swap(updateFirsts_);
    runners_.setStretches(g.objects_.size(), 0);
    if (opened) runners_.setOpeners(&openers_);
    runners_.run(s, batch_, opened ? updaters_ : runnersFor(batch_.size(), threads, work_.update, UPDATE_RUNNER_WORK_NS));
    if (!batch_.empty()) work_.note(work_.update, runners_.getWork());
    if (opened) {
        for (auto& t : postedBatch_) static_cast<SolidTask*>(t.get())->messenger.endFlush();
        postedBatch_.clear();
    }
    clock.lap(&PhaseTimes::update);
    flushBatch(s, threads);
    clock.lap(&PhaseTimes::updateFlush);

    // Fragment upkeep and the two orders. Fragments may have moved in their
    // asyncUpdate: the copies are stale.
    g.fractions_.dropSnapshot();
    // Their first lines, written by the update's runners, asked for ahead.
    const size_t added = g.newFractions_.size();
    for (size_t i = 0; i < added; ++i) {
        if (i + 8 < added) __builtin_prefetch(g.newFractions_[i + 8]);
        g.fractions_.add(g.newFractions_[i]);
    }
    g.newFractions_.clear();
    // Asking every fragment whether it died reads lines the update left on
    // other threads: in pieces, each on the runner that updated its first
    // fragment when the update was shared.
    batch_.clear();
    const size_t marks =
        addPieces(markTasks_, 0, g.fractions_.size(), &g.fractions_, batch_, MarkDroppedTask::PIECE, 1,
                  &runners_.stretchFirsts());
    if (serials) {
        const auto& entries = g.fractions_.getEntries();
        size_t last = 0;
        for (size_t& f : runners_.stretchFirsts())
            f = last = std::max(last, ThreadSpecificMethodAsync::partAt(serials, updateSerials_.size(), entries[f]->serial));
        runners_.setStretches(updaters_, 0);
    } else {
        runners_.setStretches(g.fractions_.size(), 0);
    }
    runMeasured(s, threads, work_.marks, SHORT_RUNNER_WORK_NS);
    size_t dropped = 0;
    for (size_t k = 0; k < marks; ++k) dropped += markTasks_[k]->dropped;
    if (g.fractions_.beginCompact(dropped)) {
        // Both orders, then the entries in the marks' pieces.
        if (compactOrders_.empty())
            for (bool x : {true, false}) compactOrders_.push_back(std::make_shared<CompactOrderTask>(&g.fractions_, x));
        batch_ = compactOrders_;
        size_t before = 0;
        for (size_t k = 0; k < marks; ++k) {
            if (compactTasks_.size() <= k) compactTasks_.push_back(std::make_shared<CompactEntriesTask>(&g.fractions_));
            CompactEntriesTask& t = *compactTasks_[k];
            t.first = markTasks_[k]->first;
            t.last = markTasks_[k]->last;
            t.before = before;
            before += markTasks_[k]->dropped;
            batch_.push_back(compactTasks_[k]);
            runners_.stretchFirsts().push_back(t.first);
        }
        // A piece's entries where its marks were made; the orders first.
        runners_.setStretches(g.fractions_.size(), compactOrders_.size());
        runners_.run(s, batch_, g.fractions_.size() >= CopyPositionsTask::PIECE ? threads : 1);
        g.fractions_.endCompact();
    }
    clock.lap(&PhaseTimes::upkeep);
    // The keys in pieces, each piece sorted, then both orders merged in parts.
    batch_.clear();
    const size_t run = SortKeysTask::PIECE;
    const size_t xKeys = g.fractions_.beginSort(true, run), yKeys = g.fractions_.beginSort(false, run);
    const size_t xPieces = addPieces(keyTasks_, 0, xKeys, &g.fractions_, batch_);
    const size_t pieces = addPieces(keyTasks_, xPieces, yKeys, &g.fractions_, batch_);
    for (size_t k = 0; k < pieces; ++k) keyTasks_[k]->x = k < xPieces;
    runMeasured(s, threads, work_.keys);
    batch_.clear();
    size_t merges = 0;
    for (bool x : {true, false}) {
        const size_t parts = g.fractions_.beginMerge(x, sliceCount(x ? xKeys : yKeys, MergePartTask::PIECE));
        for (size_t k = 0; k < parts; ++k, ++merges) {
            if (mergeTasks_.size() <= merges) mergeTasks_.push_back(std::make_shared<MergePartTask>(&g.fractions_));
            mergeTasks_[merges]->x = x;
            mergeTasks_[merges]->part = k;
            batch_.push_back(mergeTasks_[merges]);
        }
    }
    runMeasured(s, threads, work_.merges, SHORT_RUNNER_WORK_NS);
    g.fractions_.endSort(true);
    g.fractions_.endSort(false);
    clock.lap(&PhaseTimes::sorts);
    clock.finish();
}

} // namespace strivalon
