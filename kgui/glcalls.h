#pragma once

#include <GL/glew.h>

#include "vek/glstate.h"
#include "vek/matrix.h"

// The toolkit's viewport and matrix changes go through the library's state
// copy, so that game logic can project without reading GL back.
namespace kgui {
namespace gl {

inline void viewport(int x, int y, int w, int h) { vek::setViewport(x, y, w, h); }

inline void matrixMode(GLenum mode) {
    if (vek::hasGLContext()) glMatrixMode(mode);
}

// Loads m into the given matrix; leaves that mode current.
inline void loadMatrix(GLenum mode, const float* m) {
    vek::matrix44 mat;
    for (int i = 0; i < 16; ++i) mat.m[i] = m[i];
    vek::loadMatrix(mode, mat);
}

inline void loadIdentity(GLenum mode) { vek::loadMatrix(mode, vek::matrix44()); }

inline void loadOrtho(GLenum mode, double l, double r, double b, double t, double n, double f) {
    vek::loadMatrix(mode, vek::orthoMatrix(l, r, b, t, n, f));
}

inline void translateModelview(float x, float y, float z) {
    vek::matrix44 m = vek::viewState().modelview;
    m.translate(x, y, z);
    vek::loadMatrix(GL_MODELVIEW, m);
}

} // namespace gl
} // namespace kgui
