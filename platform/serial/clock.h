// Time source for the cabinet I/O code: every sleep and time-out goes through it.
#pragma once
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic time line (wraps like a 32-bit tick count).
    virtual uint32_t nowMs();
    virtual void sleepMs(uint32_t ms);
    // Real milliseconds to wait in a read of the given nominal time-out.
    virtual int readTimeoutMs(int nominalMs) { return nominalMs; }
};

// The real clock (process-wide).
Clock& systemClock();

// Runs time faster: a sleep of n ms takes n * factor real ms and nowMs counts
// the scaled time. Reads wait readTimeoutMs real ms (or the nominal value when 0).
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor, int readTimeoutMs = 0);
    uint32_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    int readTimeoutMs(int nominalMs) override { return readTimeout_ > 0 ? readTimeout_ : nominalMs; }

private:
    double factor_;
    int readTimeout_;
    uint64_t startUs_;
};

uint64_t monotonicUs();

}  // namespace platform
