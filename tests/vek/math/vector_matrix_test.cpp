/*
 * Checks the vector, matrix, box, sphere and rectangle types against values worked out by hand, or
 * against a second way to the same result. The matrix tests first fix the storage layout and the
 * order in which operations act, and the inverse tests then build on chains of translate and
 * rotate calls. There the general inverse is measured against the rigid one, which is valid only
 * while a matrix holds nothing but rotation and translation. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vek/box.h"
#include "vek/matrix.h"
#include "vek/vector.h"

using namespace vek;

namespace {

// The tolerance is absolute, not relative to the size of the value, so callers whose numbers went
// through more rounding pass a wider one, as the inverse round trip does with 1e-4.
void expectNear(const vector4& v, float x, float y, float z, float w, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

void expectMatrixNear(const matrix44& a, const matrix44& b, float eps = 1e-5f)
{
    // The index in a failure message is a storage index: column i / 4, row i % 4. Element 13 is
    // thus row 1 of the last column, the y translation.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

} // namespace

TEST(Vector, ArithmeticGivesWOneAndZeroNormalisesToItself)
{
    // Both inputs have w = 0, so a result of 1 shows that the operators set w instead of computing
    // it from the operands.
    vector4 a(1, 2, 3, 0), b(4, 6, 8, 0);
    vector4 d = b - a;
    EXPECT_EQ(d.w, 1.0f);
    EXPECT_EQ((a + b).w, 1.0f);
    EXPECT_EQ((a * 2.0f).w, 1.0f);
    // The difference is (3, 4, 5). Its w of 1 must stay out of the length, or the root would be of
    // 51 instead of 50.
    EXPECT_FLOAT_EQ(d.length(), std::sqrt(9.0f + 16.0f + 25.0f));

    vector4 dir(3, 0, 4, 0);
    dir.normalize();
    expectNear(dir, 0.6f, 0.0f, 0.8f, 0.0f); // w untouched

    // Dividing by the zero length would give NaN, which compares unequal to 0 and would fail these
    // checks.
    vector4 zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    vector2 z2;
    EXPECT_EQ(z2.normalized(), vector2(0, 0));
    vector2 v2(3, 4);
    v2.normalize();
    EXPECT_FLOAT_EQ(v2.x, 0.6f);
    EXPECT_FLOAT_EQ(v2.y, 0.8f);

    EXPECT_EQ(vector4().w, 1.0f);
    EXPECT_EQ(vector4(2.0f).x, 2.0f);
    EXPECT_EQ(vector4(2.0f).w, 1.0f);

    vector3 c = cross(vector3(1, 0, 0), vector3(0, 1, 0));
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(vector3(1, 2, 3).lengthSquared(), 14.0f);
}

TEST(Vector, MinMaxReturnSecondOnEquality)
{
    // The two zeros compare equal but are different objects, so comparing addresses shows which
    // one came back. This also requires minOf and maxOf to return references to their arguments.
    float a = 0.0f, b = -0.0f;
    EXPECT_EQ(&minOf(a, b), &b);
    EXPECT_EQ(&maxOf(a, b), &b);
    float c = 1.0f, d = 2.0f;
    EXPECT_EQ(&minOf(c, d), &c);
    EXPECT_EQ(&maxOf(c, d), &d);
}

TEST(Matrix, ConstructorTakesRowsAndStoresColumns)
{
    matrix44 m(1, 2, 3, 4,
               5, 6, 7, 8,
               9, 10, 11, 12,
               13, 14, 15, 16);
    // Element 1 is 5, the start of the second row as written: moving down a column is one step in
    // memory, moving along a row is four.
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], expected[i]);
    // The translation column is m[12..14].
    vector4 p = matrix44::transform(matrix44(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1), vector4(1, 1, 1, 1));
    expectNear(p, 6, 7, 8, 1);
}

// Hand-computed results of the GL matrix commands: glTranslatef, glRotatef and
// glScalef each multiply the current matrix on the right, so the last command
// acts first on a vertex.
TEST(Matrix, CommandsComposeLikeGl)
{
    matrix44 m;
    m.translate(1, 2, 3);
    // A default matrix is the identity, so after one translate the offsets stand unchanged in the
    // last column.
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[13], 2.0f);
    EXPECT_EQ(m.m[14], 3.0f);

    // glTranslatef(1,2,3); glRotatef(90,0,0,1); glScalef(2,2,2): (1,0,0) -> (2,0,0) -> (0,2,0) -> (1,4,3)
    m.rotateZ(90).scale(2, 2, 2);
    expectNear(matrix44::transform(m, vector4(1, 0, 0, 1)), 1, 4, 3, 1);
    // The scale takes z from 1 to 2, the turn about z leaves it alone, and the translation then
    // gives (1, 2, 5).
    expectNear(matrix44::transform(m, vector4(0, 0, 1, 1)), 1, 2, 5, 1);

    // glRotatef(90,0,0,1); glTranslatef(1,0,0): the origin goes to (0,1,0).
    matrix44 r;
    r.rotateZ(90).translate(1, 0, 0);
    expectNear(matrix44::transform(r, vector4(0, 0, 0, 1)), 0, 1, 0, 1);

    // Single rotations, elements as glRotatef builds them.
    const float c = std::cos(30.0f * degToRad), s = std::sin(30.0f * degToRad);
    matrix44 rx, ry, rz;
    rx.rotateX(30);
    ry.rotateY(30);
    rz.rotateZ(30);
    expectMatrixNear(rx, matrix44(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1));
    // The sine signs are mirrored compared with the X and Z matrices, because a positive turn
    // about y carries z towards x. The check of (0, 0, 1) below gives (s, 0, c).
    expectMatrixNear(ry, matrix44(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1));
    expectMatrixNear(rz, matrix44(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    expectNear(matrix44::transform(rx, vector4(0, 1, 0, 1)), 0, c, s, 1);
    expectNear(matrix44::transform(ry, vector4(0, 0, 1, 1)), s, 0, c, 1);
}

TEST(Matrix, ProductAppliesLeftOperandFirst)
{
    // The operator works the other way round from the chained commands. Here a * b moves (1,0,0)
    // to (2,0,0) and then turns it to (0,2,0), while a.translate(1,0,0).rotateZ(90) would turn
    // first and end at (1,1,0).
    matrix44 a, b;
    a.translate(1, 0, 0);
    b.rotateZ(90);
    vector4 v(1, 0, 0, 1);
    vector4 expected = matrix44::transform(b, matrix44::transform(a, v));
    expectNear(matrix44::transform(a * b, v), expected.x, expected.y, expected.z, expected.w);
    expectNear(expected, 0, 2, 0, 1);
}

TEST(Matrix, GeneralAndRigidInverseAgree)
{
    matrix44 m;
    // Only turns and shifts go in, since a scale would make the rigid inverse wrong.
    m.translate(10, -20, 5).rotateY(33).rotateX(-71).rotateZ(12).translate(1, 2, 3);
    matrix44 g = m, r = m;
    g.invert();
    r.invertRigid();
    expectMatrixNear(g, r, 1e-4f);
    vector4 p(3, -4, 7, 1);
    vector4 back = matrix44::transform(g, matrix44::transform(m, p));
    expectNear(back, 3, -4, 7, 1, 1e-4f);

    // With a scale in the matrix only the general inverse applies, so it is checked by multiplying
    // back to the identity.
    matrix44 sc;
    sc.scale(2, 4, 0.5f).translate(1, 1, 1);
    matrix44 inv = sc;
    inv.invert();
    expectMatrixNear(sc * inv, matrix44(), 1e-6f);
}

// Largest element difference between the general and the rigid inverse, in
// the rotation part and in the translation.
struct InverseError {
    float rotation = 0.0f, translation = 0.0f;
};

static InverseError inverseError(const matrix44& m)
{
    matrix44 g = m, r = m;
    g.invert();
    r.invertRigid();
    InverseError e;
    for (int i = 0; i < 16; ++i) {
        // Storage elements 12 to 15 are the last column. Translation errors grow with the offsets
        // while rotation elements stay within 1, so the two need separate limits.
        float& worst = i >= 12 ? e.translation : e.rotation;
        worst = std::fmax(worst, std::fabs(g[i] - r[i]));
    }
    return e;
}

TEST(Matrix, GeneralInverseOfQuarterTurns)
{
    // Zero diagonal elements: the pivot must come from another row.
    const float angles[] = {90.0f, -90.0f, 180.0f, 89.999f, 90.001f, 270.0f};
    for (float a : angles) {
        // Bits 0, 1 and 2 of axes switch on the X, Y and Z turns, so 5 means X then Z. Zero is
        // left out because it would turn nothing.
        for (int axes = 1; axes < 8; ++axes) {
            matrix44 m;
            m.translate(100, -50, 25);
            if (axes & 1) m.rotateX(a);
            if (axes & 2) m.rotateY(a);
            if (axes & 4) m.rotateZ(a);
            m.translate(-3, 7, 11);
            const InverseError e = inverseError(m);
            EXPECT_LT(e.rotation, 1e-5f) << "angle " << a << " axes " << axes;
            EXPECT_LT(e.translation, 1e-4f) << "angle " << a << " axes " << axes;
        }
    }
}

TEST(Matrix, GeneralInverseOfRandomRigidMatrices)
{
    // The constant seed makes the engine produce the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> angle(-360.0f, 360.0f), offset(-2000.0f, 2000.0f);
    InverseError worst;
    for (int n = 0; n < 20000; ++n) {
        matrix44 m;
        m.translate(offset(gen), offset(gen), offset(gen));
        m.rotateZ(angle(gen)).rotateY(angle(gen)).rotateX(angle(gen));
        const InverseError e = inverseError(m);
        // Keeping the worst case gives one verdict at the end instead of up to 20000 failure
        // messages.
        worst.rotation = std::fmax(worst.rotation, e.rotation);
        worst.translation = std::fmax(worst.translation, e.translation);
    }
    EXPECT_LT(worst.rotation, 1e-5f);
    // Translations up to about 3500: a few float steps of that size.
    EXPECT_LT(worst.translation, 2e-3f);
}

TEST(Box, CornersInAnyOrder)
{
    // The larger x and z are in a and the larger y is in b, so the box has to sort each axis by
    // itself. Swapping whole corners would not pass.
    vector4 a(1, -2, 3), b(-1, 2, -3);
    Box x(a, b), y(b, a);
    EXPECT_EQ(x.max.x, 1.0f);
    EXPECT_EQ(x.max.y, 2.0f);
    EXPECT_EQ(x.max.z, 3.0f);
    EXPECT_EQ(x.min.x, -1.0f);
    EXPECT_EQ(x.min.y, -2.0f);
    EXPECT_EQ(x.min.z, -3.0f);
    EXPECT_EQ(y.max.x, x.max.x);
    EXPECT_EQ(y.min.z, x.min.z);

    // A single vector gives half extents around the origin. Signs are dropped and w becomes 1, so
    // the sides are 4, 6 and 8.
    Box h(vector4(-2, 3, -4, 0));
    expectNear(h.max, 2, 3, 4, 1);
    expectNear(h.min, -2, -3, -4, 1);
    EXPECT_FLOAT_EQ(h.getVolume(), 4.0f * 6.0f * 8.0f);
    expectNear(Box(vector4(0, 0, 0), vector4(2, 4, 6)).getCenter(), 1, 2, 3, 1);

    Box t = x.translate(vector4(-10, -10, -10, 0));
    EXPECT_EQ(t.max.x, -9.0f);
    EXPECT_EQ(t.min.x, -11.0f);
    EXPECT_GE(t.max.y, t.min.y);
}

TEST(Box, InsideIsStrictSphereInclusive)
{
    Box b(vector4(1, 1, 1));
    struct { vector4 p; bool inside; } cases[] = {
        {vector4(0, 0, 0), true},
        {vector4(0.999f, -0.999f, 0.5f), true},
        {vector4(1, 0, 0), false},  // face
        {vector4(1, 1, 0), false},  // edge
        {vector4(1, 1, 1), false},  // corner
        {vector4(0, -1, 0), false},
        {vector4(2, 0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.isInside(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;

    Box2 b2(vector2(1, 2));
    EXPECT_TRUE(b2.isInside(vector2(0.5f, 1.5f)));
    EXPECT_FALSE(b2.isInside(vector2(1, 0)));

    // The sphere reaches from x = -1 to x = 3, so the first point lies exactly on its surface and
    // still counts as inside.
    Sphere s(vector4(1, 0, 0), 2.0f);
    EXPECT_TRUE(s.isInside(vector4(3, 0, 0)));
    EXPECT_FALSE(s.isInside(vector4(3.001f, 0, 0)));
    EXPECT_FLOAT_EQ(Sphere(vector4(), 1.0f).getVolume(), 4.18879f);
}

TEST(Rect, SizeAndPosition)
{
    // The size comes first and the position second: right is 10 + 100 and bottom is 20 + 50, so y
    // grows downwards. Without a position the rectangle starts at the origin.
    Rect r(vector2(100, 50), vector2(10, 20));
    EXPECT_EQ(r.right, 110.0f);
    EXPECT_EQ(r.left, 10.0f);
    EXPECT_EQ(r.top, 20.0f);
    EXPECT_EQ(r.bottom, 70.0f);
    Rect s(vector2(640, 480));
    EXPECT_EQ(s.right, 640.0f);
    EXPECT_EQ(s.left, 0.0f);
    EXPECT_EQ(s.bottom, 480.0f);
}
