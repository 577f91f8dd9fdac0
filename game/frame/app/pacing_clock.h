// The pacing loops' millisecond clock: monotonic milliseconds since the
// clock was made, whose ticks turn at known instants, so that a wait can
// sleep once to a tick's turn.
#pragma once
#include <cstdint>

namespace strivalon {

class PacingClock {
public:
    PacingClock();
    // Milliseconds since construction (wraps as SDL_GetTicks does).
    uint32_t ticks() const;
    // Sleeps until ticks() has reached `tick` (returns at once when it has;
    // a tick less than half the range ahead counts as ahead).
    void sleepUntil(uint32_t tick) const;

private:
    int64_t startNs_;
};

} // namespace strivalon
