/*
 * Declares a boss assembled from nested part classes and driven by six state methods, together
 * with two controllers that fly fighters along Bezier curves. Layers, arms, generators and blade
 * generators are held as plain pointers, beside the counters. Each generator is split in two: a
 * spinning visible effect and a separate breakable enemy that takes the hits, with a pointer in
 * both directions. The nested classes refer to one another, so several are declared ahead and the
 * order of the definitions matters.
 */
#pragma once
// The boss of stage 1: two rows of arms that open and close like jaws around
// a core, two shielded generators firing bouncing lasers, blocks thrown,
// fighters on fixed curves, blades on the arms and walls pushed across the
// field in its second half.
#include <deque>

#include "game/bosses/framework.h"
#include "game/enemies/fighter.h"
#include "game/objects/spin.h"
#include "vek/bezier.h"
#include "vek/collision.h"

namespace strivalon {
namespace stage1 {

class Boss : public BossBase {
public:
    class ArmLayer : public ChildLayer {
    public:
        ArmLayer();
        void setOpening(float v);
        float getOpening() const { return opening_; }
        ChildLayer* getRow(int i) const { return rows_[i]; }

    private:
        float opening_ = 0.0f;
        // Has no initialiser, unlike opening_, so both entries depend on the constructor. getRow
        // takes 0 or 1 and does no range check.
        ChildLayer* rows_[2];   // upper, lower
    };

    class Arm : public EmissivePart<ChildGround> {
    public:
        Arm();
        void onUpdate(UpdateMessage* m) override;
        // A ground volume of 1,000,000 is reported as 20, so an arm counts as a small object
        // wherever volumes are compared through this virtual call.
        float getVolume() override { return ChildGround::getVolume() * 0.00002f; }
        void onDestroy(DestroyMessage* m) override;
    };

    class Core : public BlueBossCore<HaveInvincibleMode<ChildEnemy>> {
    public:
        Core();
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
    };

    class GeneratorCollision;

    class Generator : public SpinningCube<HaveSpinAttrib2<HaveParent<HavePosition<IEffect>>>> {
    public:
        Generator();
        void regenerate();
        void draw() override;
        void onUpdate(UpdateMessage* m) override;
        // The collision part while it lives.
        GeneratorCollision* getCollision();
        bool isShielded();
        void shield(int32_t frames);
        const vek::vector4& getColour() const { return colour_; }

    private:
        GeneratorCollision* collision_ = nullptr;
        vek::vector4 colour_{-1.0f, -1.0f, -1.0f, 1.0f};
        int32_t shieldTimer_ = 0;
    };

    class GeneratorCollision : public HavePosition<Breakable<IEnemy>> {
    public:
        explicit GeneratorCollision(Generator* owner);
        vek::ICollisionModel* getCollisionModel() override { return &model_; }
        // A fixed 3375 that does not follow the model; resizing model_ alone leaves it unchanged.
        float getVolume() override { return 15.0f * 15.0f * 15.0f; }
        // Names the generator as parent through the plain back pointer, so code walking up from a
        // struck part arrives at the generator.
        GameObject* getParent() override { return owner_; }
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;
        void onDestroy(DestroyMessage* m) override;
        bool shielded = false;

    private:
        void follow();
        Generator* owner_;
        vek::SimplePointCollisionModel model_;
    };

    class BoundLaser : public HavePosition<IBullet> {
    public:
        BoundLaser(GameObject* owner, const vek::vector4& position, const vek::vector4& velocity);
        void setPosition(const vek::vector4& p) override;
        void onUpdate(UpdateMessage* m) override;
        void draw() override;
        GameObject* getOwner() const { return owner_; }
        int32_t getBounces() const { return bounces_; }
        const vek::vector4& getVelocity() const { return velocity_; }

    private:
        bool bounce();
        GameObject* owner_;
        vek::vector4 velocity_;
        int32_t bounces_ = 0;
        std::deque<vek::vector4> trail_;
        vek::CollisionDetector detector_;
    };

    class Blade;

    // A lost blade comes back 240 frames later.
    class BladeGenerator : public PartGenerator<Blade> {
    public:
        BladeGenerator(int32_t group, const vek::vector4& direction);
        void updateMatrix(vek::matrix44& m) override;
        // Blade is just a declared name at this point, so the base template has to work with an
        // incomplete part type. The pointer can be passed on here but not looked into until Blade
        // is defined below.
        Blade* getBlade() const { return getPart(); }

    private:
        vek::vector4 direction_;
    };

    class Blade : public ChildEnemy {
    public:
        Blade();
        void updateMatrix(vek::matrix44& m) override;
        void onUpdate(UpdateMessage* m) override;
        void onCollide(CollideMessage* m) override;
    };

    class WallGuard;

    class Wall : public ChildGround {
    public:
        Wall(const vek::vector4& direction, int32_t armsGroup);
        void onUpdate(UpdateMessage* m) override;
        void onCollide(CollideMessage* m) override;
        void onDestroy(DestroyMessage* m) override;

    private:
        WallGuard* guard_ = nullptr;
        int32_t guardCounter_ = 0;
        bool push_ = false;
        vek::vector4 extra_{0.0f, 0.0f, 0.0f, 0.0f};
        vek::vector4 direction_;
        int32_t armsGroup_;
    };

    class WallGuard : public ChildEnemy {
    public:
        WallGuard();
        void onUpdate(UpdateMessage* m) override;
        void onCollide(CollideMessage* m) override;

    private:
        void rebuildBox();
        float height_ = 1.0f;
    };

    Boss();
    void onKill(KillMessage* m) override;

    void shieldGenerators(int32_t frames);
    void regenerateGenerators();
    void updateGenerators();
    void createBladeGenerators();
    void shootBoundLaser();
    void flashArms(const vek::vector4& colour);
    void spawnMediumBlock(const vek::vector4& p);
    void spawnLargeBlock(const vek::vector4& p);
    void updateClamp();

    void stateEntry();
    void stateAttack1();
    void stateBlades();
    void stateAttack2();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage1Core() const { return static_cast<Core*>(getCore()); }
    // The index is not checked: 0 and 1 are valid here, 0 to 5 for arms and 0 to 4 for blade
    // generators. An entry can be null, as the arrays start out empty.
    Generator* getGenerator(int i) const { return generators_[i]; }
    Arm* getArm(int i) const { return arms_[i]; }
    RotLayer* getTopLayer() const { return top_; }
    ChildLayer* getBodyLayer() const { return body_; }
    ArmLayer* getArmLayer() const { return armLayer_; }
    int32_t getClampState() const { return clampState_; }
    int32_t getShotCount() const { return shots_; }
    int32_t getGroup() const { return group_; }
    int32_t getBladeGeneratorCount() const;
    BladeGenerator* getBladeGenerator(int i) const { return bladeGenerators_[i]; }
    // The state method itself is the key, so the answer follows the running state and there is no
    // separate flag to keep in step when a transition is added.
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inAttack1() const { return inState(&Boss::stateAttack1); }
    bool inBlades() const { return inState(&Boss::stateBlades); }
    bool inAttack2() const { return inState(&Boss::stateAttack2); }

protected:
    void clearDeadParts() override;
    // The count is the boss's own member, so restarting the frame number of a state leaves it
    // running.
    void countFrame() override { ++frameCount_; }
    bool escapeCountdownRuns() override;
    bool clearsGround(GameObject* o) override;

private:
    // Static, so it can be called before any member of Boss exists, as when the arguments for
    // BossBase are being worked out.
    static vek::vector4& gaugeColour();
    void throwBlock(int32_t interval, bool largeEveryFifth, float spreadX);
    void setCurve(const vek::BezierCurve::Key& k0, const vek::BezierCurve::Key& k1);
    void spawnFighter(int32_t f);

    RotLayer* top_ = nullptr;
    ChildLayer* body_ = nullptr;
    ArmLayer* armLayer_ = nullptr;
    Arm* arms_[6] = {};
    Generator* generators_[2] = {};
    BladeGenerator* bladeGenerators_[5] = {};
    int32_t frameCount_ = 0;
    int32_t blocks_ = 0;
    int32_t shots_ = 0;
    int32_t regenTimer_ = 0;
    int32_t clampState_ = 0;
    int32_t clampCounter_ = 0;
    int32_t group_ = 0;
    bool topRetained_ = false;
    vek::BezierCurve curve_;
};

// Fighter controllers along fixed curves, mirrored in x and y on demand.
class Fighter_Path : public Fighter_Controler {
public:
    Fighter_Path(bool mirrorX, bool mirrorY) : mirrorX_(mirrorX), mirrorY_(mirrorY) {}
    void onUpdate(UpdateMessage* m) override;
    float getT() const { return t_; }

protected:
    // Supplied by the derived class, so the movement is written once for both curves. It returns a
    // reference, so the curve has to outlive the call; a local built inside the override would
    // dangle.
    virtual vek::BezierCurve& path() = 0;

private:
    float speed_ = 3.0f;
    float t_ = 0.0f;
    bool mirrorX_, mirrorY_;
};

// Differs from Fighter_Path just in the curve it supplies; the two mirror flags come in through
// the inherited constructor. stage2 has a class of the same name with its own movement, kept apart
// by the namespaces.
class Fighter_Turn : public Fighter_Path {
public:
    using Fighter_Path::Fighter_Path;

protected:
    vek::BezierCurve& path() override;
};

class Fighter_Cross : public Fighter_Path {
public:
    using Fighter_Path::Fighter_Path;

protected:
    vek::BezierCurve& path() override;
};

} // namespace stage1
} // namespace strivalon
