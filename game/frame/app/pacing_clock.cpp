/*
 * Counts milliseconds on the monotonic clock from a stored start, and sleeps until a given count
 * begins.
 */
#include "game/frame/app/pacing_clock.h"

#include <errno.h>
#include <time.h>

namespace strivalon {

namespace {

int64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

PacingClock::PacingClock() : startNs_(monotonicNs()) {}

uint32_t PacingClock::ticks() const { return static_cast<uint32_t>((monotonicNs() - startNs_) / 1000000); }

void PacingClock::sleepUntil(uint32_t tick) const {
    const int64_t elapsedMs = (monotonicNs() - startNs_) / 1000000;
    // The signed difference survives the 32-bit wrap: at 4294967290, tick 4 is 10 ahead.
    const int32_t ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(elapsedMs));
    if (ahead <= 0) return;
    const int64_t at = startNs_ + (elapsedMs + ahead) * 1000000;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(at / 1000000000);
    ts.tv_nsec = static_cast<long>(at % 1000000000);
    // The deadline is absolute, so a sleep broken by a signal resumes without lengthening the
    // wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace strivalon
