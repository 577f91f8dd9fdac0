#pragma once
// The egg: a small blue core in six pods on two halves that slide apart.
// It spins in, opens and fires from its two large pods, closes and backs
// out; it dies when its last pod falls.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "game/objects/motion.h"

namespace strivalon {

class Egg : public HaveVelocity<HaveDirection<Enemy>> {
    typedef HaveVelocity<HaveDirection<Enemy>> Base;

public:
    class Parts : public ChildEnemy {
    public:
        // Crushed by large bodies, else bumped by 0.1.
        void onCollide(CollideMessage* m) override;
    };

    explicit Egg(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    // Collisions count only once the pods are gone.
    void onCollide(CollideMessage* m) override;
    void onKill(KillMessage* m) override;

    void openPods() { motion_ = &Egg::opening; }
    void closePods() { motion_ = &Egg::closing; }
    bool isPodMotion() const { return motion_ != nullptr; }
    Parts* getPod(int i) const { return i >= 0 && i < 6 ? pods_[i] : nullptr; }
    ChildLayer* getHalf(int i) const { return halves_[i]; }
    int32_t getFrame() const { return frame_; }

private:
    void opening();
    void closing();
    bool anyPod() const;

    ChildLayer* halves_[2] = {nullptr, nullptr};
    Parts* pods_[6] = {};
    int32_t frame_ = 0;
    void (Egg::*motion_)() = nullptr;
};

class Egg_Controler : public FlyingControler<Egg> {
public:
    virtual void openPods() { getObject()->openPods(); }
    virtual void closePods() { getObject()->closePods(); }
    virtual Egg::Parts* getPod(int i) { return getObject()->getPod(i); }
    // One volley from pods 0 and 3 (each only while it lives).
    virtual void shoot() = 0;
};

// Approach (180 frames: 300 units, two full turns), attack (220: open and
// shoot, close at 120), retreat (120: back 300), then removal. Mini burst mines.
class Egg_Mine : public Egg_Controler {
public:
    explicit Egg_Mine(bool follow) : follow_(follow) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void shoot() override;

    enum Phase { APPROACH, ATTACK, RETREAT };
    Phase getPhase() const;

protected:
    // Pod i's launch offset in the egg's frame, in its parent's coordinates.
    vek::vector4 launchPoint(const vek::vector4& offset);
    bool follow_;

private:
    void approach();
    void attack();
    void retreat();

    int32_t count_ = 0;
    float distance_ = 300.0f;
    vek::vector4 move_{0, 0, 0, 1};
    vek::vector4 startDirection_{0, 0, 0, 1};
    void (Egg_Mine::*phase_)() = &Egg_Mine::approach;
};

// Burst missiles.
class Egg_Missile : public Egg_Mine {
public:
    using Egg_Mine::Egg_Mine;
    void shoot() override;
};

// Laser bits.
class Egg_Laser : public Egg_Mine {
public:
    Egg_Laser() : Egg_Mine(false) {}
    void shoot() override;
};

} // namespace strivalon
