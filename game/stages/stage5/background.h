#pragma once
// The scenery of the final fight: made by the boss scene at its frame 200.
#include <cstdint>

#include "game/objects/boss_scenery.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage5 {

class Background : public BackgroundBase, public BossScenery {
public:
    Background();
    ~Background() override;

    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    void startCollapse() override { collapsing_ = true; }

    // One step of the collapse: the sphere of falling blocks grows.
    void collapse();
    bool collapsing() const { return collapsing_; }
    int32_t collapseCount() const { return collapseCount_; }

private:
    bool collapsing_ = false;
    int32_t collapseCount_ = 0;
};

} // namespace stage5
} // namespace strivalon
