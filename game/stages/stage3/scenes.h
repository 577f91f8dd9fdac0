#pragma once
// Stage 3: a shaft with turns. Each scene hangs what it spawns under its own
// turning layer; at the end of a scene the scroll stops and the layer turns a
// quarter turn, so the next scene can scroll another way.
#include <cstddef>
#include <cstdint>

#include "game/enemies/blocks.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/hatches.h"
#include "game/enemies/heavy.h"
#include "game/objects/layer.h"
#include "game/stages/pillerblock.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage3 {

extern StageRandom random;

// One piece of a terrain chunk: a ground or pillar at (x, y) plus the chunk's
// offset where `rel` is set, or a hatch on the ground made just before it
// (x, y its place on the ground, dx, dy the way it faces, n its start delay).
struct ChunkRow {
    enum Kind { DYNAMIC, STATIC, COVER, PILLAR, COLUMN, BOLT, LASER, RUSH, FIGHTER_T1, FIGHTER_T1_MIRRORED } kind;
    bool rel;
    float x, y;
    float box[6];   // corners of a ground; dx, dy of a hatch in box[0], box[1]
    float n;        // a pillar's life, a hatch's delay
    int slot;       // a pillar's slot; -2 the floor; -1 none
};

// The scene base: its layer and its spawn operations. p and d are in the
// layer's coordinates for everything parented to it.
class Scene : public SceneBase {
public:
    Scene();
    void onKill(KillMessage* m) override;
    RotLayer* getLayer() const { return layer_; }

    virtual PillerBlock* spawnPillerBlock(const vek::vector4& p, const vek::Box& box, float life);
    virtual DynamicGround* spawnDynamicGround(const vek::vector4& p, const vek::Box& box);
    virtual StaticGround* spawnStaticGround(const vek::vector4& p, const vek::Box& box);
    virtual CoverGround* spawnCoverGround(const vek::vector4& p, const vek::Box& box);
    virtual Egg* spawnEggMine(const vek::vector4& p, const vek::vector4& d, bool follow);
    virtual Egg* spawnEggMissile(const vek::vector4& p, const vek::vector4& d, bool follow);
    virtual Fighter* spawnFighterStraight(const vek::vector4& p, const vek::vector4& d, float speed);
    // Not under the layer: a spinning block falling through the field.
    virtual MediumBlock* spawnMediumBlock(const vek::vector4& p);
    virtual LargeBlock* spawnLargeBlock(const vek::vector4& p);

    // Puts o under the layer.
    template <class T>
    T* parented(T* o) {
        o->setParent(findLayer(layer_));
        return o;
    }

    // Builds the rows in order; pillars go into their slots, the floor into `floor`.
    void buildChunk(const ChunkRow* rows, size_t n, const vek::vector4& offset, PillerBlock** pillars,
                    StaticGround** floor);

protected:
    // The layer's angle about z, in degrees.
    void turnLayer(float degrees) { layer_->setRotate(degrees); }
    // A kill message from no sender.
    void killObject(GameObject* o);

private:
    RotLayer* layer_;
};

Fighter* spawnFighterStraight2(Scene& scene, const vek::vector4& p, const vek::vector4& d);
HeavyFighter* spawnHeavyFighterPutMines(Scene& scene, const vek::vector4& p, const vek::vector4& d);
// Hatches fixed to a ground: q is on the ground box's face, d the way the lid faces.
SmallHatch* spawnHatchBolt(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay);
SmallHatch* spawnHatchLaser(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay);
LargeHatch* spawnHatchRushFighter(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay);

// The open opening: blocks, straight fighters and mines, then a ring of
// mines around two mine-laying heavy fighters while the layer turns 90
// degrees; ends at frame 2450.
class Scene1 : public Scene {
public:
    Scene1();
    void progress(int32_t frame) override;
    HeavyFighter* getHeavy(int i) const { return i == 0 ? heavyA_ : i == 1 ? heavyB_ : nullptr; }

private:
    HeavyFighter* heavyA_ = nullptr;
    HeavyFighter* heavyB_ = nullptr;
};

// The climb through three chunks of walls built by distance, pillars to
// break with arrows pointing at them; slows to a stop, turns 90 degrees and
// ends at frame 4900.
class Scene2 : public Scene {
public:
    Scene2();
    void progress(int32_t frame) override;
    int32_t getChunk() const { return chunk_; }
    const vek::vector4& getScrollSum() const { return scrollSum_; }
    PillerBlock* getPillar(int i) const { return i >= 0 && i < 10 ? pillars_[i] : nullptr; }
    Egg* getEgg(int i) const { return i >= 0 && i < 2 ? eggs_[i] : nullptr; }
    StaticGround* getFloor() const { return floorGround_; }

private:
    void events(int32_t f, float d);

    StaticGround* floorGround_ = nullptr;
    vek::vector4 scrollSum_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 scrollSpeed_{0.0f, 0.4f, 0.0f, 1.0f};
    int32_t chunk_ = 0;
    Egg* eggs_[2] = {};
    PillerBlock* pillars_[10] = {};
};

} // namespace stage3
} // namespace strivalon
