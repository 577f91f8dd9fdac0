#pragma once
// The off-screen test of killIfOutside.
#include <cstdint>
#include <cstring>

#include "kgui/view.h"
#include "vek/glstate.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// Whether the point's screen position is not strictly inside the 640 x 480
// screen grown by the margins ((x, y) right and bottom, (z, w) the left and
// top corner).
bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p);

// What the off-screen test reads of the view: its matrices, its viewport and
// the root view's screen offset.
struct ViewTerms {
    vek::matrix44 modelview, projection;
    int32_t viewport[4] = {0, 0, 0, 0};
    vek::vector2 offset;
    // The root view's screen offset (none without a root).
    static vek::vector2 screenOffset() {
        kgui::View* root = kgui::View::getRoot();
        return root ? root->getScreenOffset() : vek::vector2();
    }
    static ViewTerms of(const vek::ViewState& s, const vek::vector2& offset);
    static ViewTerms now() { return of(vek::viewState(), screenOffset()); }
    // Whether the view is these terms, to the bit (inline: tested per point).
    bool same(const vek::ViewState& s, const vek::vector2& o) const {
        static_assert(sizeof(vek::matrix44) == 64 && sizeof(o) == 8, "packed view terms");
        return sameBits<64>(&modelview, &s.modelview) && sameBits<64>(&projection, &s.projection) &&
               sameBits<16>(viewport, s.viewport) && sameBits<8>(&offset, &o);
    }

private:
    // Bitwise equality of n bytes (a multiple of 8), without a call.
    template <size_t n>
    static bool sameBits(const void* a, const void* b) {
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
};

// isOutsideScreen() for many points one after another (main thread): the
// same sums, with the view's matrices, viewport and screen offset taken in
// again only when they changed. Under a view kept for a while, the steps
// after the perspective division (each one monotonic) are replaced by the
// range of quotients they keep inside, found once for that view.
class ScreenTest {
public:
    explicit ScreenTest(const vek::vector4& margins);
    bool isOutside(const vek::vector4& p);

    // Points tested under one view before its ranges are found.
    static const int kRangeAfter = 256;

private:
    void refresh(const vek::vector2& offset);
    void findRanges();
    // The screen position of the quotients clip x / w and clip y / w.
    float screenX(double q) const;
    float screenY(double q) const;

    float minX_, minY_, maxX_, maxY_;
    const vek::ViewState* view_;
    // What the last refresh saw, and its terms as doubles.
    ViewTerms terms_;
    bool seen_ = false;
    double mv_[16], pr_[16];
    double vpX_, vpY_, vpW_, vpH_;
    float screenW_, screenH_;
    // Tests since the refresh; the quotients inside (NaN: none), when found.
    int sameView_ = 0;
    bool ranged_ = false;
    double loX_, hiX_, loY_, hiY_;
};

} // namespace strivalon
