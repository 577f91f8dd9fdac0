#pragma once
// Stage 1: an open flight. Its three scenes send fighters, shells, spinning
// blocks and carriers in from the right.
#include <cstdint>

#include "game/enemies/blocks.h"
#include "game/enemies/carrier.h"
#include "game/enemies/fighter.h"
#include "game/enemies/shell.h"
#include "game/objects/enemy.h"
#include "game/objects/spin.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage1 {

extern StageRandom random;

// A bar that turns 0.7 degrees a frame in the play plane and drifts 0.8 left.
class LongBlock : public HaveSpinAttrib<Enemy> {
    typedef HaveSpinAttrib<Enemy> Base;

public:
    LongBlock();
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
};

// The spawn operations of the stage's scenes. Each gives the new object the
// scene bound box; the blocks take their draws from the stage source.
class Scene : public SceneBase {
public:
    virtual Fighter* spawnFighterStraight(const vek::vector4& p);
    virtual Shell* spawnShellBlaster(const vek::vector4& p);
    virtual LongBlock* spawnLongBlock(const vek::vector4& p);
    virtual MediumBlock* spawnMediumBlock(const vek::vector4& p);
    virtual LargeBlock* spawnLargeBlock(const vek::vector4& p);
    virtual LargeCarrier* spawnLargeCarrier(const vek::vector4& p);
};

// Three straight fighters of the scene at p, p + (100, -50) and p + (100, 50).
void spawnFighterTrio(Scene& scene, const vek::vector4& p);

// Fighter rows, block sprays and shells; ends at frame 3120.
class Scene1 : public Scene {
public:
    void progress(int32_t frame) override;
};

// Long blocks with shells at some waves, medium blocks; ends at frame 2700.
class Scene2 : public Scene {
public:
    void progress(int32_t frame) override;
    int32_t getWaveCount() const { return waveCount_; }

private:
    int32_t waveCount_ = 0;
};

// The carrier battle: each wave waits for the carriers before it or for its
// deadline; ends at frame 4800.
class Scene3 : public Scene {
public:
    void progress(int32_t frame) override;
    LargeCarrier* getCarrier(int i) const { return i >= 0 && i < 8 ? carriers_[i] : nullptr; }
    int32_t getWaveFlags() const { return waveFlags_; }

private:
    LargeCarrier* carriers_[8] = {};
    int32_t waveFlags_ = 0;
};

} // namespace stage1
} // namespace strivalon
