#pragma once
// Impacts: short-lived effects that mark explosions with a sound, a push, a
// red ring, a point light and (the newest one only) a radial zoom of the
// screen; the directional ripple of the charged attack; the damage vignette.
#include <cstdint>
#include <vector>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "vek/light.h"

namespace strivalon {

class ImpactBase : public HavePosition<IEffect> {
public:
    ~ImpactBase() override;

    virtual void setLifetime(uint32_t frames) { lifetime_ = frames; }
    // Also writes the table entry fade x b at once.
    virtual void setBrightness(float b);
    // max(1 - age / lifetime, 0); 0 with no lifetime.
    virtual float getFade();

    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 20.0f; }

    // The sum of the cubes of the live impacts' intensities, and the largest.
    static float getTotalIntensity();
    static float getMaxIntensity();
    // The impact made last (compared for identity only).
    static const ImpactBase* getLastImpact();

    uint32_t getAge() const { return age_; }
    uint32_t getLifetime() const { return lifetime_; }
    float getBrightness() const { return brightness_; }
    const vek::Light& getLight() const { return light_; }

protected:
    explicit ImpactBase(const vek::vector4& position);
    // The factory part: brightness, lifetime, sound, push and ring.
    void start(float brightness, uint32_t lifetime, const char* sound, float pushRadius, float pushPower);

private:
    uint32_t lifetime_ = 0;
    uint32_t age_ = 0;
    vek::vector2 screenPosition_;
    vek::Light light_;
    float brightness_ = 0.0f;
};

class SmallImpact : public ImpactBase {
public:
    explicit SmallImpact(const vek::vector4& p);
};
class MediumImpact : public ImpactBase {
public:
    explicit MediumImpact(const vek::vector4& p);
};
class BigImpact : public ImpactBase {
public:
    explicit BigImpact(const vek::vector4& p);
};
class BossDestroyImpact : public ImpactBase {
public:
    explicit BossDestroyImpact(const vek::vector4& p);
};

ImpactBase* createSmallImpact(const vek::vector4& position);
ImpactBase* createMediumImpact(const vek::vector4& position);
ImpactBase* createBigImpact(const vek::vector4& position);
ImpactBase* createBossDestroyImpact(const vek::vector4& position);

// The ripple along the ship's heading after a charged attack; 61 updates.
class DirectionalImpact : public HavePosition<IEffect> {
public:
    DirectionalImpact(const vek::vector4& position, const vek::vector4& direction);
    ~DirectionalImpact() override;

    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    bool isDead() override { return age_ > 60 || HavePosition<IEffect>::isDead(); }
    float getDrawPriority() override { return 20.1f; }

    float getIntensity() const { return intensity_; }

private:
    uint32_t age_ = 0;
    vek::vector4 direction_;
    vek::Light light_;
    float intensity_ = 0.0f;
};

// A thin ray of light growing out of its parent (bosses).
class Shine : public HaveParent<HavePosition<IEffect>> {
public:
    explicit Shine(GameObject* parent);
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 6.0f; }

    const vek::vector4& getDirection() const { return direction_; }
    float getLength() const { return length_; }
    float getAlpha() const { return alpha_; }

private:
    vek::vector4 direction_;
    float length_ = 0.0f;
    float alpha_ = 0.0f;
};

// The ripple grid of a directional impact: 32 x 24 points over the screen
// moved ahead of the impact point along the heading; alpha per point.
struct RippleVertex {
    float u, v;
    unsigned char color[4];
    float x, y, z;
};
void buildRipple(std::vector<RippleVertex>& grid, const vek::vector2& screen, const vek::vector4& direction,
                 float strength, float su, float sv);
// The grid's 31 x 23 quads, four corners each; with dropClear, without those
// transparent at all four corners.
void rippleQuads(const std::vector<RippleVertex>& grid, std::vector<RippleVertex>& quads, bool dropClear);

// The radial zoom's rings `first` to 4 of the bound copy, in one draw: ring k
// spans c0 - (9 - k) * b to c1 + (9 - k) * a, its alpha 0.2 * k * a3.
void drawZoomRings(const vek::vector2& c0, const vek::vector2& c1, const vek::vector2& a, const vek::vector2& b,
                   float a3, int first);
// The first of the rings 1 to 4 whose alpha reaches half a step of the bound
// colour buffer (fainter ones, added, change no pixel); 5 with none.
int firstShownZoomRing(float a3);

// The red vignette around the local player when it is hit.
class DamageFlash : public HavePosition<IEffect> {
public:
    explicit DamageFlash(GameObject* target);
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 20.0f; }

    float intensity = 0.0f;

private:
    GameObject* target_;
};

} // namespace strivalon
