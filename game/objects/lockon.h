#pragma once
// Lock-on: shrinking markers on the locked targets and the homing rays the
// ship releases at them.
#include <cstdint>
#include <functional>

#include "game/objects/cache.h"
#include "game/objects/damage.h"
#include "game/objects/interfaces.h"
#include "game/objects/particle.h"
#include "game/objects/position.h"
#include "vek/collision.h"

namespace strivalon {

class LockOnMarker : public Particle {
public:
    class Drawer : public ParticleSet<LockOnMarker> {
    public:
        float getDrawPriority() override { return 11.0f; }
        void drawSprites() override { drawTexturedSprites(sprites_, "lockon.png", false); }
    };
    LockOnMarker();
    void dispose() override { TCache<LockOnMarker>::getInstance().recycle(this); }
    void sync() override;
    void writeSprite(Sprite& s) override;

    // Watched by serial: a pointer is used only after the object was found alive.
    void setTarget(GameObject* o);
    void setOwner(GameObject* o);
    GameObject* target = nullptr;
    GameObject* owner = nullptr;   // the ship, then the ray sent at the target
    int32_t targetSerial = 0, ownerSerial = 0;
    float size = 120.0f;
};

class Ray : public PolyLine<HavePosition<IBullet>> {
public:
    Ray(GameObject* owner, const vek::vector4& start, const vek::vector4& velocity, GameObject* target);
    void onUpdate(UpdateMessage* m) override;
    void onKill(KillMessage* m) override;
    void onDamage(DamageMessage* m) override;
    float getDrawPriority() override { return 9.0f; }
    GameObject* getOwner() { return owner_; }
    void setPosition(const vek::vector4& p) override;
    virtual void hitCheck();

    GameObject* getTarget() const { return target_; }
    int32_t getAge() const { return age_; }
    float getEnergy() const { return energy_; }
    const vek::vector4& getVelocity() const { return velocity_; }

private:
    vek::SimplePointCollisionModel model_;
    int32_t age_ = 0;
    float energy_ = 3.0f;
    vek::vector4 velocity_;
    GameObject* owner_;
    GameObject* target_;
    int32_t ownerSerial_ = 0, targetSerial_ = 0;
};

// The closest enemy with a collision model within the first ring that has
// one (not one of `skip`); null when none.
GameObject* closestEnemy(IThreadSpecificMethod* t, const vek::vector4& centre, const float* radii, int rings,
                         const std::function<bool(GameObject*)>& skip);

} // namespace strivalon
