/*
 * Runs CollisionDetector::detect() on pairs of spheres, boxes, polygons and groups, and checks the
 * hit result and the contact data left in the detector: depth, point and normal. Small builders
 * make the models, and tables hold most of the cases. Swapping the arguments flips the normal,
 * except between sphere and polygon, so several tests run both orders. A miss can leave the
 * contact data of an earlier hit in place, so the data is read only after a hit. The world box of
 * a box model is tested separately, as it is cached behind a dirty flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "vek/collision.h"

using namespace vek;

namespace {

struct Sphere3 {
    float x, y, z, r;
};

SimplePointCollisionModel sphere(const Sphere3& s)
{
    return SimplePointCollisionModel(vector4(s.x, s.y, s.z), s.r);
}

// Box of the given half size, placed by translation and a rotation about z.
BoxCollisionModel box(vector4 half, vector4 at, float rotZ = 0.0f)
{
    matrix44 m;
    m.translate(at.x, at.y, at.z).rotateZ(rotZ);
    // The model takes the matrix and its inverse as a matching pair. invertRigid() is enough here,
    // since the matrix holds only a turn and a shift.
    matrix44 inv = m;
    inv.invertRigid();
    BoxCollisionModel b;
    b.set(Box(half), m, inv);
    return b;
}

void expectVec(const vector4& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// One triangle in the z = 0 plane, normal +z.
SimplePolygonCollisionModel triangle()
{
    SimplePolygonCollisionModel p;
    p.vertices = {vector4(-10, -10, 0), vector4(10, -10, 0), vector4(0, 10, 0)};
    p.normals = {vector4(0, 0, 1, 0)};
    p.indices = {0, 1, 2};
    p.updateBoundingBox();
    return p;
}

// Reports any type number it is given and has no shape, so that dispatch can be tested on the
// number alone.
class FixedModel : public ICollisionModel {
public:
    explicit FixedModel(int t) : type(t) {}
    int getType() override { return type; }
    const Box& getBoundingBox() override { return bounds; }
    int type;
    Box bounds;
};

class Group : public IGroupCollisionModel {
public:
    const Box& getBoundingBox() override { return bounds; }
    int getChildCount() override { return static_cast<int>(children.size()); }
    ICollisionModel* getChild(int i) override { return children[i]; }
    // Not owned: the models must outlive the group.
    std::vector<ICollisionModel*> children;
    Box bounds;
};

} // namespace

TEST(Collision, PointPoint)
{
    // Depth is the sum of the radii less the distance, and the point divides the line between the
    // centres by the radii: with radii 1 and 3 and b at y = -1.5, depth is 4 - 1.5 = 2.5 and y is
    // -1.5 * 1/4 = -0.375. The normal runs from a to b. A distance equal to the sum is no hit.
    struct Case {
        Sphere3 a, b;
        bool hit;
        float depth;
        vector4 point, normal;
    } cases[] = {
        {{0, 0, 0, 1}, {2, 0, 0, 1}, false, 0, {}, {}},               // touching
        {{0, 0, 0, 1}, {1.9f, 0, 0, 1}, true, 0.1f, {0.95f, 0, 0}, {1, 0, 0}},
        {{0, 0, 0, 1}, {0, -1.5f, 0, 3}, true, 2.5f, {0, -0.375f, 0}, {0, -1, 0}},
        {{5, 5, 5, 1}, {5, 5, 8, 1}, false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto a = sphere(c.a), b = sphere(c.b);
        CollisionDetector d;
        ASSERT_EQ(d.detect(&a, &b), c.hit) << c.b.x << "," << c.b.y;
        if (!c.hit)
            continue;
        EXPECT_NEAR(d.depth, c.depth, 1e-5f);
        expectVec(d.point, c.point.x, c.point.y, c.point.z);
        expectVec(d.normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_EQ(d.normal.w, 0.0f);
    }
}

TEST(Collision, PointBoxFacesAndTieRule)
{
    // The expected values follow from growing the box by the radius and treating the sphere as a
    // point. The nearest grown face gives depth and contact point: for x = 1.2 and radius 0.5 the
    // face is at 1.5, so depth is 0.3 and the point has x = 1.5. The normal points from the sphere
    // into the box, hence -x.
    struct Case {
        const char* what;
        Sphere3 s;
        vector4 half;
        float rotZ;
        bool hit;
        float depth;
        vector4 point, normal; // for detect(sphere, box)
    } cases[] = {
        {"centre on grown face", {1.5f, 0, 0, 0.5f}, {1, 1, 1}, 0, false, 0, {}, {}},
        {"near +x face", {1.2f, 0, 0, 0.5f}, {1, 1, 1}, 0, true, 0.3f, {1.5f, 0, 0}, {-1, 0, 0}},
        {"near -y face", {0.2f, -1.1f, 0.1f, 0.25f}, {1, 1, 1}, 0, true, 0.15f, {0.2f, -1.25f, 0.1f}, {0, 1, 0}},
        // All six distances equal: dz+ wins.
        {"cube centre", {0, 0, 0, 0.5f}, {1, 1, 1}, 0, true, 1.5f, {0, 0, 1.5f}, {0, 0, -1}},
        // x faces tie as smallest: the first (dx+) wins.
        {"x tie", {0, 0, 0, 0.5f}, {1, 2, 2}, 0, true, 1.5f, {1.5f, 0, 0}, {-1, 0, 0}},
        // Long side along world y after a quarter turn.
        {"rotated", {0, 2.3f, 0, 0.5f}, {2, 1, 1}, 90, true, 0.2f, {0, 2.5f, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = sphere(c.s);
        auto b = box(c.half, vector4(0, 0, 0), c.rotZ);
        CollisionDetector d;
        ASSERT_EQ(d.detect(&s, &b), c.hit);
        CollisionDetector e;
        ASSERT_EQ(e.detect(&b, &s), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(d.depth, c.depth, 1e-5f);
        expectVec(d.point, c.point.x, c.point.y, c.point.z);
        expectVec(d.normal, c.normal.x, c.normal.y, c.normal.z);
        // Box first: same point and depth, opposite normal.
        EXPECT_EQ(e.depth, d.depth);
        expectVec(e.point, d.point.x, d.point.y, d.point.z);
        expectVec(e.normal, -c.normal.x, -c.normal.y, -c.normal.z);
        EXPECT_EQ(e.normal.w, 0.0f);
    }
}

TEST(Collision, BoxBox)
{
    // The axis with the least overlap decides. For B at (0.25, 1.75, 0) the overlaps are 1.75 in x
    // and 0.25 in y, so the normal is +y, towards B; the point lies from A's centre along it by 1
    // - 0.25 = 0.75.
    struct Case {
        const char* what;
        vector4 atB;
        float rotA, rotB;
        bool hit;
        float depth;
        vector4 point, normal;
    } cases[] = {
        {"offset along x", {1.5f, 0, 0}, 0, 0, true, 0.5f, {0.5f, 0, 0}, {1, 0, 0}},
        {"offset along -x", {-1.5f, 0, 0}, 0, 0, true, 0.5f, {-0.5f, 0, 0}, {-1, 0, 0}},
        {"offset along y", {0.25f, 1.75f, 0}, 0, 0, true, 0.25f, {0, 0.75f, 0}, {0, 1, 0}},
        {"face to face", {2, 0, 0}, 0, 0, false, 0, {}, {}},
        {"apart", {2.5f, 0.2f, 0}, 0, 0, false, 0, {}, {}},
        // World boxes overlap but A's rotated axis separates them.
        {"diagonal diamonds", {2, 2, 0}, 45, 45, false, 0, {}, {}},
    };
    const vector4 half(1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = box(half, vector4(0, 0, 0), c.rotA);
        auto b = box(half, c.atB, c.rotB);
        CollisionDetector d;
        ASSERT_EQ(d.detect(&a, &b), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(d.depth, c.depth, 1e-5f);
        expectVec(d.point, c.point.x, c.point.y, c.point.z);
        expectVec(d.normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_EQ(d.normal.w, 0.0f);
    }
    // Turned by 45 degrees, each box reaches about 1.414 along x and y, so the world boxes overlap
    // at an offset of 2. Along the diagonal the centres are 2.83 apart, more than the two half
    // sizes of 1 together, which is the gap detect() must find in the table above.
    auto a = box(half, vector4(0, 0, 0), 45);
    auto b = box(half, vector4(2, 2, 0), 45);
    EXPECT_TRUE(overlaps(a.getBoundingBox(), b.getBoundingBox()));
}

TEST(Collision, RotatedBoxBoundingBox)
{
    // The quarter turn puts the half size 2 along y: x covers 10 - 1 to 10 + 1, and y covers -2 to
    // 2.
    auto b = box(vector4(2, 1, 1), vector4(10, 0, 0), 90);
    const Box& w = b.getBoundingBox();
    expectVec(w.max, 11, 2, 1);
    expectVec(w.min, 9, -2, -1);
    EXPECT_FALSE(b.dirty);
}

// The world box is the eight corners' transform() and std::fmin/fmax, to the
// bit: replays' hashes go through it. Boxes of no size, ties, NaN and
// infinite terms included.
TEST(Collision, BoundingBoxMatchesCornersToTheBit)
{
    // Reference result. The first corner seeds both bounds, and fmin and fmax prefer a number over
    // a NaN, so a bound is NaN only if all eight corners are NaN in that component.
    auto corners = [](const BoxCollisionModel& b) {
        vector4 lo, hi;
        for (int i = 0; i < 8; ++i) {
            vector4 c((i & 1) ? b.box.min.x : b.box.max.x, (i & 2) ? b.box.min.y : b.box.max.y,
                      (i & 4) ? b.box.min.z : b.box.max.z, 1.0f);
            vector4 p = matrix44::transform(b.matrix, c);
            if (i == 0) {
                lo = hi = p;
                continue;
            }
            lo = vector4(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z), 1.0f);
            hi = vector4(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z), 1.0f);
        }
        Box out;
        out.max = hi;
        out.min = lo;
        return out;
    };
    // NaNs as one and zeros as one: which NaN a sum gives, and which zero
    // fmin gives of -0 and +0, are the compiler's choice (it swaps operands).
    auto bits = [](const vector4& v) {
        uint32_t u[3];
        std::memcpy(u, &v, sizeof u);
        for (int k = 0; k < 3; ++k) {
            if (std::isnan((&v.x)[k])) u[k] = 0x7fc00000u;
            if ((&v.x)[k] == 0.0f) u[k] = 0;
        }
        return std::vector<uint32_t>(u, u + 3);
    };
    const float nan = std::nanf(""), inf = INFINITY;
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 3e38f, inf, -inf, nan};
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    auto value = [&](bool odd) {
        const uint32_t r = next();
        // In odd cases about one value in four is special; the rest are multiples of 1/64 from
        // -150 to about 162.5.
        if (odd && r % 4 == 0) return special[(r >> 8) % (sizeof special / sizeof *special)];
        return static_cast<float>(static_cast<int32_t>(r >> 8) % 20000) / 64.0f - 150.0f;
    };
    for (int k = 0; k < 4000; ++k) {
        const bool odd = k % 2 == 1;
        BoxCollisionModel b;
        for (float& e : b.matrix.m) e = value(odd);
        // Every third matrix gets the last row 0, 0, 0, 1 of an affine transform; the others keep
        // arbitrary terms there.
        if (k % 3 == 0) b.matrix.m[3] = b.matrix.m[7] = b.matrix.m[11] = 0.0f, b.matrix.m[15] = 1.0f;
        vector4 hi(value(odd), value(odd), value(odd)), lo(value(odd), value(odd), value(odd));
        if (k % 5 == 0) lo = hi;   // no size: ties only
        b.box.max = hi;
        b.box.min = lo;
        // The fields were written directly, so the cached world box must be marked stale by hand.
        b.dirty = true;
        const Box want = corners(b);
        const Box& got = b.getBoundingBox();
        ASSERT_EQ(bits(got.max), bits(want.max)) << "case " << k;
        ASSERT_EQ(bits(got.min), bits(want.min)) << "case " << k;
        EXPECT_EQ(got.max.w, 1.0f);
        EXPECT_EQ(got.min.w, 1.0f);
    }
}

TEST(Collision, PointPolygon)
{
    auto tri = triangle();
    // Depth is not radius minus distance here. Near the vertex it is the distance from the centre,
    // sqrt(0.3^2 + 0.1^2), about 0.316; over the face it is 1.0 with the centre 0.5 away.
    struct Case {
        const char* what;
        Sphere3 s;
        bool hit;
        float depth;
        vector4 point;
    } cases[] = {
        {"above the face", {0, 0, 0.5f, 1}, true, 1.0f, {0, 0, 0}},
        {"behind the face", {1, -2, -0.5f, 1}, true, 1.0f, {1, -2, 0}},
        {"near a vertex", {10.3f, -10, 0.1f, 0.5f}, true, std::sqrt(0.09f + 0.01f), {10, -10, 0}},
        {"beside the triangle", {8, 8, 0.2f, 1}, false, 0, {}},
        {"too far above", {0, 0, 1.5f, 1}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = sphere(c.s);
        CollisionDetector d, e;
        ASSERT_EQ(d.detect(&s, &tri), c.hit);
        ASSERT_EQ(e.detect(&tri, &s), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(d.depth, c.depth, 1e-5f);
        expectVec(d.point, c.point.x, c.point.y, c.point.z);
        // Same normal whichever model comes first.
        expectVec(d.normal, 0, 0, 1);
        expectVec(e.normal, 0, 0, 1);
    }
}

TEST(Collision, DispatchRules)
{
    FixedModel none(0), always(1), unknown(6);
    auto s = sphere({0, 0, 0, 1});
    auto tri = triangle();
    Group empty;
    CollisionDetector d;

    EXPECT_TRUE(d.detect(&always, &none));
    EXPECT_TRUE(d.detect(&none, &always));
    EXPECT_FALSE(d.detect(&none, &s));
    EXPECT_FALSE(d.detect(&s, &unknown));
    EXPECT_FALSE(d.detect(&unknown, &s));
    EXPECT_FALSE(d.detect(&s, &empty));
    EXPECT_FALSE(d.detect(&empty, &s));

    // A group hits through its first hitting child.
    auto far = sphere({50, 0, 0, 1});
    auto nearby = sphere({1, 0, 0, 1});
    Group g;
    g.children = {&far, &nearby};
    ASSERT_TRUE(d.detect(&s, &g));
    expectVec(d.normal, 1, 0, 0);
    ASSERT_TRUE(d.detect(&g, &s));
    expectVec(d.normal, -1, 0, 0);

    try {
        d.detect(&tri, &tri);
        FAIL() << "polygon pair did not throw";
    } catch (const std::runtime_error& err) {
        EXPECT_STREQ(err.what(), "not implemented");
    }

    // A test that does not hit leaves the earlier contact data.
    auto a = sphere({0, 0, 0, 1});
    auto b = sphere({1, 0, 0, 1});
    ASSERT_TRUE(d.detect(&a, &b));
    vector4 p = d.point;
    // The miss clears the flag while the point stays, so hit or the return value has to be checked
    // before contact data is read.
    EXPECT_FALSE(d.detect(&a, &far));
    EXPECT_FALSE(d.hit);
    EXPECT_EQ(d.point.x, p.x);
}
