#pragma once
// Stage 4: a walled maze scrolled past the player, with gears to turn and
// elevators to move; then a straight descent under falling blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/carrier.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/gears.h"
#include "game/enemies/hatches.h"
#include "game/enemies/heavy.h"
#include "game/enemies/laserturret.h"
#include "game/stages/heavy_turns.h"
#include "game/stages/pillerblock.h"
#include "game/stages/scrolled_actor.h"
#include "game/stages/stage.h"
#include "game/stages/stage4/elevators.h"

namespace strivalon {
namespace stage4 {

extern StageRandom random;

// A scrolled actor of the scenes: made at a position, it follows the scroll
// each update before its program runs, and counts its program's runs.
class SceneActor : public ScrolledActor {
public:
    explicit SceneActor(const vek::vector4& p) { setPosition(p); }
    void onUpdate(UpdateMessage* m) override;

protected:
    void killSelf();
    int32_t count_ = 0;
};

// Flies distance / 2 frames at 2 a frame, turns a quarter turn over 20
// frames (the other way when mirrored), flies 700 units and is removed.
class Fighter_Turns1 : public Fighter_Controler {
public:
    Fighter_Turns1(float distance, bool mirror);
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    int32_t getCount() const { return count_; }
    const TurnProgram& getProgram() const { return program_; }

private:
    TurnProgram program_;
    vek::vector4 startDirection_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t count_ = 0;
};

// Opens after its delay and launches a Fighter_Turns1 every `interval`
// frames from 50 to 1350; closes at 1400.
class Hatch_GenFighterT1 : public Hatch_Controler {
public:
    Hatch_GenFighterT1(float distance, bool mirror, int32_t delay, int32_t interval)
        : distance_(distance), mirror_(mirror), delay_(delay), interval_(interval) {}
    void onUpdate(UpdateMessage* m) override;
    virtual void launch();

private:
    float distance_;
    bool mirror_;
    int32_t delay_;
    int32_t interval_;
};

// One row of a layout: an object at (x, y) (plus the layout's offset for
// everything but what is mounted on a ground), v its box corners or, for
// mounted things, its direction in v[0], v[1]; p its values; ref the rows
// (from 1) it names.
struct Row {
    enum Kind {
        GROUND, GROUND_IN_GROUP, DYNAMIC_GROUND, PILLAR, SMALL_GEAR, LARGE_GEAR, LASER_GEAR,
        SMALL_HATCH, BOLT_HATCH, LASER_HATCH, LARGE_HATCH, T1_HATCH, SHELL_HATCH, TURRET,
        DESTROY_LINK, CUSTOM
    } kind;
    float x, y;
    float v[6];
    int32_t p[4];
    int32_t ref[6];
};

class Scene : public SceneBase {
public:
    virtual StaticGround* spawnGround(const vek::vector4& p, const vek::Box& box);
    virtual SmallHatch* spawnSmallHatch(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                        RefPtr<IControler> c);
    virtual LargeHatch* spawnLargeHatch(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                        RefPtr<IControler> c);
    virtual LaserTurret* spawnLaserTurret(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                          int32_t delay);
    virtual SmallGear* spawnSmallGear(const vek::vector4& p);
    virtual LargeGear* spawnLargeGear(const vek::vector4& p);
    virtual LaserGear* spawnLaserGear(const vek::vector4& p, int32_t value);
    virtual MediumBlock* spawnMediumBlock(const vek::vector4& p);

    // The objects the last layout made, by row (from 1).
    GameObject* getBuilt(size_t key) const { return key >= 1 && key <= built_.size() ? built_[key - 1] : nullptr; }
    size_t getBuiltCount() const { return built_.size(); }

protected:
    // Builds the rows in order; CUSTOM rows go to custom().
    void build(const Row* rows, size_t n, const vek::vector4& offset);
    virtual GameObject* custom(const Row&, const vek::vector4&) { return nullptr; }
    // A layout's offset: the scroll position for the levels built by it.
    GameObject* ref(const Row& r, int i) const { return getBuilt(static_cast<size_t>(r.ref[i])); }

    std::vector<GameObject*> built_;
};

// Builds its terrain at once and measures how far the world has scrolled.
class LeftScrollScene : public Scene {
public:
    LeftScrollScene();
    StaticGround* spawnGround(const vek::vector4& p, const vek::Box& box) override;
    LaserTurret* spawnLaserTurret(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                  int32_t delay) override;
    const vek::vector4& getScrollPosition() const { return scrollPosition_; }
    int32_t getState() const { return state_; }
    Elevator* getElevator(int i) const { return i >= 0 && i < 3 ? elevators_[i] : nullptr; }

protected:
    // Adds the scroll step to the scroll position.
    void measure();
    // An arrow on an object the scene reaches through an elevator; none when it is gone.
    void arrowOn(GameObject* o, float dx, float dy, float angle, uint32_t lifetime);

    vek::vector4 scrollPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t state_ = 0;
    Elevator* elevators_[3] = {};
};

// The maze's gate: a lifted block, fighter hatches, laser hatches with Zab
// bursts behind them; ends at frame 2839.
class Scene1 : public LeftScrollScene {
public:
    // Fighter columns, two heavy fighters, an arrow.
    class Act1 : public SceneActor {
    public:
        using SceneActor::SceneActor;
        void onUpdate(UpdateMessage* m) override;
    };
    // Zab pairs once all four hatches are gone.
    class Act2 : public SceneActor {
    public:
        Act2(const vek::vector4& p, GameObject* a, GameObject* b, GameObject* c, GameObject* d)
            : SceneActor(p), watched_{a, b, c, d} {}
        void onUpdate(UpdateMessage* m) override;

    private:
        GameObject* watched_[4];
    };
    // Six Zabs in a corner once its hatch is gone.
    class Act3 : public SceneActor {
    public:
        Act3(const vek::vector4& p, GameObject* hatch, bool mirrorX, bool mirrorY)
            : SceneActor(p), hatch_(hatch), mirrorX_(mirrorX), mirrorY_(mirrorY) {}
        void onUpdate(UpdateMessage* m) override;

    private:
        GameObject* hatch_;
        bool mirrorX_, mirrorY_;
    };
    // The gear's angle lifts the ground by up to 100.
    class Linkage1 : public Linkage {
    public:
        Linkage1(IGear* gear, GameObject* ground);
        void link() override;
        void unlink() override {}
        Layer* getLift() const { return lift_; }

    private:
        IGear* gear_;
        Layer* lift_;
    };

    Scene1();
    void progress(int32_t frame) override;

protected:
    GameObject* custom(const Row& r, const vek::vector4& p) override;
};

// Two elevators, two lifting shutters, laser-gear gates; ends at 2600.
class Scene2 : public LeftScrollScene {
public:
    // Eighteen Zabs after its delay.
    class Act1 : public SceneActor {
    public:
        using SceneActor::SceneActor;
        void onUpdate(UpdateMessage* m) override;

    private:
        int32_t delay_ = 1200;
    };
    // Lowers (or raises) a ground by 200 after its delay and wakes its hatches.
    class Act2 : public Actor {
    public:
        Act2(GameObject* ground, SmallHatch* small, LargeHatch* large, int32_t delay, bool down);
        void onUpdate(UpdateMessage* m) override;
        Layer* getLift() const { return lift_; }

    private:
        Layer* lift_;
        GameObject* ground_;
        SmallHatch* small_;
        LargeHatch* large_;
        int32_t delay_;
        bool down_;
        int32_t count_ = 0;
    };
    // A gate: a ground whose box edge follows a laser gear turned from 0 to -500.
    class GateLinkage : public Linkage {
    public:
        GateLinkage(IGear* gear, Ground* ground);
        void unlink() override {}

    protected:
        IGear* gear_;
        Ground* ground_;
    };
    // The gate's lower edge follows the gear.
    class Linkage1 : public GateLinkage {
    public:
        using GateLinkage::GateLinkage;
        void link() override;
    };
    // The gate's upper edge follows the gear.
    class Linkage2 : public GateLinkage {
    public:
        using GateLinkage::GateLinkage;
        void link() override;
    };

    Scene2();
    void progress(int32_t frame) override;

protected:
    GameObject* custom(const Row& r, const vek::vector4& p) override;
};

// The maze again, then the horizontal scroll fades into a descent and a
// second layout is built above; ends when the world has sunk 1800.
class Scene3 : public LeftScrollScene {
public:
    // Rush Zabs once the watched object is gone; kind 1 to 4.
    class GenZab : public SceneActor {
    public:
        GenZab(const vek::vector4& p, int kind, GameObject* watched)
            : SceneActor(p), kind_(kind), watched_(watched) {}
        void onUpdate(UpdateMessage* m) override;

    private:
        int kind_;
        GameObject* watched_;
        int step_ = 0;
    };
    // Wakes the reserve hatches and drops the ground once its guards are gone.
    class Act3 : public Actor {
    public:
        Act3(GameObject* r1, GameObject* r2, GameObject* g1, GameObject* g2, GameObject* g3, GameObject* ground)
            : reserves_{r1, r2}, guards_{g1, g2, g3}, ground_(ground) {}
        void onUpdate(UpdateMessage* m) override;

    private:
        GameObject* reserves_[2];
        GameObject* guards_[3];
        GameObject* ground_;
    };
    // Two missile eggs, each made again when lost.
    class GenEgg : public SceneActor {
    public:
        using SceneActor::SceneActor;
        void onUpdate(UpdateMessage* m) override;
        Egg* getEgg(int i) const { return i >= 0 && i < 2 ? eggs_[i] : nullptr; }

    private:
        int32_t delay_ = 3500;
        Egg* eggs_[2] = {};
    };
    // A turning heavy fighter every 270 frames.
    class GenHeavyFighter : public SceneActor {
    public:
        using SceneActor::SceneActor;
        void onUpdate(UpdateMessage* m) override;

    private:
        int32_t delay_ = 1100;
    };
    // Right 300, a quarter turn up, 400, on round to face left, 300; removed at 680.
    class HeavyFighter_Turns1 : public HeavyFighter_Turns {
    public:
        HeavyFighter_Turns1();
    };

    Scene3();
    void progress(int32_t frame) override;
    virtual PillerBlock* spawnPillerBlock(const vek::vector4& p, const vek::Box& box, float life);
    virtual DynamicGround* spawnDynamicGround(const vek::vector4& p, const vek::Box& box);

protected:
    GameObject* custom(const Row& r, const vek::vector4& p) override;
};

// The descent: falling blocks, a carrier or a turtle sliding in on each side,
// the next 150 frames after a loss; ends at 2749.
class Scene4 : public Scene {
public:
    Scene4();
    void progress(int32_t frame) override;
    const vek::vector4& getScrollPosition() const { return scrollPosition_; }
    GameObject* getShip(int side) const { return side >= 0 && side < 2 ? ships_[side] : nullptr; }
    int32_t getPause(int side) const { return side >= 0 && side < 2 ? pauses_[side] : 0; }
    int32_t getCount(int side) const { return side >= 0 && side < 2 ? counts_[side] : 0; }

private:
    vek::vector4 scrollPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    GameObject* ships_[2] = {};
    int32_t pauses_[2] = {};
    int32_t counts_[2] = {};
};

// The kit's fighter and egg for the actors.
Fighter* spawnStraightFighter(const vek::vector4& p, const vek::vector4& d);
Egg* spawnMissileEgg(const vek::vector4& p);

} // namespace stage4
} // namespace strivalon
