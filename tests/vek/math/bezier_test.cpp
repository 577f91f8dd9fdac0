#include <gtest/gtest.h>

#include "vek/bezier.h"

using vek::BezierCurve;
using vek::vector2;

namespace {

// Straight key: both handles on the point.
BezierCurve::Key key(float x, float y)
{
    return BezierCurve::Key{vector2(x, y), vector2(x, y), vector2(x, y)};
}

BezierCurve::Key key(vector2 in, vector2 p, vector2 out)
{
    return BezierCurve::Key{in, p, out};
}

} // namespace

TEST(Bezier, EmptyAndSingleKey)
{
    BezierCurve c;
    EXPECT_EQ(c.getPoint(0.5f), vector2(0, 0));
    EXPECT_EQ(c.getPointAtX(3.0f), vector2(0, 0));
    EXPECT_EQ(c.advance(0.25f, 10.0f), 0.25f);

    c.resize(1);
    c[0] = key(vector2(1, 1), vector2(5, 7), vector2(9, 9));
    for (float t : {-2.0f, -0.5f, 0.0f, 0.3f, 1.0f, 4.0f})
        EXPECT_EQ(c.getPoint(t), vector2(5, 7)) << t;
    for (float x : {-10.0f, 5.0f, 20.0f})
        EXPECT_EQ(c.getPointAtX(x), vector2(x, 7)) << x;
}

TEST(Bezier, SegmentDegreesAndKeys)
{
    BezierCurve c;
    c.resize(3);
    // Segment 0: cubic; segment 1: out-handle only (quadratic).
    c[0] = key(vector2(0, 0), vector2(0, 0), vector2(0, 10));
    c[1] = key(vector2(10, 10), vector2(10, 0), vector2(20, 10));
    c[2] = key(20, 0);
    c.setDirty();

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(c.getPoint(static_cast<float>(k)), c[k].point);
    EXPECT_EQ(c.getPoint(7.0f), vector2(20, 0));
    EXPECT_EQ(c.getPoint(-1.5f), vector2(0, 0));

    // Cubic at 0.5: (P0 + 3 P1 + 3 P2 + P3) / 8.
    vector2 mid = c.getPoint(0.5f);
    EXPECT_FLOAT_EQ(mid.x, (0 + 0 + 30 + 10) / 8.0f);
    EXPECT_FLOAT_EQ(mid.y, (0 + 30 + 30 + 0) / 8.0f);
    // Quadratic at 1.5: (P0 + 2 P1 + P3) / 4 with P1 the out-handle.
    vector2 q = c.getPoint(1.5f);
    EXPECT_FLOAT_EQ(q.x, (10 + 40 + 20) / 4.0f);
    EXPECT_FLOAT_EQ(q.y, (0 + 20 + 0) / 4.0f);
    // A fraction below zero in segment 0 is extrapolated, not clamped.
    EXPECT_NE(c.getPoint(-0.5f), vector2(0, 0));
}

TEST(Bezier, PointAtX)
{
    BezierCurve c;
    c.resize(3);
    c[0] = key(0, 0);
    c[1] = key(10, 100);
    c[2] = key(vector2(15, 150), vector2(20, 100), vector2(20, 100));
    // Straight segment: exact line through x.
    EXPECT_EQ(c.getPointAtX(2.5f), vector2(2.5f, 25.0f));
    // Inner key abscissa gives the key point.
    EXPECT_EQ(c.getPointAtX(10.0f), vector2(10, 100));
    // Clamped outside.
    EXPECT_EQ(c.getPointAtX(-5.0f), vector2(-5.0f, 0.0f));
    EXPECT_EQ(c.getPointAtX(30.0f), vector2(30.0f, 100.0f));
    // In-handle only: quadratic with h the linear proportion of x.
    vector2 p = c.getPointAtX(15.0f);
    EXPECT_FLOAT_EQ(p.x, 0.25f * 10 + 0.5f * 15 + 0.25f * 20);
    EXPECT_FLOAT_EQ(p.y, 0.25f * 100 + 0.5f * 150 + 0.25f * 100);
}

TEST(Bezier, StraightSegmentLengthAndConstantSpeed)
{
    BezierCurve c;
    c.resize(3);
    c[0] = key(0, 0);
    c[1] = key(30, 40);
    c[2] = key(30, 140);
    c.setDirty();
    EXPECT_FLOAT_EQ(c.advance(0.0f, 5.0f), 0.1f);
    ASSERT_EQ(c.getSegmentLengths().size(), 2u);
    EXPECT_NEAR(c.getSegmentLengths()[0], 50.0f, 1e-3f);
    EXPECT_NEAR(c.getSegmentLengths()[1], 100.0f, 1e-3f);
    EXPECT_FALSE(c.isDirty());
    // The step uses the length of the segment it starts in.
    EXPECT_NEAR(c.advance(0.9f, 10.0f), 1.1f, 1e-5f);
    EXPECT_NEAR(c.advance(1.5f, 10.0f), 1.6f, 1e-5f);
    // At and past the end the parameter stays.
    EXPECT_EQ(c.advance(2.0f, 10.0f), 2.0f);
}

// A curve whose keys are filled after construction must move on its first
// advance, whether the keys came through resize or were appended directly.
TEST(Bezier, LengthsFollowKeyChanges)
{
    BezierCurve a;
    a.resize(2);
    a[0] = key(0, 0);
    a[1] = key(10, 0);
    EXPECT_NEAR(a.advance(0.0f, 1.0f), 0.1f, 1e-5f);

    BezierCurve b;
    b.keys.push_back(key(0, 0));
    b.keys.push_back(key(0, 20));
    EXPECT_NEAR(b.advance(0.0f, 1.0f), 0.05f, 1e-5f);
    b.keys.push_back(key(0, 60));
    EXPECT_NEAR(b.advance(1.0f, 4.0f), 1.1f, 1e-5f);

    // Keys rewritten in place without marking give the old lengths.
    b[1] = key(0, 10);
    EXPECT_NEAR(b.advance(0.0f, 1.0f), 0.05f, 1e-5f);
    b.setDirty();
    EXPECT_NEAR(b.advance(0.0f, 1.0f), 0.1f, 1e-5f);
}

TEST(Bezier, NegativeParameterIsLeftUnchanged)
{
    BezierCurve c;
    c.resize(2);
    c[0] = key(0, 0);
    c[1] = key(10, 0);
    for (float t : {-0.5f, -1.0f, -1e9f})
        EXPECT_EQ(c.advance(t, 3.0f), t);
}
