#pragma once
// The rolling wheel: it waits, rolls along +x crushing enemies, takes the
// player's impact pushes on its rim, and bursts once it has rolled its way.
#include <cstdint>
#include <memory>

#include "game/enemies/loopcue.h"
#include "game/objects/enemy.h"

namespace strivalon {

class SmallHatch;

class Wheel : public MoveGround {
public:
    enum { WAITING = 0, ROLLING = 1, BURSTING = 2, DONE = 3 };

    // Rims, arms and spokes: enemies and fragments that touch them take 1110.
    class PartsGround : public ChildGround {
    public:
        void onCollide(CollideMessage* m) override;
    };
    class PartsGround_ : public PartsGround {
    public:
        void setMaterial() override;
    };
    // A push rim: not parented, the wheel moves it; one player push a frame
    // turns the wheel, by the player's charge level.
    class PartsGround2 : public ChildGround {
    public:
        explicit PartsGround2(Wheel* wheel) : wheel_(wheel) {}
        void onUpdate(UpdateMessage* m) override;
        void onAccel(AccelMessage* m) override;
        // The wheel is going (it kills the rim too): the rim forgets it.
        void detach();
        int32_t getStoredLevel() const { return level_; }

    private:
        Wheel* wheel_;
        int32_t level_ = 0;
    };
    class PartsEnemy : public ChildEnemy {
    public:
        PartsEnemy();
    };

    Wheel();
    ~Wheel() override;
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    void onKill(KillMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void draw() override {}

    // The spawner's place: the position is made from it every frame.
    vek::vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t waitTime = 800;

    int32_t getPhase() const { return phase_; }
    float getSpinSpeed() const { return spin_; }
    float getRolled() const { return rolled_.x; }
    int32_t getImpacts() const { return impacts_; }
    PartsGround* getPiece(int i) const { return pieces_[i]; }
    PartsGround_* getSpoke(int i) const { return spokes_[i]; }
    PartsGround2* getRim(int i) const { return rims_[i]; }
    PartsEnemy* getBlock(int i) const { return blocks_[i]; }
    SmallHatch* getHatch(int i) const { return hatches_[i]; }
    LoopCue& getCue() { return cue_; }

private:
    void detachRims();
    // Draws of the wheel's own generator (not the Game's random source).
    uint32_t nextRandom();

    PartsGround* pieces_[16] = {};
    PartsGround_* spokes_[2] = {};
    PartsGround2* rims_[4] = {};
    PartsEnemy* blocks_[4] = {};
    SmallHatch* hatches_[4] = {};
    int32_t phase_ = WAITING, counter_ = 0, frame_ = 0, impacts_ = 0;
    vek::vector4 baseDirection_{1.0f, 0.0f, 0.0f, 0.0f};
    vek::vector4 rolled_{0.0f, 0.0f, 0.0f, 0.0f};
    float spin_ = 0.0f;
    vek::vector4 rolledDirection_{1.0f, 0.0f, 0.0f, 0.0f};
    vek::vector4 scroll_{0.0f, 0.0f, 0.0f, 0.0f};
    float rampA_ = 0.0f, rampB_ = 0.0f;
    bool pushed_ = false;
    uint32_t seed_ = 1;
    LoopCue cue_{"se032"};
};

} // namespace strivalon
