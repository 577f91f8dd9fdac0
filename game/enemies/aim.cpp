/*
 * Sorts a damage source by its runtime type; a null source counts as no beam.
 */
#include "game/enemies/aim.h"

#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"

namespace strivalon {

bool isPlayerBeam(GameObject* s) { return dynamic_cast<GLaser*>(s) || dynamic_cast<Ray*>(s); }

bool isAnyBeam(GameObject* s) { return isPlayerBeam(s) || dynamic_cast<Laser*>(s); }

} // namespace strivalon
