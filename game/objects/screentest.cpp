#include "game/objects/screentest.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "game/frame/draw/camera.h"
#include "kgui/view.h"
#include "vek/box.h"
#include "vek/glstate.h"

namespace strivalon {

bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p) {
    const vek::Box2 screen(vek::vector2(margins.z, margins.w), vek::vector2(margins.x + 640.0f, margins.y + 480.0f));
    return !screen.isInside(projectToScreen(p));
}

ScreenTest::ScreenTest(const vek::vector4& margins) : view_(&vek::viewState()) {
    const vek::Box2 screen(vek::vector2(margins.z, margins.w), vek::vector2(margins.x + 640.0f, margins.y + 480.0f));
    minX_ = screen.min.x, minY_ = screen.min.y, maxX_ = screen.max.x, maxY_ = screen.max.y;
}

ViewTerms ViewTerms::of(const vek::ViewState& s, const vek::vector2& offset) {
    ViewTerms t;
    t.modelview = s.modelview;
    t.projection = s.projection;
    std::memcpy(t.viewport, s.viewport, sizeof t.viewport);
    t.offset = offset;
    return t;
}

void ScreenTest::refresh(const vek::vector2& offset) {
    seen_ = true;
    terms_ = ViewTerms::of(*view_, offset);
    for (int i = 0; i < 16; ++i) {
        mv_[i] = terms_.modelview.m[i];
        pr_[i] = terms_.projection.m[i];
    }
    const int32_t* vp = terms_.viewport;
    vpX_ = vp[0], vpY_ = vp[1], vpW_ = vp[2], vpH_ = vp[3];
    screenW_ = vp[2] > 0 ? static_cast<float>(vp[2]) : 640.0f;
    screenH_ = vp[3] > 0 ? static_cast<float>(vp[3]) : 480.0f;
    sameView_ = 0;
    ranged_ = false;
}

float ScreenTest::screenX(double q) const {
    const float wx = static_cast<float>((q * 0.5 + 0.5) * vpW_ + vpX_);
    return (wx - terms_.offset.x) * 640.0f / screenW_;
}

float ScreenTest::screenY(double q) const {
    const float wy = static_cast<float>((q * 0.5 + 0.5) * vpH_ + vpY_);
    return 480.0f - (wy - terms_.offset.y) * 480.0f / screenH_;
}

namespace {
// Doubles other than NaN in their order, as integers, and back.
int64_t orderOf(double d) {
    int64_t i;
    std::memcpy(&i, &d, 8);
    return i >= 0 ? i : std::numeric_limits<int64_t>::min() - i;
}
double atOrder(int64_t i) {
    if (i < 0) i = std::numeric_limits<int64_t>::min() - i;
    double d;
    std::memcpy(&d, &i, 8);
    return d;
}
// The first double from -inf up for which `at` holds, when it holds from
// there to +inf; NaN when it holds nowhere.
template <class F>
double firstHolding(F&& at) {
    const double inf = std::numeric_limits<double>::infinity();
    int64_t lo = orderOf(-inf), hi = orderOf(inf);
    if (!at(inf)) return std::numeric_limits<double>::quiet_NaN();
    while (lo < hi) {
        const int64_t mid = lo + static_cast<int64_t>((static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo)) / 2);
        if (at(atOrder(mid))) hi = mid;
        else lo = mid + 1;
    }
    return atOrder(lo);
}
} // namespace

void ScreenTest::findRanges() {
    // Each step after the division keeps the order of the quotients (or
    // turns it round, for y) with a positive viewport and a finite offset.
    ranged_ = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    loX_ = hiX_ = loY_ = hiY_ = nan;
    if (!(vpW_ > 0.0 && vpH_ > 0.0 && std::isfinite(terms_.offset.x) && std::isfinite(terms_.offset.y))) return;
    loX_ = firstHolding([this](double q) { return minX_ < screenX(q); });
    hiX_ = -firstHolding([this](double q) { return screenX(-q) < maxX_; });
    loY_ = firstHolding([this](double q) { return screenY(q) < maxY_; });
    hiY_ = -firstHolding([this](double q) { return minY_ < screenY(-q); });
}

bool ScreenTest::isOutside(const vek::vector4& p) {
    // The view as it is now, compared in place: it may change between two calls.
    const vek::ViewState& s = *view_;
    const vek::vector2 offset = ViewTerms::screenOffset();
    if (!seen_ || !terms_.same(s, offset)) refresh(offset);
    // vek::project() and projectToScreen() step by step, the depth left out;
    // each term summed in the same order, two lanes at a time.
    const double x0 = p.x, y0 = p.y, z0 = p.z;
    double eye[4], clip[4];
    for (int i = 0; i < 4; ++i) eye[i] = mv_[i] * x0 + mv_[4 + i] * y0 + mv_[8 + i] * z0 + mv_[12 + i] * 1.0;
    for (int i = 0; i < 4; ++i)
        clip[i] = pr_[i] * eye[0] + pr_[4 + i] * eye[1] + pr_[8 + i] * eye[2] + pr_[12 + i] * eye[3];
    if (clip[3] == 0.0) return true;
    const double qx = clip[0] / clip[3], qy = clip[1] / clip[3];
    if (!ranged_ && ++sameView_ >= kRangeAfter) findRanges();
    if (ranged_ && !std::isnan(loX_)) return !(loX_ <= qx && qx <= hiX_ && loY_ <= qy && qy <= hiY_);
    const float sx = screenX(qx), sy = screenY(qy);
    return !(minX_ < sx && sx < maxX_ && minY_ < sy && sy < maxY_);
}

} // namespace strivalon
