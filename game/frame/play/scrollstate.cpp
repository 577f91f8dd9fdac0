/*
 * Holds the shared scroll variables: a reset writes all six, while each setter replaces one whole
 * vector and leaves the others alone.
 */
#include "game/frame/play/scrollstate.h"

namespace strivalon {

// Starts with w = 1, a point; the reset and the setters write w = 0, a displacement.
vek::vector4 scrollStep(0, 0, 0, 1);
vek::vector4 scrollAccel(0, 0, 0, 1);
vek::matrix44 rootLayerMatrix;
vek::matrix44 rootLayerInverseMatrix;
vek::Box scrollBounds;
vek::Box2 screenBounds;

void resetScrollState() {
    scrollAccel = vek::vector4(-0.01f, 0, 0, 0);
    scrollStep = vek::vector4(-0.5f, 0, 0, 0);
    rootLayerMatrix = vek::matrix44();
    rootLayerInverseMatrix = vek::matrix44();
    scrollBounds = vek::Box(vek::vector4(1500, 1500, 1500, 1));
    screenBounds = vek::Box2(vek::vector2(300, 300));
}

void setScroll(float x, float y, float z) { scrollStep = vek::vector4(x, y, z, 0); }

void setScroll(const vek::vector4& v) { setScroll(v.x, v.y, v.z); }

void setDrift(float x, float y, float z) { scrollAccel = vek::vector4(x, y, z, 0); }

} // namespace strivalon
