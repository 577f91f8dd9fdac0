#pragma once
// The heavy fighter: a core with a nose, two side hulls and two arms that
// spread apart; it can roll about its axis. Its programs drop mines, fire
// missile volleys from hulls and arms, or sweep laser amplifiers.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class LaserAmp;

// The heavy pieces' contact rule (the heavy fighter's hulls and arms, the egg's
// pods): a solid of a million units or more destroys the piece, others scratch it by 0.1.
void crushOrScratch(BasicEnemy* piece, CollideMessage* m);

class HeavyFighter : public HaveDirection<Enemy> {
    typedef HaveDirection<Enemy> Base;

public:
    class Parts : public ChildEnemy {
    public:
        // crushOrScratch.
        void onCollide(CollideMessage* m) override;
    };
    class Arm : public Parts {
    public:
        void onUpdate(UpdateMessage* m) override;
        vek::vector4 swing{0.0f, 0.0f, 0.0f, 1.0f};
    };

    enum ArmState { CLOSING = 0, CLOSED = 1, OPENING = 2, OPEN = 3 };

    explicit HeavyFighter(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void updateMatrix(vek::matrix44& m) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;

    float getRoll() const { return roll_; }
    void setRoll(float degrees) {
        roll_ = degrees;
        setMatrixDirty();
    }
    void openArms() { armState_ = OPENING; }
    void closeArms() { armState_ = CLOSING; }
    // Hull 0 (nose), 1 and 2; arms 0 and 1; null when gone or out of range.
    Parts* getPart(int i) const { return i >= 0 && i < 3 ? hulls_[i] : nullptr; }
    Arm* getArm(int i) const { return i >= 0 && i < 2 ? arms_[i] : nullptr; }
    float getArmOpening() const { return opening_; }
    int32_t getArmState() const { return armState_; }
    float getFlamePhase() const { return flame_; }

private:
    Parts* hulls_[3] = {};
    Arm* arms_[2] = {};
    float flame_ = 0.0f;
    float roll_ = 0.0f;
    float opening_ = 0.0f;
    int32_t armState_ = CLOSING;
};

class HeavyFighter_Controler : public HeadedControler<HeavyFighter> {
public:
    virtual float getRoll() { return getObject()->getRoll(); }
    virtual HeavyFighter::Parts* getPart(int i) { return getObject()->getPart(i); }
    virtual HeavyFighter::Arm* getArm(int i) { return getObject()->getArm(i); }
    virtual void setRoll(float degrees) { getObject()->setRoll(degrees); }
    virtual void openArms() { getObject()->openArms(); }
    virtual void closeArms() { getObject()->closeArms(); }
    int32_t getCount() const { return count_; }

protected:
    // Burst missiles from the live side hulls.
    void sideMissiles(bool follow);
    // One burst missile from each live arm with the launch offset k d.
    void armMissiles(float k, bool follow);
    // The side missiles and one arm missile (offset 50 d) from each arm.
    void volley(bool follow);
    // Speeds up along the heading; killed at frame 200.
    void leave(float accel, int32_t frames);
    // The start direction turned about z by the eased half turn at t of 0..1.
    void uTurn(float t, float sign = 1.0f);

    int32_t count_ = 0;
    float speed_ = 0.0f;
    vek::vector4 move_{0.0f, 0.0f, 0.0f, 0.0f};
    vek::vector4 startDirection_{1.0f, 0.0f, 0.0f, 0.0f};
    bool follow_ = false;
};

// Glides out 900 and back with a U-turn, dropping burst mines; arm missiles as it leaves.
class HeavyFighter_PutMines : public HeavyFighter_Controler {
public:
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    bool isLeaving() const { return phase_ == &HeavyFighter_PutMines::exitPhase; }

private:
    void sweepPhase();
    void exitPhase();
    vek::vector4 start_{0.0f, 0.0f, 0.0f, 1.0f};
    void (HeavyFighter_PutMines::*phase_)() = &HeavyFighter_PutMines::sweepPhase;
};

// Comes in 400, fires four volleys, turns about and leaves.
class HeavyFighter_Missiles : public HeavyFighter_Controler {
public:
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void setFollow(bool on) { follow_ = on; }

    enum Phase { APPROACH, FIRE, EXIT };
    Phase getPhase() const;

private:
    void approachPhase();
    void firePhase();
    void exitPhase();
    void (HeavyFighter_Missiles::*phase_)() = &HeavyFighter_Missiles::approachPhase;
};

// The same with 60 frames of aiming at the player before the volleys.
class HeavyFighter_Missiles2 : public HeavyFighter_Controler {
public:
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void setFollow(bool on) { follow_ = on; }

    enum Phase { APPROACH, AIM, FIRE, EXIT };
    Phase getPhase() const;

protected:
    void approachPhase();
    void aimPhase();
    void firePhase();
    void exitPhase();
    void (HeavyFighter_Missiles2::*phase_)() = &HeavyFighter_Missiles2::approachPhase;
};

// A laser amplifier on each arm; sweeps through a half turn.
class HeavyFighter_Laser : public HeavyFighter_Controler {
public:
    explicit HeavyFighter_Laser(bool turnSign) : turnSign_(turnSign) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    LaserAmp* getAmp(int i) const { return i >= 0 && i < 2 ? amps_[i] : nullptr; }

private:
    void approachPhase();
    void sweepPhase();
    void exitPhase();
    void (HeavyFighter_Laser::*phase_)() = &HeavyFighter_Laser::approachPhase;
    bool turnSign_;
    LaserAmp* amps_[2] = {};
};

} // namespace strivalon
