/*
 * Declares the dart and a controller that works as a small state machine. The controller calls the
 * member function held in phase_ once per update, and derived classes choose the next phase in
 * jumped().
 */
#pragma once
// A small spinning dart out of the hatches: an eased 60-unit jump timed by
// the Game's frame clock, then free flight (after a turn for the rush).
#include <cstdint>

#include "game/objects/box.h"
#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Bolt : public HaveVelocity<HaveDirection<Enemy>> {
    typedef HaveVelocity<HaveDirection<Enemy>> Base;

public:
    explicit Bolt(RefPtr<IControler> controler);
    void updateMatrix(vek::matrix44& m) override;
    void drawBox() override;
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    int32_t getSpin() const { return spin_; }

private:
    BoxVertex head_[24] = {};
    // Counts updates; updateMatrix turns it into the roll angle.
    int32_t spin_ = 0;
};

class Bolt_Controler : public FlyingControler<Bolt> {
public:
    virtual void setAccel(const vek::vector4& a) { getObject()->setAccel(a); }
    virtual void setMaxSpeed(float f) { getObject()->setMaxSpeed(f); }
    virtual void setSpeedDecay(float f) { getObject()->setSpeedDecay(f); }
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    bool isMoving() const { return phase_ == &Bolt_Controler::movePhase; }
    // False while a rush bolt aims, and so is isMoving(), so neither is the opposite of the other.
    bool isFree() const { return phase_ == nullptr; }

protected:
    void movePhase();
    // After the jump.
    virtual void jumped() = 0;

    // Frame clock values bounding the current timed phase; Bolt_Rush sets both again for its
    // aiming.
    uint32_t startFrame_ = 0;
    uint32_t endFrame_ = 0;
    // Share of the jump already applied, from 0 to 1.
    float lastMove_ = 0.0f;
    // Both ends are in the parent's space, and the jump uses only their difference.
    vek::vector4 start_{0, 0, 0, 1};
    vek::vector4 target_{0, 0, 0, 1};
    // Null means free flight, in which onUpdate calls no phase.
    void (Bolt_Controler::*phase_)() = &Bolt_Controler::movePhase;
};

class Bolt_Straight : public Bolt_Controler {
protected:
    void jumped() override;
};

class Bolt_Rush : public Bolt_Controler {
protected:
    void jumped() override;
    void aimPhase();
};

} // namespace strivalon
