#include "game/frame/play/grid.h"

#include <algorithm>
#include <cmath>

namespace strivalon {

namespace {
const int DIMS[3] = {CollisionGrid::DX, CollisionGrid::DY, CollisionGrid::DZ};

// trunc toward zero, kept inside int range (NaN maps to an empty range).
int cellIndex(float v) {
    if (!(v == v)) return INT32_MIN;
    if (v >= 2.0e9f) return 2000000000;
    if (v <= -2.0e9f) return -2000000000;
    return static_cast<int>(v);
}
} // namespace

bool CollisionGrid::CellRange::empty() const {
    for (int a = 0; a < 3; ++a)
        if (lo[a] >= hi[a]) return true;
    return false;
}

CollisionGrid::CollisionGrid() : cells_(static_cast<size_t>(DX * DY * DZ)) {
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

void CollisionGrid::insert(GameObject* o, const vek::Box& box) {
    auto it = inserted_.find(o);
    if (it != inserted_.end()) {
        removeFrom(o, it->second);
        spare_.push_back(inserted_.extract(it));
    }
    CellRange r = cellsOf(box);
    if (r.empty()) return;
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix)
                cells_[(iz + iy * DZ) * DX + ix].push_back(o);
    if (spare_.empty()) {
        inserted_.emplace(o, r);
    } else {
        Tracked::node_type node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = o;
        node.mapped() = r;
        inserted_.insert(std::move(node));
    }
}

void CollisionGrid::removeFrom(GameObject* o, const CellRange& r) {
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix) {
                auto& c = cells_[(iz + iy * DZ) * DX + ix];
                auto f = std::find(c.begin(), c.end(), o);
                if (f != c.end()) {
                    *f = c.back();   // cell order is irrelevant: queries sort by serial
                    c.pop_back();
                }
            }
}

void CollisionGrid::remove(GameObject* o, const vek::Box& box) {
    auto it = inserted_.find(o);
    if (it != inserted_.end()) {
        removeFrom(o, it->second);
        spare_.push_back(inserted_.extract(it));
        return;
    }
    (void)box;   // never inserted: it is in no cell
}

void CollisionGrid::gather(const vek::Box& box, std::vector<GameObject*>& result) const {
    CellRange r = cellsOf(box);
    if (r.empty()) return;
    for (int iz = r.lo[2]; iz < r.hi[2]; ++iz)
        for (int iy = r.lo[1]; iy < r.hi[1]; ++iy)
            for (int ix = r.lo[0]; ix < r.hi[0]; ++ix) {
                const auto& c = cells_[(iz + iy * DZ) * DX + ix];
                result.insert(result.end(), c.begin(), c.end());
            }
}

void CollisionGrid::clear() {
    for (auto& c : cells_) c.clear();
    inserted_.clear();
    spare_.clear();
}

} // namespace strivalon
