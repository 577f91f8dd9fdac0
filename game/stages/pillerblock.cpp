/*
 * Zeroes the acceleration scale and sets the credit of a pillar block.
 */
#include "game/stages/pillerblock.h"

namespace strivalon {

PillerBlock::PillerBlock() {
    setAccelScale(0.0f);
    setCredit(50.0f);
}

} // namespace strivalon
