/*
 * Passes the HUD's values on to the arcade screen's PlayPart for drawing.
 */
#include "game/frame/draw/gamedraw_overlay.h"

namespace strivalon {

void PlayPartOverlay::draw(int64_t score, int32_t hitChain, bool bossMode, float fade) {
    part_.Draw(score, hitChain, bossMode, fade);
}

} // namespace strivalon
