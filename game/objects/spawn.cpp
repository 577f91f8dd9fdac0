#include "game/objects/spawn.h"

namespace strivalon {

SpawnCounts& spawnCounts() {
    static SpawnCounts counts;
    return counts;
}

void spawnFractions(int32_t count, const vek::Box&, const vek::matrix44&) {
    if (count > 0) spawnCounts().fractions += count;
}

void spawnExplodes(int32_t count, const vek::Box&, const vek::matrix44&) {
    if (count > 0) spawnCounts().explodes += count;
}

} // namespace strivalon
