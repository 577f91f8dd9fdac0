#include "game/frame/play/fraction_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/objects/object.h"

namespace strivalon {

namespace {
// Position search: an entry lies before v when its coordinate is below v (NaN never).
inline bool below(float a, float v) { return a < v; }

// The orders' total order (ascending coordinate, NaN last, ties by serial) as
// one unsigned key: coordinate bits made monotonic
// (-0 and +0 alike, every NaN above everything), the serial below them.
struct Keyed {
    uint64_t key;
    FractionSet::Entry* entry;
};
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

// Sorts `entries` into `order` by the coordinate `axis` picks, and numbers them.
template <class Axis, class Index>
void sortOrder(const std::vector<FractionSet::Entry*>& entries, std::vector<FractionSet::Entry*>& order,
               Axis axis, Index index) {
    thread_local std::vector<Keyed> keyed;
    keyed.clear();
    keyed.reserve(entries.size());
    for (FractionSet::Entry* e : entries) keyed.push_back(Keyed{sortKey(axis(*e->position), e->serial), e});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    order.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        order[i] = keyed[i].entry;
        index(*keyed[i].entry) = static_cast<int32_t>(i);
    }
}
} // namespace

void FractionSet::add(GameObject* o) {
    std::unique_ptr<Entry> e(new Entry{o, o->getSerial(), &o->getPosition(), 0, 0});
    entries_.push_back(e.get());
    owned_.push_back(std::move(e));
}

void FractionSet::compact() {
    removing_.clear();
    for (Entry* e : entries_)
        if (e->object->isDead()) removing_.push_back(e);
    if (removing_.empty()) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](Entry* e) { return e->object->isDead(); }),
                   entries_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->object->isDead(); }),
                 owned_.end());
    removing_.clear();
    // The orders still point at removed entries until the next sort.
    xOrder_.clear();
    yOrder_.clear();
    snapshot_ = false;
}

void FractionSet::sortByX() {
    sortOrder(entries_, xOrder_, [](const vek::vector4& p) { return p.x; },
              [](Entry& e) -> int32_t& { return e.xIndex; });
}

void FractionSet::sortByY() {
    sortOrder(entries_, yOrder_, [](const vek::vector4& p) { return p.y; },
              [](Entry& e) -> int32_t& { return e.yIndex; });
}

void FractionSet::snapshot() {
    snapshot_ = false;
    const size_t n = entries_.size();
    if (xOrder_.size() != n || yOrder_.size() != n) return;
    xItems_.resize(n);
    yValues_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Entry* e = xOrder_[i];
        xItems_[i] = XItem{e->position->x, e->yIndex, e->serial, e};
        yValues_[i] = yOrder_[i]->position->y;
    }
    snapshot_ = true;
}

size_t FractionSet::lowerX(const std::vector<XItem>& items, size_t first, size_t last, float v) {
    auto it = std::partition_point(items.begin() + first, items.begin() + last,
                                   [v](const XItem& e) { return below(e.x, v); });
    return static_cast<size_t>(it - items.begin());
}

size_t FractionSet::lowerY(const std::vector<float>& ys, size_t first, size_t last, float v) {
    auto it = std::partition_point(ys.begin() + first, ys.begin() + last, [v](float y) { return below(y, v); });
    return static_cast<size_t>(it - ys.begin());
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
        for (size_t i = ix0; i < ix1; ++i) {
            const size_t yi = static_cast<size_t>(xItems_[i].yIndex);
            if (yi >= iy0 && yi <= iy1) result.push_back(xItems_[i].entry->object);
        }
        return;
    }
    size_t ix0 = lowerX(xOrder_, 0, n, minX);
    size_t ix1 = lowerX(xOrder_, ix0, n, maxX);
    size_t iy0 = lowerY(yOrder_, 0, n, minY);
    size_t iy1 = lowerY(yOrder_, iy0, n, maxY);
    for (size_t i = ix0; i < ix1; ++i) {
        const Entry* e = xOrder_[i];
        size_t yi = static_cast<size_t>(e->yIndex);
        if (yi >= iy0 && yi <= iy1) result.push_back(e->object);
    }
}

void FractionSet::clear() {
    snapshot_ = false;
    entries_.clear();
    xOrder_.clear();
    yOrder_.clear();
    owned_.clear();
}

} // namespace strivalon
