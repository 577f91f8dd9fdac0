#pragma once
// The boss of stage 4: a fixed core frame hanging from one layer, with two
// arms beside it that come down, are shot apart and are built again. Each
// arm's gear turns plates that cover its shutters; the second phase's arms
// carry a child arm whose core guards the arm's own.
#include "game/bosses/framework.h"
#include "game/enemies/gears.h"
#include "game/objects/bound.h"
#include "game/objects/layer.h"

namespace strivalon {
namespace stage4 {

// An arm: a bounded child layer, turned half about y when mirrored, with a
// collision group of its own for every part.
class ArmBase : public HaveBoxBound<ChildRotLayer> {
    typedef HaveBoxBound<ChildRotLayer> Base;

public:
    class Core : public HaveInvincibleMode<ChildEnemy> {
    public:
        Core();
        int32_t getFractionCount() override;
        void onDestroy(DestroyMessage* m) override;
    };

    class ChildCore : public Core {
    public:
        ChildCore();
        int32_t getFractionCount() override { return 0; }
    };

    // A plate; a turning one follows its gear's angle about its axis.
    class Parts : public ChildGround {
    public:
        void updateMatrix(vek::matrix44& m) override;
        void setTurn(const vek::vector4& axis, float factor);
        void follow(float gearAngle);
        bool isTurning() const { return factor_ != 0.0f; }
        float getAngle() const { return angle_; }

    private:
        vek::vector4 axis_{1.0f, 0.0f, 0.0f, 0.0f};
        float factor_ = 0.0f;
        float angle_ = 0.0f;
    };

    class Shutter : public ChildEnemy {
    public:
        Shutter();
        int32_t getFractionCount() override { return 0; }
        void onUpdate(UpdateMessage* m) override;
        void onDestroy(DestroyMessage* m) override;
        float getWidth() const { return width_; }

    private:
        void rebuildBox();
        float width_ = 0.0f;
    };

    // Keeps one shutter alive at its place: a lost one comes back 60 frames later.
    class ShutterGenerator : public PartGenerator<Shutter> {
    public:
        explicit ShutterGenerator(int32_t group) : PartGenerator(group, 60) {}
        Shutter* getShutter() const { return getPart(); }
    };

    // A DestroyMessage passes to the core; the arm falls.
    void onDestroy(DestroyMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

    // The core while it lives.
    virtual Core* getCore();
    // Moved in.
    virtual bool isInPlace() { return inPlace_; }

    bool isMirrored() const { return mirrored_; }
    bool isFalling() const { return falling_; }
    int32_t getFrame() const { return frame_; }
    int32_t getArmGroup() const { return group_; }
    SmallGear* getGear() const { return gear_; }
    Parts* getTurningPlate(int i) const { return turning_[i]; }
    ShutterGenerator* getGenerator(int i) const { return generators_[i]; }
    int32_t getGeneratorCount() const { return generatorCount_; }

protected:
    // turned: the turn is the arm's own (not its parent's).
    ArmBase(bool mirrored, bool turned);

    // Building: the core at the arm's origin, plates that break off when it
    // dies, the others, turning plates, a column of generators and the gear.
    void addCore(Core* core, bool invincible);
    void addPlate(const vek::Box& box, bool breaksOff);
    void addTurningPlate(const vek::Box& box, const vek::vector4& axis, float factor);
    void addGenerators(int32_t n, float x, float y0);
    void addGear(const vek::vector4& position, float spinFactor);
    // Steps 4 and 7 of the arm's update; f from 1.
    virtual void moveIn(int32_t f) = 0;
    virtual void afterMove() {}
    void setInPlace() { inPlace_ = true; }

private:
    bool mirrored_;
    bool inPlace_ = false;
    bool falling_ = false;
    int32_t frame_ = 0;
    int32_t group_;
    vek::vector4 fallVelocity_{0.0f, 0.0f, 0.0f, 0.0f};
    Core* core_ = nullptr;
    SmallGear* gear_ = nullptr;
    Parts* breakOff_[3] = {};
    Parts* plates_[7] = {};
    Parts* turning_[2] = {};
    ShutterGenerator* generators_[12] = {};
    int32_t plateCount_ = 0;
    int32_t breakOffCount_ = 0;
    int32_t turningCount_ = 0;
    int32_t generatorCount_ = 0;
};

// The arm of the first phase: comes down 500 in 180 frames.
class Arm1 : public ArmBase {
public:
    explicit Arm1(bool mirrored);

protected:
    void moveIn(int32_t f) override;
};

// The arm of the second phase: comes in 400 toward the centre; its core can
// be hurt once its child arm's core is gone.
class Arm2 : public ArmBase {
public:
    // Hangs from its parent's origin, already turned with it.
    class ChildArm : public ArmBase {
    public:
        explicit ChildArm(bool mirrored);

    protected:
        void moveIn(int32_t f) override;
    };

    explicit Arm2(bool mirrored);
    ChildArm* getChildArm() const { return child_; }
    void onUpdate(UpdateMessage* m) override;

protected:
    void moveIn(int32_t f) override;
    void afterMove() override;

private:
    ChildArm* child_ = nullptr;
};

class Boss : public BossBase {
public:
    class Core : public BlueBossCore<HaveInvincibleMode<ChildEnemy>> {
    public:
        Core();
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
    };

    // A plate of the core frame.
    class Parts : public EmissivePart<ChildGround> {
    public:
        void onDestroy(DestroyMessage* m) override;
    };

    static constexpr int32_t kRebuildFrames = 240;

    Boss();
    void onKill(KillMessage* m) override;

    // Drops lost arms and builds new ones after the rebuild frames.
    void updateArms();
    bool armsInPlace();

    void stateEntry();
    void stateAttack1();
    void stateAttack2();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage4Core() const { return static_cast<Core*>(getCore()); }
    Layer* getTopLayer() const { return top_; }
    Parts* getPart(int i) const { return parts_[i]; }
    // Slot 0 right, 1 left.
    ArmBase* getArm(int i) const { return arms_[i]; }
    int32_t getRebuildCounter(int i) const { return rebuild_[i]; }
    GameObject* getTurret(int i) const { return turrets_[i]; }
    float getSway() const { return sway_; }
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inAttack1() const { return inState(&Boss::stateAttack1); }
    bool inAttack2() const { return inState(&Boss::stateAttack2); }

protected:
    void clearDeadParts() override;
    bool escapeCountdownRuns() override;
    bool escapeTimerRunsOut() override;
    bool keepsEnemy(GameObject* o) override;

private:
    static vek::vector4& gaugeColour();
    void sway();
    void spawnAttack1(int32_t t);
    void spawnAttack2(int32_t f);

    Layer* top_ = nullptr;
    bool topRetained_ = false;
    Parts* parts_[6] = {};
    ArmBase* arms_[2] = {};
    int32_t rebuild_[2] = {300, 300};
    float sway_ = 0.0f;
    vek::vector4 escapeStart_{0.0f, 0.0f, 0.0f, 1.0f};
    GameObject* turrets_[4] = {};
};

} // namespace stage4
} // namespace strivalon
