/*
 * Files objects into the grid cells their boxes touch and answers box queries from those cells.
 * cellsOf turns a box into a cell range, addTo and removeFrom edit the sorted cell lists, and a
 * hash table remembers the range each object was filed under. insert, remove and refile keep the
 * two in step, so an object is in the table exactly while it is in some cell. Set the bounds
 * before filing objects: setBounds does not move those already filed.
 */
#include "game/frame/play/grid.h"

#include <algorithm>
#include <cmath>

#include "game/objects/object.h"

namespace strivalon {

namespace {
const int DIMS[3] = {CollisionGrid::DX, CollisionGrid::DY, CollisionGrid::DZ};

// trunc toward zero, kept inside int range (NaN maps to an empty range).
int cellIndex(float v) {
    // INT32_MIN is free as the NaN mark because the clamps below stop at 2000000000 either way,
    // which also leaves room for the hi += 1 in cellsOf.
    if (!(v == v)) return INT32_MIN;
    if (v >= 2.0e9f) return 2000000000;
    if (v <= -2.0e9f) return -2000000000;
    return static_cast<int>(v);
}

bool bySerial(const CollisionGrid::Item& a, int32_t s) { return a.serial < s; }

// Cells a merge of sorted cells handles; more go through a sort.
const size_t MERGE_RUNS = 8;
} // namespace

bool CollisionGrid::CellRange::empty() const {
    for (int a = 0; a < 3; ++a)
        if (lo[a] >= hi[a]) return true;
    return false;
}

bool CollisionGrid::CellRange::operator==(const CellRange& o) const {
    for (int a = 0; a < 3; ++a)
        if (lo[a] != o.lo[a] || hi[a] != o.hi[a]) return false;
    return true;
}

CollisionGrid::CollisionGrid() : cells_(static_cast<size_t>(DX * DY * DZ)), slots_(64) {
    size_[0] = size_[1] = size_[2] = 1.0f;
}

void CollisionGrid::setBounds(const vek::vector4& min, const vek::vector4& max) {
    min_ = min;
    max_ = max;
    extent_ = max - min;
    size_[0] = extent_.x / DX;
    size_[1] = extent_.y / DY;
    size_[2] = extent_.z;
}

CollisionGrid::CellRange CollisionGrid::cellsOf(const vek::Box& box) const {
    const float bmin[3] = {box.min.x, box.min.y, box.min.z};
    const float bmax[3] = {box.max.x, box.max.y, box.max.z};
    const float gmin[3] = {min_.x, min_.y, min_.z};
    CellRange r;
    for (int a = 0; a < 3; ++a) {
        // Example: with gmin 0 and size 10, a box from 15 to 32 gives lo 1 and hi 3, then 4 as the
        // exclusive end: cells 1, 2 and 3. Truncation sends -0.5 to 0, so a box less than one cell
        // below the lower edge still lands in cell 0.
        int lo = cellIndex((bmin[a] - gmin[a]) / size_[a]);
        int hi = cellIndex((bmax[a] - gmin[a]) / size_[a]);
        if (lo == INT32_MIN || hi == INT32_MIN) {
            lo = 0;
            hi = 0;
        } else {
            hi += 1;
        }
        // Cells outside the grid are skipped.
        r.lo[a] = std::max(lo, 0);
        r.hi[a] = std::min(hi, DIMS[a]);
    }
    return r;
}

// ---- the table of inserted objects

size_t CollisionGrid::home(const GameObject* o) const {
    // The product carries the address bits upwards and the shift takes the high half, so aligned
    // addresses do not crowd into a few slots. The mask needs a power-of-two table.
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o)) * 0x9e3779b97f4a7c15ull;
    return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
}

// The search ends at a free slot, which exists because track keeps the table at most half full.
// Null marks a free slot, so `o` must not be null.
CollisionGrid::Slot* CollisionGrid::findSlot(const GameObject* o) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(o);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == o) return &s;
        if (!s.key) return nullptr;
    }
}

// `o` must not be in the table yet; duplicates are not checked. With 64 slots 32 objects fit, and
// the 33rd (66 > 64) doubles the table and enters the old keys again, since their homes depend on
// its size. Slot pointers do not survive that.
void CollisionGrid::track(const GameObject* o, const CellRange& r) {
    if ((trackedCount_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2, Slot{nullptr, CellRange()});
        old.swap(slots_);
        trackedCount_ = 0;
        for (const Slot& s : old)
            if (s.key) track(s.key, s.range);
    }
    const size_t mask = slots_.size() - 1;
    size_t i = home(o);
    while (slots_[i].key) i = (i + 1) & mask;
    slots_[i] = Slot{o, r};
    ++trackedCount_;
}

void CollisionGrid::untrack(Slot* s) {
    // Backward-shift deletion: no tombstones, probes stay short.
    const size_t mask = slots_.size() - 1;
    size_t hole = static_cast<size_t>(s - slots_.data());
    for (size_t i = (hole + 1) & mask; slots_[i].key; i = (i + 1) & mask) {
        // Example: with the hole at 5, an entry at 6 whose home is 5 gives 1 >= 1 and moves back;
        // one whose home is 6 gives 0 >= 1 and stays, as its search never passes the hole. Masking
        // the differences covers probes that wrap round.
        const size_t h = home(slots_[i].key);
        // Move the entry back when its home does not lie in (hole, i].
        if (((i - h) & mask) >= ((i - hole) & mask)) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole].key = nullptr;
    --trackedCount_;
}

// ---- cells

void CollisionGrid::addTo(GameObject* o, const CellRange& r) {
    const int32_t serial = o->getSerial();
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix) {
                Cell& c = cells_[(iz + iy * DZ) * DX + ix];
                if (c.empty() || c.back().serial < serial) c.push_back(Item{serial, o});   // the usual case
                else c.insert(std::lower_bound(c.begin(), c.end(), serial, bySerial), Item{serial, o});
            }
}

// Serials must be unique and unchanged while objects are filed: the search stops at the first item
// with the serial and erases it only if the object matches.
void CollisionGrid::removeFrom(GameObject* o, const CellRange& r) {
    const int32_t serial = o->getSerial();
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix) {
                Cell& c = cells_[(iz + iy * DZ) * DX + ix];
                auto f = std::lower_bound(c.begin(), c.end(), serial, bySerial);
                if (f != c.end() && f->object == o) c.erase(f);
            }
}

void CollisionGrid::insert(GameObject* o, const vek::Box& box) {
    if (Slot* s = findSlot(o)) {
        // The range has to be used before untrack, which may move another object's entry into this
        // slot.
        removeFrom(o, s->range);
        untrack(s);
    }
    CellRange r = cellsOf(box);
    if (r.empty()) return;
    addTo(o, r);
    track(o, r);
}

void CollisionGrid::remove(GameObject* o, const vek::Box& box) {
    if (Slot* s = findSlot(o)) {
        removeFrom(o, s->range);
        untrack(s);
    }
    (void)box;   // never inserted: it is in no cell
}

void CollisionGrid::refile(GameObject* o, const vek::Box* box) {
    CellRange r;
    const bool placed = box && !(r = cellsOf(*box)).empty();
    Slot* s = findSlot(o);
    if (s && placed && s->range == r) return;
    if (s) {
        removeFrom(o, s->range);
        // The slot stays where it is, as its place depends on the address alone; the range is
        // replaced only after removeFrom has used the old one.
        if (placed) {
            addTo(o, r);
            s->range = r;
            return;
        }
        untrack(s);
    }
    if (placed) {
        addTo(o, r);
        track(o, r);
    }
}

void CollisionGrid::gather(const vek::Box& box, std::vector<GameObject*>& result) const {
    CellRange r = cellsOf(box);
    if (r.empty()) return;
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix)
                for (const Item& it : cells_[(iz + iy * DZ) * DX + ix])
                    if (it.object != excluded_) result.push_back(it.object);
}

void CollisionGrid::gatherSorted(const vek::Box& box, std::vector<GameObject*>& result) const {
    CellRange r = cellsOf(box);
    if (r.empty()) return;
    struct Run {
        const Item* at;
        const Item* end;
    };
    thread_local std::vector<Run> runs;
    runs.clear();
    size_t total = 0;
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix) {
                const Cell& c = cells_[(iz + iy * DZ) * DX + ix];
                if (c.empty()) continue;
                // Runs point straight into the cells' storage, so no cell may change until the
                // query ends.
                runs.push_back(Run{c.data(), c.data() + c.size()});
                total += c.size();
            }
    if (runs.empty()) return;
    result.reserve(result.size() + total);
    if (runs.size() <= MERGE_RUNS) {
        // k-way merge; an object in several cells heads each of them at once.
        for (;;) {
            // Example: runs with serials 3, 7 and 3, 9 yield 3 (both advance), then 7, then 9. The
            // flag `any` tells whether a run has items left, so `least` needs no reserved value.
            int32_t least = 0;
            bool any = false;
            for (const Run& u : runs)
                if (u.at != u.end && (!any || u.at->serial < least)) {
                    least = u.at->serial;
                    any = true;
                }
            if (!any) break;
            GameObject* o = nullptr;
            for (Run& u : runs)
                if (u.at != u.end && u.at->serial == least) {
                    o = u.at->object;
                    ++u.at;
                }
            if (o != excluded_) result.push_back(o);
        }
        return;
    }
    thread_local std::vector<Item> items;
    items.clear();
    for (const Run& u : runs) items.insert(items.end(), u.at, u.end);
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.serial < b.serial; });
    // Repeats are neighbours after the sort, so one look back drops them.
    for (size_t i = 0; i < items.size(); ++i)
        if ((i == 0 || items[i].object != items[i - 1].object) && items[i].object != excluded_)
            result.push_back(items[i].object);
}

void CollisionGrid::clear() {
    for (auto& c : cells_) c.clear();
    // The table keeps the size it has grown to.
    std::fill(slots_.begin(), slots_.end(), Slot{nullptr, CellRange()});
    trackedCount_ = 0;
    excluded_ = nullptr;
}

} // namespace strivalon
