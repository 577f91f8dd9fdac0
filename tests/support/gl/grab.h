#pragma once
// The window's 640 x 480 back buffer as a picture, row 0 at the top.
#include <GL/glew.h>

#include <vector>

#include "vek/bitmap.h"

inline vek::Bitmap grabBackBuffer() {
    vek::Bitmap b(640, 480);
    std::vector<unsigned char> rows(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const unsigned char* p = &rows[((479 - y) * 640 + x) * 4];
            b(x, y) = vek::Pixel(p[0], p[1], p[2], 255);
        }
    return b;
}
