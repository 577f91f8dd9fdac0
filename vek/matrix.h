#pragma once

#include "vek/vector.h"

namespace vek {

// 4x4 float matrix in the memory order glLoadMatrixf takes: m[4c + r] is
// row r, column c. Rotations take degrees.
struct matrix44 {
    float m[16];

    matrix44(); // identity
    // Arguments row by row; stored column by column.
    matrix44(float a00, float a01, float a02, float a03,
             float a10, float a11, float a12, float a13,
             float a20, float a21, float a22, float a23,
             float a30, float a31, float a32, float a33);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* data() const { return m; }
    float* data() { return m; }

    // m times the column vector v (w takes part).
    static vector4 transform(const matrix44& m, const vector4& v);

    // Each of these acts first, in the object's own frame, like the GL
    // matrix commands with the same arguments.
    matrix44& rotateX(float degrees);
    matrix44& rotateY(float degrees);
    matrix44& rotateZ(float degrees);
    matrix44& scale(float x, float y, float z);
    matrix44& translate(float x, float y, float z);

    // General inverse (Gauss-Jordan with partial pivoting); a singular
    // matrix gives non-finite elements.
    matrix44& invert();
    // Inverse of a rotation-plus-translation matrix.
    matrix44& invertRigid();
};

// Transforming by a * b equals transforming by a first, then by b.
matrix44 operator*(const matrix44& a, const matrix44& b);

// Degrees to radians, as the game converts them.
constexpr float degToRad = 0.017453292f;

} // namespace vek
