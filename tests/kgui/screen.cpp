/*
 * Helps GL tests work against a real X display: it opens windows with retries, copies the front
 * buffer into memory and runs built programs while capturing their output. grab() reads whatever
 * GL context is current, so it has to come after a draw and before the application is deleted.
 */
#include "screen.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <sys/wait.h>

#include <GL/glew.h>
#include <SDL.h>

namespace kguitest {

Screen Screen::grab(int w, int h) {
    Screen s;
    s.width = w;
    s.height = h;
    s.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    glFinish();
    glReadBuffer(GL_FRONT);
    // At GL's default alignment of 4, a 10-pixel row of 30 bytes would be padded to 32 and the
    // read would overrun rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, s.rgb.data());
    return s;
}

bool Screen::savePpm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    // The buffer starts with the bottom row and PPM with the top one; at() does the flip.
    for (int y = 0; y < height; ++y) std::fwrite(at(0, y), 3, static_cast<std::size_t>(width), f);
    return std::fclose(f) == 0;
}

void requestSingleBuffer() { SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0); }

void openWindow(const std::function<void()>& open) {
    for (int attempt = 1;; ++attempt) {
        try {
            open();
            return;
        } catch (const std::exception& e) {
            if (attempt == 8) throw;
            std::fprintf(stderr, "opening the window failed (%s), retrying\n", e.what());
            SDL_Delay(50);
        }
    }
}

ToolRun runTool(const std::string& name, const std::string& args) {
    const std::string cmd =
        "env -u SDL_VIDEODRIVER " + std::string(STRIVALON_BINARY_DIR) + "/bin/" + name + " " + args;
    ToolRun r;
    for (int attempt = 0; attempt < 5; ++attempt) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        r.out.clear();
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) r.out += buf;
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        // Stops after five runs at most, keeping only the last one's output.
        if (r.status != 3) break;
    }
    return r;
}

std::string makeTempDir() {
    char dir[] = "/tmp/kguitest-XXXXXX";
    return mkdtemp(dir) ? std::string(dir) : std::string();
}

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

} // namespace kguitest
