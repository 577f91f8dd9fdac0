#pragma once
#include <cstdint>
#include <vector>

#include "vek/box.h"
#include "vek/vector.h"

namespace strivalon {

class GameObject;

// Uniform grid of solids: 100 x 100 cells in x and y, one in z. Each object is
// removed from the cells it was inserted into, whatever its box is by then.
// Cells keep their objects sorted by serial, so a query merges them in order.
class CollisionGrid {
public:
    static const int DX = 100, DY = 100, DZ = 1;

    struct CellRange {
        int lo[3];
        int hi[3];   // exclusive
        bool empty() const;
        bool operator==(const CellRange& o) const;
    };

    struct Item {
        int32_t serial;
        GameObject* object;
    };
    typedef std::vector<Item> Cell;

    CollisionGrid();

    void setBounds(const vek::vector4& min, const vek::vector4& max);
    void insert(GameObject* o, const vek::Box& box);
    // The box is only used for an object the grid does not know.
    void remove(GameObject* o, const vek::Box& box);
    // remove, then insert at `box` when there is one; nothing to do when the
    // object stays in the same cells.
    void refile(GameObject* o, const vek::Box* box);
    // Appends the lists of every covered cell, z outermost, then y, then x.
    void gather(const vek::Box& box, std::vector<GameObject*>& result) const;
    // Appends the objects of every covered cell once each, by serial.
    void gatherSorted(const vek::Box& box, std::vector<GameObject*>& result) const;
    // An object the queries leave out (the one in its serial update, which the
    // grid holds at its old cells meanwhile); null for none.
    void exclude(const GameObject* o) { excluded_ = o; }
    // Asks for the line of the table where a search for the object begins.
    void prefetchSlot(const GameObject* o) const { __builtin_prefetch(&slots_[home(o)]); }
    void clear();

    CellRange cellsOf(const vek::Box& box) const;
    const Cell& cell(int ix, int iy, int iz) const { return cells_[(iz + iy * DZ) * DX + ix]; }
    size_t trackedCount() const { return trackedCount_; }

private:
    // Open addressing, linear probing: object -> the cells it is in.
    struct Slot {
        const GameObject* key;
        CellRange range;
    };
    Slot* findSlot(const GameObject* o);
    void track(const GameObject* o, const CellRange& r);
    void untrack(Slot* s);
    size_t home(const GameObject* o) const;

    void addTo(GameObject* o, const CellRange& r);
    void removeFrom(GameObject* o, const CellRange& r);

    vek::vector4 min_, max_, extent_;
    float size_[3];
    std::vector<Cell> cells_;
    std::vector<Slot> slots_;   // size a power of two, at most half full
    size_t trackedCount_ = 0;
    const GameObject* excluded_ = nullptr;
};

} // namespace strivalon
