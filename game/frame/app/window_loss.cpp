#include "game/frame/app/window_loss.h"

#include <atomic>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_syswm.h>

namespace strivalon {

namespace {

std::atomic<bool> g_lost{false};
std::atomic<unsigned long> g_windows[3];
XErrorHandler g_previous = nullptr;
// The connection GL draws through (SDL's second one), where the renderer asks
// for the window's size.
Display* g_display = nullptr;
void (*g_checkHook)() = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    for (const auto& w : g_windows)
        if (w.load() != 0 && error->resourceid == w.load()) {
            g_lost = true;
            return 0;
        }
    return g_previous ? g_previous(display, error) : 0;
}

} // namespace

void watchWindowLoss() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return;
    g_lost = false;   // a new window
    g_windows[0] = info.info.x11.window;
    g_windows[1] = info.info.x11.wmwindow;
    g_windows[2] = info.info.x11.fswindow;
    g_display = info.info.x11.gfxdisplay ? info.info.x11.gfxdisplay : info.info.x11.display;
    // SDL's video shutdown puts back the handler it found, so a later video
    // start (another App in the process) takes this one again.
    info.info.x11.lock_func();
    const XErrorHandler before = XSetErrorHandler(onXError);
    if (before != onXError) g_previous = before;
    info.info.x11.unlock_func();
}

bool windowLost() { return g_lost; }

bool windowStillThere() {
    if (g_lost) return false;
    const unsigned long w = g_windows[0].load();
    if (!g_display || !w) return true;
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    // No display lock: the game starts no SDL event thread, and SDL's unlock
    // syncs its own connection, a round trip a frame for nothing.
    // The server carries out no other client's requests (a destroy) from the
    // question until the renderer has taken the window's size for the frame,
    // which it asks for at the first drawing after a swap; a 1-pixel read
    // makes it ask here. Both go through this connection, so the hold is two
    // round trips.
    XGrabServer(g_display);
    // A window destroyed before fails here (and the error handler notes the
    // loss).
    const Status ok = XGetGeometry(g_display, w, &root, &x, &y, &width, &height, &border, &depth);
    if (!ok) g_lost = true;
    if (!g_lost) {
        if (g_checkHook) g_checkHook();
        GLubyte pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    XUngrabServer(g_display);
    XFlush(g_display);
    return !g_lost;
}

void setWindowCheckHook(void (*hook)()) { g_checkHook = hook; }

} // namespace strivalon
