#pragma once
// The WeakIterator: a spinning cube shielded by four guard bars on two
// rotating layers. The guards pass most of their damage on to the cube. It
// slides in, fires a fan of parallel laser bits across the player's line and
// leaves; in the boss fight it also swallows red rays.
#include <cstdint>

#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "game/objects/motion.h"
#include "game/objects/spin.h"

namespace strivalon {

class IWeakIterator : public HaveSpinAttrib<HaveDirection<Enemy>> {};

class WeakIterator : public IWeakIterator {
    typedef IWeakIterator Base;

public:
    class Guard : public ChildEnemy {
    public:
        explicit Guard(WeakIterator* owner);
        void draw() override;
        void onUpdate(UpdateMessage* m) override;
        // Never hurt; non-beam damage goes on to the cube at 90 percent.
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
        // Null once the cube has died.
        WeakIterator* getWeakIterator();

    private:
        WeakIterator* owner_;
        int32_t ownerSerial_;
    };

    explicit WeakIterator(RefPtr<IControler> controler);
    // The layers may be gone: nothing of theirs is touched.
    ~WeakIterator() override = default;

    void setGroup(int32_t g) override;
    void draw() override;
    void onUpdate(UpdateMessage* m) override;
    void onKill(KillMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onDamage(DamageMessage* m) override;
    void onCollide(CollideMessage* m) override;

    // Both guard layers turn the other way.
    void reverseRotation();
    Guard* getGuard(int i) const { return i >= 0 && i < 4 ? guards_[i] : nullptr; }
    // Null once gone.
    RotLayer* getLayerA() const;
    ChildRotLayer* getLayerB() const;

private:
    RotLayer* layerA_;
    ChildRotLayer* layerB_;
    int32_t layerASerial_, layerBSerial_;
    Guard* guards_[4] = {};
    bool layerReleased_ = false;
};

// The fan of parallel laser bits: one every 15 frames, stepping sideways
// across the line from its owner to the target.
class ParallelLaserFan : public Optional {
public:
    // spacing: the sideways step between shots; turn: +90 or -90 degrees.
    ParallelLaserFan(WeakIterator* owner, const vek::vector4& target, float turn, float spacing, int32_t shots);
    void onUpdate(UpdateMessage* m) override;

    const vek::vector4& getAimDirection() const { return aim_; }
    const vek::vector4& getBasePoint() const { return base_; }
    const vek::vector4& getSideStep() const { return side_; }
    int32_t getShotCount() const { return shots_; }

private:
    GameObject* owner_;
    int32_t ownerSerial_;
    vek::vector4 aim_, base_, side_;
    int32_t frame_ = 0;
    int32_t shots_ = 0;
    float spacing_;
    int32_t maxShots_;
};

class WeakIterator_Controler : public TControler<WeakIterator> {
public:
    WeakIterator::Guard* getGuard(int i) const { return getObject() ? getObject()->getGuard(i) : nullptr; }
    int32_t getCount() const { return count_; }

protected:
    int32_t count_ = 0;
    vek::vector4 slide_{0.0f, 0.0f, 0.0f, 0.0f};
};

// Slides in 700 sideways (and 100 down) in 420 frames, fires eight bits from
// frame 280, then slides out 400 up.
class WeakIterator_Sliding : public WeakIterator_Controler {
public:
    // Eight shots 90 apart; the side flag turns the step to the left.
    class ShootPararelLaser : public ParallelLaserFan {
    public:
        ShootPararelLaser(WeakIterator* owner, const vek::vector4& target, bool side)
            : ParallelLaserFan(owner, target, side ? 90.0f : -90.0f, 90.0f, 8) {}
    };

    explicit WeakIterator_Sliding(bool side) : side_(side) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    bool isSlidingOut() const { return state_ == &WeakIterator_Sliding::slideOut; }

protected:
    WeakIterator_Sliding(bool side, const vek::vector4& slide) : side_(side), start_(slide), fixed_(true) {}
    void slideIn();
    void slideOut();
    bool side_;
    vek::vector4 start_;
    bool fixed_ = false;
    void (WeakIterator_Sliding::*state_)() = &WeakIterator_Sliding::slideIn;
};

// Slides 700 up.
class WeakIterator_Sliding2 : public WeakIterator_Sliding {
public:
    WeakIterator_Sliding2() : WeakIterator_Sliding(false, vek::vector4(0.0f, 700.0f, 0.0f, 0.0f)) {}
};

// The boss fight's guard: comes 500 along its heading, fires four bits, goes
// back; it and its guards swallow red rays.
class WeakIterator_Defense : public WeakIterator_Controler {
public:
    class ShootPararelLaser : public ParallelLaserFan {
    public:
        ShootPararelLaser(WeakIterator* owner, const vek::vector4& target)
            : ParallelLaserFan(owner, target, -90.0f, 180.0f, 4) {}
    };
    class Guard_C : public TControler<WeakIterator::Guard> {
    public:
        void onCollide(CollideMessage* m) override;
    };

    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;

    enum Phase { APPROACH, HOLD, RETREAT };
    Phase getPhase() const;

private:
    void approach();
    void hold();
    void retreat();
    void (WeakIterator_Defense::*state_)() = &WeakIterator_Defense::approach;
};

} // namespace strivalon
