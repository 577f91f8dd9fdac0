#pragma once
// The large carrier: a mother ship with six large hatches on its flanks,
// unhurt while any hatch is left.
#include <cstdint>

#include "game/objects/box.h"
#include "game/enemies/common.h"
#include "game/objects/controler.h"
#include "game/objects/damage.h"
#include "game/objects/enemy.h"
#include "game/objects/motion.h"

namespace strivalon {

class LargeHatch;

class LargeCarrier : public HaveInvincibleMode<HaveDirection<Enemy>> {
    typedef HaveInvincibleMode<HaveDirection<Enemy>> Base;

public:
    explicit LargeCarrier(RefPtr<IControler> controler);

    void setGroup(int32_t g) override;
    void draw() override;
    void drawBox() override;
    void onUpdate(UpdateMessage* m) override;
    // Sparks in every hull piece, even without effects; a big impact with them.
    void onDestroy(DestroyMessage* m) override;

    static const int hatchCount = 6;
    LargeHatch* getHatch(int i) const { return i >= 0 && i < hatchCount ? hatches_[i] : nullptr; }
    static const vek::Box& getHull(int i);
    int32_t getFrame() const { return frame_; }

private:
    LargeHatch* hatches_[hatchCount] = {};
    BoxVertex hull_[5][24] = {};
    int32_t frame_ = 0;
};

class LargeCarrier_Controler : public HeadedControler<LargeCarrier> {
public:
    virtual int getHatchCount() { return LargeCarrier::hatchCount; }
    virtual LargeHatch* getHatch(int i) { return getObject()->getHatch(i); }
};

// Glides 500 along its heading in 300 frames and drifts left at 0.3; its
// hatches launch rushing fighters, staggered by 0, 50 and 100 frames.
class LargeCarrier_GenFighter : public LargeCarrier_Controler {
public:
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

private:
    vek::vector4 start_{0, 0, 0, 1};
    vek::vector4 target_{0, 0, 0, 1};
    int32_t count_ = 0;
};

// Faces +y and glides 450 sideways in 300 frames, half following the scroll;
// its hatches launch missile shells, staggered by 0, 80 and 160 frames.
class LargeCarrier_GenMissileShell : public LargeCarrier_Controler {
public:
    explicit LargeCarrier_GenMissileShell(bool leftward) : leftward_(leftward) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;

private:
    vek::vector4 move_{0, 0, 0, 1};
    int32_t count_ = 0;
    bool leftward_;
};

} // namespace strivalon
