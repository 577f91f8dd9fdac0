/*
 * Builds rotations for facing and spinning objects and draws random axes. Both rotation functions
 * multiply into the caller's matrix on its local side, so the translation already in it stays.
 */
#include "game/objects/motion.h"

#include <cmath>

#include "game/objects/spin.h"

namespace strivalon {

void rotateToDirection(const vek::vector4& dir, vek::matrix44& m) {
    vek::vector4 d = dir.normalized();
    // A vertical direction would make the side vector below zero length, so x is nudged to 0.001
    // first.
    if (std::fabs(d.y) >= 1.0f) {
        d.x = 0.001f;
        d.normalize();
    }
    const vek::vector4 s = vek::vector4(-d.z, 0.0f, d.x).normalized();
    const vek::vector3 u = vek::cross(vek::vector3(s), vek::vector3(d)).normalized();
    vek::matrix44 r;
    r[0] = d.x;
    r[1] = d.y;
    r[2] = d.z;
    r[4] = u.x;
    r[5] = u.y;
    r[6] = u.z;
    r[8] = s.x;
    r[9] = s.y;
    r[10] = s.z;
    m = r * m;
    // Upside down about its own x axis first, so that it stays upright facing -x.
    if (d.x < 0.0f) m.rotateX(180.0f);
}

// The axis must have unit length, as it is not normalized here. About z by 90 degrees, a[1] is 1
// and a[4] is -1, which turns x onto y.
vek::matrix44& rotateAxis(const vek::vector4& axis, vek::matrix44& m, float degrees) {
    const float r = degrees * vek::degToRad;
    const float c = std::cos(r), s = std::sin(r), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    vek::matrix44 a;
    a[0] = c + t * x * x;
    a[1] = t * x * y + s * z;
    a[2] = t * x * z - s * y;
    a[4] = t * x * y - s * z;
    a[5] = c + t * y * y;
    a[6] = t * y * z + s * x;
    a[8] = t * x * z + s * y;
    a[9] = t * y * z - s * x;
    a[10] = c + t * z * z;
    m = a * m;
    return m;
}

vek::vector4 randomAxis() {
    // Drawn one by one: argument evaluation order is unspecified.
    const float a = gameRandom();
    const float b = gameRandom();
    const float c = gameRandom();
    return vek::vector4(2.0f * c - 1.0f, 2.0f * b - 1.0f, 2.0f * a - 1.0f, 1.0f);
}

} // namespace strivalon
