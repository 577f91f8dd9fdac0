// Until the arcade front end's play overlay exists: the shown score as text
// in the top left of the virtual screen.
#pragma once
#include "game/frame/draw/gamedraw.h"

namespace kgui {
class Font;
}

namespace strivalon {

class PlayOverlayStandIn : public IPlayOverlay {
public:
    explicit PlayOverlayStandIn(kgui::Font* font) : font_(font) {}
    float getFade() override { return 1.0f; }
    void draw(int64_t score, int32_t hitChain, bool bossMode, float fade) override;

private:
    kgui::Font* font_;
};

} // namespace strivalon
