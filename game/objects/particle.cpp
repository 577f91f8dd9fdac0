#include "game/objects/particle.h"

#include <GL/glew.h>

#include <exception>

#include "game/frame/app/app.h"
#include "game/frame/resource/resource.h"

namespace strivalon {

void buildSpriteQuad(std::vector<SpriteVertex>& out, const Sprite& s) {
    const float* m = s.matrix;
    const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};   // (y, z)
    const float tex[4][2] = {{s.uMin, s.vMin}, {s.uMin, s.vMax}, {s.uMax, s.vMax}, {s.uMax, s.vMin}};
    for (int i = 0; i < 4; ++i) {
        const float y = corners[i][0], z = corners[i][1];
        SpriteVertex v;
        v.u = tex[i][0];
        v.v = tex[i][1];
        std::copy(s.color, s.color + 4, v.color);
        v.x = m[4] * y + m[8] * z + m[12];
        v.y = m[5] * y + m[9] * z + m[13];
        v.z = m[6] * y + m[10] * z + m[14];
        out.push_back(v);
    }
}

static_assert(sizeof(SpriteVertex) == 24, "T2F_C4UB_V3F layout");

void drawSpriteBatch(const std::vector<Sprite*>& sprites) {
    static std::vector<SpriteVertex> array;
    if (sprites.empty()) return;
    for (const Sprite* s : sprites) buildSpriteQuad(array, *s);
    glInterleavedArrays(GL_T2F_C4UB_V3F, 0, array.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(array.size()));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    array.clear();
}

void drawTexturedSprites(const std::vector<Sprite*>& sprites, const char* texture, bool depthTest) {
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    vek::Ref<vek::Texture> tex;
    if (r) {
        try {
            tex = r->getTexture(texture);
        } catch (const std::exception&) {
        }
    }
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    if (!depthTest) glDisable(GL_DEPTH_TEST);
    if (tex) {
        glEnable(GL_TEXTURE_2D);
        tex->bind();
    }
    drawSpriteBatch(sprites);
    if (tex) {
        tex->unbind();
        glDisable(GL_TEXTURE_2D);
    }
    if (!depthTest) glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
}

void resetColourToWhite() { glColor4f(1.0f, 1.0f, 1.0f, 1.0f); }

} // namespace strivalon
