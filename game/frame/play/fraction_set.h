#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vek/vector.h"

namespace vek { class ICollisionModel; }

namespace strivalon {

class GameObject;

// The fragments, kept out of the grid and found through two orders sorted by
// their x and y positions.
class FractionSet {
public:
    // A line each: entries written by the upkeep on one thread share none
    // with those written on another.
    struct alignas(64) Entry {
        GameObject* object;
        int32_t serial;
        const vek::vector4* position;   // the object's live position
        int32_t slot = 0;       // where it stands in getEntries()
        bool dropped = false;   // found dead by markDropped()
    };

    FractionSet() = default;
    ~FractionSet();
    FractionSet(const FractionSet&) = delete;
    FractionSet& operator=(const FractionSet&) = delete;

    // One position of the X order, copied by snapshot(): the coordinates and
    // what a search or a scan reads, next to each other.
    struct XItem {
        float x;
        int32_t yIndex;
        int32_t serial;
        bool live;                     // not dead at the copy (none dies under a snapshot)
        GameObject* object;
        vek::ICollisionModel* model;   // the object's, at the copy
    };

    void add(GameObject* o);
    // Drops the entries whose objects are dead.
    void compact() { compact(markDropped(0, entries_.size())); }
    // The same in steps: markDropped() marks the entries of [first, last)
    // whose objects are dead (pieces may run on several threads at once) and
    // returns how many; compact(dropped), with their sum over all entries,
    // drops them.
    size_t markDropped(size_t first, size_t last);
    void compact(size_t dropped);
    // compact(dropped) in steps: beginCompact(dropped) (false: nothing to
    // drop, no more steps), then compactOrder() of both orders and
    // compactEntries() over pieces that cover the entries, each told how
    // many entries before it are dropped (all may run on several threads at
    // once), then endCompact().
    bool beginCompact(size_t dropped);
    void compactOrder(bool x);
    void compactEntries(size_t first, size_t last, size_t droppedBefore);
    void endCompact();
    void sortByX();
    void sortByY();
    // The same in steps, the keys in pieces that may run on several threads
    // at once: beginSort(x, run) returns how many keys the order needs (x:
    // the X order, else the Y order); makeKeys() makes [first, last) of them
    // and sorts them in runs of `run` (a piece holds whole runs: it starts at
    // a multiple of `run`). Once all are made, beginMerge(x, parts) cuts the
    // order into at most `parts` parts and returns how many; mergePart()
    // merges one into the order and numbers it (the parts may run on several
    // threads at once); endSort() once all are merged. finishSort() does the
    // three steps in one part.
    size_t beginSort(bool x, size_t run = SIZE_MAX);
    void makeKeys(bool x, size_t first, size_t last);
    size_t beginMerge(bool x, size_t parts);
    void mergePart(bool x, size_t part);
    void endSort(bool x);
    void finishSort(bool x);
    void queryBox(float minX, float minY, float maxX, float maxY,
                  std::vector<GameObject*>& result) const;
    void clear();

    // Copies the live positions along both orders. Until dropSnapshot(),
    // searches and queries read the copies: valid only while no fragment moves
    // (the parallel phase's collisions). No snapshot without both orders.
    void snapshot();
    // The same in pieces, which may run on several threads at once:
    // beginSnapshot() returns how many positions to copy (0 without both
    // orders), copyPositions() copies [first, last) of them, endSnapshot(n)
    // once all are copied.
    size_t beginSnapshot();
    void copyPositions(size_t first, size_t last);
    void endSnapshot(size_t n);
    void dropSnapshot() { snapshot_ = false; }
    bool hasSnapshot() const { return snapshot_; }
    // Whether the X and the Y order of the snapshot stand sorted.
    bool isXSorted() const { return snapshot_ && xSorted_; }
    bool isYSorted() const { return snapshot_ && ySorted_; }
    const std::vector<XItem>& getXItems() const { return xItems_; }
    // What the fragments' collision tests first, by X position, copied with
    // the positions: the model's bounds, centre and radius (point models
    // only) beside the serial.
    enum ModelKind : int32_t { NO_MODEL, POINT_MODEL, OTHER_MODEL };
    struct XBounds {
        float minX, minY, minZ, maxX, maxY, maxZ;
        float x, y, z, radius;
        int32_t serial;
        ModelKind kind;
    };
    const std::vector<XBounds>& getXBounds() const { return xBounds_; }
    // The point test of the detector on the copies, in two steps: false
    // where it would find no touch (always true unless both are point
    // models). The same sums and comparisons, all of them made: no branch on
    // the data. The boxes first, without the root; the spheres only for the
    // pairs whose boxes met. Both true: they may touch.
    static bool mayTouchBoxes(const XBounds& a, const XBounds& b) {
        const bool points = (a.kind == POINT_MODEL) & (b.kind == POINT_MODEL);
        const bool box = (a.maxX > b.minX) & (b.maxX > a.minX) & (a.maxY > b.minY) & (b.maxY > a.minY) &
                         (a.maxZ > b.minZ) & (b.maxZ > a.minZ);
        return !points | box;
    }
    static bool mayTouchSpheres(const XBounds& a, const XBounds& b) {
        const bool points = (a.kind == POINT_MODEL) & (b.kind == POINT_MODEL);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        return !points | (a.radius + b.radius > dist);
    }
    const std::vector<float>& getYValues() const { return yValues_; }

    // Over the snapshot: the X positions in [ix0, ix1) whose Y positions are
    // in [iy0, iy1], ascending (what a scan of the X order keeps). Found
    // through the snapshot's columns: the X order cut where x enters another
    // COLUMN-wide cell, each column's positions listed by Y position.
    static constexpr float COLUMN = 24.0f;
    void findInRange(size_t ix0, size_t ix1, size_t iy0, size_t iy1, std::vector<uint32_t>& out) const;
    // The same for one fragment: what lies in the square +-r about it.
    void findNear(const Entry* p, float r, std::vector<uint32_t>& out) const { findNearSlot(static_cast<size_t>(p->slot), r, out); }
    // The same by slot, its position read from the snapshot.
    void findNearSlot(size_t slot, float r, std::vector<uint32_t>& out) const;
    // Of those, the ones of a later serial with a model that may touch the
    // own of the fragment at X position px of the snapshot (both steps of the
    // point test), in the same order.
    // Searches at ascending X positions may pass the same window: the X
    // bounds then move on from the last ones (the same bounds).
    // The window also keeps, for the last column (and one snapshot), where
    // each of its fragments stands in the column's Y list and where its Y
    // position would stand in the lists of the columns before and after: the
    // Y ranges of those columns are then found from there.
    struct XWindow {
        size_t lo = 0, hi = 0;
        size_t next = SIZE_MAX;   // the X position they hold for
        uint32_t column = UINT32_MAX, columnEnd = UINT32_MAX;   // the last column
        std::vector<uint32_t> place;           // by X position - column
        std::vector<uint32_t> before, after;   // by place - column
    };
    void findTouchingAt(size_t px, float r, std::vector<uint32_t>& out, XWindow* window = nullptr) const;

    size_t size() const { return entries_.size(); }
    // Positions in the X and Y orders, by slot: arrays of their own, so that
    // the two sorts, on two threads, write no cache line in common.
    int32_t xIndexOf(const Entry* e) const { return xIndex_[static_cast<size_t>(e->slot)]; }
    int32_t yIndexOf(const Entry* e) const { return yIndex_[static_cast<size_t>(e->slot)]; }
    const std::vector<int32_t>& getXIndices() const { return xIndex_; }
    const std::vector<int32_t>& getYIndices() const { return yIndex_; }
    const std::vector<Entry*>& getEntries() const { return entries_; }
    const std::vector<Entry*>& getXOrder() const { return xOrder_; }
    const std::vector<Entry*>& getYOrder() const { return yOrder_; }

    // First position in [first, last) of an order whose coordinate is not below v.
    static size_t lowerX(const std::vector<Entry*>& order, size_t first, size_t last, float v);
    static size_t lowerY(const std::vector<Entry*>& order, size_t first, size_t last, float v);
    // The same over the snapshot's copies (the same probes, so the same result).
    static size_t lowerX(const std::vector<XItem>& items, size_t first, size_t last, float v);
    static size_t lowerY(const std::vector<float>& ys, size_t first, size_t last, float v);

private:
    std::vector<Entry*> entries_;   // owned
    // The kept entries, put where they go by compactEntries(), and the
    // removed ones, deleted by endCompact(): the orders' steps may still
    // read them.
    std::vector<Entry*> keptEntries_, droppedEntries_;
    // By slot: whether markDropped() found the object dead.
    std::vector<uint8_t> deadAt_;
    // Whether the compacted orders came from sorted ones, and their removed positions.
    bool fromOrder_[2] = {false, false};
    std::vector<uint32_t> gone_[2];
    std::vector<int32_t> xIndex_, yIndex_;
    std::vector<Entry*> xOrder_, yOrder_;
    // The last orders once compact() cleared them, and the entries added
    // since the last sorts: where the next sorts start.
    std::vector<Entry*> lastX_, lastY_, addedX_, addedY_;
    // One order's sort: the entries it starts from (the last order, or all
    // entries when that is incomplete), then the keys; the keys of the
    // entries added since follow when it starts from the last order.
    // The slot rides along: numbering the order reads no entry.
    struct SortKey {
        uint64_t key;
        Entry* entry;
        int32_t slot;
    };
    struct Run {
        size_t begin, end;
    };
    struct Sort {
        const std::vector<Entry*>* first = nullptr;
        size_t run = SIZE_MAX;
        std::vector<SortKey> keys;
        std::vector<Run> runs;
        std::vector<uint64_t> cuts;   // the parts' first keys, the first part's left out
    };
    // Where the run of key i ends: runs are cut at the multiples of `run` and
    // at the first added key.
    size_t runEnd(const Sort& sort, size_t i) const;
    Sort sorts_[2];   // Y, X
    std::vector<XItem> xItems_;
    std::vector<float> yValues_;
    std::vector<XBounds> xBounds_;
    struct KeepAll {
        bool operator()(size_t) const { return true; }
    };
    // A column's place in byY_ with the Y positions below iy1 + 1 before it
    // and none below iy0 from it on.
    struct Anchor {
        uint32_t begin = UINT32_MAX, end = UINT32_MAX;
        size_t at = 0;
    };
    // `after`: in the stretches read as they stand, only later serials (what
    // `keep` also asks); `anchors`: three (or null) for the columns they name.
    template <class Keep>
    void gather(size_t ix0, size_t ix1, size_t iy0, size_t iy1, Keep keep, std::vector<uint32_t>& out,
                int64_t after = INT64_MIN, const Anchor* anchors = nullptr) const;
    void searchBounds(size_t px, size_t py, float r, size_t bounds[4], XWindow* window = nullptr) const;
    // The snapshot's columns: by X position, the column's [begin, end); and
    // (Y position << 32 | X position), sorted within each column.
    struct Column {
        uint32_t begin, end;
    };
    std::vector<Column> columnOf_;
    std::vector<uint64_t> byY_;
    bool snapshot_ = false;
    // Whether the snapshot's orders are sorted (then any search finds what
    // the probes find), and the pieces' findings.
    bool xSorted_ = false, ySorted_ = false;
    std::atomic<bool> xUnsorted_{false}, yUnsorted_{false};
};

} // namespace strivalon
