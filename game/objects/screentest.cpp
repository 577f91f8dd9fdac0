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

namespace {
// Bitwise equality of n bytes (a multiple of 8), without a call.
template <size_t n>
inline bool sameBits(const void* a, const void* b) {
    static_assert(n % 8 == 0, "whole words");
    const char* p = static_cast<const char*>(a);
    const char* q = static_cast<const char*>(b);
    uint64_t d = 0;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        d |= x ^ y;
    }
    return d == 0;
}
} // namespace

void ScreenTest::refresh(const vek::vector2& offset) {
    const vek::ViewState& s = *view_;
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
    sameView_ = 0;
    ranged_ = false;
}

float ScreenTest::screenX(double q) const {
    const float wx = static_cast<float>((q * 0.5 + 0.5) * vpW_ + vpX_);
    return (wx - offset_.x) * 640.0f / screenW_;
}

float ScreenTest::screenY(double q) const {
    const float wy = static_cast<float>((q * 0.5 + 0.5) * vpH_ + vpY_);
    return 480.0f - (wy - offset_.y) * 480.0f / screenH_;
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
    if (!(vpW_ > 0.0 && vpH_ > 0.0 && std::isfinite(offset_.x) && std::isfinite(offset_.y))) return;
    loX_ = firstHolding([this](double q) { return minX_ < screenX(q); });
    hiX_ = -firstHolding([this](double q) { return screenX(-q) < maxX_; });
    loY_ = firstHolding([this](double q) { return screenY(q) < maxY_; });
    hiY_ = -firstHolding([this](double q) { return minY_ < screenY(-q); });
}

bool ScreenTest::isOutside(const vek::vector4& p) {
    // The view as it is now, compared in place: it may change between two calls.
    const vek::ViewState& s = *view_;
    vek::vector2 offset;
    if (kgui::View* root = kgui::View::getRoot()) offset = root->getScreenOffset();
    static_assert(sizeof(vek::matrix44) == 64 && sizeof(offset) == 8, "packed view terms");
    if (!seen_ || !sameBits<64>(&modelview_, &s.modelview) || !sameBits<64>(&projection_, &s.projection) ||
        !sameBits<16>(viewport_, s.viewport) || !sameBits<8>(&offset_, &offset))
        refresh(offset);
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
