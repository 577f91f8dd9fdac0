/*
 * Makes the Direct3D object and supplies the size tables for texel formats and vertex layouts,
 * along with the matrix product. Each create call consults the factory stored by setFactory and
 * falls back to createGL while that is empty.
 */
#include "platform/d3d9/d3d9.h"

#include <utility>

namespace d3d9 {

Direct3D* createGL();

namespace {
// The function-local static is built on first use, so setFactory works even from another file's
// static initialiser.
std::function<Direct3D*()>& factory() {
  static std::function<Direct3D*()> f;
  return f;
}
}  // namespace

Direct3D* create() { return factory() ? factory()() : createGL(); }
void setFactory(std::function<Direct3D*()> f) { factory() = std::move(f); }

unsigned bytesPerPixel(Format f) {
  switch (f) {
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
      return 4;
    case FmtR8G8B8:
      return 3;
    case FmtR5G6B5:
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
    case FmtA4R4G4B4:
    case FmtD16:
      return 2;
    case FmtP8:
      return 1;
    default:
      return 0;
  }
}

unsigned fvfStride(uint32_t fvf) {
  // The pre-transformed bit wins when both position bits are set.
  unsigned n = (fvf & FvfXyzRhw) ? 16 : (fvf & FvfXyz) ? 12 : 0;
  if (fvf & FvfDiffuse) n += 4;
  if (fvf & FvfSpecular) n += 4;
  return n + 8 * fvfTexCount(fvf);
}

Matrix Matrix::identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix Matrix::operator*(const Matrix& o) const {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace d3d9
