#include "game/objects/screentest.h"

#include <cstring>

#include "game/frame/draw/camera.h"
#include "kgui/view.h"
#include "vek/box.h"
#include "vek/glstate.h"

namespace strivalon {

bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p) {
    const vek::Box2 screen(vek::vector2(margins.z, margins.w), vek::vector2(margins.x + 640.0f, margins.y + 480.0f));
    return !screen.isInside(projectToScreen(p));
}

ScreenView ScreenView::current() {
    ScreenView v;
    const vek::ViewState& s = vek::viewState();
    v.modelview = s.modelview;
    v.projection = s.projection;
    for (int k = 0; k < 4; ++k) v.viewport[k] = s.viewport[k];
    if (kgui::View* root = kgui::View::getRoot()) {
        v.root = root;
        const vek::vector2 o = root->getScreenOffset();
        v.offset[0] = o.x;
        v.offset[1] = o.y;
    }
    return v;
}

bool ScreenView::same(const ScreenView& o) const {
    return std::memcmp(modelview.m, o.modelview.m, sizeof modelview.m) == 0 &&
           std::memcmp(projection.m, o.projection.m, sizeof projection.m) == 0 &&
           std::memcmp(viewport, o.viewport, sizeof viewport) == 0 && root == o.root &&
           std::memcmp(offset, o.offset, sizeof offset) == 0;
}

ScreenTestPass& screenTestPass() {
    static ScreenTestPass pass;
    return pass;
}

} // namespace strivalon
