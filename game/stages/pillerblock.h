#pragma once
// A breakable pillar of the shaft walls: it falls with the scroll like a
// dynamic block but takes no push, gives 50 charge and leaves no fragments.
#include <cstdint>

#include "game/enemies/blocks.h"

namespace strivalon {

class PillerBlock : public DynamicBlock {
public:
    PillerBlock();
    int32_t getFractionCount() override { return 0; }
};

} // namespace strivalon
