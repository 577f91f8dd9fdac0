#pragma once
// Armoured ships: moving layers that carry destroyable armour pieces, a weak
// core or head, and invisible turrets (forts) that aim, charge and fire a
// laser. The Turtle is a flat ship with fourteen pieces and four forts; the
// FloatingTurret a head with two guns, one fort and a spinning ring.
#include <cstdint>

#include "game/objects/bound.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "game/objects/motion.h"

namespace strivalon {

class Laser;

class ArmorShip : public HaveBoxBound<HaveVelocity<HaveDirection<HaveControler<Layer>>>> {
    typedef HaveBoxBound<HaveVelocity<HaveDirection<HaveControler<Layer>>>> Base;

public:
    // The weak point: its pushes move the ship, grounds destroy it.
    class Core : public ChildEnemy {
    public:
        Core();
        void draw() override;
        void onDestroy(DestroyMessage* m) override;
        void onCollide(CollideMessage* m) override;
        void onAccel(AccelMessage* m) override;

    private:
        vek::vector4 emission_{0.2f, 0.2f, 1.0f, 1.0f};
    };

    // An armour piece: beams do not hurt it.
    class Parts : public HaveDirection<ChildEnemy> {
    public:
        void draw() override;
        void onDamage(DamageMessage* m) override;
        void onCollide(CollideMessage* m) override;

        void setEmissionColor(const vek::vector4& c) { emission_ = c; }
        const vek::vector4& getEmissionColor() const { return emission_; }

    protected:
        vek::vector4 ambient_{0.1f, 0.1f, 0.3f, 1.0f};

    private:
        vek::vector4 emission_{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // An invisible turret on a piece: counts down, turns toward the player
    // while he stands in its cone, charges and fires a laser.
    class Fort : public HaveDirection<HaveParent<Optional>> {
        typedef HaveDirection<HaveParent<Optional>> Base;

    public:
        enum State { COUNTDOWN, AIM, CHARGE, FIRE };

        void onUpdate(UpdateMessage* m) override;
        void draw() override;

        // Normalised; also the current aim.
        void setBaseDirection(const vek::vector4& v);
        const vek::vector4& getBaseDirection() const { return base_; }
        void setCounter(int32_t c) { counter_ = c; }
        int32_t getCounter() const { return counter_; }
        void setCone(float degrees) { cone_ = degrees; }
        float getCone() const { return cone_; }
        void setGroup(int32_t g) { group_ = g; }
        int32_t getGroup() const { return group_; }
        float getLineAlpha() const { return alpha_; }
        Laser* getLaser() const { return laser_; }
        State getState() const;

    private:
        void countdown();
        void aim();
        void charge();
        void fire();

        int32_t group_ = 0;
        Laser* laser_ = nullptr;
        int32_t laserSerial_ = 0;
        vek::vector4 base_{1.0f, 0.0f, 0.0f, 0.0f};
        int32_t counter_ = 240;
        float alpha_ = 0.0f;
        float cone_ = 90.0f;
        void (Fort::*state_)() = nullptr;
    };

    // Layers take no hits and never draw themselves.
    void draw() override {}
};

class Turtle : public ArmorShip {
    typedef ArmorShip Base;

public:
    // A corner piece in the operator's corner colour.
    class ColoredParts : public ArmorShip::Parts {
    public:
        explicit ColoredParts(const vek::vector4& ambient) { ambient_ = ambient; }
    };

    explicit Turtle(RefPtr<IControler> controler);
    // Parts may be gone already: nothing of theirs is touched.
    ~Turtle() override = default;

    void setGroup(int32_t g);
    int32_t getGroup() const { return group_; }
    void draw() override;
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    float getDrawPriority() override { return 1.1f; }

    Core* getCore() const { return core_; }
    Parts* getPiece(int i) const { return i >= 0 && i < 14 ? pieces_[i] : nullptr; }
    Fort* getFort(int i) const { return i >= 0 && i < 4 ? forts_[i] : nullptr; }
    int32_t getBurnerCount() const { return burner_; }
    int32_t getDyingCount() const { return dying_; }

private:
    Core* core_ = nullptr;
    Parts* pieces_[14] = {};
    Fort* forts_[4] = {};
    int32_t group_ = 0;
    int32_t burner_ = 0;
    int32_t dying_ = 0;
};

class FloatingTurret : public ArmorShip {
    typedef ArmorShip Base;

public:
    // The head: its pushes move the turret.
    class HeadParts : public ArmorShip::Parts {
    public:
        void onAccel(AccelMessage* m) override;
    };

    explicit FloatingTurret(RefPtr<IControler> controler);
    ~FloatingTurret() override = default;

    void setGroup(int32_t g);
    int32_t getGroup() const { return group_; }
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;

    HeadParts* getHead() const { return head_; }
    Parts* getGun(int i) const { return i >= 0 && i < 2 ? guns_[i] : nullptr; }
    Parts* getRingPiece(int i) const { return i >= 0 && i < 4 ? ring_[i] : nullptr; }
    ChildRotLayer* getRing() const { return ringLayer_; }
    Fort* getFort() const { return fort_; }

private:
    ChildRotLayer* ringLayer_ = nullptr;
    HeadParts* head_ = nullptr;
    Parts* guns_[2] = {};
    Parts* ring_[4] = {};
    Fort* fort_ = nullptr;
    int32_t group_ = 0;
};

class Turtle_Controler : public TControler<Turtle> {
protected:
    vek::vector4 slide_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t count_ = 0;
};

// Slides 450 sideways in 300 frames (left when the side flag is set), drifting
// with half the scroll all the time.
class Turtle_Sliding : public Turtle_Controler {
public:
    explicit Turtle_Sliding(bool side) : side_(side) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

private:
    bool side_;
};

// Moves the distance along its heading in 240 frames; may follow the scroll.
class Turtle_Wait : public Turtle_Controler {
public:
    Turtle_Wait(float distance, bool follow) : distance_(distance), follow_(follow) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

private:
    float distance_;
    bool follow_;
};

class FloatingTurret_Controler : public TControler<FloatingTurret> {
protected:
    vek::vector4 slide_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t count_ = 0;
};

// Eases by the slide vector in 150 frames, then sinks and leaves the screen.
class FloatingTurret_Fall : public FloatingTurret_Controler {
public:
    explicit FloatingTurret_Fall(const vek::vector4& slide) { slide_ = slide; }
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
};

// Rises 200 in 150 frames and stays.
class FloatingTurret_Wait : public FloatingTurret_Controler {
public:
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
};

} // namespace strivalon
