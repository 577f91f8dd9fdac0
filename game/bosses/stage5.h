#pragma once
// The boss of stage 5: a core that the player's weapons cannot hurt, worn
// down by what is knocked into it (red rays, pendulums, laser bars, blocks)
// through its twelve edge parts; three phases joined by slow moves, and its
// life tints the stage's scenery.
#include <cstdint>

#include "game/bosses/framework.h"
#include "game/enemies/weak.h"
#include "game/objects/spin.h"
#include "game/objects/weapons.h"

namespace strivalon {

class LaserAmp;
class MediumBlock;

namespace stage5 {

class Pendulum;

class Boss : public BossBase {
public:
    class ICore {
    public:
        virtual ~ICore() = default;
        // 0 to 0.8.
        virtual float getOpacity() = 0;
    };

    class Core : public ICore, public BossCore<HaveSpinAttrib2<HaveInvincibleMode<Enemy>>> {
    public:
        Core();
        float getOpacity() override { return opacity_; }
        float getShade() const { return shade_; }
        void onUpdate(UpdateMessage* m) override;
        void draw() override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;

    private:
        float opacity_ = 0.0f;
        float shade_ = 0.0f;
    };

    class CoreParts : public ChildEnemy {
    public:
        CoreParts();
        int32_t getFractionCount() override { return 0; }
        void onUpdate(UpdateMessage* m) override;
        void draw() override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;

    private:
        Core* core();
    };

    Boss();
    void onKill(KillMessage* m) override;

    void stateEntry();
    void statePhase1();
    void stateMove1();
    void statePhase2();
    void stateMove2();
    void statePhase3();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage5Core() const { return static_cast<Core*>(getCore()); }
    CoreParts* getPart(int i) const { return i >= 0 && i < 12 ? parts_[i] : nullptr; }
    Layer* getTopLayer() const { return top_; }
    int32_t getPhase() const;   // 1-3, 0 in the entry, -1 in a move or an end state
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inMove() const { return inState(&Boss::stateMove1) || inState(&Boss::stateMove2); }
    static int32_t getRedRayCount() { return redRayCount_; }
    static Pendulum* getPendulum(int i) { return pendulums_[i]; }

protected:
    void clearDeadParts() override;
    bool escapeCountdownRuns() override;
    void perFrame() override;
    bool keepsEnemy(GameObject* o) override;
    bool clearsGround(GameObject*) override { return true; }

private:
    static vek::vector4& gaugeColour();
    void moveTop(float dy);
    void throwBlock(strivalon::MediumBlock* b, float x, float y, float life, float spin);
    void fireRedRays(const vek::vector4& from);

    Layer* top_ = nullptr;
    bool topRetained_ = false;
    CoreParts* parts_[12] = {};
    vek::vector4 escapeStart_;

    // Shared by every stage 5 boss of the process; a new boss starts them afresh.
    static Pendulum* pendulums_[2];
    static int32_t pendulumCountdown_[2];
    static WeakIterator* iterators_[2];
    static int32_t iteratorCountdown_[2];
    static float redRayAccumulator_;
    static int32_t redRayCount_;
    static int32_t groundGroup_;
};

// A block the boss throws at the player, easing out to a first target and
// then swinging past the player again and again.
class Pendulum : public HaveSpinAttrib2<HaveVelocity<PolyLine<Ground>>> {
    typedef HaveSpinAttrib2<HaveVelocity<PolyLine<Ground>>> Base;

public:
    Pendulum();
    void setTarget(const vek::vector4& target);
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;

    float getOpacity() const { return opacity_; }
    float getEmission() const { return emission_; }
    bool inSwing() const { return swing_; }

private:
    vek::vector4 offset_{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t count_ = 0;
    int32_t frames_ = 1;
    bool swing_ = false;
    float opacity_ = 0.0f;
    float emission_ = 0.0f;
};

// A spinning bar with a laser amplifier at each end: it eases out from the
// core, then falls toward the player.
class LaserBar : public HaveSpinAttrib<HaveVelocity<Ground>> {
    typedef HaveSpinAttrib<HaveVelocity<Ground>> Base;

public:
    LaserBar();
    void launch(const vek::vector4& offset);
    void onUpdate(UpdateMessage* m) override;
    void setGroup(int32_t g) override;
    float getTurn() const { return turn_; }

private:
    LaserAmp* amps_[2] = {};
    vek::vector4 offset_{0.0f, 0.0f, 0.0f, 0.0f};
    float turn_;
    int32_t count_ = 0;
};

// A red ray pushing a small block at its head.
class RedRayWithBox : public RedRay {
public:
    class MediumBlock : public SpinningBlockAttrib<HaveInvincibleMode<Enemy>> {
    public:
        MediumBlock();
        void onAccel(AccelMessage* m) override;
    };

    explicit RedRayWithBox(GameObject* emitter);
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onKill(KillMessage* m) override;
    // Null once it is gone.
    MediumBlock* getBlock();

private:
    MediumBlock* block_;
    int32_t blockSerial_;
};

// The bit that fans out red rays with blocks.
class RedRayBitWithBox : public RedRayBit {
public:
    explicit RedRayBitWithBox(GameObject* owner) : RedRayBit(owner) {}
    void fire() override;

protected:
    RedRay* createRay() override { return new RedRayWithBox(owner_); }
};

} // namespace stage5
} // namespace strivalon
