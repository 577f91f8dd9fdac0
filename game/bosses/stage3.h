#pragma once
// The boss of stage 3: a spinning core behind four fading-in guards, a wall
// of cells rising from below while the stage scrolls up, parallel laser
// patterns at the player and blocks thrown from above. The ship's rays and
// laser cannot hurt it: blocks and fragments can.
#include "game/bosses/framework.h"
#include "game/objects/spin.h"
#include "vek/random.h"

namespace strivalon {
namespace stage3 {

// A cell of the rising wall: rides with the scroll, shot or crushed by blocks.
class CellBlock : public Enemy {
public:
    CellBlock();
    void onUpdate(UpdateMessage* m) override;
    void onDamage(DamageMessage* m) override;
    void onCollide(CollideMessage* m) override;
    // Only blocks move it, when no controller takes the message too.
    bool ignoresFractionCollisions() override { return !getControler(); }
    int32_t getExplodeCount() override { return 5; }
};

// A cell that cannot be destroyed.
class CellGround : public Ground {
public:
    CellGround();
    void updateRelativePosition() override;
};

class Boss : public BossBase {
public:
    class Core : public BlueBossCore<HaveSpinAttrib<HaveInvincibleMode<HaveDirection<Enemy>>>> {
    public:
        Core();
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
    };

    class Guard : public ChildEnemy {
    public:
        Guard(Core* core, GameObject* layer, const vek::Box& box);
        float getDamage() override;
        void draw() override;
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
        bool ignoresFractionCollisions() override { return true; }
        void onDestroy(DestroyMessage* m) override;

        void appear() { appear_ = true; }
        float getOpacity() const { return opacity_; }
        bool isCollidable() const { return collidable_; }

    private:
        Core* core_;
        bool appear_ = false;
        bool collidable_ = false;
        float opacity_ = 0.0f;
    };

    // Turns about its axis, speeding up toward its top speed once started.
    class SpinUpLayer : public HaveSpinAttrib<ChildLayer> {
    public:
        SpinUpLayer(const vek::vector4& axis, float topSpeed);
        void onUpdate(UpdateMessage* m) override;
        void spinUp() { spinUp_ = true; }

    private:
        float topSpeed_;
        bool spinUp_ = false;
    };
    class GuardLayer : public SpinUpLayer {
    public:
        GuardLayer() : SpinUpLayer(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f), 0.5f) {}
    };
    class GuardLayer2 : public SpinUpLayer {
    public:
        GuardLayer2() : SpinUpLayer(vek::vector4(0.0f, 1.0f, 1.0f, 0.0f), 0.7f) {}
    };

    // The parallel laser patterns: each places laser bits from the core every
    // few frames, aimed along the line from the core to the target, and ends
    // after its last volley or in the update in which the core falls.
    class LaserPattern : public Optional {
    public:
        LaserPattern(const vek::vector4& target, BasicEnemy* core, int32_t every, int32_t volleys);
        void onUpdate(UpdateMessage* m) override;
        int32_t getCounter() const { return counter_; }
        int32_t getVolleys() const { return fired_; }

    protected:
        virtual void volley(int32_t k) = 0;
        virtual bool ended() const { return fired_ >= volleys_; }
        void bit(const vek::vector4& destination, const vek::vector4& direction, int32_t delay);
        const vek::vector4& core() const { return corePosition_; }

        vek::vector4 a_;   // unit, core to target in the x-y plane

    private:
        BasicEnemy* core_;
        int32_t coreSerial_;
        vek::vector4 corePosition_;
        int32_t every_, volleys_;
        int32_t counter_ = 0;
        int32_t fired_ = 0;
    };

    class ShootPararelLaser1 : public LaserPattern {
    public:
        ShootPararelLaser1(const vek::vector4& target, BasicEnemy* core, bool side);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 p_;
    };

    class ShootPararelLaser2 : public LaserPattern {
    public:
        ShootPararelLaser2(const vek::vector4& target, BasicEnemy* core);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 p_;
    };

    class ShootPararelLaser3 : public LaserPattern {
    public:
        ShootPararelLaser3(const vek::vector4& target, BasicEnemy* core, bool side);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 a3_, p_;
    };

    class ShootPararelLaser4 : public LaserPattern {
    public:
        ShootPararelLaser4(const vek::vector4& target, BasicEnemy* core);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 p_;
    };

    // A widening chevron of n volleys.
    class ShootPararelLaser11 : public LaserPattern {
    public:
        ShootPararelLaser11(const vek::vector4& target, BasicEnemy* core, int32_t n);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 p_;
    };

    // Scattered by the Game's random source (not the boss's).
    class ShootPararelLaser12 : public LaserPattern {
    public:
        ShootPararelLaser12(const vek::vector4& target, BasicEnemy* core);

    protected:
        void volley(int32_t k) override;
        bool ended() const override { return getCounter() >= 350; }

    private:
        vek::vector4 p_;
    };

    // A fan turning by 15 degrees a volley.
    class ShootPararelLaser13 : public LaserPattern {
    public:
        ShootPararelLaser13(const vek::vector4& target, BasicEnemy* core, bool side);

    protected:
        void volley(int32_t k) override;

    private:
        vek::vector4 d_;
        float turn_;
    };

    Boss();
    void onKill(KillMessage* m) override;

    void raiseCells();
    void spawnMediumBlock(const vek::vector4& p);
    void spawnLargeBlock(const vek::vector4& p);

    void stateEntry();
    void stateAttack1();
    void stateTransform();
    void stateAttack2();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage3Core() const { return static_cast<Core*>(getCore()); }
    Guard* getGuard(int i) const { return guards_[i]; }
    RotLayer* getTopLayer() const { return top_; }
    ChildRotLayer* getBodyLayer() const { return body_; }
    GuardLayer* getGuardLayer() const { return guardLayer_; }
    GuardLayer2* getGuardLayer2() const { return guardLayer2_; }
    int32_t getGroup() const { return group_; }
    int32_t getRowCount() const { return rows_; }
    int32_t getBossFrame() const { return frameCount_; }
    const vek::vector4& getTargetPoint() const { return target_; }
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inAttack1() const { return inState(&Boss::stateAttack1); }
    bool inTransform() const { return inState(&Boss::stateTransform); }
    bool inAttack2() const { return inState(&Boss::stateAttack2); }

protected:
    void clearDeadParts() override;
    void countFrame() override { ++frameCount_; }
    bool escapeCountdownRuns() override;
    void perFrame() override;
    bool keepsEnemy(GameObject* o) override;
    bool clearsGround(GameObject*) override { return true; }

private:
    static vek::vector4& gaugeColour();
    float draw01() { return toUnitFloat(random_.genReal()); }
    void throwBlocks();
    // Where the laser patterns aim: the closest player.
    vek::vector4 aim();

    vek::Random random_{2};
    RotLayer* top_ = nullptr;
    ChildRotLayer* body_ = nullptr;
    GuardLayer* guardLayer_ = nullptr;
    GuardLayer2* guardLayer2_ = nullptr;
    Guard* guards_[4] = {};
    bool topRetained_ = false;
    int32_t frameCount_ = 0;
    int32_t group_ = 0;
    int32_t rows_ = 0;
    vek::vector4 cells_{0.0f, 0.0f, 0.0f, 0.0f};
    vek::vector4 drift_{0.0f, -1.0f, 0.0f, 0.0f};
    vek::vector4 target_{550.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 escapeStart_;
    vek::vector4 transformStart_;
};

} // namespace stage3
} // namespace strivalon
