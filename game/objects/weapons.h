#pragma once
// The enemies' weapons: the growing laser beam and the bit that fires it,
// the homing red rays and the bit that fans them out, and the blaster shot.
#include <cstdint>
#include <vector>

#include "game/objects/damage.h"
#include "game/objects/interfaces.h"
#include "game/objects/motion.h"
#include "game/objects/position.h"
#include "game/objects/refcounter.h"
#include "game/frame/sound/xactsound.h"
#include "vek/collision.h"

namespace strivalon {

class Sound;

// A beam along the x axis of its parent, cast point by point each frame.
class Laser : public HaveParent<HavePosition<IBullet>> {
public:
    // Joins the Game.
    explicit Laser(GameObject* owner);
    ~Laser() override;
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void onKill(KillMessage* m) override;
    void draw() override;
    GameObject* getOwner() { return owner_; }
    // A destroyed or killed parent lets the beam fade out.
    void destroy() override { finished = true; }
    void kill() override { finished = true; }
    void finish() { finished = true; }

    const std::vector<vek::vector4>& getPath() const { return path_; }
    int32_t getGroup() const { return group_; }
    // For an owner that is not a solid (a solid owner's group is copied every frame).
    void setGroup(int32_t g) { group_ = g; }
    // The objects hit by the last cast.
    size_t getLastHitCount() const { return lastHits_; }

    float damage = 1.5f;
    float length = 0.0f;
    float radius = 5.0f;
    float growth = 10.0f;
    int32_t pierceLimit = 2;
    bool finished = false;
    float fade = 1.0f;

private:
    void cast();

    std::vector<vek::vector4> path_;
    std::vector<GameObject*> hits_;
    size_t lastHits_ = 0;
    GameObject* owner_;
    int32_t ownerSerial_;
    int32_t group_ = 0;
    XactCueHandle cue_{};
};

// Flies to its destination, decelerating, and then does its work.
class WeaponBit : public HaveDirection<HavePosition<IEffect>> {
public:
    explicit WeaponBit(GameObject* owner);
    void draw() override;
    GameObject* getOwner() { return owner_; }
    int32_t getFrame() const { return frame_; }

    vek::vector4 destination;
    int32_t travel = 20;

protected:
    // Counts the frame and moves; false when the owner is gone.
    bool fly();
    virtual const char* texture() const = 0;
    int32_t frame_ = 0;
    vek::vector4 start_;
    GameObject* owner_;
    int32_t ownerSerial_;
};

class LaserBit : public WeaponBit {
public:
    explicit LaserBit(GameObject* owner);
    void onUpdate(UpdateMessage* m) override;
    virtual void fire();
    Laser* getLaser() { return laser_; }

protected:
    const char* texture() const override { return "burnerb.png"; }

private:
    Laser* laser_ = nullptr;
    int32_t laserSerial_ = 0;
};

LaserBit* spawnLaserBit(const vek::vector4& destination, GameObject* owner, const vek::vector4& position,
                        const vek::vector4& direction, int32_t travel);

class RedRay;

class RedRayBit : public WeaponBit {
public:
    // Joins the Game.
    explicit RedRayBit(GameObject* owner);
    void onUpdate(UpdateMessage* m) override;
    virtual void fire();

protected:
    const char* texture() const override { return "burner.png"; }
    // One ray of the fan, joined to the Game.
    virtual RedRay* createRay();
};

// A red trail that homes on the closest player for a second and then speeds
// on, bouncing off grounds until its energy is spent.
class RedRay : public HaveVelocity<PolyLine<HavePosition<IGround>>> {
public:
    // Joins the Game.
    explicit RedRay(GameObject* emitter);
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;
    void draw() override;
    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getVolume() override { return 1.0f; }
    void setPosition(const vek::vector4& p) override;

    int32_t getFrame() const { return frame_; }
    float getEnergy() const { return energy_; }
    GameObject* getPusher() { return pusher_; }

private:
    vek::SimplePointCollisionModel model_;
    int32_t frame_ = 0;
    GameObject* emitter_;
    int32_t emitterSerial_;
    float energy_ = 5.0f;
    GameObject* pusher_ = nullptr;
    int32_t pusherSerial_ = 0;
};

// A straight shot that speeds up every frame.
class Blaster : public HavePosition<IBullet> {
public:
    // Joins the Game.
    Blaster(const vek::vector4& direction, GameObject* owner);
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void draw() override;

    float getSpeed() const { return speed_; }
    int32_t getFrame() const { return frame_; }
    // What the speed gains a frame (0.02).
    void setAcceleration(float a) { acceleration_ = a; }

private:
    void collide();

    GameObject* owner_;
    int32_t ownerSerial_;
    vek::vector4 direction_;
    float speed_ = 0.0f;
    float acceleration_ = 0.02f;
    int32_t frame_ = 0;
};

} // namespace strivalon
