/*
 * Turns a fixed seed into a repeatable stream of 32-bit words and of normally distributed floats.
 * Initialize fills the 521 words of state, Regenerate replaces them a whole block at a time, and
 * NextInt hands them out singly, two for each NextGaussian.
 */
#include "game/stages/backgrounds/msequence.h"

#include <cmath>

MsequenceRandom::MsequenceRandom() {
    Initialize();
    Initialize();
}

void MsequenceRandom::Initialize() {
    uint32_t s = 1;
    for (int i = 0; i <= 16; ++i) {
        uint32_t w = 0;
        for (int k = 0; k < 32; ++k) {
            s = s * 1566083941u + 1u;
            w = (w >> 1) | (s & 0x80000000u);
        }
        state[i] = w;
    }
    state[16] = (state[16] << 23) ^ (state[0] >> 9) ^ state[15];
    for (int i = 17; i <= 520; ++i) state[i] = (state[i - 17] << 23) ^ (state[i - 16] >> 9) ^ state[i - 1];
    Regenerate();
    Regenerate();
    Regenerate();
    // Parks the index on the last word, so the first NextInt regenerates and starts at word 0.
    index = 520;
}

void MsequenceRandom::Regenerate() {
    // Works in place, so the order matters: the first 32 words need old ones from the end of the
    // block, the rest need words already renewed here.
    for (int i = 0; i < 32; ++i) state[i] ^= state[i + 489];
    for (int i = 32; i <= 520; ++i) state[i] ^= state[i - 32];
}

uint32_t MsequenceRandom::NextInt() {
    if (++index >= 521) {
        Regenerate();
        index = 0;
    }
    return state[index];
}

float MsequenceRandom::NextGaussian() {
    const float scale = 1.0f / 4294967296.0f;
    float u1 = static_cast<float>(NextInt()) * scale;
    const float u2 = static_cast<float>(NextInt()) * scale;
    // A word of 0 would take the logarithm of 0.
    if (u1 <= 0.0f) u1 = 1.0f / 8589934592.0f;
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
}
