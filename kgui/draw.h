#pragma once

#include <GL/glew.h>

#include "vek/box.h"
#include "vek/vector.h"

namespace kgui {

inline vek::vector4 rgba(float r, float g, float b, float a) {
    vek::vector4 c;
    c.set(r, g, b, a);
    return c;
}

// Text alignment flags.
enum TextAlign {
    ALIGN_LEFT = 1,
    ALIGN_RIGHT = 2,
    ALIGN_CENTER = 3,
    ALIGN_TOP = 4,
    ALIGN_BOTTOM = 8,
    ALIGN_MIDDLE = 12,
};

void fillRect(const vek::Rect& rect);
void drawRect(const vek::Rect& rect);
void drawLine(const vek::vector2& a, const vek::vector2& b);
void setColor(const vek::vector4& color, float alphaFactor);

// A saved GL matrix and the mode it belongs to.
struct MatrixSnapshot {
    GLenum mode = GL_MODELVIEW;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// which: GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX or GL_TEXTURE_MATRIX.
void saveMatrix(MatrixSnapshot& snapshot, GLenum which);
void restoreMatrix(const MatrixSnapshot& snapshot);

} // namespace kgui
