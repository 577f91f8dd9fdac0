#pragma once

#include <cstdint>

namespace kgui {

class Window;

// A toolkit timer: posts a timer event (code 26) to its target window.
// Timers run on the main thread; the application fires due timers at the
// start of each update, so no callback ever races a widget's destruction.
struct Timer {
    Timer() = default;
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts (or restarts) the timer: fires interval ms from now.
    void start(std::uint32_t interval);
    void stop();
    bool isRunning() const { return id != 0; }

    int id = 0; // 0 when not running
    Window* target = nullptr;
    bool repeat = false;
    std::uint32_t interval = 0;
    std::uint32_t due = 0;
};

// Posts the timer's event and stops a one-shot timer; returns the interval.
std::uint32_t timerCallback(std::uint32_t interval, Timer* timer);

// Tick window [start, end): true when start <= now < end.
bool ticksWithin(const std::uint32_t window[2]);

// Milliseconds since start-up (SDL_GetTicks); tests may replace the source.
std::uint32_t getTicks();
void setTickSource(std::uint32_t (*source)());

} // namespace kgui
