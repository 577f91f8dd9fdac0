#pragma once
// The laser amplifier: a small ground piece on a gear tooth or a craft's arm
// that charges for a while and then fires one beam along its facing.
#include <cstdint>

#include "game/objects/enemy.h"
#include "vek/vector.h"

namespace strivalon {

class Laser;

// The gears' material (also the amplifier's and the gimmick blocks').
void setGearMaterial();

class LaserAmp : public ChildGround {
public:
    // Box (0,-15,-15)..(15,15,15), facing +x; the owner parents and places it.
    explicit LaserAmp(int32_t delay);

    void draw() override;
    void onUpdate(UpdateMessage* m) override;
    // Hits go on to the parent (the tooth or arm it sits on).
    void onCollide(CollideMessage* m) override;
    void setMaterial() override;

    void setDelay(int32_t d) { delay_ = d; }
    int32_t getDelay() const { return delay_; }
    int32_t getCharge() const { return charge_; }
    const vek::vector4& getEmission() const { return emission_; }
    // The beam while it lives (null before it fires and after it is gone).
    Laser* getLaser() const { return laser_; }
    bool hasFired() const { return fired_; }

private:
    int32_t charge_ = 0;
    int32_t delay_;
    vek::vector4 emission_{0.0f, 0.0f, 0.0f, 1.0f};
    Laser* laser_ = nullptr;
    int32_t laserSerial_ = 0;
    bool fired_ = false;
};

} // namespace strivalon
