#pragma once
// What the last boss drives in the scenery behind it: the glow's base colour
// and, at the end of its destruction, the collapse of the blocks.
#include "vek/vector.h"

namespace strivalon {
namespace stage5 {

class BossScenery {
public:
    virtual ~BossScenery() = default;
    // "basecolor" of the glow; the boss writes it while its core lives.
    vek::vector4 baseColor{1.0f, 1.0f, 2.0f, 1.0f};
    // Installs the collapse as the update's last step; it stays from then on.
    virtual void startCollapse() = 0;
};

// The stage 5 background while it lives (it sets and clears this itself).
extern BossScenery* scenery;

} // namespace stage5
} // namespace strivalon
