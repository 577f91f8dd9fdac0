#pragma once
// The off-screen test of killIfOutside.
#include <cstdint>

#include "vek/matrix.h"
#include "vek/vector.h"

namespace vek {
struct ViewState;
}

namespace strivalon {

// Whether the point's screen position is not strictly inside the 640 x 480
// screen grown by the margins ((x, y) right and bottom, (z, w) the left and
// top corner).
bool isOutsideScreen(const vek::vector4& margins, const vek::vector4& p);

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
    vek::matrix44 modelview_, projection_;
    int32_t viewport_[4] = {0, 0, 0, 0};
    vek::vector2 offset_;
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
