// The play overlay of the arcade front end: the in-game overlays' record,
// built with the Game, updated each frame and drawn with the HUD.
#pragma once
#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/frame/draw/gamedraw.h"

namespace strivalon {

class PlayPartOverlay : public IPlayOverlay {
public:
    float getFade() override { return part_.hudAlpha; }
    void update() override { part_.Update(); }
    void draw(int64_t score, int32_t hitChain, bool bossMode, float fade) override;
    SceneGameSub::PlayPart& part() { return part_; }

private:
    SceneGameSub::PlayPart part_;
};

} // namespace strivalon
