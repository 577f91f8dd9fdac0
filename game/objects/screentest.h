#pragma once
// The off-screen test of killIfOutside.
#include <cstdint>

#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// Whether the point's screen position is not strictly inside the 640 x 480
// screen grown by the margins ((x, y) right and bottom, (z, w) the left and
// top corner).
bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p);

} // namespace strivalon
