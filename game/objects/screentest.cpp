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

ScreenTest::ScreenTest(const vek::vector4& margins) {
    const vek::Box2 screen(vek::vector2(margins.z, margins.w), vek::vector2(margins.x + 640.0f, margins.y + 480.0f));
    minX_ = screen.min.x, minY_ = screen.min.y, maxX_ = screen.max.x, maxY_ = screen.max.y;
}

void ScreenTest::refresh() {
    const vek::ViewState& s = vek::viewState();
    vek::vector2 offset;
    if (kgui::View* root = kgui::View::getRoot()) offset = root->getScreenOffset();
    if (seen_ && !std::memcmp(&modelview_, &s.modelview, sizeof modelview_) &&
        !std::memcmp(&projection_, &s.projection, sizeof projection_) &&
        !std::memcmp(viewport_, s.viewport, sizeof viewport_) && !std::memcmp(&offset_, &offset, sizeof offset_))
        return;
    seen_ = true;
    modelview_ = s.modelview;
    projection_ = s.projection;
    std::memcpy(viewport_, s.viewport, sizeof viewport_);
    offset_ = offset;
    for (int i = 0; i < 16; ++i) {
        mv_[i] = modelview_.m[i];
        pr_[i] = projection_.m[i];
    }
    vpX_ = viewport_[0], vpY_ = viewport_[1], vpW_ = viewport_[2], vpH_ = viewport_[3];
    screenW_ = viewport_[2] > 0 ? static_cast<float>(viewport_[2]) : 640.0f;
    screenH_ = viewport_[3] > 0 ? static_cast<float>(viewport_[3]) : 480.0f;
}

bool ScreenTest::isOutside(const vek::vector4& p) {
    refresh();
    // vek::project() and projectToScreen() step by step, the depth left out.
    const double in[3] = {p.x, p.y, p.z};
    double eye[4];
    for (int i = 0; i < 4; ++i) eye[i] = mv_[i] * in[0] + mv_[4 + i] * in[1] + mv_[8 + i] * in[2] + mv_[12 + i] * 1.0;
    double clip[4];
    for (int i : {0, 1, 3})
        clip[i] = pr_[i] * eye[0] + pr_[4 + i] * eye[1] + pr_[8 + i] * eye[2] + pr_[12 + i] * eye[3];
    if (clip[3] == 0.0) return true;
    const double x = clip[0] / clip[3] * 0.5 + 0.5;
    const double y = clip[1] / clip[3] * 0.5 + 0.5;
    const float wx = static_cast<float>(x * vpW_ + vpX_), wy = static_cast<float>(y * vpH_ + vpY_);
    const float sx = (wx - offset_.x) * 640.0f / screenW_;
    const float sy = 480.0f - (wy - offset_.y) * 480.0f / screenH_;
    return !(minX_ < sx && sx < maxX_ && minY_ < sy && sy < maxY_);
}

} // namespace strivalon
