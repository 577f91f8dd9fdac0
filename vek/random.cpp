/*
 * Generates 32-bit words in blocks of 624 and turns them into reals. genInt refills the block
 * through regenerate when it runs out, genrandReal scales a word, and randomFloat draws from one
 * shared generator under a lock before narrowing to float.
 */
#include "vek/random.h"

#include <cmath>
#include <ctime>
#include <mutex>

namespace vek {

namespace {
constexpr int N = 624;
constexpr int M = 397;
constexpr std::uint32_t temperMaskC = static_cast<std::uint32_t>(-8308);
} // namespace

Random::Random(int s) : seedValue(s)
{
    seed(static_cast<std::uint32_t>(s));
}

void Random::seed(std::uint32_t s)
{
    state[0] = s;
    for (int i = 1; i < N; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    // The first draw counts this down to 0 and so regenerates before any seeded word is handed
    // out.
    left = 1;
    initialized = 1;
}

void Random::regenerate()
{
    if (!initialized)
        seed(5489u);
    left = N;
    next = 0;
    // In place and in ascending order: from j = 227 on, (j + M) % N points at words already
    // renewed in this pass, which the recurrence needs.
    for (int j = 0; j < N; ++j) {
        std::uint32_t u = state[j];
        std::uint32_t v = state[(j + 1) % N];
        state[j] = state[(j + M) % N] ^ (((u & 0x80000000u) | (v & 0x7ffffffeu)) >> 1)
            ^ ((v & 1u) ? 0x9908b0dfu : 0u);
    }
}

std::uint32_t Random::genInt()
{
    if (--left == 0)
        regenerate();
    std::uint32_t y = state[next++];
    y ^= y >> 11;
    y ^= (y & 0xff3a58adu) << 7;
    y ^= (y & temperMaskC) << 15;
    y ^= y >> 18;
    return y;
}

double Random::genrandReal()
{
    return static_cast<double>(genInt()) * (1.0 / 4294967296.0);
}

} // namespace vek

namespace strivalon {

float toUnitFloat(double r)
{
    float f = static_cast<float>(r);
    // A double such as 1 - 2^-32 rounds to 1.0f and would break the half-open range.
    if (f >= 1.0f)
        f = std::nextafter(1.0f, 0.0f);
    return f;
}

float randomFloat()
{
    static std::mutex lock;
    static vek::Random source(static_cast<int>(std::time(nullptr)));
    double r;
    {
        std::lock_guard<std::mutex> guard(lock);
        r = source.genReal();
    }
    return toUnitFloat(r);
}

} // namespace strivalon
