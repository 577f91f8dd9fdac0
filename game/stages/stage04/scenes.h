#pragma once
// stage04: a first scene that forks the course up or down by the player's
// height at its frame 900, three scenes on each route, and a third scene where
// the routes join; then the boss. Every spawn goes through the extra stages'
// kit; terrain points follow the origin.
#include <cstdint>

#include "game/stages/heavy_turns.h"
#include "game/stages/spawn_kit.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage04 {

extern StageRandom random;
extern BackgroundBase* background;

class Scene : public SceneBase {};

// 0: the upper route; anything else the lower. y below 0, or not a number, is the lower.
int32_t routeOf(const vek::vector4& player);

// What each scene's constructor sets.
struct SceneValues {
    float spawnX, shiftX, spanY, shiftY;
    float scroll[3];
};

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

protected:
    explicit SceneEx(const SceneValues& values);
    // The terrain point P(a, b) of this frame.
    vek::vector4 P(float a, float b) const;
    // An object later rows name, kept by its serial in the state block.
    void keep(int slot, GameObject* o);
    // The kept object while it lives, else null.
    GameObject* kept(int slot) const;
};

// Ground with mine hatches, a cave, the route choice at frame 900; ends at
// 2160 on the upper route, 2040 on the lower.
class Scene1 : public SceneEx {
public:
    explicit Scene1(int32_t* routeRef);
    void timeline(int32_t frame) override;
    int32_t* const routeRef;

private:
    void upper(int32_t frame);
    void lower(int32_t frame);
};

// Upper route: a climbing shaft; ends at 720.
class Scene2_1 : public SceneEx {
public:
    Scene2_1();
    void timeline(int32_t frame) override;
};

// Upper route: a long cave with hatches and turning heavy fighters; ends at 3140.
class Scene2_2 : public SceneEx {
public:
    Scene2_2();
    void timeline(int32_t frame) override;
};

// Upper route: a descent between walls; ends at 1080.
class Scene2_3 : public SceneEx {
public:
    Scene2_3();
    void timeline(int32_t frame) override;
};

// Lower route: a descent past a wheel under falling blocks, slowing to a stop; ends at 780.
class Scene2_A : public SceneEx {
public:
    Scene2_A();
    void timeline(int32_t frame) override;
};

// Lower route: a corridor with a door, a filter and chasing fighters; ends at 2610.
class Scene2_B : public SceneEx {
public:
    Scene2_B();
    void timeline(int32_t frame) override;
};

// Lower route: a climb between walls; ends at 1080.
class Scene2_C : public SceneEx {
public:
    Scene2_C();
    void timeline(int32_t frame) override;
};

// Where the routes join: open space; its first frame depends on the route; ends at 2520.
class Scene3 : public SceneEx {
public:
    explicit Scene3(int32_t* routeRef);
    void timeline(int32_t frame) override;
    int32_t* const routeRef;
};

} // namespace stage04
} // namespace strivalon
