#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "vek/vector.h"

namespace strivalon {

class GameObject;

// The fragments, kept out of the grid and found through two orders sorted by
// their x and y positions.
class FractionSet {
public:
    struct Entry {
        GameObject* object;
        int32_t serial;
        const vek::vector4* position;   // the object's live position
        int32_t xIndex = 0;
        int32_t yIndex = 0;
    };

    FractionSet() = default;
    FractionSet(const FractionSet&) = delete;
    FractionSet& operator=(const FractionSet&) = delete;

    void add(GameObject* o);
    // Drops the entries whose objects are dead.
    void compact();
    void sortByX();
    void sortByY();
    void queryBox(float minX, float minY, float maxX, float maxY,
                  std::vector<GameObject*>& result) const;
    void clear();

    size_t size() const { return entries_.size(); }
    const std::vector<Entry*>& getEntries() const { return entries_; }
    const std::vector<Entry*>& getXOrder() const { return xOrder_; }
    const std::vector<Entry*>& getYOrder() const { return yOrder_; }

    // First position in [first, last) of an order whose coordinate is not below v.
    static size_t lowerX(const std::vector<Entry*>& order, size_t first, size_t last, float v);
    static size_t lowerY(const std::vector<Entry*>& order, size_t first, size_t last, float v);

private:
    std::vector<std::unique_ptr<Entry>> owned_;
    std::vector<Entry*> entries_;
    std::vector<Entry*> xOrder_, yOrder_;
    std::vector<Entry*> removing_;
};

} // namespace strivalon
