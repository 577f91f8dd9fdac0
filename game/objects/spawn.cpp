/*
 * Keeps one shared tally, built zeroed on the first call.
 */
#include "game/objects/spawn.h"

namespace strivalon {

SpawnCounts& spawnCounts() {
    static SpawnCounts counts;
    return counts;
}

} // namespace strivalon
