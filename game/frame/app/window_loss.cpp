#include "game/frame/app/window_loss.h"

#include <atomic>

#include <SDL.h>
#include <SDL_syswm.h>

namespace strivalon {

namespace {

std::atomic<bool> g_lost{false};
std::atomic<unsigned long> g_windows[3];
XErrorHandler g_previous = nullptr;
Display* g_display = nullptr;
void (*g_lock)() = nullptr;
void (*g_unlock)() = nullptr;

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
    g_display = info.info.x11.display;
    g_lock = info.info.x11.lock_func;
    g_unlock = info.info.x11.unlock_func;
    static bool installed = false;
    if (installed) return;
    installed = true;
    info.info.x11.lock_func();
    g_previous = XSetErrorHandler(onXError);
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
    g_lock();
    // A round trip: a window destroyed before it fails here (and the error
    // handler notes the loss).
    const Status ok = XGetGeometry(g_display, w, &root, &x, &y, &width, &height, &border, &depth);
    g_unlock();
    if (!ok) g_lost = true;
    return !g_lost;
}

} // namespace strivalon
