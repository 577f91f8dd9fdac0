#include "game/frame/play/fraction_set.h"

#include <algorithm>
#include <cmath>

#include "game/objects/object.h"

namespace strivalon {

namespace {
// Total order: ascending coordinate, NaN last, ties by serial.
inline bool before(float a, int32_t sa, float b, int32_t sb) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) {
        if (na != nb) return nb;
        return sa < sb;
    }
    if (a != b) return a < b;
    return sa < sb;
}
// Position search: an entry lies before v when its coordinate is below v (NaN never).
inline bool below(float a, float v) { return a < v; }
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
}

void FractionSet::sortByX() {
    xOrder_ = entries_;
    std::sort(xOrder_.begin(), xOrder_.end(), [](const Entry* a, const Entry* b) {
        return before(a->position->x, a->serial, b->position->x, b->serial);
    });
    for (size_t i = 0; i < xOrder_.size(); ++i) xOrder_[i]->xIndex = static_cast<int32_t>(i);
}

void FractionSet::sortByY() {
    yOrder_ = entries_;
    std::sort(yOrder_.begin(), yOrder_.end(), [](const Entry* a, const Entry* b) {
        return before(a->position->y, a->serial, b->position->y, b->serial);
    });
    for (size_t i = 0; i < yOrder_.size(); ++i) yOrder_[i]->yIndex = static_cast<int32_t>(i);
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
    entries_.clear();
    xOrder_.clear();
    yOrder_.clear();
    owned_.clear();
}

} // namespace strivalon
