#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vek/box.h"
#include "vek/vector.h"

namespace strivalon {

class GameObject;

// Uniform grid of solids: 100 x 100 cells in x and y, one in z. Each object is
// removed from the cells it was inserted into, whatever its box is by then.
class CollisionGrid {
public:
    static const int DX = 100, DY = 100, DZ = 1;

    struct CellRange {
        int lo[3];
        int hi[3];   // exclusive
        bool empty() const;
    };

    CollisionGrid();

    void setBounds(const vek::vector4& min, const vek::vector4& max);
    void insert(GameObject* o, const vek::Box& box);
    // The box is only used for an object the grid does not know.
    void remove(GameObject* o, const vek::Box& box);
    // Appends the lists of every covered cell, z outermost, then y, then x.
    void gather(const vek::Box& box, std::vector<GameObject*>& result) const;
    void clear();

    CellRange cellsOf(const vek::Box& box) const;
    const std::vector<GameObject*>& cell(int ix, int iy, int iz) const {
        return cells_[(iz + iy * DZ) * DX + ix];
    }
    size_t trackedCount() const { return inserted_.size(); }

private:
    void removeFrom(GameObject* o, const CellRange& r);

    vek::vector4 min_, max_, extent_;
    float size_[3];
    std::vector<std::vector<GameObject*>> cells_;
    typedef std::unordered_map<const GameObject*, CellRange> Tracked;
    Tracked inserted_;
    std::vector<Tracked::node_type> spare_;   // recycled map nodes: no allocation per frame
};

} // namespace strivalon
