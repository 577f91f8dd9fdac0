#pragma once

#include "vek/vector.h"

namespace vek {

// Axis-aligned 3D box, maximum corner first.
struct Box {
    vector4 max;
    vector4 min;

    Box() = default;
    // Box spanned by two opposite corners given in any order.
    Box(const vector4& a, const vector4& b);
    // Box centred on the origin with the given half size.
    explicit Box(const vector4& half);

    float getWidth() const { return max.x - min.x; }
    float getHeight() const { return max.y - min.y; }
    float getDepth() const { return max.z - min.z; }
    vector4 getCenter() const { return min + (max - min) / 2.0f; }
    float getVolume() const;
    // Strictly inside; a point on a face is outside.
    bool isInside(const vector4& p) const;
    Box translate(const vector4& offset) const;
};

struct Box2 {
    vector2 max;
    vector2 min;

    Box2() = default;
    Box2(const vector2& a, const vector2& b);
    explicit Box2(const vector2& half);

    bool isInside(const vector2& p) const;
};

struct Sphere {
    vector4 center;
    float radius = 0.0f;

    Sphere() = default;
    Sphere(const vector4& c, float r) : center(c), radius(r) {}

    float getRadius() const { return radius; }
    void setRadius(float r) { radius = r; }
    float getVolume() const;
    // Inclusive: a point at the radius is inside.
    bool isInside(const vector4& p) const;
};

// GUI rectangle, y growing downwards (top is the smaller y).
struct Rect {
    float right = 0.0f, left = 0.0f, top = 0.0f, bottom = 0.0f;

    Rect() = default;
    Rect(const vector2& size, const vector2& pos)
        : right(pos.x + size.x), left(pos.x), top(pos.y), bottom(pos.y + size.y) {}
    explicit Rect(const vector2& size) : right(size.x), left(0.0f), top(0.0f), bottom(size.y) {}
};

} // namespace vek
