#pragma once
// Gears: spinning terrain that the player turns by hitting or pushing its
// teeth, with a speed limit, a one-way mode, angle limits and a return pull.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/enemies/laseramp.h"
#include "game/enemies/loopcue.h"
#include "game/objects/enemy.h"
#include "game/objects/spin.h"

namespace strivalon {

class IGear : public HaveSpinAttrib<ChildGround> {
    typedef HaveSpinAttrib<ChildGround> Base;

public:
    enum { ANY_PUSH = 0, POSITIVE_ONLY = 1, NEGATIVE_ONLY = 2 };

    // Three draws of the Game's random source (the spin axis, then set to z).
    IGear();
    void onUpdate(UpdateMessage* m) override;
    // Clamped to the speed limit.
    void setRotateSpeed(float x) override;
    // Clamped to the angle limits; a limit stops the gear dead.
    void rotate(float x) override;
    void setMaterial() override;
    // Through the mode: a push of the wrong sign does nothing.
    void addSpin(float x);

    int32_t mode = ANY_PUSH;
    float speedLimit = 10.0f;
    float minAngle = -100000.0f;
    float maxAngle = 100000.0f;
    float returnPull = 0.0f;
};

// A tooth: hits along the gear's tangent and pushes turn the parent gear.
class GearParts : public ChildGround {
public:
    GearParts();
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;
    void setMaterial() override;
    virtual void push(const vek::vector4& v);

    // -1 when the tooth is seen from behind (its z axis points away).
    float mirrorSign();
    // The gear's tangent at the tooth, in world space.
    vek::vector4 tangent();

    float pushFactor = 0.0f;

protected:
    // The living parent gear, else null.
    IGear* gear();
    // The hit's strength: the push factor, 2 % of it for fragments.
    float hitFactor(CollideMessage* m) const;
};

// The filter's tooth: laser hits and player pushes only, the side flag
// choosing the way it turns.
class GearParts_Fillter : public GearParts {
public:
    explicit GearParts_Fillter(bool side = false) : side(side) {}
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;
    void push(const vek::vector4& v) override;
    bool side;
};

// The PressTypeB's tooth: as the filter's, and nothing while its gear is
// locked (read through the living gear, never from a gone owner).
class GearParts_PressTypeB : public GearParts_Fillter {
public:
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;

private:
    bool locked();
};

// A gear with a ring of teeth, its decay and its cue (none for silent gears).
class TeethGear : public IGear {
public:
    struct Shape {
        float speedLimit;
        vek::vector4 half;
        float bound;          // 0: the ground default
        int teeth;
        vek::Box toothBox;
        float step;           // degrees between teeth
        float pushFactor;
        float decay;
        const char* sound;    // null: silent
        float threshold;
    };

    void setGroup(int32_t g) override;
    void onUpdate(UpdateMessage* m) override;

    int getToothCount() const { return static_cast<int>(teeth_.size()); }
    GearParts* getTooth(int i) const { return teeth_[i]; }
    LoopCue* getCue() const { return cue_.get(); }

protected:
    explicit TeethGear(const Shape& s);
    // Tooth k at the k-th step, a child in the gear's group.
    void addTooth(GearParts* t);

    std::vector<GearParts*> teeth_;

private:
    const Shape& shape_;
    std::unique_ptr<LoopCue> cue_;
};

class SmallGear : public TeethGear {
public:
    SmallGear();
};

class LargeGear : public TeethGear {
public:
    LargeGear();
};

// Three teeth, each with a laser amplifier at its tip.
class LaserGear : public TeethGear {
public:
    // The amplifiers' delay.
    explicit LaserGear(int32_t delay);
    void setGroup(int32_t g) override;
    void onUpdate(UpdateMessage* m) override;
    // Null once it is gone.
    LaserAmp* getAmp(int i) const { return amps_[i]; }

private:
    LaserAmp* amps_[3] = {nullptr, nullptr, nullptr};
};

class SmallGear_Fillter : public TeethGear {
public:
    SmallGear_Fillter();
    void setSide(bool side);
};

class SmallGear_PressTypeB : public TeethGear {
public:
    // The flag belongs to the parent sub-press.
    explicit SmallGear_PressTypeB(const bool* lock);
    void setSide(bool side);
    // Locked also once the owner of the flag is gone.
    bool isLocked();

private:
    const bool* lock_;
};

} // namespace strivalon
