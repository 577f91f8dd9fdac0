#pragma once
// The off-screen test of killIfOutside, and the same tests made ahead of the
// serial walk on the workers from the camera of the update.
#include <cstdint>

#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// Whether the point's screen position is not strictly inside the 640 x 480
// screen grown by the margins ((x, y) right and bottom, (z, w) the left and
// top corner).
bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p);

// What the screen position reads besides the point: the logic's matrices and
// viewport and the root view's offset.
struct ScreenView {
    vek::matrix44 modelview, projection;
    int32_t viewport[4] = {0, 0, 0, 0};
    const void* root = nullptr;
    float offset[2] = {0.0f, 0.0f};

    static ScreenView current();
    // Bit for bit.
    bool same(const ScreenView& o) const;
};

// The tests made before the walk hold for the walk of `tag` (0: none) while
// the view is the one they were made in; the Game clears the tag when the
// view changes. taken and redone count the syncs that used a test made
// ahead and those that made their own.
struct ScreenTestPass {
    uint32_t tag = 0;
    uint64_t taken = 0, redone = 0;
};
// Main thread only (the workers get the tag as an argument).
ScreenTestPass& screenTestPass();

} // namespace strivalon
