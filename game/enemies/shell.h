#pragma once
// The gun boat: a core with two side pods that slide open before it fires,
// each pod carrying a tip that hands its hits to the pod.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Shell : public HaveVelocity<HaveDirection<Enemy>> {
    typedef HaveVelocity<HaveDirection<Enemy>> Base;

public:
    class Parts : public ChildEnemy {
    public:
        void onCollide(CollideMessage* m) override;
    };
    typedef HaveMarunageAttrib<Parts> Tip;

    explicit Shell(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onCollide(CollideMessage* m) override;

    void openPods();
    void closePods();
    bool isPodMotion() const { return motion_ != nullptr; }

    Parts* getPod(int i) const { return pods_[i]; }
    Tip* getTip(int i) const { return tips_[i]; }
    int32_t getFrame() const { return frame_; }

private:
    void opening();
    void closing();

    Parts* pods_[2] = {nullptr, nullptr};
    Tip* tips_[2] = {nullptr, nullptr};
    int32_t frame_ = 0;
    void (Shell::*motion_)() = nullptr;
};

class Shell_Controler : public FlyingControler<Shell> {
public:
    virtual void openPods() { getObject()->openPods(); }
    virtual void closePods() { getObject()->closePods(); }
};

// Cruises in, slows down (with its pods open) at slowFrame, fires its
// blaster shots, closes and leaves fast at leaveFrame.
class Shell_Blaster : public Shell_Controler {
public:
    explicit Shell_Blaster(int32_t shots = 3, int32_t slowFrame = 250, int32_t leaveFrame = 550)
        : shots_(shots), slowFrame_(slowFrame), leaveFrame_(leaveFrame) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    int32_t getShotsLeft() const { return shots_; }

private:
    int32_t count_ = 0;
    int32_t shots_;
    int32_t slowFrame_, leaveFrame_;
};

// Comes out of a hatch, turns toward the player, launches one missile, turns
// away and dives out.
class Shell_Launcher : public Shell_Controler {
public:
    explicit Shell_Launcher(bool follow) : follow_(follow) {}
    // With an exit of its own length (the stages' form).
    Shell_Launcher(float distance, bool follow) : follow_(follow), distance_(distance) {}
    void onUpdate(UpdateMessage* m) override;
    virtual void launch() = 0;

    enum Phase { EXIT, AIM, LAUNCH, HOLD, TURN_AWAY, DIVE };
    Phase getPhase() const;

protected:
    // The missile at the shell's place and heading, in its group.
    void launchMissile(class Missile* missile);
    bool follow_;

private:
    void exitPhase();
    void aimPhase();
    void launchPhase();
    void holdPhase();
    void turnAwayPhase();
    void divePhase();

    int32_t count_ = 0;
    float distance_ = 100.0f;
    vek::vector4 turn_{0, 0, 0, 1};
    void (Shell_Launcher::*phase_)() = &Shell_Launcher::exitPhase;
};

class Shell_BurstMissile : public Shell_Launcher {
public:
    using Shell_Launcher::Shell_Launcher;
    void launch() override;
};

class Shell_GravityMissile : public Shell_Launcher {
public:
    using Shell_Launcher::Shell_Launcher;
    void launch() override;
};

} // namespace strivalon
