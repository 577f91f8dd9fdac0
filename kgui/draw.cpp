/*
 * Draws plain shapes with immediate-mode OpenGL in the current colour and matrix, and saves and
 * restores a single matrix around code that changes it.
 */
#include "kgui/draw.h"

#include "kgui/glcalls.h"

namespace kgui {

void fillRect(const vek::Rect& r) {
    glBegin(GL_QUADS);
    // Texture coordinates run from (0, 0) at left top to (1, 1) at right bottom, so a bound
    // texture covers the rectangle exactly once.
    glTexCoord2f(0, 1);
    glVertex2f(r.left, r.bottom);
    glTexCoord2f(1, 1);
    glVertex2f(r.right, r.bottom);
    glTexCoord2f(1, 0);
    glVertex2f(r.right, r.top);
    glTexCoord2f(0, 0);
    glVertex2f(r.left, r.top);
    glEnd();
}

void drawRect(const vek::Rect& r) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.left, r.top);
    glVertex2f(r.right, r.top);
    glVertex2f(r.right, r.bottom);
    glVertex2f(r.left, r.bottom);
    glEnd();
}

void drawLine(const vek::vector2& a, const vek::vector2& b) {
    glBegin(GL_LINES);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glEnd();
}

void setColor(const vek::vector4& c, float factor) { glColor4f(c.x, c.y, c.z, c.w * factor); }

void saveMatrix(MatrixSnapshot& s, GLenum which) {
    switch (which) {
    case GL_PROJECTION_MATRIX: s.mode = GL_PROJECTION; break;
    case GL_TEXTURE_MATRIX: s.mode = GL_TEXTURE; break;
    // An unknown name falls back to modelview, and which is changed too so that mode and values
    // match.
    default: s.mode = GL_MODELVIEW; which = GL_MODELVIEW_MATRIX; break;
    }
    if (vek::hasGLContext()) {
        glGetFloatv(which, s.m);
    } else {
        // With no GL context the matrix comes from the view state kept in memory.
        const vek::matrix44& m = vek::viewState().matrix(s.mode);
        for (int i = 0; i < 16; ++i) s.m[i] = m.m[i];
    }
}

void restoreMatrix(const MatrixSnapshot& s) {
    // The mode current on entry is put back at the end, or modelview when there is no context to
    // ask.
    GLint mode = GL_MODELVIEW;
    if (vek::hasGLContext()) glGetIntegerv(GL_MATRIX_MODE, &mode);
    gl::loadMatrix(s.mode, s.m);
    gl::matrixMode(static_cast<GLenum>(mode));
}

} // namespace kgui
