// The Game's view: the camera that eases after the players inside the
// stage's range, the billboard matrix of camera-facing quads, and the
// helpers that map the world to the 640 x 480 virtual screen.
#pragma once
#include <vector>

#include "vek/camera.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

class GameCamera {
public:
    // All 0 until a stage sets them: the camera then stays at x = 0, y = 0.
    void setRange(float maxX, float maxY, float minX, float minY);
    // Eases eye and target 2.5 % of the way towards the average of the
    // players' last positions, clamped to the range.
    void update(vek::Camera& camera, const std::vector<vek::vector4>& lastPositions) const;

    float maxX = 0, maxY = 0, minX = 0, minY = 0;
};

// Elements 0-2 the view direction (eye - target), 4-6 up, 8-10 right.
vek::matrix44 billboardMatrix(const vek::vector4& eye, const vek::vector4& target);

// Window position of p under the current matrices and viewport, in the
// 640 x 480 virtual screen (y down). A point that projects to infinity comes
// out far outside the screen.
vek::vector2 projectToScreen(const vek::vector4& p);
// Strictly inside (-m) to (640 + m, 480 + m).
bool isOnScreen(const vek::vector2& margin, const vek::vector4& p);
// One textured quad in the virtual screen, corners c0 and c1, texture
// coordinates t0 to t1 with v running up the screen. Lighting and depth are
// off during the quad and on afterwards.
void drawScreenQuad(const vek::vector2& t0, const vek::vector2& t1, const vek::vector2& c0, const vek::vector2& c1);

} // namespace strivalon
