/*
 * Reads and sleeps on one monotonic microsecond counter, in real time or scaled; the scaled clock
 * multiplies sleeps and divides elapsed time by the same factor, so the two agree.
 */
#include "platform/serial/clock.h"

#include <time.h>

namespace platform {

uint64_t monotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

static void sleepUs(uint64_t us) {
    timespec ts;
    ts.tv_sec = time_t(us / 1000000u);
    ts.tv_nsec = long(us % 1000000u) * 1000;
    // An interrupted nanosleep writes the time left into ts, so the loop resumes the sleep instead
    // of starting it over.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

uint32_t Clock::nowMs() { return uint32_t(monotonicUs() / 1000u); }

void Clock::sleepMs(uint32_t ms) { sleepUs(uint64_t(ms) * 1000u); }

// Never destroyed: threads that static destructors stop (the desk cabinet's
// node, the bus) read it until they end.
Clock& systemClock() {
    static Clock* clock = new Clock;
    return *clock;
}

ScaledClock::ScaledClock(double factor, int readTimeoutMs)
    : factor_(factor > 0 ? factor : 1.0), readTimeout_(readTimeoutMs), startUs_(monotonicUs()) {}

uint32_t ScaledClock::nowMs() {
    // With factor 0.1, 50 real ms read as 500.
    return uint32_t(double(monotonicUs() - startUs_) / 1000.0 / factor_);
}

void ScaledClock::sleepMs(uint32_t ms) {
    uint64_t us = uint64_t(double(ms) * 1000.0 * factor_);
    if (us == 0) us = 1;
    sleepUs(us);
}

}  // namespace platform
