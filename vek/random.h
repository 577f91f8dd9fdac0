#pragma once

#include <cstdint>

#include "vek/object.h"

namespace vek {

class IRandom : public Object {
public:
    ~IRandom() override = default;
    virtual int getSeed() const = 0;
    virtual std::uint32_t genInt() = 0;
    virtual double genReal() = 0;
};

// MT19937 Mersenne Twister, output identical to the reference generator.
class Random : public IRandom {
public:
    explicit Random(int seed);

    void seed(std::uint32_t s);
    int getSeed() const override { return seedValue; }
    std::uint32_t genInt() override;
    // Next word times 2^-32: a real in [0, 1).
    double genReal() override { return genrandReal(); }
    double genrandReal();

private:
    void regenerate();

    std::uint32_t state[624];
    std::int32_t left = 1;
    std::int32_t initialized = 0;
    int next = 0; // index of the next word to temper
    int seedValue;
};

} // namespace vek

namespace strivalon {

// A real in [0, 1) as a float in [0, 1): values that round up to 1 give the
// largest float below it.
float toUnitFloat(double r);

// Cosmetic randomness from one process-wide generator seeded from the clock;
// not repeatable between runs. Returns a float in [0, 1).
float randomFloat();

} // namespace strivalon
