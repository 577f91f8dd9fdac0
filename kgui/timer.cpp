/*
 * Supplies the tick clock and registers timers with the application, which fires them through
 * timerCallback().
 */
#include "kgui/timer.h"

#include <SDL.h>

#include "kgui/app.h"
#include "kgui/eventmanager.h"

namespace kgui {

namespace {
std::uint32_t (*tickSource)() = nullptr;
}

std::uint32_t getTicks() { return tickSource ? tickSource() : SDL_GetTicks(); }
void setTickSource(std::uint32_t (*source)()) { tickSource = source; }

bool ticksWithin(const std::uint32_t w[2]) {
    const std::uint32_t now = getTicks();
    return w[0] <= now && now < w[1];
}

void Timer::start(std::uint32_t ms) {
    // Drops any earlier registration, so a restart cannot leave the timer listed twice.
    stop();
    App* app = App::getInstance();
    // Without an application the timer stays stopped, with id 0.
    if (!app) return;
    interval = ms;
    due = getTicks() + ms;
    id = app->addTimer(this);
}

void Timer::stop() {
    if (id == 0) return;
    if (App* app = App::getInstance()) app->removeTimer(this);
    id = 0;
}

std::uint32_t timerCallback(std::uint32_t ms, Timer* timer) {
    App* app = App::getInstance();
    if (app) app->getEventManager()->post(new TimerEvent(timer->target));
    // A repeating timer keeps its registration.
    if (!timer->repeat) timer->stop();
    return ms;
}

} // namespace kgui
