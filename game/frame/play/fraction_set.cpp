#include "game/frame/play/fraction_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "game/objects/object.h"
#include "vek/collision.h"

namespace strivalon {

namespace {
// Position search: an entry lies before v when its coordinate is below v (NaN never).
inline bool below(float a, float v) { return a < v; }

// The orders' total order (ascending coordinate, NaN last, ties by serial) as
// one unsigned key: coordinate bits made monotonic
// (-0 and +0 alike, every NaN above everything), the serial below them.
inline uint64_t sortKey(float v, int32_t serial) {
    uint32_t bits;
    if (std::isnan(v)) {
        bits = 0xffffffffu;
    } else {
        if (v == 0.0f) v = 0.0f;
        std::memcpy(&bits, &v, sizeof bits);
        bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    }
    return (static_cast<uint64_t>(bits) << 32) | (static_cast<uint32_t>(serial) ^ 0x80000000u);
}

// The column cell of an x (any value: the columns only speed up the search).
inline int64_t columnCell(float x) {
    float c = std::floor(x * (1.0f / FractionSet::COLUMN));
    if (!(c > -1e9f)) c = -1e9f;
    if (c > 1e9f) c = 1e9f;
    return static_cast<int64_t>(c);
}

// std::partition_point's probes, one after another, without branches on the
// data: the orders may be unsorted since positions moved, so the result of
// a search is that of these very probes.
template <class T, class Below>
size_t probePartition(const T* base, size_t first, size_t last, Below below) {
    size_t len = last - first;
    while (len > 0) {
        const size_t half = len >> 1;
        const bool b = below(base[first + half]);
        first = b ? first + half + 1 : first;
        len = b ? len - half - 1 : half;
    }
    return first;
}

// The same over a sorted stretch, where there is only one result: halves
// taken without a branch (a conditional move), which suits short stretches
// already in the cache.
template <class T, class Below>
size_t sortedPartition(const T* base, size_t first, size_t last, Below below) {
    size_t len = last - first;
    if (len == 0) return first;
    const T* p = base + first;
    while (len > 1) {
        const size_t half = len / 2;
        p = below(p[half]) ? p + half : p;
        len -= half;
    }
    return static_cast<size_t>(p - base) + (below(*p) ? 1 : 0);
}

// The same over a sorted order, found from an end of [first, last) in
// steps that double: the answer lies near the fragment the search starts
// from, in lines the search reads anyway.
template <class T, class Below>
size_t gallopDown(const T* base, size_t first, size_t last, Below below) {
    size_t hi = last, step = 1;   // nothing in [hi, last) is below
    while (hi > first) {
        const size_t probe = hi - std::min(step, hi - first);
        if (below(base[probe])) return sortedPartition(base, probe + 1, hi, below);
        hi = probe;
        step *= 2;
    }
    return first;
}

template <class T, class Below>
size_t gallopUp(const T* base, size_t first, size_t last, Below below) {
    size_t lo = first, step = 1;   // everything in [first, lo) is below
    while (lo < last) {
        const size_t probe = lo + std::min(step, last - lo) - 1;
        if (!below(base[probe])) return sortedPartition(base, lo, probe, below);
        lo = probe + 1;
        step *= 2;
    }
    return last;
}

// In order for the searches: every find of `a < v` the same for any probes.
inline bool inOrder(float before, float after) { return std::isnan(after) || before <= after; }

template <class K>
bool byKey(const K& a, const K& b) { return a.key < b.key; }
} // namespace

FractionSet::~FractionSet() { clear(); }

void FractionSet::add(GameObject* o) {
    std::unique_ptr<Entry> e(new Entry{o, o->getSerial(), &o->getPosition(), static_cast<int32_t>(entries_.size())});
    xIndex_.push_back(0);
    yIndex_.push_back(0);
    deadAt_.push_back(0);
    addedX_.push_back(e.get());
    addedY_.push_back(e.get());
    entries_.push_back(e.release());
}

size_t FractionSet::markDropped(size_t first, size_t last) {
    // Each object is asked once.
    size_t n = 0;
    for (size_t i = first; i < last; ++i) {
        Entry* e = entries_[i];
        const bool dead = e->object->isDead();
        deadAt_[i] = dead;
        if (dead) {
            e->dropped = true;
            ++n;
        }
    }
    return n;
}

bool FractionSet::beginCompact(size_t dropped) {
    if (dropped == 0) return false;
    // The orders without the removed entries start the next sorts. One
    // sorted since the last compaction holds every entry of a slot below its
    // size, at the position its index gives.
    for (bool x : {false, true}) {
        std::vector<Entry*>& order = x ? xOrder_ : yOrder_;
        fromOrder_[x] = !order.empty();
        if (fromOrder_[x]) (x ? lastX_ : lastY_).swap(order);
    }
    // Shrinks without a write: the buffer is the one the last compaction left.
    keptEntries_.resize(entries_.size() - dropped);
    droppedEntries_.resize(dropped);
    return true;
}

void FractionSet::compactOrder(bool x) {
    auto live = [](std::vector<Entry*>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const Entry* e) { return e->dropped; }), list.end());
    };
    std::vector<Entry*>& list = x ? lastX_ : lastY_;
    if (fromOrder_[x]) {
        // The removed positions from the dense marks and indices: the
        // entries themselves, each on a line of its own, are not read.
        const std::vector<int32_t>& index = x ? xIndex_ : yIndex_;
        std::vector<uint32_t>& gone = gone_[x];
        gone.clear();
        const size_t n = list.size();
        const uint8_t* dead = deadAt_.data();
        size_t s = 0;
        for (; s + 8 <= n; s += 8) {
            uint64_t w;
            std::memcpy(&w, dead + s, sizeof w);
            if (!w) continue;
            for (size_t k = s; k < s + 8; ++k)
                if (dead[k]) gone.push_back(static_cast<uint32_t>(index[k]));
        }
        for (; s < n; ++s)
            if (dead[s]) gone.push_back(static_cast<uint32_t>(index[s]));
        std::sort(gone.begin(), gone.end());
        // The stretches between them moved down.
        size_t to = gone.empty() ? n : gone[0];
        for (size_t k = 0; k < gone.size(); ++k) {
            const size_t from = gone[k] + 1, end = k + 1 < gone.size() ? gone[k + 1] : n;
            if (from < end) std::memmove(list.data() + to, list.data() + from, (end - from) * sizeof(Entry*));
            to += end - std::min(end, from);
        }
        list.resize(to);
    } else {
        live(list);
    }
    live(x ? addedX_ : addedY_);
}

void FractionSet::compactEntries(size_t first, size_t last, size_t droppedBefore) {
    size_t to = first - droppedBefore, gone = droppedBefore;
    for (size_t i = first; i < last; ++i) {
        Entry* e = entries_[i];
        if (deadAt_[i]) {
            droppedEntries_[gone++] = e;
            continue;
        }
        keptEntries_[to] = e;
        if (to != i) e->slot = static_cast<int32_t>(to);
        ++to;
    }
}

void FractionSet::endCompact() {
    entries_.swap(keptEntries_);
    // The removed entries; the orders' steps may have read them until now.
    for (Entry* e : droppedEntries_) delete e;
    droppedEntries_.clear();
    const size_t kept = entries_.size();
    // Numbered again by the next sorts.
    xIndex_.resize(kept);
    yIndex_.resize(kept);
    deadAt_.resize(kept);
    // The orders still point at removed entries until the next sort.
    xOrder_.clear();
    yOrder_.clear();
    snapshot_ = false;
}

void FractionSet::compact(size_t dropped) {
    if (!beginCompact(dropped)) return;
    compactOrder(true);
    compactOrder(false);
    compactEntries(0, entries_.size(), 0);
    endCompact();
}

// An order is sorted from the last one (without the removed entries), which is
// nearly sorted still, with the entries added since behind it. The keys are
// sorted in runs (the added ones a run of their own): an insertion sort that
// gives up for a sort when the fragments moved too far; the runs are then
// merged in parts cut at sampled keys. The order is total, so any of these
// ways gives the same result.
size_t FractionSet::beginSort(bool x, size_t run) {
    std::vector<Entry*>& order = x ? xOrder_ : yOrder_;
    std::vector<Entry*>& last = x ? lastX_ : lastY_;
    const std::vector<Entry*>& added = x ? addedX_ : addedY_;
    Sort& sort = sorts_[x];
    if (!order.empty()) last.swap(order);
    const bool incremental = last.size() + added.size() == entries_.size();
    sort.first = incremental ? &last : &entries_;
    sort.keys.resize(sort.first->size() + (incremental ? added.size() : 0));
    sort.run = std::max<size_t>(1, run);
    return sort.keys.size();
}

namespace {
template <class K>
void sortRun(K* keyed, size_t n) {
    size_t moves = 0;
    const size_t budget = 4 * n + 64;
    for (size_t i = 1; i < n && moves <= budget; ++i) {
        if (!(keyed[i].key < keyed[i - 1].key)) continue;
        const K k = keyed[i];
        size_t j = i;
        for (; j > 0 && k.key < keyed[j - 1].key; --j) keyed[j] = keyed[j - 1];
        moves += i - j;
        keyed[j] = k;
    }
    if (moves > budget) std::sort(keyed, keyed + n, byKey<K>);
}
} // namespace

size_t FractionSet::runEnd(const Sort& sort, size_t i) const {
    const size_t n = sort.first->size(), size = sort.keys.size();
    const size_t step = sort.run - i % sort.run;
    const size_t end = size - i > step ? i + step : size;
    return i < n ? std::min(n, end) : end;
}

void FractionSet::makeKeys(bool x, size_t first, size_t last) {
    Sort& sort = sorts_[x];
    const std::vector<Entry*>& from = *sort.first;
    const std::vector<Entry*>& added = x ? addedX_ : addedY_;
    const size_t n = from.size();
    auto at = [&](size_t i) { return i < n ? from[i] : added[i - n]; };
    for (size_t i = first; i < last; ++i) {
        // As for the copies: the entry, then the position it points at.
        if (i + 16 < last) __builtin_prefetch(at(i + 16));
        if (i + 8 < last) __builtin_prefetch(at(i + 8)->position);
        Entry* e = at(i);
        sort.keys[i] = SortKey{sortKey(x ? e->position->x : e->position->y, e->serial), e, e->slot};
    }
    for (size_t i = first; i < last;) {
        const size_t end = std::min(last, runEnd(sort, i));
        sortRun(sort.keys.data() + i, end - i);
        i = end;
    }
}

size_t FractionSet::beginMerge(bool x, size_t parts) {
    Sort& sort = sorts_[x];
    const size_t size = sort.keys.size();
    sort.runs.clear();
    for (size_t i = 0; i < size; i = runEnd(sort, i)) sort.runs.push_back(Run{i, runEnd(sort, i)});
    // Cut at keys sampled evenly along the runs: the parts of a nearly sorted
    // order come out about as long as each other.
    parts = std::max<size_t>(1, std::min(parts, size));
    sort.cuts.clear();
    for (size_t j = 1; j < parts; ++j) sort.cuts.push_back(sort.keys[j * size / parts].key);
    std::sort(sort.cuts.begin(), sort.cuts.end());
    std::vector<Entry*>& order = x ? xOrder_ : yOrder_;
    order.resize(size);
    return parts;
}

void FractionSet::mergePart(bool x, size_t part) {
    Sort& sort = sorts_[x];
    const SortKey* keyed = sort.keys.data();
    const size_t parts = sort.cuts.size() + 1;
    auto lower = [keyed](const Run& r, uint64_t key) {
        return static_cast<size_t>(
            std::lower_bound(keyed + r.begin, keyed + r.end, key,
                             [](const SortKey& k, uint64_t v) { return k.key < v; }) -
            keyed);
    };
    // Each run's stretch of the part; the part starts where all stretches
    // before it end.
    thread_local std::vector<Run> heads;
    heads.resize(sort.runs.size());
    size_t count = 0, pos = 0;
    for (const Run& r : sort.runs) {
        const size_t b = part == 0 ? r.begin : lower(r, sort.cuts[part - 1]);
        const size_t e = part + 1 == parts ? r.end : lower(r, sort.cuts[part]);
        pos += b - r.begin;
        if (b < e) heads[count++] = Run{b, e};
    }
    std::vector<Entry*>& order = x ? xOrder_ : yOrder_;
    std::vector<int32_t>& index = x ? xIndex_ : yIndex_;
    auto put = [&](const SortKey& k) {
        order[pos] = k.entry;
        index[static_cast<size_t>(k.slot)] = static_cast<int32_t>(pos);
        ++pos;
    };
    while (count > 1) {
        size_t m = 0;
        for (size_t k = 1; k < count; ++k)
            if (keyed[heads[k].begin].key < keyed[heads[m].begin].key) m = k;
        put(keyed[heads[m].begin]);
        if (++heads[m].begin == heads[m].end) heads[m] = heads[--count];
    }
    if (count == 1)
        for (size_t i = heads[0].begin; i < heads[0].end; ++i) put(keyed[i]);
}

void FractionSet::endSort(bool x) {
    Sort& sort = sorts_[x];
    sort.first = nullptr;
    (x ? lastX_ : lastY_).clear();
    (x ? addedX_ : addedY_).clear();
}

void FractionSet::finishSort(bool x) {
    const size_t parts = beginMerge(x, 1);
    for (size_t k = 0; k < parts; ++k) mergePart(x, k);
    endSort(x);
}

void FractionSet::sortByX() {
    makeKeys(true, 0, beginSort(true));
    finishSort(true);
}

void FractionSet::sortByY() {
    makeKeys(false, 0, beginSort(false));
    finishSort(false);
}

void FractionSet::snapshot() {
    const size_t n = beginSnapshot();
    copyPositions(0, n);
    endSnapshot(n);
}

size_t FractionSet::beginSnapshot() {
    snapshot_ = false;
    const size_t n = entries_.size();
    if (xOrder_.size() != n || yOrder_.size() != n) return 0;
    xUnsorted_.store(false, std::memory_order_relaxed);
    yUnsorted_.store(false, std::memory_order_relaxed);
    xItems_.resize(n);
    xBounds_.resize(n);
    yValues_.resize(n);
    columnOf_.resize(n);
    byY_.resize(n);
    return n;
}

void FractionSet::copyPositions(size_t first, size_t last) {
    // Whether the orders still stand sorted: the pair across the piece's
    // start read from the live positions.
    float lastX = first > 0 ? xOrder_[first - 1]->position->x : -INFINITY;
    float lastY = first > 0 ? yOrder_[first - 1]->position->y : -INFINITY;
    bool xSorted = true, ySorted = true;
    const size_t n = xOrder_.size();
    for (size_t i = first; i < last; ++i) {
        // The entries, then the objects' lines the copy reads, asked for
        // ahead: each is a miss, last written on another thread.
        if (i + 16 < n) {
            __builtin_prefetch(xOrder_[i + 16]);
            __builtin_prefetch(yOrder_[i + 16]);
        }
        if (i + 8 < n) {
            const char* o = reinterpret_cast<const char*>(xOrder_[i + 8]->object);
            for (int k = 0; k < 4; ++k) __builtin_prefetch(o + 64 * k);
            __builtin_prefetch(yOrder_[i + 8]->position);
        }
        const Entry* e = xOrder_[i];
        GameObject* o = e->object;
        vek::ICollisionModel* m = isSolid(o) ? static_cast<Solid*>(o)->getCollisionModel() : nullptr;
        xItems_[i] = XItem{e->position->x, yIndex_[static_cast<size_t>(e->slot)], e->serial, !o->isDead(), o, m};
        XBounds& b = xBounds_[i];
        b.serial = e->serial;
        b.kind = !m ? NO_MODEL : m->getType() == vek::ICollisionModel::TYPE_POINT ? POINT_MODEL : OTHER_MODEL;
        b.minX = b.minY = b.minZ = b.maxX = b.maxY = b.maxZ = b.x = b.y = b.z = b.radius = 0.0f;
        if (b.kind == POINT_MODEL) {
            // What the detector reads; bounds made clean here stay so.
            vek::IPointCollisionModel* p = static_cast<vek::IPointCollisionModel*>(m);
            const vek::Box& box = p->getBoundingBox();
            const vek::vector4& c = p->getPosition();
            b.minX = box.min.x, b.minY = box.min.y, b.minZ = box.min.z;
            b.maxX = box.max.x, b.maxY = box.max.y, b.maxZ = box.max.z;
            b.x = c.x, b.y = c.y, b.z = c.z, b.radius = p->getRadius();
        }
        yValues_[i] = yOrder_[i]->position->y;
        xSorted &= inOrder(lastX, xItems_[i].x);
        ySorted &= inOrder(lastY, yValues_[i]);
        lastX = xItems_[i].x;
        lastY = yValues_[i];
    }
    if (!xSorted) xUnsorted_.store(true, std::memory_order_relaxed);
    if (!ySorted) yUnsorted_.store(true, std::memory_order_relaxed);
    // The columns that start in this piece (they may run past its end); the
    // one running into it belongs to the piece before. The piece's own copies,
    // live positions past it: none moves while the pieces run.
    auto cell = [this, first, last](size_t i) {
        return columnCell(i >= first && i < last ? xItems_[i].x : xOrder_[i]->position->x);
    };
    size_t i = first;
    if (i > 0 && i < last) {
        const int64_t c = cell(i - 1);
        while (i < last && cell(i) == c) ++i;
    }
    while (i < last) {
        const size_t b = i;
        const int64_t c = cell(i);
        do ++i;
        while (i < n && cell(i) == c);
        const Column col{static_cast<uint32_t>(b), static_cast<uint32_t>(i)};
        for (size_t k = b; k < i; ++k) {
            columnOf_[k] = col;
            const uint32_t y = static_cast<uint32_t>(
                k < last ? xItems_[k].yIndex : yIndex_[static_cast<size_t>(xOrder_[k]->slot)]);
            byY_[k] = (static_cast<uint64_t>(y) << 32) | static_cast<uint32_t>(k);
        }
        std::sort(byY_.begin() + static_cast<std::ptrdiff_t>(b), byY_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

template <class Keep>
void FractionSet::gather(size_t ix0, size_t ix1, size_t iy0, size_t iy1, Keep keep, std::vector<uint32_t>& out,
                         int64_t after, const Anchor* anchors) const {
    // Every find is an X position of [ix0, ix1): each is written at the end
    // and counted only when kept, without a branch on the data.
    out.clear();
    if (ix0 >= ix1) return;
    // Written into a list of the thread's that only grows: the window is
    // not cleared first, and only the finds are copied out.
    thread_local std::vector<uint32_t> written;
    if (written.size() < ix1 - ix0 + 1) written.resize(2 * (ix1 - ix0 + 1));
    uint32_t* o = written.data();
    size_t n = 0;
    // Those in the window first; then what `keep` says of them, read only
    // for those.
    auto filter = [&](size_t from) {
        if constexpr (!std::is_same<Keep, KeepAll>::value) {
            size_t m = from;
            for (size_t i = from; i < n; ++i) {
                const uint32_t k = o[i];
                o[m] = k;
                m += keep(k);
            }
            n = m;
        }
    };
    auto stretch = [&](size_t a, size_t b) {
        // X positions read as they stand.
        const size_t from = n;
        for (size_t k = a; k < b; ++k) {
            // The serial beside the Y position: half are left out before `keep`.
            const size_t yi = static_cast<size_t>(xItems_[k].yIndex);
            o[n] = static_cast<uint32_t>(k);
            n += (yi >= iy0) & (yi <= iy1) & (xItems_[k].serial > after);
        }
        filter(from);
    };
    if (ix1 - ix0 <= 16) {
        stretch(ix0, ix1);
        out.assign(o, o + n);
        return;
    }
    for (size_t k = ix0; k < ix1;) {
        // Each column's finds in X order; the columns follow one another.
        const Column c = columnOf_[k];
        const size_t lo = std::max<size_t>(ix0, c.begin), hi = std::min<size_t>(ix1, c.end);
        auto belowStart = [key = static_cast<uint64_t>(iy0) << 32](uint64_t v) { return v < key; };
        auto belowEnd = [key = static_cast<uint64_t>(iy1 + 1) << 32](uint64_t v) { return v < key; };
        const Anchor* a = nullptr;
        for (int j = 0; anchors && j < 3; ++j)
            if (anchors[j].begin == c.begin && anchors[j].end == c.end) a = &anchors[j];
        // The Y range is short next to a column: its ends found from a place
        // between them, or its end from its start.
        const size_t first = a ? gallopDown(byY_.data(), c.begin, a->at, belowStart)
                               : sortedPartition(byY_.data(), c.begin, c.end, belowStart);
        const size_t last = gallopUp(byY_.data(), a ? a->at : first, c.end, belowEnd);
        k = c.end;
        if (hi - lo <= 2 * (last - first)) {
            // Most of the column's stretch is in the Y range (a pile): read
            // the stretch as it stands, already in X order.
            stretch(lo, hi);
            continue;
        }
        const size_t from = n;
        for (size_t i = first; i < last; ++i) {
            const uint32_t xi = static_cast<uint32_t>(byY_[i]);
            o[n] = xi;
            n += (xi >= ix0) & (xi < ix1);
        }
        filter(from);
        if (n - from > 24) std::sort(o + from, o + n);
        else
            for (size_t i = from + 1; i < n; ++i) {
                const uint32_t v = o[i];
                size_t j = i;
                for (; j > from && v < o[j - 1]; --j) o[j] = o[j - 1];
                o[j] = v;
            }
    }
    out.assign(o, o + n);
}

void FractionSet::findInRange(size_t ix0, size_t ix1, size_t iy0, size_t iy1, std::vector<uint32_t>& out) const {
    gather(ix0, ix1, iy0, iy1, KeepAll(), out);
}

void FractionSet::searchBounds(size_t px, size_t py, float r, size_t bounds[4], XWindow* window) const {
    // The copies hold the live values: nothing moves under a snapshot.
    const float x = xItems_[px].x, y = yValues_[py];
    const size_t n = xItems_.size();
    // The orders were sorted before the serial update, which may have moved
    // fragments since: then the bounds depend on these searches' exact probes.
    const XItem* xs = xItems_.data();
    const float* ys = yValues_.data();
    auto belowX = [](float v) { return [v](const XItem& e) { return below(e.x, v); }; };
    auto belowY = [](float v) { return [v](float e) { return below(e, v); }; };
    if (xSorted_ && window && window->next == px && !std::isnan(x)) {
        // Sorted, x at least the last one: both bounds only move up.
        size_t lo = window->lo, hi = window->hi;
        while (lo < n && below(xs[lo].x, x - r)) ++lo;
        while (hi < n && below(xs[hi].x, x + r)) ++hi;
        window->lo = lo;
        window->hi = hi;
        bounds[0] = std::min(lo, px);
        bounds[1] = std::max(hi, px);
    } else if (xSorted_) {
        bounds[0] = gallopDown(xs, 0, px, belowX(x - r));
        bounds[1] = gallopUp(xs, px, n, belowX(x + r));
        if (window) window->lo = bounds[0], window->hi = bounds[1];
    } else {
        bounds[0] = lowerX(xItems_, 0, px, x - r);
        bounds[1] = lowerX(xItems_, px, n, x + r);
    }
    if (ySorted_) {
        bounds[2] = gallopDown(ys, 0, py, belowY(y - r));
        bounds[3] = gallopUp(ys, py, n, belowY(y + r));
    } else {
        bounds[2] = lowerY(yValues_, 0, py, y - r);
        bounds[3] = lowerY(yValues_, py, n, y + r);
    }
    if (window) window->next = xSorted_ && !std::isnan(x) ? px + 1 : SIZE_MAX;
}

void FractionSet::findNearSlot(size_t slot, float r, std::vector<uint32_t>& out) const {
    size_t b[4];
    searchBounds(static_cast<size_t>(xIndex_[slot]), static_cast<size_t>(yIndex_[slot]), r, b);
    findInRange(b[0], b[1], b[2], b[3], out);
}

void FractionSet::findTouchingAt(size_t px, float r, std::vector<uint32_t>& out, XWindow* window) const {
    size_t b[4];
    searchBounds(px, static_cast<size_t>(xItems_[px].yIndex), r, b, window);
    const XBounds* all = xBounds_.data();
    const XBounds& self = all[px];
    // The fragment's own place in its column (its Y position is in the
    // range), and where it would stand in the columns on either side.
    Anchor anchors[3];
    if (window && snapshot_) {
        const Column c = columnOf_[px];
        const size_t n = byY_.size();
        auto yOf = [this](size_t i) { return byY_[i] >> 32; };
        // Where each of c's Y positions would stand in column d.
        auto merge = [&](const Column& d, std::vector<uint32_t>& to) {
            to.resize(c.end - c.begin);
            size_t t = d.begin;
            for (size_t i = c.begin; i < c.end; ++i) {
                while (t < d.end && yOf(t) < yOf(i)) ++t;
                to[i - c.begin] = static_cast<uint32_t>(t);
            }
        };
        if (window->column != c.begin || window->columnEnd != c.end) {
            window->column = c.begin;
            window->columnEnd = c.end;
            window->place.resize(c.end - c.begin);
            for (size_t i = c.begin; i < c.end; ++i)
                window->place[static_cast<uint32_t>(byY_[i]) - c.begin] = static_cast<uint32_t>(i);
            if (c.begin > 0) merge(columnOf_[c.begin - 1], window->before);
            if (c.end < n) merge(columnOf_[c.end], window->after);
        }
        const size_t at = window->place[px - c.begin];
        anchors[0] = Anchor{c.begin, c.end, at};
        if (c.begin > 0) {
            const Column d = columnOf_[c.begin - 1];
            anchors[1] = Anchor{d.begin, d.end, window->before[at - c.begin]};
        }
        if (c.end < n) {
            const Column d = columnOf_[c.end];
            anchors[2] = Anchor{d.begin, d.end, window->after[at - c.begin]};
        }
    }
    gather(b[0], b[1], b[2], b[3],
           [all, &self](size_t k) {
               const XBounds& e = all[k];
               return (e.serial > self.serial) & (e.kind != NO_MODEL) & mayTouchBoxes(self, e);
           },
           out, self.serial, window && snapshot_ ? anchors : nullptr);
    // Few are left: the roots only for them, the order kept.
    uint32_t* o = out.data();
    size_t m = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t k = o[i];
        o[m] = k;
        m += mayTouchSpheres(self, all[k]);
    }
    out.resize(m);
}

void FractionSet::endSnapshot(size_t n) {
    snapshot_ = xOrder_.size() == entries_.size() && yOrder_.size() == entries_.size() && xItems_.size() == n;
    xSorted_ = !xUnsorted_.load(std::memory_order_relaxed);
    ySorted_ = !yUnsorted_.load(std::memory_order_relaxed);
}

size_t FractionSet::lowerX(const std::vector<XItem>& items, size_t first, size_t last, float v) {
    return probePartition(items.data(), first, last, [v](const XItem& e) { return below(e.x, v); });
}

size_t FractionSet::lowerY(const std::vector<float>& ys, size_t first, size_t last, float v) {
    return probePartition(ys.data(), first, last, [v](float y) { return below(y, v); });
}

size_t FractionSet::lowerX(const std::vector<Entry*>& order, size_t first, size_t last, float v) {
    auto it = std::partition_point(order.begin() + first, order.begin() + last,
                                   [v](const Entry* e) { return below(e->position->x, v); });
    return static_cast<size_t>(it - order.begin());
}

size_t FractionSet::lowerY(const std::vector<Entry*>& order, size_t first, size_t last, float v) {
    auto it = std::partition_point(order.begin() + first, order.begin() + last,
                                   [v](const Entry* e) { return below(e->position->y, v); });
    return static_cast<size_t>(it - order.begin());
}

void FractionSet::queryBox(float minX, float minY, float maxX, float maxY,
                           std::vector<GameObject*>& result) const {
    if (entries_.empty() || xOrder_.size() != entries_.size() || yOrder_.size() != entries_.size())
        return;
    const size_t n = xOrder_.size();
    if (snapshot_) {
        const size_t ix0 = lowerX(xItems_, 0, n, minX);
        const size_t ix1 = lowerX(xItems_, ix0, n, maxX);
        const size_t iy0 = lowerY(yValues_, 0, n, minY);
        const size_t iy1 = lowerY(yValues_, iy0, n, maxY);
        thread_local std::vector<uint32_t> found;
        findInRange(ix0, ix1, iy0, iy1, found);
        for (uint32_t i : found) result.push_back(xItems_[i].object);
        return;
    }
    size_t ix0 = lowerX(xOrder_, 0, n, minX);
    size_t ix1 = lowerX(xOrder_, ix0, n, maxX);
    size_t iy0 = lowerY(yOrder_, 0, n, minY);
    size_t iy1 = lowerY(yOrder_, iy0, n, maxY);
    for (size_t i = ix0; i < ix1; ++i) {
        const Entry* e = xOrder_[i];
        size_t yi = static_cast<size_t>(yIndex_[static_cast<size_t>(e->slot)]);
        if (yi >= iy0 && yi <= iy1) result.push_back(e->object);
    }
}

void FractionSet::clear() {
    snapshot_ = false;
    lastX_.clear();
    lastY_.clear();
    addedX_.clear();
    addedY_.clear();
    for (Entry* e : entries_) delete e;
    entries_.clear();
    keptEntries_.clear();
    xIndex_.clear();
    yIndex_.clear();
    deadAt_.clear();
    xOrder_.clear();
    yOrder_.clear();
}

} // namespace strivalon
