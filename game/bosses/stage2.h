#pragma once
// The boss of stage 2: a core in a ring of twelve spinning plates that hand
// their hits on to it, in a corridor it lays itself as the stage scrolls
// left. Floor and ceiling pieces carry bouncing blocks that its shock waves
// kick at the player; it also drops bouncing mines and sends fighters.
#include "game/bosses/framework.h"
#include "game/enemies/fighter.h"
#include "game/enemies/heavy.h"
#include "game/enemies/mines.h"
#include "game/objects/lit_ground.h"
#include "game/objects/spin.h"
#include "vek/collision.h"

namespace strivalon {
namespace stage2 {

// A block riding on a corridor piece, bouncing on it vertically.
class VBoundBlock : public HaveVelocity<ChildEnemy> {
    typedef HaveVelocity<ChildEnemy> Base;

public:
    VBoundBlock();
    void checkBound() override { BasicEnemy::checkBound(); }
    int32_t getFractionCount() override { return Base::getFractionCount() / 4; }
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
};

// A shock wave from the core: it rolls until it meets a ground, then runs
// along it kicking the blocks it touches away from the ground.
class Burst : public HaveVelocity<Optional> {
public:
    Burst(const vek::vector4& direction, float strength);
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    int32_t getState() const { return state_; }

private:
    vek::vector4 direction_;
    float strength_;
    int32_t state_ = 0;
    int32_t counter_ = 0;
    vek::CollisionDetector detector_;
};

// The kick without the rolling, slowing down; not drawn.
class Burst2 : public HaveVelocity<Optional> {
public:
    Burst2(const vek::vector4& velocity, const vek::vector4& direction);
    void onUpdate(UpdateMessage* m) override;
    const vek::vector4& getDirection() const { return direction_; }

private:
    vek::vector4 direction_;
    int32_t counter_ = 0;
    vek::CollisionDetector detector_;
};

// A mine that does not home: it bounces once on a ground and bursts into two
// running shock waves on the second.
class BoundBurstMine : public Mine {
public:
    BoundBurstMine();
    void chase() override;
    void draw() override;
    void burst() override;
    void onDamage(DamageMessage* m) override;
    void onCollide(CollideMessage* m) override;
    int32_t getBounces() const { return bounces_; }

private:
    int32_t bounces_ = 0;
    bool touched_ = false;
    vek::vector4 contact_{0.0f, 0.0f, 0.0f, 1.0f};
};

// Straight on for 180 frames, a quarter turn on the spot, straight on.
class Fighter_Turn : public Fighter_Controler {
public:
    explicit Fighter_Turn(bool turn) : turn_(turn) {}
    void onUpdate(UpdateMessage* m) override;
    int32_t getSubState() const { return subState_; }

private:
    bool turn_;
    int32_t subState_ = 0;
    int32_t counter_ = 0;
};

// Runs in rolled on its side, rolls level, drops burst mines from its hulls
// and speeds off to the right.
class HeavyFighter_Run : public HeavyFighter_Controler {
public:
    explicit HeavyFighter_Run(bool mirror);
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

private:
    bool mirror_;
    vek::vector4 velocity_{8.0f, 0.0f, 0.0f, 0.0f};
    vek::vector4 accel_;
};

class Boss : public BossBase {
public:
    class Core : public BlueBossCore<HaveInvincibleMode<HaveDirection<Enemy>>> {
    public:
        Core();
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
    };

    // A plate of the ring: it takes nothing itself and posts its hits to the core.
    class CoreParts : public HaveDirection<ChildEnemy> {
    public:
        explicit CoreParts(Core* core);
        float getDamage() override;
        void draw() override;
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;

    private:
        Core* core_;
    };

    Boss();
    void onKill(KillMessage* m) override;

    void buildCorridor();
    void spawnMediumBlock(const vek::vector4& p);

    void stateEntry();
    void stateAttack1();
    void stateTransform();
    void stateAttack2();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage2Core() const { return static_cast<Core*>(getCore()); }
    CoreParts* getPlate(int i) const { return plates_[i]; }
    Layer* getBaseLayer() const { return base_; }
    RotLayer* getSpinLayer(int i) const { return i == 0 ? spin1_ : spin2_; }
    const vek::vector4& getCorridorOffset() const { return corridor_; }
    static int32_t getPattern() { return pattern_; }
    static int32_t getPatternFrame() { return patternFrame_; }
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inAttack1() const { return inState(&Boss::stateAttack1); }
    bool inTransform() const { return inState(&Boss::stateTransform); }
    bool inAttack2() const { return inState(&Boss::stateAttack2); }

protected:
    void clearDeadParts() override;
    void countFrame() override;
    bool escapeCountdownRuns() override;
    void perFrame() override;
    bool keepsEnemy(GameObject* o) override;

private:
    static vek::vector4& gaugeColour();
    // The blocks' spawn place, from two draws.
    void spawnMediumBlockAtRandom();
    void layPiece(float y, const vek::Box& box, float blockY, float blockAccel);

    // Kept by the class across frames and instances: the first attack's
    // pattern and pattern frame, the second attack's move to the player.
    static int32_t pattern_;
    static int32_t patternFrame_;
    static vek::vector4 aimMove_;

    Layer* base_ = nullptr;
    RotLayer* spin1_ = nullptr;
    RotLayer* spin2_ = nullptr;
    CoreParts* plates_[12] = {};
    bool baseRetained_ = false;
    vek::vector4 corridor_{-500.0f, 0.0f, 0.0f, 0.0f};
    float halfHeight_ = 200.0f;
    vek::vector4 escapeStart_{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace stage2
} // namespace strivalon
