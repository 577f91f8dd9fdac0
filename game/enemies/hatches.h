#pragma once
// Launch bays on terrain or carriers: a frame of seven boxes with a sliding
// lid around a destroyable core, and the programs that open the lid, launch
// enemies or fire a laser, and close it again.
#include <cstdint>

#include "game/enemies/common.h"
#include "game/objects/box.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class Laser;

class HatchBase : public HaveDirection<ChildEnemy> {
    typedef HaveDirection<ChildEnemy> Base;

public:
    // Bound checks only when the hatch has no parent (a child follows its parent).
    void checkBound() override;
    void draw() override;
    void drawBox() override;
    void onUpdate(UpdateMessage* m) override;

    void open();
    void close();
    bool isOpen() const { return open_; }
    bool isLidMoving() const { return lidMotion_ != nullptr; }
    float getLidHeight() const { return lidZ_; }

protected:
    struct Shape {
        float life, credit;
        vek::Box box;
        vek::Box models[7];
        int32_t lidFrames;
    };
    HatchBase(RefPtr<IControler> controler, const Shape& shape);

private:
    void opening();
    void closing();

    BoxVertex models_[7][24] = {};
    int32_t lidFrames_;
    float lidZ_ = 0.0f;
    void (HatchBase::*lidMotion_)() = nullptr;
    int32_t lidCount_ = 0;
    bool open_ = false;
    int32_t flash_ = 0;
};

class SmallHatch : public HatchBase {
public:
    explicit SmallHatch(RefPtr<IControler> controler = RefPtr<IControler>());
    // A ground destroys it; other solids bump it by 0.2.
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
};

class LargeHatch : public HatchBase {
public:
    explicit LargeHatch(RefPtr<IControler> controler = RefPtr<IControler>());
    // A ground deals 3; other solids bump it by 0.1.
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
};

class Hatch_Controler : public MountedControler<HatchBase> {
public:
    int32_t getCount() const { return count_; }

protected:
    // The launch rule: the new enemy goes under the first layer above the
    // hatch, at the hatch's centre in that layer's coordinates, into the
    // hatch's group. Returns the layer.
    template <class E>
    ILayer* place(E* e) {
        HatchBase* h = getObject();
        ILayer* l = launchLayer(h);
        e->setParent(l);
        e->setPosition(vek::matrix44::transform(l->getInverseMatrix(), h->getCenter()));
        e->setGroup(h->getGroup());
        return l;
    }
    // The hatch's direction turned into the layer's coordinates.
    vek::vector4 launchDirection(ILayer* l);
    // place, heading along launchDirection.
    template <class E>
    void placeHeaded(E* e) {
        e->setDirection(launchDirection(place(e)));
    }

    int32_t count_ = 0;
};

// Open 50 frames before each launch, launch every period + 1 frames, close
// 61 frames after the launch.
class Hatch_GenEnemy : public Hatch_Controler {
public:
    Hatch_GenEnemy(bool follow, int32_t delay) : delay_(delay), follow_(follow) {}
    void onUpdate(UpdateMessage* m) override;
    virtual void launch() = 0;
    int32_t getPeriod() const { return period_; }

protected:
    int32_t period_ = 300;
    int32_t delay_;
    bool follow_;
};

// Rushing fighters.
class Hatch_GenRushFighter : public Hatch_GenEnemy {
public:
    using Hatch_GenEnemy::Hatch_GenEnemy;
    void launch() override;
};

// Shells that launch a burst missile.
class Hatch_GenMissileShell : public Hatch_GenEnemy {
public:
    using Hatch_GenEnemy::Hatch_GenEnemy;
    // With a period of its own (the stages' form).
    Hatch_GenMissileShell(int32_t period, int32_t delay, bool follow) : Hatch_GenEnemy(follow, delay) {
        period_ = period;
    }
    void launch() override;
};

// 19 bolts, one every 30 frames from frame 60 to 600; once.
class Hatch_Bolt : public Hatch_Controler {
public:
    explicit Hatch_Bolt(int32_t delay) : delay_(delay) {}
    void onUpdate(UpdateMessage* m) override;
    virtual class Bolt* launch();

protected:
    int32_t delay_;
};

// The same with straight bolts, silently.
class Hatch_Bolt2 : public Hatch_Bolt {
public:
    using Hatch_Bolt::Hatch_Bolt;
    Bolt* launch() override;
};

// Five mini burst mines, one every 120 frames up to frame 600; once.
class Hatch_MiniMine : public Hatch_Controler {
public:
    explicit Hatch_MiniMine(int32_t delay) : delay_(delay) {}
    void onUpdate(UpdateMessage* m) override;

private:
    int32_t delay_;
};

// Opens and fires one wide laser 50 frames later.
class Hatch_Laser : public Hatch_Controler {
public:
    explicit Hatch_Laser(int32_t delay) : delay_(delay) {}
    void onUpdate(UpdateMessage* m) override;
    // The beam fired (null before); not dereferenced here.
    Laser* getLaser() const { return laser_; }

private:
    int32_t delay_;
    Laser* laser_ = nullptr;
};

// The wide laser of the hatches and turrets: owned by and hanging under `owner`.
Laser* fireMountedLaser(GameObject* owner);

} // namespace strivalon
