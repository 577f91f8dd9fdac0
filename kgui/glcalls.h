#pragma once

#include <GL/gl.h>

// The toolkit's viewport and matrix changes go through here, so that they can
// be tracked together with the rest of the GL state.
namespace kgui {
namespace gl {

inline void viewport(int x, int y, int w, int h) { ::glViewport(x, y, w, h); }
inline void matrixMode(GLenum mode) { ::glMatrixMode(mode); }
inline void loadIdentity() { ::glLoadIdentity(); }
inline void loadMatrix(const float* m) { ::glLoadMatrixf(m); }
inline void ortho(double l, double r, double b, double t, double n, double f) {
    ::glOrtho(l, r, b, t, n, f);
}
inline void translate(float x, float y, float z) { ::glTranslatef(x, y, z); }

} // namespace gl
} // namespace kgui
