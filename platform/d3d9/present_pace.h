// The device's own pace where the swap does not wait for the display.
#pragma once
#include <chrono>

namespace d3d9 {

using PaceClock = std::chrono::steady_clock;

// The deadline of the frame after one swapped at `now`: a period after the
// last deadline, so a late frame's lag is made up by the next ones; a frame
// more than four periods late starts the count again from `now`. The device
// sleeps to it when it lies ahead.
inline PaceClock::time_point nextPresentDeadline(PaceClock::time_point last, PaceClock::time_point now,
                                                 PaceClock::duration period) {
  const PaceClock::time_point next = last + period;
  return now - next > 4 * period ? now : next;
}

}  // namespace d3d9
