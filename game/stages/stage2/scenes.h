#pragma once
// Stage 2: a field of falling terrain. Scene1 is a short open fight around a
// resting ground; Scene2 a long maze run whose scroll turns phase by phase
// while walls of falling blocks and grounds rain in the way it goes.
#include <cstdint>

#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/fighter.h"
#include "game/enemies/hatches.h"
#include "game/stages/scrolled_actor.h"
#include "game/stages/stage.h"
#include "game/stages/stage2/grounds.h"
#include "vek/box.h"
#include "vek/vector.h"

namespace strivalon {
namespace stage2 {

extern StageRandom random;

// A box of half-size (a, b, c).
vek::Box halfBox(float a, float b, float c);

class Scene : public SceneBase {
public:
    virtual LGround* spawnLGround(const vek::vector4& p, const vek::Box& box);
};

// Blocks from above, fighter rows, a heavy fighter and shells from the left
// around a resting ground; ends at frame 900.
class Scene1 : public Scene {
public:
    void progress(int32_t frame) override;
    virtual MediumBlock* spawnMediumBlock(const vek::vector4& p);
    virtual LargeBlock* spawnLargeBlock(const vek::vector4& p);
};

// Falling pieces; d is normalised. Each made piece goes to the kit's spawn recorder.
FallGround* spawnFallGround(const vek::vector4& dir, const vek::vector4& p, const vek::Box& box, float speed);
FallGround* spawnDeepFallGround(const vek::vector4& p, const vek::vector4& dir);
MiniFallBlock* spawnMiniFallBlock(const vek::vector4& dir, const vek::vector4& p);
MiniFallGround* spawnMiniFallGround(const vek::vector4& dir, const vek::vector4& p);

// The maze run in nine phases; ends at scene frame 9379.
class Scene2 : public Scene {
public:
    // Watches a turtle; 60 frames after it is gone, three shells from where
    // it was. Gone itself once it has scrolled past x = -300.
    class Action1 : public ScrolledActor {
    public:
        Action1(const vek::vector4& direction, Turtle* turtle);
        void onUpdate(UpdateMessage* m) override;
        bool watching() const { return turtleSerial_ != 0; }
        int32_t getCount() const { return count_; }

    private:
        int32_t count_ = 0;
        vek::vector4 direction_;
        int32_t turtleSerial_;
    };
    // A straight fighter from the left every 100 frames; gone after 2500.
    class Action2 : public Actor {
    public:
        void onUpdate(UpdateMessage* m) override;

    private:
        int32_t count_ = 0;
    };

    Scene2();
    void progress(int32_t frame) override;
    // 1 to 9 while the scene runs.
    int32_t getPhase() const;
    int32_t getPhaseCount() const { return phaseCount_; }
    const vek::vector4& getScrollSum() const { return scrollSum_; }

private:
    typedef void (Scene2::*Phase)();
    void next(Phase p);
    void phase1();
    void phase2();
    void phase3();
    void phase4();
    void phase5();
    void phase6();
    void phase7();
    void phase8();
    void phase9();

    vek::vector4 scrollSum_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t phaseCount_ = 0;
    Phase phase_;
    LGround* anchorGround_ = nullptr;
    int32_t anchorSerial_ = 0;
};

} // namespace stage2
} // namespace strivalon
