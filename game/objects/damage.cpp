/*
 * Draws the signs of damage: the emission tint, the life bar and the glowing trail. Bar and trail
 * end by setting fixed GL values, not the ones they found, and the tint stays until the caller
 * resets it.
 */
#include "game/objects/damage.h"

#include <GL/glew.h>

#include "game/frame/draw/camera.h"
#include "game/objects/ribbon.h"
#include "vek/camera.h"

namespace strivalon {

void setEmission(const vek::vector4& c) {
    const float rgba[4] = {c.x, c.y, c.z, c.w};
    glMaterialfv(GL_FRONT, GL_EMISSION, rgba);
}

// Bit 1 of the count picks the tint: counts 0 and 1 give red or orange by damage, 2 and 3 amber, 4
// and 5 red or orange again.
vek::vector4 hitFlashColour(int32_t flashCount, float damage) {
    if (flashCount & 2) return vek::vector4(0.5f, 0.3f, 0.0f, 1.0f);
    if (damage > 1.0f) return vek::vector4(1.0f, 0.0f, 0.0f, 1.0f);
    return vek::vector4(0.8f, 0.3f, 0.0f, 1.0f);
}

void drawLifeBar(const vek::vector4& centre, float life) {
    const vek::vector2 s = projectToScreen(centre);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), s, vek::vector2(s.x + life * 0.2f, s.y + 5.0f));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawPolyLineRibbon(const std::deque<vek::vector4>& points, float width, vek::ITexture* texture) {
    // With no points, size() - 1 below would wrap round to a huge index.
    if (points.empty()) return;
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    if (texture) texture->bind();
    IGame* g = getGame();
    const vek::vector4 eye = g && g->getCamera() ? g->getCamera()->getPosition() : vek::vector4();
    drawRibbon(points, 0, points.size() - 1, eye, width);
    if (texture) texture->unbind();
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

} // namespace strivalon
