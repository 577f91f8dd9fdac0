#pragma once

#include <cstddef>
#include <vector>

#include "vek/vector.h"

namespace vek {

// Key-framed 2D curve of cubic Bezier segments. A handle equal to its own
// point is absent and lowers the degree of the segment.
class BezierCurve {
public:
    struct Key {
        vector2 inHandle;
        vector2 point;
        vector2 outHandle;
    };

    BezierCurve() = default;

    // Keys added are all zero. Marks the length table out of date.
    void resize(std::size_t n);
    std::size_t size() const { return keys.size(); }
    Key& operator[](std::size_t i) { return keys[i]; }
    const Key& operator[](std::size_t i) const { return keys[i]; }
    // Owners call this after writing keys in place.
    void setDirty() { dirty = true; }
    bool isDirty() const { return dirty; }

    // Integer part of t = segment, fraction = position in it.
    vector2 getPoint(float t) const;
    // Point of the curve whose abscissa is about x.
    vector2 getPointAtX(float x) const;
    // Parameter reached by moving distance along the curve from t, using the
    // length of the segment t starts in.
    float advance(float t, float distance);
    void rebuildLengths();

    const std::vector<float>& getSegmentLengths() const { return segmentLengths; }

    std::vector<Key> keys;
    std::vector<float> segmentLengths;
    bool dirty = false;
};

} // namespace vek
