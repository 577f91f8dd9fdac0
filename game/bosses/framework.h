#pragma once
// What the seven bosses share: their numbers, the update order with the
// escape timer and the defeat test, the life gauge, the destroyed and escape
// plans, the clean-up of the field and the rules common to every core.
#include <cstdint>

#include "game/objects/enemy.h"
#include "game/objects/impact.h"
#include "game/objects/layer.h"
#include "game/objects/spawn.h"

namespace strivalon {

enum class BossId { Stage1, Stage2, Stage3, Stage4, Stage5, Stage2ex, Stage4ex };

// The per-boss numbers; 0 where the boss's own code gives the value.
struct BossNumbers {
    float maxLife[5];
    int32_t escapeFrames;
    float drawPriority;
    bool defeatEndsEscape;   // a defeat during the escape switches to the destroyed state
    float glowA, glowB;      // the core's glow in the destroyed state: (a f, b f, 0, 1)
    int32_t destroyedEnd;    // frame of the destroyed state that kills the boss
    int32_t escapeFrames2;   // T: frames of the escape's acceleration
    float escapeDistance;    // D
    int32_t escapeEnd;       // frame of the escape state that kills the boss
};
const BossNumbers& bossNumbers(BossId id);

// Whole seconds left on an escape timer, rounded up.
inline int32_t secondsLeft(int32_t timer) { return timer / 60 + (timer % 60 != 0 ? 1 : 0); }

// One draw's step of the gauge colour (kept per boss class): back toward
// white by 5 %, red while hit, blue while the core cannot be hurt.
void stepGaugeColour(vek::vector4& colour, bool damaged, bool invincible);
// The gauge in the 640x480 screen; steps the colour first.
void drawBossGauge(vek::vector4& colour, float life, float maxLife, bool damaged, bool invincible);

// One frame of a core's glow: red and green 3 % toward 1 while invincible
// and toward 0.4 otherwise, blue 3 % toward 1.
void stepCoreGlow(vek::vector4& glow, bool invincible);

// Fragment cubes and blocks (a MediumBlock or derived): what the stage 1
// and stage 2 cores take harder.
bool isThrownAtCore(GameObject* source);
// The front diffuse material.
void setFrontDiffuse(float r, float g, float b, float a);

// What the framework asks of a core beyond the enemy's operations.
class IBossCore {
public:
    virtual ~IBossCore() = default;
    virtual bool isCoreInvincible() = 0;
    virtual void setCoreInvincible(bool on) = 0;
    virtual void setCoreGlow(const vek::vector4& c) = 0;
};

// The rules of every core: no fragments, a fall that leaves it in place for
// its boss to notice, the boss explosion when it is destroyed.
template <class T>
class BossCore : public T, public IBossCore {
public:
    template <class... A>
    explicit BossCore(BossId id, A&&... a) : T(std::forward<A>(a)...) {
        this->setLife(bossNumbers(id).maxLife[levelIndex()]);
        this->setInvincible(true);
    }

    int32_t getFractionCount() override { return 0; }
    void destroyBy(GameObject*) override {
        spawnExplodes(this->getExplodeCount() / 2, this->getBox(), this->getMatrix());
        createBigImpact(this->getCenter());
    }
    void onDestroy(DestroyMessage* m) override {
        T::onDestroy(m);
        createBossDestroyImpact(this->getPosition());
    }

    bool isCoreInvincible() override { return this->isInvincible(); }
    void setCoreInvincible(bool on) override { this->setInvincible(on); }
    void setCoreGlow(const vek::vector4& c) override { this->setGlowColor(c); }

    // The play's level 0-4 (1 without a Game).
    static int32_t levelIndex();

protected:
    // The glow's step of stepCoreGlow (for cores with a glow colour).
    void stepGlow() {
        vek::vector4 g = this->getGlowColor();
        stepCoreGlow(g, this->isInvincible());
        this->setGlowColor(g);
    }
    // A hit by a thrown fragment or block posted again, times the factor,
    // as plain damage (still refused while invincible); false for others.
    bool repostThrown(DamageMessage* m, float factor) {
        if (!isThrownAtCore(m->source)) return false;
        this->sendDamage(m->from, this, m->amount * factor, nullptr);
        return true;
    }
    // Tinted blue with that alpha, but for the hit flash.
    void drawTinted(float alpha) {
        const bool tinted = !this->isDamaged();
        if (tinted) setFrontDiffuse(0.3f, 0.3f, 1.0f, alpha);
        T::draw();
        if (tinted) setFrontDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
    }
};

int32_t bossLevelIndex();
template <class T>
int32_t BossCore<T>::levelIndex() { return bossLevelIndex(); }

// A core lit blue: red and green glow 3 % a frame toward 1 while it cannot
// be hurt and toward 0.4 otherwise, blue toward 1; drawn in a blue diffuse
// of the given alpha except while its hit flash runs.
template <class T>
class BlueBossCore : public BossCore<T> {
public:
    template <class... A>
    explicit BlueBossCore(BossId id, float diffuseAlpha, A&&... a)
        : BossCore<T>(id, std::forward<A>(a)...), diffuseAlpha_(diffuseAlpha) {}

    void updateGlow() override { this->stepGlow(); }
    void draw() override { this->drawTinted(diffuseAlpha_); }

private:
    float diffuseAlpha_;
};

// A part drawn with its own emission while it has any red.
template <class T>
class EmissivePart : public T {
public:
    template <class... A>
    explicit EmissivePart(A&&... a) : T(std::forward<A>(a)...) {}

    void draw() override {
        if (emission.x > 0.0f) {
            setEmission(emission);
            T::draw();
            setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        } else {
            T::draw();
        }
    }

    vek::vector4 emission{0.0f, 0.0f, 0.0f, 1.0f};
};

// Keeps one part P alive under itself in a group: the first at once, a lost
// one again `delay` frames after it died.
template <class P>
class PartGenerator : public HaveParent<Optional> {
public:
    PartGenerator(int32_t group, int32_t delay) : group_(group), delay_(delay) {}

    void onUpdate(UpdateMessage* m) override {
        HaveParent<Optional>::onUpdate(m);
        if (part_ && part_->isDead()) {
            part_ = nullptr;
            timer_ = delay_;
            return;
        }
        if (part_ || --timer_ > 0) return;
        part_ = new P();
        ChildEnemy::joinParent(this, part_);
        part_->setGroup(group_);
    }
    P* getPart() const { return part_; }

private:
    P* part_ = nullptr;
    int32_t timer_ = 0;
    int32_t group_;
    int32_t delay_;
};

// The skeleton of a boss. A derived boss gives its states (member functions
// without arguments), its core and its countdown condition.
class BossBase : public Optional {
public:
    typedef void (BossBase::*State)();

    void onUpdate(UpdateMessage* m) override;
    // The core's life goes to 0; the next update starts the destroyed state.
    void onDestroy(DestroyMessage* m) override;
    // The life gauge.
    void draw() override;
    float getDrawPriority() override { return numbers_.drawPriority; }

    int32_t getStateFrame() const { return stateFrame_; }
    int32_t getEscapeTimer() const { return escapeTimer_; }
    void setEscapeTimer(int32_t frames) { escapeTimer_ = frames; }
    bool inDestroyedState() const { return state_ == destroyed_; }
    bool inEscapeState() const { return state_ == escape_; }
    BasicEnemy* getCore() const { return core_; }
    float getMaxLife() const;
    const vek::vector4& getGaugeColour() const { return gaugeColour_; }

protected:
    // gaugeColour is the class's own, kept from draw to draw.
    BossBase(BossId id, vek::vector4& gaugeColour);

    template <class B>
    void setState(void (B::*s)()) { state_ = static_cast<State>(s); }
    template <class B>
    bool inState(void (B::*s)()) const { return state_ == static_cast<State>(s); }
    // The states the update switches to.
    template <class B>
    void setEndStates(void (B::*destroyedState)(), void (B::*escapeState)()) {
        destroyed_ = static_cast<State>(destroyedState);
        escape_ = static_cast<State>(escapeState);
    }
    template <class C>
    void setCore(C* core) {
        core_ = core;
        coreRules_ = core;
    }
    void setStateFrame(int32_t f) { stateFrame_ = f; }
    IBossCore* getCoreRules() const { return core_ ? coreRules_ : nullptr; }

    // Step 1: dead parts are forgotten (the core by the base).
    virtual void clearDeadParts() {}
    // Step 2: the boss's own running counters.
    virtual void countFrame() {}
    virtual bool escapeCountdownRuns() = 0;
    // Step 3: true in the update whose countdown starts the escape.
    virtual bool escapeTimerRunsOut() { return escapeCountdownRuns() && --escapeTimer_ == 0; }
    // Step 5.
    virtual void perFrame() {}
    // The clean-up keeps these enemies besides the core.
    virtual bool keepsEnemy(GameObject*) { return false; }
    virtual bool clearsGround(GameObject*) { return false; }

    // Every enemy but the core and the kept ones, and the grounds named,
    // get a DestroyMessage without fragments.
    void clearField();
    // Frame 1 of the destroyed state: players invincible, clean-up, the time
    // left to the result, music fade.
    void beginDestroyed(int32_t invincibleFrames = 600);
    // Every frame of the destroyed state: the core's glow and its shines.
    void destroyedGlow(int32_t f);
    // Frame 1 of the escape state.
    void beginEscape();
    // The escape's movement: the layer goes to start + D t^2 direction.
    void escapeMove(int32_t f, ChildLayer* layer, const vek::vector4& start, const vek::vector4& direction);
    // The whole escape state of a boss carried by one layer: the layer moves
    // off from where it stood (kept in start) and goes with the boss at the end.
    void escapeLayer(ChildLayer* layer, vek::vector4& start, const vek::vector4& direction);
    void killSelf();
    // The layer a boss retains from its making: let go at the boss's kill
    // while it lives, forgotten once dead.
    template <class L>
    static void letGoLayer(L* layer, bool& retained) {
        if (retained && layer && !layer->isDead()) layer->release();
        retained = false;
    }
    template <class L>
    static void forgetDeadLayer(L*& layer, bool& retained) {
        if (layer && layer->isDead()) {
            layer = nullptr;
            retained = false;
        }
    }
    // A part, when there is one, is killed, or destroyed with the value given.
    void killPart(GameObject* o);
    void destroyPart(GameObject* o, int32_t value);
    IThreadSpecificMethod* messenger() { return getThreadSpecificMethod(); }

    const BossNumbers& numbers_;

private:
    State state_ = nullptr;
    State destroyed_ = nullptr;
    State escape_ = nullptr;
    int32_t stateFrame_ = 0;
    int32_t escapeTimer_;
    BasicEnemy* core_ = nullptr;
    IBossCore* coreRules_ = nullptr;
    vek::vector4& gaugeColour_;
};

} // namespace strivalon
