#pragma once
// Stage 2's lit grounds: one renderer for the process draws every registered
// ground (they have draw priority below 0 and stay out of the Game's draw
// list), then glows them with a band of light whose direction each ground
// chooses.
#include <cstdint>
#include <vector>

#include "game/objects/background_kit.h"
#include "game/objects/enemy.h"
#include "game/objects/interfaces.h"
#include "game/objects/position.h"

namespace strivalon {
namespace stage2 {

// What a lit ground tells the renderer: the kind of its light (0 to 3 in use).
class ILightDirection {
public:
    virtual ~ILightDirection() = default;
    virtual int getLightDirection() { return lightDirection; }
    // The stage 2 boss turns the light of the grounds it makes.
    virtual void setLightDirection(int kind) { lightDirection = kind; }

protected:
    int lightDirection = 0;
};

// The glow's per-ground uniforms for a light kind.
struct LightUniforms {
    int dir;
    float mask[4];
    float value, multValue, freq;
};
LightUniforms lightUniforms(int kind, int32_t frame);

class LightGroundDrawer : public HavePosition<IEffect> {
public:
    // The current renderer; a new one (joined to the Game) when there is
    // none or the current one has killed itself.
    static LightGroundDrawer* getInstance();
    // The current renderer or null, without making one.
    static LightGroundDrawer* current();
    // The ground joins the current renderer's list.
    static void add(GameObject* ground);

    ~LightGroundDrawer() override;
    float getDrawPriority() override { return 1.1f; }
    // Drops the dead; with none left, kills itself.
    void onUpdate(UpdateMessage* m) override;
    // The living grounds in list order, then the glow when the gate is open.
    void draw() override;
    void drawGlow();

    // Not counted: a ground stays in the Game, dead, until an update drops it.
    std::vector<GameObject*> grounds;
    int32_t frameCount = 0;
    bool hasGlow() const { return glow_.created(); }

private:
    LightGroundDrawer();
    bool killed_ = false;
    vek::Ref<vek::FrameBufferObject> lines_[4];
    SceneGlow glow_;
};

// A resting lit ground: drawn by the renderer only.
class LGround : public Ground, public ILightDirection {
public:
    LGround();
    float getDrawPriority() override { return -1.0f; }
};

} // namespace stage2
} // namespace strivalon
