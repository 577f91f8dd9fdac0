#pragma once
// Spiked balls that home on the closest player and burst when destroyed.
#include <cstdint>

#include "game/objects/box.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"
#include "game/objects/spin.h"

namespace strivalon {

class MineBase : public HaveSpinAttrib<HaveVelocity<Enemy>> {
    typedef HaveSpinAttrib<HaveVelocity<Enemy>> Base;

public:
    MineBase();
    // Steers toward the closest player and moves, sinking into the plane.
    virtual void chase();
    virtual void burst() = 0;
    virtual void spawnImpact() = 0;

    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    // Destroyed by any solid that is not a fragment.
    void onCollide(CollideMessage* m) override;
    void drawBox() override;
    int32_t getAge() const { return age_; }

protected:
    // The glow (emission) around the hit-flash draw.
    void drawGlow(float r, float g, float b);
    void setSpikes(float a, float b);

private:
    BoxVertex spikes_[3][24] = {};
    int32_t age_ = 0;
};

class Mine : public MineBase {
public:
    Mine();
    void spawnImpact() override;
};

class MiniMine : public MineBase {
public:
    MiniMine();
};

class GravityMine : public Mine {
public:
    void draw() override;
    void burst() override;
    // Pushed out of what it touches; a player destroys it.
    void onCollide(CollideMessage* m) override;
};

class BurstMine : public Mine {
public:
    void draw() override;
    void burst() override;
    // What its burst deals a frame (0.5; the boss's mines 100).
    void setBurstDamage(float d) { burstDamage_ = d; }
    float getBurstDamage() const { return burstDamage_; }

private:
    float burstDamage_ = 0.5f;
};

class MiniBurstMine : public MiniMine {
public:
    void draw() override;
    void burst() override;
    // A push wave.
    void spawnImpact() override;
};

} // namespace strivalon
