#pragma once
// What a destruction throws: fragment cubes and explosion sprites inside a
// box placed by a matrix, each point min + rand x (max - min).
#include <cstdint>

#include "vek/box.h"
#include "vek/matrix.h"

namespace strivalon {

void spawnFractions(int32_t count, const vek::Box& box, const vek::matrix44& matrix);
void spawnExplodes(int32_t count, const vek::Box& box, const vek::matrix44& matrix);

// Totals thrown so far (for tests and the scenes).
struct SpawnCounts {
    int64_t fractions = 0;
    int64_t explodes = 0;
};
SpawnCounts& spawnCounts();

} // namespace strivalon
