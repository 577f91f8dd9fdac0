#include "game/objects/screentest.h"

#include "game/frame/draw/camera.h"
#include "vek/box.h"

namespace strivalon {

bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p) {
    const vek::Box2 screen(vek::vector2(margins.z, margins.w), vek::vector2(margins.x + 640.0f, margins.y + 480.0f));
    return !screen.isInside(projectToScreen(p));
}

} // namespace strivalon
