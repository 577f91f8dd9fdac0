#include "game/objects/boss_scenery.h"

namespace strivalon {
namespace stage5 {
BossScenery* scenery = nullptr;
} // namespace stage5
} // namespace strivalon
