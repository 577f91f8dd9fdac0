#pragma once
// A four-bladed enemy that fades in, waits, pushes itself once, and turns
// into a projectile when a player knocks it faster than 4.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Zab : public HaveVelocity<Enemy> {
    typedef HaveVelocity<Enemy> Base;

public:
    class Parts : public ChildEnemy {
    public:
        Parts();
        void draw() override;
        void onDamage(DamageMessage* m) override;
        // A ground destroys the blade.
        void onCollide(CollideMessage* m) override;
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float fade = 0.0f;
    };

    explicit Zab(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    void onUpdate(UpdateMessage* m) override;
    void onDamage(DamageMessage* m) override;
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;

    float getFade() const { return fade_; }
    bool isCollisionOn() const { return collision_; }
    Parts* getBlade(int i) const { return blades_[i]; }
    GameObject* getLastPusher() const { return pusher_; }

private:
    Parts* blades_[4] = {nullptr, nullptr, nullptr, nullptr};
    float colour_[4] = {0.8f, 0.8f, 1.5f, 1.0f};
    float fade_ = 0.0f;
    bool collision_ = false;
    // Not owned: checked for death every frame before use.
    GameObject* pusher_ = nullptr;
};

class Zab_Controler : public PlacedControler<Zab> {
public:
    virtual const vek::vector4& getVel() { return getObject()->getVel(); }
    virtual void setVel(const vek::vector4& v) { getObject()->setVel(v); }
    virtual void setAccel(const vek::vector4& a) { getObject()->setAccel(a); }
    int32_t getCount() const { return count_; }

protected:
    // The one push from frame 60 until the end frame.
    void push(const vek::vector4& localDirection, int32_t endFrame, bool follow);
    int32_t count_ = 0;
};

class Zab_Rush : public Zab_Controler {
public:
    explicit Zab_Rush(bool follow) : follow_(follow) {}
    void onUpdate(UpdateMessage* m) override;

private:
    bool follow_;
};

class Zab_Straight : public Zab_Controler {
public:
    explicit Zab_Straight(const vek::vector4& direction);
    void onUpdate(UpdateMessage* m) override;

private:
    vek::vector4 direction_;
    bool follow_ = false;
};

Zab* createRushZab(const vek::vector4& position, bool follow);
Zab* createStraightZab(const vek::vector4& position, const vek::vector4& direction);

// An invisible ground that makes a rushing Zab when the watched enemy dies.
class Zab_EnemyTrigger : public ChildGround {
public:
    explicit Zab_EnemyTrigger(GameObject* watched);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}
    void setSpawnPoint(const vek::vector4& p) { spawn_ = p; }
    int32_t getCount() const { return count_; }

private:
    int32_t count_ = 0;
    vek::vector4 spawn_{0, 0, 0, 1};
    float scroll_[3] = {0.0f, 0.0f, 0.0f};
    bool follow_ = true;
    bool fired_ = false;
    // Held by serial: the watched enemy may be disposed before we look.
    int32_t watched_;
};

} // namespace strivalon
