#pragma once
// Presses: a housing, a shaft and crusher plates that slam on a rhythm (or
// as a driver sets them), and the gear-operated gate of three presses a
// frame whose gauge jams them.
#include <cstdint>

#include "game/enemies/gears.h"
#include "game/objects/enemy.h"
#include "game/objects/spin.h"

namespace strivalon {

namespace ns_enemypress {
// Housing and shaft.
class PressParts : public ChildGround {};
// A crusher plate: hurts players (6) that touch it.
class PressParts2 : public ChildGround {
public:
    void onCollide(CollideMessage* m) override;
};
// The gate's destroyable blocks.
class PartsEnemy : public ChildEnemy {
public:
    PartsEnemy();
};
} // namespace ns_enemypress

class Press : public ChildGround {
public:
    enum { OPEN = 0, CLOSING = 1, SHUT = 2, OPENING = 3 };

    Press(int32_t delay, bool startShut, bool driven, bool downward);
    void place(const vek::vector4& p);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}

    int32_t getState() const { return state_; }
    int32_t getDelay() const { return delay_; }
    int getPlateCount() const { return plateCount_; }
    ns_enemypress::PressParts* getHousing() const { return housing_; }
    ns_enemypress::PressParts* getShaft() const { return shaft_; }
    ns_enemypress::PressParts2* getPlate(int i) const { return plates_[i]; }
    const vek::vector4& getScrollOffset() const { return scroll_; }

    // 0 open .. 1 shut; a driver writes it every frame.
    float extension = 0.0f;

private:
    void step();
    void layOut();
    void layOutDriven();
    // Pieces are read while they live.
    void dropDead();

    ns_enemypress::PressParts* housing_ = nullptr;
    ns_enemypress::PressParts* shaft_ = nullptr;
    ns_enemypress::PressParts2* plates_[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t frame_ = 0;
    int32_t state_ = OPEN;
    int32_t counter_ = 0;
    float angle_ = 0.0f;
    int32_t delay_;
    bool startShut_, driven_, downward_;
    int plateCount_;
    vek::vector4 scroll_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 base_{0.0f, 0.0f, 0.0f, 1.0f};
};

class PressTypeB_Sub : public HaveSpinAttrib<ChildGround> {
public:
    enum { LOCKED = 0, SPIN_DOWN = 1, RUN_OUT = 2, FREE = 3 };
    struct Rhythm {
        int32_t state = 0;
        int32_t counter = 0;
        int32_t delay = 0;
        float angle = 0.0f;
        float extension = 0.0f;
        int32_t openingTime = 0;
        int32_t closingTime = 0;
    };
    class Parts : public ChildGround {};

    // Six draws of the Game's random source (its axis, then its gear's).
    PressTypeB_Sub(bool upper, int32_t spinDownTime);
    void place(const vek::vector4& p);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}

    int32_t getState() const { return state_; }
    float getGauge() const { return gauge_; }
    float getReserve() const { return reserve_; }
    bool isLocked() const { return lock_; }
    const Rhythm& getRhythm(int i) const { return rhythms_[i]; }
    Press* getPress(int i) const { return presses_[i]; }
    SmallGear_PressTypeB* getGear() const { return gear_; }
    Parts* getGaugeBar() const { return pieces_[3]; }

    static const int32_t lockedTime = 360;

private:
    void stepState();
    void stepPress(Rhythm& r);
    void gate();
    void release();
    void dropDead();

    Parts* pieces_[4] = {nullptr, nullptr, nullptr, nullptr};
    Press* presses_[3] = {nullptr, nullptr, nullptr};
    Rhythm rhythms_[3];
    SmallGear_PressTypeB* gear_ = nullptr;
    float gauge_ = 1.0f, previous_ = 1.0f, reserve_ = 0.0f, lastAngle_ = 0.0f;
    int32_t frame_ = 0, state_ = LOCKED, counter_ = 0;
    bool upper_;
    int32_t spinDownTime_;
    bool lock_ = true;
    bool placed_ = false;
    vek::vector4 start_{0.0f, 0.0f, 0.0f, 1.0f};
};

class PressTypeB : public ChildGround {
public:
    // Twelve draws: the upper sub-press, then the lower.
    explicit PressTypeB(int32_t spinDownTime);
    void place(const vek::vector4& p);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}

    PressTypeB_Sub* getSub(int i) const { return subs_[i]; }
    ns_enemypress::PartsEnemy* getBlock(int i) const { return blocks_[i]; }

private:
    PressTypeB_Sub* subs_[2] = {nullptr, nullptr};
    ns_enemypress::PartsEnemy* blocks_[2] = {nullptr, nullptr};
    bool placed_ = false;
    vek::vector4 start_{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace strivalon
