#pragma once
// What the gimmicks share about their pieces.
#include "vek/vector.h"

namespace strivalon {

// a + b as a point (w 1).
inline vek::vector4 addPoint(const vek::vector4& a, const vek::vector4& b) {
    return vek::vector4(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f);
}

// Forgets a piece once it is dead: it is still readable in the frame it
// died in and the next, never afterwards.
template <class T>
void dropIfDead(T*& p) {
    if (p && p->isDead()) p = nullptr;
}

// The dark, dull material of the wheel's spokes and the filter's backing plate.
void setDarkMaterial();

} // namespace strivalon
