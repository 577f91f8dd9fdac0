/*
 * Sets up and reads back one OpenGL frame for picture tests. startPicture needs a current GL
 * context; the test then draws, grabPicture copies the frame into a bitmap, and litAround judges
 * it. The size 640 x 480 is written out in each of the three, so they must change together.
 */
#pragma once
// The enemy pictures: a lit 640 x 480 view cleared to black, the frame read
// back, and a count of lit pixels around a screen point.
#include <GL/glew.h>

#include <vector>

#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"
#include "vek/glstate.h"

namespace test {

inline void startPicture() {
    vek::setViewport(0, 0, 640, 480);
    vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
    vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    takeGLError();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

inline vek::Bitmap grabPicture() {
    std::vector<unsigned char> rows(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    vek::Bitmap b(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // GL returns the bottom row first, so bitmap row 0 is read from GL row 479 and the
            // picture comes out top down.
            const unsigned char* p = &rows[((479 - y) * 640 + x) * 4];
            b(x, y) = vek::Pixel(p[0], p[1], p[2], 255);
        }
    return b;
}

inline int litAround(const vek::Bitmap& b, int cx, int cy, int r) {
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480 && (b(x, y).r | b(x, y).g | b(x, y).b) > 8) ++n;
    return n;
}

} // namespace test
