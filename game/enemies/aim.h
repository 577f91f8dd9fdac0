#pragma once
// Small helpers of the big enemies: turning about z, and telling beams apart
// by the object that dealt the damage.
#include "game/objects/motion.h"
#include "game/objects/object.h"
#include "vek/vector.h"

namespace strivalon {

// v turned by degrees about the z axis (w 0).
inline vek::vector4 turnAboutZ(const vek::vector4& v, float degrees) {
    vek::matrix44 r;
    rotateAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f), r, degrees);
    return transformDirection(r, v);
}

// The player's beams: the homing GLaser and the charged Ray.
bool isPlayerBeam(GameObject* source);
// Those and the enemies' Laser.
bool isAnyBeam(GameObject* source);

} // namespace strivalon
