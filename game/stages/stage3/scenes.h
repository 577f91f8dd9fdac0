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
#include "game/stages/heavy_turns.h"
#include "game/stages/pillerblock.h"
#include "game/stages/stage04/scenes.h"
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

// The shaft scrolls left through four chunks built by distance while heavy
// fighters turn through it and straight fighters come down; the scroll
// stops, the layer turns a quarter turn clockwise and the scene ends at 4000.
class Scene3 : public Scene {
public:
    // Down, right, down; and down, right, down, right: stage04's programs.
    typedef stage04::SceneEx::HeavyFighter_Turns1 HeavyFighter_Turns1;
    typedef stage04::SceneEx::HeavyFighter_Turns2 HeavyFighter_Turns2;
    // Up, right, up, right with clockwise turns; killed at 1195.
    class HeavyFighter_Turns3 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns3();
    };
    // Down, then right, slowly; killed at 1223.
    class HeavyFighter_Turns4 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns4();
    };
    // Up 148 units, a quarter turn to the left, 700 units left; mirrored in
    // y (down first, turning clockwise) when `mirror` is set. Killed at 445.
    class Fighter_Turns1 : public Fighter_Controler {
    public:
        explicit Fighter_Turns1(bool mirror) : mirror_(mirror) {}
        void onConstruct(ConstructMessage* m) override;
        void onUpdate(UpdateMessage* m) override;
        // Every heading it gives passes through here.
        void setDirection(const vek::vector4& d) override;
        bool isMirrored() const { return mirror_; }
        int32_t getCount() const { return count_; }

    private:
        int32_t count_ = 0;
        vek::vector4 startDirection_{0.0f, 0.0f, 0.0f, 1.0f};
        bool mirror_;
    };
    // Opens after 10 frames and launches sixteen Fighter_Turns1, one every 80
    // frames; closes at 1400.
    class Hatch_GenFighterT1 : public Hatch_Controler {
    public:
        explicit Hatch_GenFighterT1(bool mirror) : mirror_(mirror) {}
        void onUpdate(UpdateMessage* m) override;
        virtual void launch();

    private:
        bool mirror_;
        int32_t delay_ = 10;
    };

    Scene3();
    void progress(int32_t frame) override;
    static LargeHatch* spawnHatchFighterT1(GameObject* ground, const vek::vector4& q, const vek::vector4& d,
                                           bool mirror);
    int32_t getChunk() const { return chunk_; }
    const vek::vector4& getScrollSum() const { return scrollSum_; }
    const vek::vector4& getChunkSum() const { return chunkSum_; }
    HeavyFighter* getHeavy(int i) const { return i >= 0 && i < 3 ? heavies_[i] : nullptr; }
    Egg* getEgg(int i) const { return i >= 0 && i < 2 ? eggs_[i] : nullptr; }

private:
    HeavyFighter* spawnHeavy(HeavyFighter_Controler* c, float x, float y);

    int32_t chunk_ = 0;
    vek::vector4 scrollSum_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 chunkSum_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 scrollSpeed_{-0.6f, 0.0f, 0.0f, 1.0f};
    HeavyFighter* heavies_[3] = {};
    Egg* eggs_[2] = {};
};

// The climb again through three chunks of walls with laser and rush
// hatches, a heavy fighter straight down every 300 frames; ends at 5000.
class Scene4 : public Scene {
public:
    // Straight down at 1.5 a frame; killed at 1200.
    class HeavyFighter_Straight : public HeavyFighter_Turns {
    public:
        HeavyFighter_Straight();
    };

    Scene4();
    void progress(int32_t frame) override;
    int32_t getChunk() const { return chunk_; }
    const vek::vector4& getScrollSum() const { return scrollSum_; }
    Egg* getEgg(int i) const { return i >= 0 && i < 3 ? eggs_[i] : nullptr; }

private:
    vek::vector4 scrollSum_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 scrollSpeed_{0.0f, 0.45f, 0.0f, 1.0f};
    int32_t chunk_ = 0;
    Egg* eggs_[3] = {};
};

} // namespace stage3
} // namespace strivalon
