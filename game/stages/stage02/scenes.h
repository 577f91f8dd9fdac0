#pragma once
// stage02: four scripted scenes over scrolling terrain, then the boss. Every
// spawn goes through the extra stages' kit; terrain points follow the origin.
#include <cstdint>

#include "game/stages/spawn_kit.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage02 {

extern StageRandom random;

// What each scene's constructor sets.
struct SceneValues {
    float spanY, shiftY;
    float cameraMax[2], cameraMin[2];
    float scroll[3];
    bool drift;  // the drift becomes (0, 0, 0)
};

class SceneEx : public ExtraScene {
public:
    explicit SceneEx(const SceneValues& values);
    // The terrain point P(a, b) of this frame.
    vek::vector4 P(float a, float b) const;
};

// Blocks, fighter rows and shells in open space; ends at frame 2400.
class Scene1 : public SceneEx {
public:
    Scene1();
    void timeline(int32_t frame) override;
};

// Terrain with falling blocks, fighters from above and below it; ends at 3600.
class Scene2 : public SceneEx {
public:
    Scene2();
    void timeline(int32_t frame) override;
};

// Terrain with hatches; two events on the distance scrolled; ends at 2400.
class Scene3 : public SceneEx {
public:
    Scene3();
    void timeline(int32_t frame) override;
};

// Four groups of grounds with hatches, fighter waves from the left; ends at 2200.
class Scene4 : public SceneEx {
public:
    Scene4();
    void timeline(int32_t frame) override;
};

} // namespace stage02
} // namespace strivalon
