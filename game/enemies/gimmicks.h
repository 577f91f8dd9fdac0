/*
 * Declares terrain built from an owner and separate pieces. Door, Exband, FilterObj and Filter
 * draw nothing and switch their own collision off, so what the player sees and hits are the pieces
 * they create. Owners keep plain pointers for placing and reading the pieces, and the pieces carry
 * their own motion state, apart from the gate's blocks, which their row moves.
 */
#pragma once
// Terrain gimmicks: the sliding door, the laser fence whose blocks the player
// knocks together, and the block gate that a gear slides.
#include <cstdint>

#include "game/enemies/gears.h"
#include "game/objects/enemy.h"
#include "game/objects/spin.h"

namespace strivalon {

class Laser;

// The leaves follow their own base and not the door's position, so a door has to be moved through
// place.
class Door : public MoveGround {
public:
    // A leaf follows the scroll on its own, waits, slides 140 units out and goes.
    class PartsGround : public BasicGround {
    public:
        PartsGround(bool side, float delay);
        void onUpdate(UpdateMessage* m) override;

        vek::vector4 base{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t getOpening() const { return opening_; }

    private:
        // Kept apart from base, so that place can replace the base alone.
        vek::vector4 scroll_{0.0f, 0.0f, 0.0f, 1.0f};
        float open_ = 0.0f;
        bool side_;
        float delay_;
        // Steps taken, from 0 to 140; it rises together with open_ and decides when the leaf goes.
        int32_t opening_ = 0;
    };

    explicit Door(int32_t delay);
    void place(const vek::vector4& p);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}

    // Null once the leaf is gone.
    PartsGround* getLeaf(int i) const { return leaves_[i]; }

private:
    PartsGround* leaves_[2] = {nullptr, nullptr};
    int32_t delay_;
    vek::vector4 placed_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t frame_ = 0;
};

class ExbandParts : public ChildGround {
public:
    explicit ExbandParts(bool side);
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    void onAccel(AccelMessage* m) override;
    void setMaterial() override { setGearMaterial(); }
    // One knock toward the other block.
    void slide();

    float getSlide() const { return slide_.x; }
    float getPushTimer() const { return timer_; }
    // Added at each update on top of the scroll step. Exband::setOffset gives both living blocks
    // the same value, so it does not change their distance.
    vek::vector4 drift{1.0f, 0.0f, 0.0f, 1.0f};

private:
    bool side_;
    // Only x is used, within -80 to 80; it creeps back toward 0 by 0.2 an update.
    vek::vector4 slide_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 start_{0.0f, 0.0f, 0.0f, 1.0f};
    vek::vector4 scroll_{0.0f, 0.0f, 0.0f, 1.0f};
    // Changes only in slide, so what is left of it carries over to the next knock.
    float speed_ = 0.0f;
    float timer_ = 0.0f;
    int32_t count_ = 0;
};

class ExbandLaunch : public ChildGround {
public:
    explicit ExbandLaunch(bool side);
    void onUpdate(UpdateMessage* m) override;
    void setMaterial() override { setGearMaterial(); }
    int32_t getFrame() const { return frame_; }

private:
    bool side_;
    int32_t frame_ = 0;
};

class Exband : public HaveSpinAttrib<ChildGround> {
public:
    // Three draws of the Game's random source (the spin axis; it never turns).
    Exband();
    void place(const vek::vector4& p);
    // Called before place, it shifts the starting point and the drift; called afterwards, it
    // changes the drift alone.
    void setOffset(const vek::vector4& v);
    void onUpdate(UpdateMessage*) override {}
    void draw() override {}

    ExbandParts* getBlock(int i) const { return blocks_[i]; }
    ExbandLaunch* getLauncher(int i) const { return launchers_[i]; }

private:
    ExbandParts* blocks_[2] = {nullptr, nullptr};
    ExbandLaunch* launchers_[2] = {nullptr, nullptr};
    vek::vector4 offset_{0.0f, 0.0f, 0.0f, 1.0f};
};

class FilterObj : public ChildGround {
public:
    class PartsBackGround : public MoveGround {
    public:
        PartsBackGround();
        void setMaterial() override;
    };
    class Parts : public MoveGround {
    public:
        Parts();
        void setMaterial() override { setGearMaterial(); }
    };

    // Three draws (its gear).
    explicit FilterObj(bool upper);
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}

    PartsBackGround* getPlate() const { return plate_; }
    Parts* getBlock(int i) const { return blocks_[i]; }
    SmallGear_Fillter* getGear() const { return gear_; }

private:
    void layOut(const vek::vector4& p);
    void dropDead();

    // Selects the row's starting offsets, its height and the side its gear sits on.
    bool upper_;
    PartsBackGround* plate_ = nullptr;
    Parts* blocks_[3] = {nullptr, nullptr, nullptr};
    SmallGear_Fillter* gear_ = nullptr;
    int32_t frame_ = 0;
};

class Filter : public MoveGround {
public:
    // Only its rows collide.
    Filter();
    void onUpdate(UpdateMessage* m) override;
    void draw() override {}
    FilterObj* getRow(int i) const { return rows_[i]; }

private:
    FilterObj* rows_[2] = {nullptr, nullptr};
    int32_t frame_ = 0;
};

} // namespace strivalon
