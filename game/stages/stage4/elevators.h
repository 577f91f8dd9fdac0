#pragma once
// Stage 4's mechanism: elevators, frames of four bars on a carrier that small
// gears move, and linkages, which watch two objects and act when one goes.
#include "game/enemies/blocks.h"
#include "game/enemies/gears.h"
#include "game/objects/layer.h"

namespace strivalon {
namespace stage4 {

// A scrolled frame of four bars on an inner carrier layer; removes itself
// when the carrier is gone or its world position leaves the bound box.
class Elevator : public ScrolledLayer {
public:
    // A bar: hands every hit on to the elevator.
    class Parts : public ChildGround {
    public:
        Parts();
        void onCollide(CollideMessage* m) override;
    };

    Elevator();
    void checkBound() override;
    void onUpdate(UpdateMessage* m) override;

    Layer* getCarrier() const { return carrier_; }
    Parts* getPart(int i) const { return i >= 0 && i < 4 ? parts_[i] : nullptr; }
    int32_t getElevatorGroup() const { return group_; }

protected:
    // A small gear on the carrier, in the elevator's group.
    SmallGear* addGear(float x, float y, int32_t mode);
    // The feedback of a hit into one gear's spin: e is the contact normal's
    // component along the gear's way, signed; step the change.
    static void feedBack(IGear* gear, float e, float step, GameObject* other);
    // Whether a hit by `other` turns the gears: solids, no fragments.
    static bool turnsGears(GameObject* other);

    Layer* carrier_ = nullptr;

private:
    Parts* parts_[4] = {};
    int32_t group_ = 0;
};

// One gear lifts the carrier by a tenth of its angle.
class VElevator : public Elevator {
public:
    VElevator();
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    SmallGear* getGear() const { return gear_; }

private:
    SmallGear* gear_ = nullptr;
};

// The vertical gear lifts the carrier, the horizontal one shifts it left.
class VHElevator : public Elevator {
public:
    VHElevator();
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    SmallGear* getVerticalGear() const { return vertical_; }
    SmallGear* getHorizontalGear() const { return horizontal_; }

private:
    SmallGear* vertical_ = nullptr;
    SmallGear* horizontal_ = nullptr;
};

// Watches two objects: link every frame while both live, unlink once on the
// frame one of them is gone, then the linkage removes itself.
class Linkage : public Actor {
public:
    Linkage(GameObject* first, GameObject* second) : first_(first), second_(second) {}
    void onUpdate(UpdateMessage* m) override;
    virtual void link() = 0;
    virtual void unlink() = 0;
    GameObject* getFirst() const { return first_; }
    GameObject* getSecond() const { return second_; }

protected:
    GameObject* first_;
    GameObject* second_;
};

// Destroys the second object when the first goes (a block under its hatch).
class DestroyLinkage : public Linkage {
public:
    using Linkage::Linkage;
    void link() override {}
    void unlink() override;
};

} // namespace stage4
} // namespace strivalon
