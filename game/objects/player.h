#pragma once
// The player's ship: a spinning cube steered by its input controller; it
// fires a laser, locks on and releases homing rays, and stores charge that it
// releases as a push wave.
#include <cstdint>
#include <map>
#include <utility>
#include <string>

#include "game/frame/input/input.h"
#include "game/frame/sound/sound.h"
#include "game/objects/box.h"
#include "game/objects/controler.h"
#include "game/objects/damage.h"
#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "game/objects/spin.h"
#include "vek/collision.h"
#include "vek/light.h"

namespace strivalon {

typedef SpinningCube<HaveSpinAttrib2<Box<HaveControler<HavePosition<Breakable<IPlayer>>>>>> PlayerBase;

class Player : public PlayerBase {
public:
    Player(int32_t index, const std::string& name, RefPtr<IControler> controler);
    ~Player() override;

    // IPlayer
    vek::vector4* getDirection() override { return &direction_; }
    int32_t getChargeLevel() override { return level_; }
    float getCharge() override { return charge_; }
    void setCharge(float charge) override;
    void setInvincible(int32_t frames) override { invincible_ = frames; }
    void setContinueCount(int32_t count) override;
    float getLife() override { return PlayerBase::getLife(); }
    void setPosition(const vek::vector4& p) override { PlayerBase::setPosition(p); }
    void setLife(float life) override;

    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getDrawPriority() override { return 9.0f; }
    void sync() override;
    void onUpdate(UpdateMessage* m) override;
    void onDamage(DamageMessage* m) override;
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void draw() override;

    void drawGauges();
    void drawNamePlate();

    // Whether the maximum life grew.
    bool setMaxLife(float x);
    float getMaxLife() const { return maxLife_; }
    float getBaseMaxLife() const { return baseMaxLife_; }
    float getChargePerLevel() const { return chargePerLevel_; }
    float getMoveStep() const { return moveStep_; }
    int32_t getInvincible() const { return invincible_; }
    int32_t getIndex() const { return index_; }
    const std::string& getName() const { return name_; }
    const vek::vector4& getGlowColor() const { return glow_; }
    const vek::vector4& getGaugeColor() const { return gauge_; }
    // The damage vignette of the ship shown on this machine (null otherwise).
    class DamageFlash* getDamageFlash() const;
    const vek::Light& getLight() const { return light_; }
    // While set, the ship ignores the controls.
    void setInputLock(bool on) { inputLock_ = on; }
    bool isInputLocked() const { return inputLock_; }

    // The actions the control types call.
    virtual void turnToward(const vek::vector4& target);
    virtual void faceToward(const vek::vector4& target);
    virtual void startLaser();
    virtual void stopLaser();
    virtual void lockOn();
    virtual void fireRays();
    virtual void releaseCharge();
    bool isFiring() const { return laser_ != nullptr; }
    // Locked targets by serial, with their markers.
    const std::map<int32_t, std::pair<GameObject*, class LockOnMarker*>>& getLocks() const { return locks_; }
    class GLaser* getLaser() const { return laser_; }
    int32_t getLockCoolDown() const { return lockCoolDown_; }

    // Counter of button n: frames held (0 or more), minus frames since release.
    void countButton(int n, bool held);
    int16_t buttonCounter(int n) const { return buttons_[n]; }
    // Both held, pressed within 4 frames of each other.
    bool chord(int a, int b) const;
    bool chordLatch = false;
    int32_t turnHold = 0;

    // The facing of the last ship destroyed (a new ship starts with it).
    static vek::vector4& lastDirection();

private:
    int32_t index_;
    std::string name_;
    std::map<int32_t, std::pair<GameObject*, class LockOnMarker*>> locks_;
    class GLaser* laser_ = nullptr;   // the laser being fired (the Game owns it)
    XactCueHandle laserSound_;
    int32_t frame_ = 0;
    int32_t invincible_ = 300;
    int32_t lockCoolDown_ = 0;
    bool inputLock_ = false;
    float moveStep_ = 3.0f;
    float damageSum_ = 0.0f;
    float charge_ = 0.0f;
    int32_t level_ = 0;
    float chargePerLevel_ = 100.0f;
    vek::vector4 direction_{1, 0, 0, 1};
    vek::vector4 glow_{1, 1, 1, 1};
    vek::vector4 gauge_{1, 1, 1, 0};
    vek::vector4 chargeColor_{1, 1, 1, 0};
    vek::Light light_;
    int32_t flashSerial_ = 0;   // the damage flash, looked up by serial
    float lifeGain_ = 0.0f, maxLife_ = 0.0f, baseMaxLife_ = 0.0f;
    int16_t buttons_[4] = {-1, -1, -1, -1};
    vek::SimplePointCollisionModel model_;
};

// The colour of a charge level 0..3.
vek::vector4 getChargeColor(int32_t level);

// Makes the ship of an input session with its input controller.
IPlayer* createShip(int32_t index, const std::string& name, const RefPtr<InputStream>& stream);

} // namespace strivalon
