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
    EXPECT_TRUE(strivalon::windowStillThere());
    EXPECT_FALSE(strivalon::windowLost());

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

} // namespace
} // namespace screenstest
