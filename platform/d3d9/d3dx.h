// The matrix helpers the library builds its transforms with, in the device's
// conventions (row vectors, left-handed, clip z 0..1).
#pragma once
#include <cmath>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

inline Vector3 vec3Normalize(Vector3 v) {
  float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector stays zero; dividing by its length would fill the result with NaN.
  if (n == 0.0f) return {0, 0, 0};
  return {v.x / n, v.y / n, v.z / n};
}
inline Vector3 vec3Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec3Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v * m with w = 1, divided by the resulting w.
inline Vector3 vec3TransformCoord(Vector3 v, const Matrix& m) {
  float r[4];
  for (int c = 0; c < 4; ++c) r[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + m.m[3][c];
  // Affine matrices give w = 1 and skip the division. With w = 0 there is no finite point, so the
  // undivided values are returned.
  if (r[3] != 0.0f && r[3] != 1.0f) return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
  return {r[0], r[1], r[2]};
}

inline Matrix matrixLookAtLH(Vector3 eye, Vector3 at, Vector3 up) {
  // Builds the camera's axes: z looks from eye to at, x is up cross z, y completes them. up must
  // not be parallel to the view direction, or x and y become zero.
  Vector3 z = vec3Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
  Vector3 x = vec3Normalize(vec3Cross(up, z));
  Vector3 y = vec3Cross(z, x);
  Matrix m = Matrix::identity();
  m.m[0][0] = x.x, m.m[0][1] = y.x, m.m[0][2] = z.x;
  m.m[1][0] = x.y, m.m[1][1] = y.y, m.m[1][2] = z.y;
  m.m[2][0] = x.z, m.m[2][1] = y.z, m.m[2][2] = z.z;
  // Moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin, this puts 5 in
  // the z cell, so the origin gets depth 5.
  m.m[3][0] = -vec3Dot(x, eye), m.m[3][1] = -vec3Dot(y, eye), m.m[3][2] = -vec3Dot(z, eye);
  return m;
}

inline Matrix matrixOrthoLH(float w, float h, float zn, float zf) {
  Matrix m = Matrix::identity();
  m.m[0][0] = 2.0f / w;
  m.m[1][1] = 2.0f / h;
  // Maps zn to 0 and zf to 1. For 1 and 101 the scale is 0.01 and the offset -0.01. w, h and zf -
  // zn must not be 0.
  m.m[2][2] = 1.0f / (zf - zn);
  m.m[3][2] = zn / (zn - zf);
  return m;
}

inline Matrix matrixRotationZ(float a) {
  Matrix m = Matrix::identity();
  float c = std::cos(a), s = std::sin(a);
  // Row vectors: (1, 0) turns into (cos a, sin a).
  m.m[0][0] = c, m.m[0][1] = s;
  m.m[1][0] = -s, m.m[1][1] = c;
  return m;
}

inline Matrix matrixTranslation(float x, float y, float z) {
  Matrix m = Matrix::identity();
  m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
  return m;
}

inline Matrix matrixScaling(float x, float y, float z) {
  Matrix m = Matrix::identity();
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

}  // namespace d3d9
