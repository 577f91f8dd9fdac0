/*
 * Declares a rocket whose flight, collision and trail live in the base, while subclasses supply
 * burst, run on destruction, and draw, built from drawGlow and drawTrail.
 */
#pragma once
// Shootable rockets: they accelerate along their heading, may first swerve
// by a launch offset, leave a trail, and always burst when destroyed.
#include <cstdint>

#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Missile : public HaveVelocity<HaveDirection<Enemy>> {
    typedef HaveVelocity<HaveDirection<Enemy>> Base;

public:
    explicit Missile(bool follow);
    virtual void burst() = 0;

    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onCollide(CollideMessage* m) override;

    // Call before onConstruct, which works out the swerve's end point from it once.
    void setLaunchOffset(const vek::vector4& v) { offset_ = v; }
    int32_t getAge() const { return age_; }
    float getTrailLength() const { return trail_; }

protected:
    void drawGlow(float r, float g, float b);
    void drawTrail();

private:
    int32_t age_ = 0;
    // Grows by 1 an update from 30 to 120.
    float trail_ = 30.0f;
    vek::vector4 offset_{0, 0, 0, 1};
    vek::vector4 start_{0, 0, 0, 1};
    vek::vector4 target_{0, 0, 0, 1};
    int32_t swerveFrames_ = 30;
    // Share of the offset already applied, 0 to 1; the next step adds the difference.
    float lastSwerve_ = 0.0f;
    bool follow_;
};

class BurstMissile : public Missile {
public:
    using Missile::Missile;
    void draw() override;
    void burst() override;
};

class GravityMissile : public Missile {
public:
    using Missile::Missile;
    void draw() override;
    void burst() override;
};

} // namespace strivalon
