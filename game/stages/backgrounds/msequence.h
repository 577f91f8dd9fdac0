#pragma once
// A fixed-seed generator on the trinomial x^521 + x^32 + 1: every instance
// gives the same words. Its users keep one each for the whole process.
#include <cstdint>

class MsequenceRandom {
public:
    MsequenceRandom();
    virtual ~MsequenceRandom() = default;

    void Initialize();
    // The next 521 words of the sequence.
    void Regenerate();
    uint32_t NextInt();
    // Box-Muller of the next two words (the cosine branch).
    float NextGaussian();

    int getIndex() const { return index; }

private:
    int index = 0;
    uint32_t state[521] = {};
};
