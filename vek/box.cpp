/*
 * Builds axis-aligned boxes and spheres and answers volume, containment and translation queries on
 * them. The box constructors order the two values of an axis separately, so corners may come in
 * mixed; the volume and the strict containment tests depend on max holding the larger value.
 */
#include "vek/box.h"

namespace vek {

Box::Box(const vector4& a, const vector4& b)
    : max(maxOf(a.x, b.x), maxOf(a.y, b.y), maxOf(a.z, b.z), 1.0f),
      min(minOf(a.x, b.x), minOf(a.y, b.y), minOf(a.z, b.z), 1.0f)
{
}

// The sign of a half size does not matter: x = -2 still yields max.x = 2 and min.x = -2.
Box::Box(const vector4& half)
{
    const float nx = -half.x, ny = -half.y, nz = -half.z;
    max = vector4(maxOf(half.x, nx), maxOf(half.y, ny), maxOf(half.z, nz), 1.0f);
    min = vector4(minOf(half.x, nx), minOf(half.y, ny), minOf(half.z, nz), 1.0f);
}

float Box::getVolume() const
{
    float h = max.y - min.y;
    float w = max.x - min.x;
    float d = max.z - min.z;
    float hw = h * w;
    return hw * d;
}

bool Box::isInside(const vector4& p) const
{
    return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y && min.z < p.z && p.z < max.z;
}

Box Box::translate(const vector4& offset) const
{
    // The two-corner constructor puts w back to 1, whatever the sums hold there.
    return Box(max + offset, min + offset);
}

Box2::Box2(const vector2& a, const vector2& b)
    : max(maxOf(a.x, b.x), maxOf(a.y, b.y)), min(minOf(a.x, b.x), minOf(a.y, b.y))
{
}

Box2::Box2(const vector2& half)
{
    const float nx = -half.x, ny = -half.y;
    max = vector2(maxOf(half.x, nx), maxOf(half.y, ny));
    min = vector2(minOf(half.x, nx), minOf(half.y, ny));
}

bool Box2::isInside(const vector2& p) const
{
    return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y;
}

float Sphere::getVolume() const
{
    return radius * (radius * (radius * 1.3333334f)) * 3.1415927f;
}

bool Sphere::isInside(const vector4& p) const
{
    return (p - center).length() <= radius;
}

} // namespace vek
