// The world's scroll state, written by the stage scenes and read every frame
// by layers, ground pieces, effects and fragments (main thread and, during
// the parallel phase, read only).
#pragma once
#include "vek/box.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// Distance the world scrolls per frame (w = 0 after a reset).
extern vek::vector4 scrollStep;
// Drift acceleration that new fragments take.
extern vek::vector4 scrollAccel;
extern vek::matrix44 rootLayerMatrix;
extern vek::matrix44 rootLayerInverseMatrix;
extern vek::Box scrollBounds;
extern vek::Box2 screenBounds;

// Sets the state to its start values (the Game's construction, destruction
// and each next stage).
void resetScrollState();
// scrollStep := (x, y, z, 0).
void setScroll(float x, float y, float z);
// scrollStep := (v.x, v.y, v.z, 0).
void setScroll(const vek::vector4& v);
// scrollAccel := (x, y, z, 0).
void setDrift(float x, float y, float z);

} // namespace strivalon
