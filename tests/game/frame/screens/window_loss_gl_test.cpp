// The game's window destroyed under it: the App draws no more into it (the
// software renderer would write past a buffer of no size) and ends.
#include "game/frame/app/window_loss.h"
#include "tests/game/frame/screens/fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace screenstest {
namespace {

TEST_F(ScreensTest, ADestroyedWindowIsDrawnNoMoreAndTheAppEnds) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    frame(true);
    // The check goes through GL's connection alone (SDL's is another: a
    // request there would be a round trip more a frame).
    ASSERT_NE(info.info.x11.display, info.info.x11.gfxdisplay);
    const unsigned long sdlRequest = NextRequest(info.info.x11.display);
    EXPECT_TRUE(strivalon::windowStillThere());
    EXPECT_FALSE(strivalon::windowLost());
    EXPECT_EQ(NextRequest(info.info.x11.display), sdlRequest);

    info.info.x11.lock_func();
    XDestroyWindow(info.info.x11.display, info.info.x11.window);
    XSync(info.info.x11.display, False);
    info.info.x11.unlock_func();

    EXPECT_FALSE(strivalon::windowStillThere());
    EXPECT_TRUE(strivalon::windowLost());
    app->stepDraw();   // draws nothing
    frame();
    EXPECT_TRUE(app->isExiting());
}

// Another client destroys the window once the frame's check has found it
// there, before the draw's first look at it (after a swap the software
// renderer asks X for the window's size then, and takes a gone window's as
// its buffers' size). The destroy is sent, not waited for: it must not be
// carried out before that look, however many requests the game makes first.
Display* g_other = nullptr;
Display* g_game = nullptr;
Window g_target = 0;
bool g_goneBeforeTheDraw = false;

void destroyFromAnotherClient() {
    XDestroyWindow(g_other, g_target);
    XFlush(g_other);
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    for (int i = 0; i < 50 && !g_goneBeforeTheDraw; ++i)
        g_goneBeforeTheDraw = !XGetGeometry(g_game, g_target, &root, &x, &y, &width, &height, &border, &depth);
}

TEST_F(ScreensTest, AnotherClientsDestroyWaitsUntilTheFrameHasTheWindowsSize) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    frame(true);   // a swap
    g_other = XOpenDisplay(nullptr);
    ASSERT_TRUE(g_other);
    g_game = info.info.x11.gfxdisplay;
    g_target = info.info.x11.window;
    g_goneBeforeTheDraw = false;
    strivalon::setWindowCheckHook(destroyFromAnotherClient);
    app->stepDraw();
    strivalon::setWindowCheckHook(nullptr);
    XSync(g_other, False);   // carried out now
    XCloseDisplay(g_other);
    EXPECT_FALSE(g_goneBeforeTheDraw);

    EXPECT_FALSE(strivalon::windowStillThere());
    EXPECT_TRUE(strivalon::windowLost());
    frame();
    EXPECT_TRUE(app->isExiting());
}

} // namespace
} // namespace screenstest
