#pragma once
// The bases of every destroyable enemy and every terrain piece, and the free
// functions enemies, stages and bosses share.
#include <string>

#include "game/objects/bound.h"
#include "game/objects/box.h"
#include "game/objects/controler.h"
#include "game/objects/damage.h"
#include "game/frame/resource/resource.h"
#include "game/objects/interfaces.h"
#include "game/objects/motion.h"
#include "game/objects/position.h"

namespace strivalon {

class IThreadSpecificMethod;

// Fragments per 37.5-cube of an enemy (45-cube of a ground), by level 0-4.
float getFractionFactor();
// The player ship's table of the same shape.
float getPlayerLevelFactor();
// (1 - cos(pi t)) / 2.
float cosineEase(float t);

typedef HaveBoxBound<HaveParent<HaveBoxCollision<HaveHitFlash<Box<HaveControler<HavePosition<Breakable<IEnemy>>>>>>>>
    BasicEnemyBase;

class BasicEnemy : public BasicEnemyBase {
public:
    // Joins the Game.
    BasicEnemy();

    // Messages (with the damage rule), then the collision model follows.
    void sync() override;
    // Tests the world centre of the box.
    void checkBound() override;
    void onDamage(DamageMessage* m) override;
    // Credit to a destroying player; fragments (value 0 only) and explosions.
    void onDestroy(DestroyMessage* m) override;

    virtual int32_t getFractionCount();
    virtual int32_t getExplodeCount();

    float getCredit() const { return credit_; }
    void setCredit(float c) { credit_ = c; }

private:
    float credit_ = 0.0f;
};

// An enemy under the root layer.
class Enemy : public BasicEnemy {
public:
    Enemy();
};

// A part of a parent enemy or layer; it shares a solid parent's group.
class ChildEnemy : public BasicEnemy {
public:
    static void joinParent(GameObject* parent, ChildEnemy* part);
    // Parts leave with their parent or by their own logic.
    void checkBound() override {}
};

typedef HaveDirection<HaveBoxBound<HaveParent<HaveBoxCollision<Box<HaveControler<HavePosition<IGround>>>>>>>
    BasicGroundBase;

class BasicGround : public BasicGroundBase {
public:
    // Joins the Game; bound +-2000.
    BasicGround();

    void sync() override;
    void draw() override;
    void checkBound() override;
    void onDestroy(DestroyMessage* m) override;

    virtual void setMaterial();
    virtual int32_t getFractionCount();
    virtual int32_t getExplodeCount();
};

// Terrain under the root layer that travels with the scroll.
class Ground : public BasicGround {
public:
    Ground();
    virtual void updateRelativePosition();
    void onUpdate(UpdateMessage* m) override;
};

// Terrain that also moves by its velocity.
class MoveGround : public HaveVelocity<Ground> {
public:
    void updateRelativePosition() override;
};

class ChildGround : public BasicGround {
public:
    static void joinParent(GameObject* parent, ChildGround* part);
    void checkBound() override {}
};

// A part that takes no damage itself and hands every hit to its parent.
template <class T>
class HaveMarunageAttrib : public T {
public:
    template <class... A>
    explicit HaveMarunageAttrib(A&&... a) : T(std::forward<A>(a)...) {}

    float getDamage() override {
        BasicEnemy* e = dynamic_cast<BasicEnemy*>(this->getParent());
        return e ? e->getDamage() : 0.0f;
    }
    void onDamage(DamageMessage* m) override {
        GameObject* p = this->getParent();
        if (!p) return;
        if (IThreadSpecificMethod* t = this->getThreadSpecificMethod()) t->damage(m->from, p, m->amount, nullptr);
    }
};

// Closest living player to a position (the first on a tie); null when none.
GameObject* getClosestPlayer(const vek::vector4& position);
// Its position, or player 0's last known one.
void getClosestPlayerPosition(vek::vector4& out, const vek::vector4& position);
void setPlayersInvincible(int32_t frames);
// A push away from the centre, max(0, power - distance / radius) long, to
// every object within the radius.
void accelInRadius(IThreadSpecificMethod* messenger, const vek::vector4& centre, float radius, float power);
// A DestroyMessage (value 1: no fragments) to every enemy.
void destroyAllEnemies(IThreadSpecificMethod* messenger);
// Crashing into a solid enemy or ground piece (not a fragment) hurts.
void takeCollisionDamage(CollideMessage* m, GameObject* enemy, float amount);
// The "plane" model with a texture, additive, facing the camera.
void drawBillboard(const vek::vector4& position, const std::string& texture, const vek::vector4& size, float angle);

} // namespace strivalon
