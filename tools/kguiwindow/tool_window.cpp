/*
 * Holds the command-line and window work that the demo programs share. A caller runs
 * parseWindowOption over its arguments, then finishWindowOptions, and passes the resulting
 * WindowOptions to openWindow. After the last frame it calls saveScreenshot with the same width
 * and height. The screenshot name links the two ends: openWindow asks for a single buffer because
 * of it, and saveScreenshot reads the front buffer.
 */
#include "tools/kguiwindow/tool_window.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "kgui/kgui.h"
#include "vek/bitmap.h"

namespace kguitool {

int parseWindowOption(int argc, char** argv, int& i, WindowOptions& o) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--frames") {
        if (!hasValue) return -1;
        o.frames = std::atoi(argv[++i]);
        // atoi turns text that is not a number into 0, which is refused here; a frames value of 0
        // can thus come only from the default.
        return o.frames > 0 ? 1 : -1;
    }
    if (a == "--screenshot") {
        if (!hasValue) return -1;
        o.screenshot = argv[++i];
        return 1;
    }
    if (a == "--size") {
        if (!hasValue) return -1;
        if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 48 ||
            o.width > 4096 || o.height > 4096)
            return -1;
        return 1;
    }
    return 0;
}

void finishWindowOptions(WindowOptions& o) {
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
}

kgui::View* openWindow(const char* title, const WindowOptions& o) {
    // SDL applies GL attributes when a window is created, so this must come before the View.
    if (!o.screenshot.empty()) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    return new kgui::View(title, vek::vector2(640, 480),
                          vek::vector2(static_cast<float>(o.width), static_cast<float>(o.height)), false);
}

bool saveScreenshot(const std::string& file, int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glFinish();
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    vek::Bitmap b(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // GL delivers the bottom row first and the bitmap starts at the top: with h = 480, y =
            // 0 reads row 479. Alpha is forced to 255 below.
            const unsigned char* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            b(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                vek::RGBA<unsigned char>(p[0], p[1], p[2], 255);
        }
    return b.save(file);
}

}  // namespace kguitool
