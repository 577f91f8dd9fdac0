/*
 * Float vectors of two, three and four components, with inline arithmetic, lengths and products.
 * The compound operators and normalize() change the object and return it for chaining, while the
 * binary operators and normalized() leave it alone and return a new value. vector4 measures and
 * combines only x, y and z; its w is stored beside them.
 */
#pragma once

#include <cmath>

namespace vek {

// Reference to the smaller (larger) value; the second one when they are equal.
inline const float& minOf(const float& a, const float& b) { return a < b ? a : b; }
// A NaN on either side makes the comparison false, so b is returned and the argument order
// matters. The result refers to an argument: one bound to a temporary must be used within the same
// expression.
inline const float& maxOf(const float& a, const float& b) { return a > b ? a : b; }

struct vector2 {
    float x = 0.0f, y = 0.0f;

    vector2() = default;
    vector2(float x_, float y_) : x(x_), y(y_) {}

    void set(float x_, float y_) { x = x_; y = y_; }
    float getX() const { return x; }
    float getY() const { return y; }
    void setX(float v) { x = v; }
    void setY(float v) { y = v; }
    vector2& clear() { x = y = 0.0f; return *this; }

    vector2 operator+(const vector2& o) const { return vector2(x + o.x, y + o.y); }
    vector2 operator-(const vector2& o) const { return vector2(x - o.x, y - o.y); }
    vector2 operator*(float f) const { return vector2(x * f, y * f); }
    vector2& operator+=(const vector2& o) { x += o.x; y += o.y; return *this; }
    vector2& operator-=(const vector2& o) { x -= o.x; y -= o.y; return *this; }
    // Exact comparison with no tolerance; a vector holding a NaN is not equal even to itself.
    bool operator==(const vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vector2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    // Scales by the inverse length: (3, 4) has length 5, so it becomes about (0.6, 0.8). A zero
    // vector is left as it is, which avoids dividing by zero.
    vector2& normalize()
    {
        float l = length();
        if (l != 0.0f) {
            float inv = 1.0f / l;
            x *= inv;
            y *= inv;
        }
        return *this;
    }
    vector2 normalized() const { vector2 v(*this); v.normalize(); return v; }
};

struct vector4;

struct vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    vector3() = default;
    vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit vector3(const vector4& v);

    void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
    vector3& clear() { x = y = z = 0.0f; return *this; }

    vector3 operator+(const vector3& o) const { return vector3(x + o.x, y + o.y, z + o.z); }
    vector3 operator-(const vector3& o) const { return vector3(x - o.x, y - o.y, z - o.z); }
    vector3 operator*(float f) const { return vector3(x * f, y * f, z * f); }
    vector3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }

    // Avoids the square root, which is enough for comparing distances.
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    vector3& normalize()
    {
        float l = length();
        if (l != 0.0f) {
            float inv = 1.0f / l;
            x *= inv;
            y *= inv;
            z *= inv;
        }
        return *this;
    }
    vector3 normalized() const { vector3 v(*this); v.normalize(); return v; }
};

// Right-handed order: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the arguments flips
// the sign.
inline vector3 cross(const vector3& a, const vector3& b)
{
    return vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float dot(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Points and directions; w is 1 by default and after every arithmetic operator.
struct vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    vector4() = default;
    // Fills x, y and z only; w stays 1.
    explicit vector4(float v) : x(v), y(v), z(v), w(1.0f) {}
    vector4(float x_, float y_, float z_, float w_ = 1.0f) : x(x_), y(y_), z(z_), w(w_) {}

    void set(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }

    vector4 operator+(const vector4& o) const { return vector4(x + o.x, y + o.y, z + o.z, 1.0f); }
    // The difference of two points also gets w = 1, not 0, so set w by hand where a direction must
    // ignore translation.
    vector4 operator-(const vector4& o) const { return vector4(x - o.x, y - o.y, z - o.z, 1.0f); }
    vector4 operator*(float f) const { return vector4(x * f, y * f, z * f, 1.0f); }
    // f is not checked: dividing by zero gives infinities or NaNs.
    vector4 operator/(float f) const { float inv = 1.0f / f; return vector4(x * inv, y * inv, z * inv, 1.0f); }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Leaves w untouched, unlike the arithmetic operators, which reset it to 1.
    vector4& normalize()
    {
        float l = length();
        if (l != 0.0f) {
            float inv = 1.0f / l;
            x *= inv;
            y *= inv;
            z *= inv;
        }
        return *this;
    }
    vector4 normalized() const { vector4 v(*this); v.normalize(); return v; }
};

// Defined down here because it needs the complete vector4. It drops w without dividing by it.
inline vector3::vector3(const vector4& v) : x(v.x), y(v.y), z(v.z) {}

// x, y and z only.
inline float dot(const vector4& a, const vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace vek
