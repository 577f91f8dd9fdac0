/*
 * Evaluates a 2D curve of keys joined by segments, by parameter or by abscissa, and moves a
 * parameter along it by distance. Both lookups find the two keys around the position and choose
 * cubic, quadratic or linear blending by which of the two facing handles differ from their points.
 * advance depends on a table of segment lengths, which rebuildLengths fills by sampling getPoint
 * and the dirty flag marks as stale.
 */
#include "vek/bezier.h"

#include <algorithm>
#include <cmath>

namespace vek {

namespace {

vector2 cubic(const vector2& p0, const vector2& p1, const vector2& p2, const vector2& p3, float u)
{
    float v = 1.0f - u;
    float b0 = v * v * v;
    float b1 = 3.0f * u * v * v;
    float b2 = 3.0f * u * u * v;
    float b3 = u * u * u;
    return vector2(p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3,
                   p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3);
}

vector2 quadratic(const vector2& p0, const vector2& p1, const vector2& p2, float u)
{
    float v = 1.0f - u;
    float b0 = v * v;
    float b1 = 2.0f * u * v;
    float b2 = u * u;
    return vector2(p0.x * b0 + p1.x * b1 + p2.x * b2, p0.y * b0 + p1.y * b1 + p2.y * b2);
}

} // namespace

void BezierCurve::resize(std::size_t n)
{
    keys.resize(n, Key());
    dirty = true;
}

vector2 BezierCurve::getPoint(float t) const
{
    if (keys.empty())
        return vector2(0.0f, 0.0f);
    // The range tests come before the cast to size_t, since converting NaN or an out-of-range
    // value to an integer is undefined. With three keys, t of 2 or more gives the last key, so
    // keys[n + 1] below exists.
    const double last = static_cast<double>(keys.size()) - 1.0;
    const double whole = std::trunc(static_cast<double>(t));
    if (std::isnan(t) || whole < 0.0)
        return keys[0].point;
    if (whole >= last)
        return keys.back().point;
    const std::size_t n = static_cast<std::size_t>(whole);
    const float f = std::fmod(t, 1.0f);
    if (f == 0.0f)
        return keys[n].point;

    const Key& a = keys[n];
    const Key& b = keys[n + 1];
    const bool hasOut = a.outHandle != a.point;
    const bool hasIn = b.inHandle != b.point;
    if (hasOut && hasIn)
        return cubic(a.point, a.outHandle, b.inHandle, b.point, f);
    if (hasOut)
        return quadratic(a.point, a.outHandle, b.point, f);
    if (hasIn)
        return quadratic(a.point, b.inHandle, b.point, f);
    return a.point + (b.point - a.point) * f;
}

vector2 BezierCurve::getPointAtX(float x) const
{
    if (keys.empty())
        return vector2(0.0f, 0.0f);
    if (x <= keys.front().point.x)
        return vector2(x, keys.front().point.y);
    if (x >= keys.back().point.x)
        return vector2(x, keys.back().point.y);

    // x lies strictly between the end keys here, so with keys sorted by abscissa the search stops
    // neither at the first key nor past the last. It gives a.x <= x < b.x, which keeps the divisor
    // of h above zero.
    auto it = std::upper_bound(keys.begin(), keys.end(), x,
                               [](float v, const Key& k) { return v < k.point.x; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    if (x == a.point.x)
        return a.point;

    // h is the share of the horizontal span, 0.5 for x = 15 between 10 and 20, and serves as curve
    // parameter without solving for x. A curved segment may therefore return a somewhat different
    // abscissa.
    const float h = (x - a.point.x) / (b.point.x - a.point.x);
    const bool hasOut = a.outHandle != a.point;
    const bool hasIn = b.inHandle != b.point;
    if (hasOut && hasIn)
        return cubic(a.point, a.outHandle, b.inHandle, b.point, h);
    if (hasOut)
        return quadratic(a.point, a.outHandle, b.point, h);
    if (hasIn)
        return quadratic(a.point, b.inHandle, b.point, h);
    const vector2& p0 = a.point;
    const vector2& p3 = b.point;
    return vector2(x, p0.y + (p3.y - p0.y) / (p3.x - p0.x) * (x - p0.x));
}

void BezierCurve::rebuildLengths()
{
    dirty = false;
    const std::size_t segments = keys.empty() ? 0 : keys.size() - 1;
    segmentLengths.assign(segments, 0.0f);
    for (std::size_t i = 0; i < segments; ++i) {
        vector2 q = keys[i].point;
        float sum = 0.0f;
        for (int j = 1; j <= 100; ++j) {
            vector2 p = getPoint(static_cast<float>(i) + static_cast<float>(j) * 0.01f);
            sum += (p - q).length();
            q = p;
        }
        segmentLengths[i] = sum;
    }
}

float BezierCurve::advance(float t, float distance)
{
    const std::size_t segments = keys.empty() ? 0 : keys.size() - 1;
    // The size test catches keys added or removed directly; a key rewritten in place shows only
    // through dirty.
    if (dirty || segmentLengths.size() != segments)
        rebuildLengths();
    if (segmentLengths.empty())
        return t;
    // A negative (or non-finite) parameter lies before the first segment.
    if (!(t >= 0.0f) || static_cast<double>(t) >= static_cast<double>(segmentLengths.size()))
        return t;
    const std::size_t i = static_cast<std::size_t>(t);
    // On a segment 50 long, moving 10 from t = 1.5 gives 1.7. The result is not clamped; getPoint
    // answers values past the end with the last key.
    return t + distance / segmentLengths[i];
}

} // namespace vek
