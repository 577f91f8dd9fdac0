#include "game/frame/draw/gamedraw_overlay.h"

#include <GL/glew.h>

#include <string>

#include "kgui/draw.h"
#include "kgui/font.h"

namespace strivalon {

void PlayOverlayStandIn::draw(int64_t score, int32_t, bool, float fade)
{
    if (!font_) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, fade);
    const vek::Rect rect(vek::vector2(300, 40), vek::vector2(16, 16));
    kgui::drawText(font_, std::to_wstring(score), rect, kgui::ALIGN_LEFT | kgui::ALIGN_TOP);
    glColor4f(1, 1, 1, 1);
}

} // namespace strivalon
