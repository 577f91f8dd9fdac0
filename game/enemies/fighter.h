#pragma once
// The small fighter: a core with two wings and two engine flames. Losing a
// wing ends its program; it then drifts and rolls toward the lost side.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Fighter : public HaveVelocity<HaveDirection<Enemy>> {
    typedef HaveVelocity<HaveDirection<Enemy>> Base;

public:
    class Parts : public ChildEnemy {
    public:
        void onCollide(CollideMessage* m) override;
    };

    explicit Fighter(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onCollide(CollideMessage* m) override;

    Parts* getPart(int i) const { return parts_[i]; }
    float getRoll() const { return roll_; }
    int32_t getBurnerCount() const { return burner_; }

private:
    Parts* parts_[2] = {nullptr, nullptr};
    int32_t burner_ = 0;
    float roll_ = 0.0f;
};

class Fighter_Controler : public FlyingControler<Fighter> {};

// Flies along its heading at a fixed speed.
class Fighter_Straight : public Fighter_Controler {
public:
    Fighter_Straight(float speed, bool follow) : speed_(speed), follow_(follow) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

protected:
    float speed_;
    bool follow_;
};

// The same, always moving with the scrolling ground.
class Fighter_Straight2 : public Fighter_Straight {
public:
    Fighter_Straight2(float speed, bool follow) : Fighter_Straight(speed, follow) {}
    void onUpdate(UpdateMessage* m) override;
};

// Leaves its hatch by the distance, turns toward the player for 40 frames,
// then dives at him.
class Fighter_Rush : public Fighter_Controler {
public:
    Fighter_Rush(float distance, bool follow) : distance_(distance), follow_(follow) {}
    void onUpdate(UpdateMessage* m) override;

    enum Phase { EXIT, TURN, DIVE };
    Phase getPhase() const;
    int32_t getCount() const { return count_; }

private:
    void exitPhase();
    void turnPhase();
    void divePhase();

    int32_t count_ = 0;
    float distance_;
    bool follow_;
    void (Fighter_Rush::*state_)() = &Fighter_Rush::exitPhase;
};

} // namespace strivalon
