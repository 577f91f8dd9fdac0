/*
 * Builds, multiplies and inverts 4x4 matrices stored column after column. The rotate, scale and
 * translate methods share one pattern: fill an identity with the few elements that differ, then
 * make it the left operand of the product, which acts first. invertRigid leans on the same order,
 * while invert works on row copies and writes back at the end.
 */
#include "vek/matrix.h"

#include <cmath>
#include <utility>

namespace vek {

matrix44::matrix44()
    : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
{
}

matrix44::matrix44(float a00, float a01, float a02, float a03,
                   float a10, float a11, float a12, float a13,
                   float a20, float a21, float a22, float a23,
                   float a30, float a31, float a32, float a33)
    : m{a00, a10, a20, a30, a01, a11, a21, a31, a02, a12, a22, a32, a03, a13, a23, a33}
{
}

vector4 matrix44::transform(const matrix44& mat, const vector4& v)
{
    const float* m = mat.m;
    return vector4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                   m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                   m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

// Column c of the result is column c of a sent through b. The sums go into a separate matrix
// because callers assign the result back to one of the operands.
matrix44 operator*(const matrix44& a, const matrix44& b)
{
    matrix44 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.m[4 * c + r] = a.m[4 * c] * b.m[r] + a.m[4 * c + 1] * b.m[4 + r]
                + a.m[4 * c + 2] * b.m[8 + r] + a.m[4 * c + 3] * b.m[12 + r];
    return out;
}

// At 90 degrees c is about 0 and s is 1, so the y axis (0, 1, 0) lands on (0, 0, 1).
matrix44& matrix44::rotateX(float degrees)
{
    float rad = degrees * degToRad;
    float c = std::cos(rad), s = std::sin(rad);
    matrix44 r;
    r.m[5] = c;
    r.m[6] = s;
    r.m[9] = -s;
    r.m[10] = c;
    *this = r * *this;
    return *this;
}

matrix44& matrix44::rotateY(float degrees)
{
    float rad = degrees * degToRad;
    float c = std::cos(rad), s = std::sin(rad);
    matrix44 r;
    r.m[0] = c;
    r.m[2] = -s;
    r.m[8] = s;
    r.m[10] = c;
    *this = r * *this;
    return *this;
}

matrix44& matrix44::rotateZ(float degrees)
{
    float rad = degrees * degToRad;
    float c = std::cos(rad), s = std::sin(rad);
    matrix44 r;
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    *this = r * *this;
    return *this;
}

matrix44& matrix44::scale(float x, float y, float z)
{
    matrix44 s;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    *this = s * *this;
    return *this;
}

matrix44& matrix44::translate(float x, float y, float z)
{
    matrix44 t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    *this = t * *this;
    return *this;
}

matrix44& matrix44::invert()
{
    // Gauss-Jordan on the rows (row i, column k is m[4k + i]), with the
    // largest remaining element of each column as pivot: a rotation by 90
    // degrees has zeros on the diagonal. In this reading the translation is
    // a column, so it is never chosen as a pivot of the rotation part.
    float a[4][4], r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            a[i][k] = m[4 * k + i];
            r[i][k] = i == k ? 1.0f : 0.0f;
        }
    for (int i = 0; i < 4; ++i) {
        // Rows above i already hold finished columns, so the search for a pivot starts at row i.
        int best = i;
        for (int j = i + 1; j < 4; ++j)
            if (std::fabs(a[j][i]) > std::fabs(a[best][i]))
                best = j;
        if (best != i)
            for (int k = 0; k < 4; ++k) {
                std::swap(a[i][k], a[best][k]);
                std::swap(r[i][k], r[best][k]);
            }
        float inv = 1.0f / a[i][i];
        for (int k = 0; k < 4; ++k) {
            a[i][k] *= inv;
            r[i][k] *= inv;
        }
        // Written exactly, so rounding in the multiplication leaves no residue in the pivot.
        a[i][i] = 1.0f;
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            float f = a[j][i];
            if (f == 0.0f)
                continue;
            for (int k = 0; k < 4; ++k) {
                a[j][k] -= f * a[i][k];
                r[j][k] -= f * r[i][k];
            }
            a[j][i] = 0.0f;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            m[4 * k + i] = r[i][k];
    return *this;
}

// The transpose of a rotation is its inverse, and the translation must be undone before it, so the
// negated offset goes in as the left operand. This holds only without scale: a factor of 2 would
// stay 2 after the swaps instead of becoming 0.5.
matrix44& matrix44::invertRigid()
{
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
    matrix44 t;
    t.m[12] = -m[12];
    t.m[13] = -m[13];
    t.m[14] = -m[14];
    // Cleared before the product, or the old offset would be added on top of the new one.
    m[12] = m[13] = m[14] = 0.0f;
    *this = t * *this;
    return *this;
}

} // namespace vek
