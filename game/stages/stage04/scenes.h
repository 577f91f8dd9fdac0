#pragma once
// stage04's scene base and the turn programs its heavy fighters fly.
#include <cstdint>

#include "game/stages/heavy_turns.h"
#include "game/stages/spawn_kit.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage04 {

class Scene : public SceneBase {};

// The scene base of the scripted scenes (and the boss scene).
class SceneEx : public ExtraScene {
public:
    // Down, right, down; killed at 915.
    class HeavyFighter_Turns1 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns1();
    };
    // Down, right, down, right; killed at 1195.
    class HeavyFighter_Turns2 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns2();
    };
    // Up for firstLeg units, a clockwise quarter turn, secondLeg units right.
    class HeavyFighter_Turns3 : public HeavyFighter_LegTurns {
    public:
        HeavyFighter_Turns3(int32_t firstLeg, int32_t secondLeg);
    };
    // Left, then down; killed at 515.
    class HeavyFighter_Turns4 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns4();
    };
    // Up for firstLeg units, a counter-clockwise quarter turn, secondLeg units left.
    class HeavyFighter_Turns5 : public HeavyFighter_LegTurns {
    public:
        HeavyFighter_Turns5(int32_t firstLeg, int32_t secondLeg);
    };
};

} // namespace stage04
} // namespace strivalon
