#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/objects/screentest.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

struct View {
    vek::matrix44 modelview, projection;
    GLint viewport[4];
};

// Leaves the view as the test found it.
struct SavedView : ::testing::Test {
    View saved{vek::viewState().modelview, vek::viewState().projection,
               {vek::viewState().viewport[0], vek::viewState().viewport[1], vek::viewState().viewport[2],
                vek::viewState().viewport[3]}};
    ~SavedView() override { set(saved); }
    static void set(const View& v) {
        vek::ViewState& s = vek::viewState();
        s.modelview = v.modelview;
        s.projection = v.projection;
        for (int i = 0; i < 4; ++i) s.viewport[i] = v.viewport[i];
    }
};

std::vector<vek::vector4> points() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<vek::vector4> p = {{0, 0, 0, 1}, {0, 0, 500, 1}, {1e9f, 0, 0, 1}, {nan, 0, 0, 1}, {0, 0, 1e30f, 1}};
    for (float x = -900.0f; x <= 900.0f; x += 37.5f)
        for (float y = -700.0f; y <= 700.0f; y += 41.25f) p.push_back(vek::vector4(x, y, std::fmod(x * y, 90.0f), 1));
    return p;
}

std::vector<View> views() {
    const vek::matrix44 persp = vek::perspectiveMatrix(60.0, 4.0 / 3.0, 1.0, 10000.0);
    return {
        {vek::lookAtMatrix(vek::vector4(0, 0, 500, 1), vek::vector4(0, 0, 0, 1), vek::vector3(0, 1, 0)), persp,
         {0, 0, 640, 480}},
        {vek::lookAtMatrix(vek::vector4(120, -40, 650, 1), vek::vector4(100, -30, 0, 1), vek::vector3(0, 1, 0)),
         persp, {0, 0, 640, 480}},
        {vek::lookAtMatrix(vek::vector4(120, -40, 650, 1), vek::vector4(100, -30, 0, 1), vek::vector3(0, 1, 0)),
         persp, {16, 8, 1280, 960}},
        {vek::matrix44(), vek::orthoMatrix(0, 640, 0, 480, -1, 1), {0, 0, 0, 0}},
        // The eye in the plane of the points: clip w 0 for some.
        {vek::lookAtMatrix(vek::vector4(0, 0, 0, 1), vek::vector4(0, 0, -1, 1), vek::vector3(0, 1, 0)), persp,
         {0, 0, 640, 480}},
        // Looking along the plane: points behind the eye too.
        {vek::lookAtMatrix(vek::vector4(0, -900, 40, 1), vek::vector4(0, 0, 0, 1), vek::vector3(0, 0, 1)), persp,
         {0, 0, 640, 480}},
    };
}

using ScreenTests = SavedView;

// The once-read view must answer as the test reading it every time, also
// after the view changes between two points.
TEST_F(ScreenTests, AnswersAsTheFullTestAcrossViewChanges) {
    const vek::vector4 margins(300.0f, 300.0f, -300.0f, -300.0f);
    const std::vector<View> views = ::views();
    ScreenTest screen(margins);
    const std::vector<vek::vector4> ps = points();
    int outside = 0, inside = 0;
    for (int round = 0; round < 2; ++round)
        for (size_t v = 0; v < views.size(); ++v)
            for (size_t k = 0; k < ps.size(); ++k) {
                // Every other point under the next view, then back.
                set(views[(v + (k % 2) * round) % views.size()]);
                const bool want = isOutsideScreen(margins, ps[k]);
                ASSERT_EQ(screen.isOutside(ps[k]), want) << "view " << v << " point " << k << " round " << round;
                (want ? outside : inside) += 1;
            }
    EXPECT_GT(outside, 100);
    EXPECT_GT(inside, 100);
}

// Under a view kept for many points (its ranges found), also the points
// closest to each edge on either side answer as the full test.
TEST_F(ScreenTests, AnswersAsTheFullTestAtTheEdgesUnderAKeptView) {
    int flips = 0;
    for (const vek::vector4 margins : {vek::vector4(300.0f, 300.0f, -300.0f, -300.0f), vek::vector4(0, 0, 0, 0)})
        for (const View& v : views()) {
            set(v);
            ScreenTest screen(margins);
            std::vector<vek::vector4> ps = points();
            // Along lines across the screen: where the full test turns, and
            // the floats next to it.
            for (float c = -650.0f; c <= 650.0f; c += 130.0f)
                for (int axis = 0; axis < 2; ++axis)
                    for (float z : {0.0f, 37.0f, -80.0f}) {
                        auto at = [&](float t) {
                            return axis == 0 ? vek::vector4(t, c, z, 1) : vek::vector4(c, t, z, 1);
                        };
                        for (float from : {-5000.0f, 5000.0f}) {
                            float in = 0.0f, out = from;
                            if (isOutsideScreen(margins, at(in)) || !isOutsideScreen(margins, at(out))) continue;
                            for (int k = 0; k < 200 && std::nextafter(in, out) != out; ++k) {
                                const float mid = in + (out - in) * 0.5f;
                                if (mid == in || mid == out) break;
                                (isOutsideScreen(margins, at(mid)) ? out : in) = mid;
                            }
                            float t = in;
                            for (int k = 0; k < 4; ++k) t = std::nextafter(t, -out);
                            for (int k = 0; k < 9; ++k, t = std::nextafter(t, out)) ps.push_back(at(t));
                        }
                    }
            // Twice: the first points before the ranges are found.
            ASSERT_GT(ps.size(), static_cast<size_t>(ScreenTest::kRangeAfter));
            for (int round = 0; round < 2; ++round)
                for (size_t k = 0; k < ps.size(); ++k) {
                    const bool want = isOutsideScreen(margins, ps[k]);
                    ASSERT_EQ(screen.isOutside(ps[k]), want) << "point " << k << " round " << round;
                    flips += k > 0 && want != isOutsideScreen(margins, ps[k - 1]);
                }
        }
    EXPECT_GT(flips, 1000);
}

} // namespace
