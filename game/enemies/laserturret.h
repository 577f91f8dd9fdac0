#pragma once
// The terrain gun: a core between two shutters of three plates each. It
// opens, glows up and fires one wide laser; shots do not hurt it, terrain
// crushes it, and it dies when its last plate is gone.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"

namespace strivalon {

class Laser;

class LaserTurret : public ChildGround {
    typedef ChildGround Base;

public:
    class Parts : public ChildGround {
    public:
        // Only fragments reach the (empty) controller hook.
        void onDamage(DamageMessage* m) override;
        // A ground crushes the plate.
        void onCollide(CollideMessage* m) override;
    };

    explicit LaserTurret(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void onDamage(DamageMessage* m) override;
    // Passed on to the parent; a ground destroys it.
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onKill(KillMessage* m) override;

    void open() { motion_ = &LaserTurret::opening; }
    void close() { motion_ = &LaserTurret::closing; }
    Parts* getPlate(int i) const { return i >= 0 && i < 6 ? plates_[i] : nullptr; }
    ChildLayer* getShutter(int i) const { return shutters_[i]; }
    const vek::vector4& getGlowColor() const { return glow_; }
    bool isGlowing() const { return motion_ == &LaserTurret::glowing; }
    int32_t getFrame() const { return frame_; }

private:
    void opening();
    void glowing();
    void closing();

    ChildLayer* shutters_[2] = {nullptr, nullptr};
    Parts* plates_[6] = {};
    int32_t frame_ = 0;
    vek::vector4 glow_{0, 0, 0, 1};
    void (LaserTurret::*motion_)() = nullptr;
};

class LaserTurret_Controler : public MountedControler<LaserTurret> {};

// Opens after the delay and fires 120 frames later.
class LaserTurret_Normal : public LaserTurret_Controler {
public:
    explicit LaserTurret_Normal(int32_t delay) : delay_(delay) {}
    void onUpdate(UpdateMessage* m) override;
    // The beam fired (null before); not dereferenced here.
    Laser* getLaser() const { return laser_; }

private:
    int32_t count_ = 0;
    int32_t delay_;
    Laser* laser_ = nullptr;
};

} // namespace strivalon
