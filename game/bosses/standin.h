#pragma once
// The boss of a stage whose own boss is not built yet: a core that takes
// damage and dies, or escapes when its timer runs out.
#include "game/objects/enemy.h"

namespace strivalon {

class StandInBoss : public Enemy {
public:
    static constexpr float kLife = 3000.0f;
    static constexpr int32_t kEscapeSeconds = 30;

    StandInBoss();
    void onUpdate(UpdateMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    // It leaves by its timer or its destruction only.
    void checkBound() override {}

    int32_t getSecondsLeft() const { return (kEscapeSeconds * 60 - frame_ + 59) / 60; }

private:
    int32_t frame_ = 0;
};

} // namespace strivalon
