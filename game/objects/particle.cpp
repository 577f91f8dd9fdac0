/*
 * Turns sprite records into transformed quads and draws them in one call with the fixed-function
 * OpenGL pipeline. drawTexturedSprites looks up the texture and, where cutting changes nothing
 * visible, its atlas cells, sets the blend and depth state and hands the records to
 * drawSpriteBatch. That fills one static vertex array, draws it and empties it again. The static
 * array and the GL state mean that batches must be drawn one after another, on the thread that
 * holds the context.
 */
#include "game/objects/particle.h"

#include <GL/glew.h>

#include <exception>

#include "game/frame/app/app.h"
#include "game/frame/resource/resource.h"

namespace strivalon {

void buildSpriteQuad(std::vector<SpriteVertex>& out, const Sprite& s) {
    // A corner's local x is 0, so the first matrix column is skipped: elements 4 to 6 carry y, 8
    // to 10 carry z, 12 to 14 the translation. Unrotated and moved by (5, 0, 0), corner (1, 1)
    // lands at (5, 1, 1).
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

void buildCutSpriteQuad(std::vector<SpriteVertex>& out, const Sprite& s, const AtlasCells& atlas) {
    // The default cell of -1, or an index past the table, falls back to the whole quad instead of
    // reading outside the cells.
    if (s.cell < 0 || static_cast<size_t>(s.cell) >= atlas.cells.size()) return buildSpriteQuad(out, s);
    const AtlasCell& cell = atlas.cells[static_cast<size_t>(s.cell)];
    if (cell.empty()) return;
    if (cell.u0 == 0.0f && cell.u1 == 1.0f && cell.v0 == 0.0f && cell.v1 == 1.0f) return buildSpriteQuad(out, s);
    const float* m = s.matrix;
    // u runs from uMin at z 1 to uMax at z -1, v from vMin at y 1 to vMax at y -1.
    const float du = s.uMax - s.uMin, dv = s.vMax - s.vMin;
    // Same corner order as buildSpriteQuad. With uMin 0.25, uMax 0.5 and a cell from u0 0.5 to u1
    // 1, u runs from 0.375 to 0.5 and z from 0 to -1.
    const float a[4][2] = {{cell.u0, cell.v0}, {cell.u0, cell.v1}, {cell.u1, cell.v1}, {cell.u1, cell.v0}};
    for (int i = 0; i < 4; ++i) {
        const float y = 1.0f - 2.0f * a[i][1], z = 1.0f - 2.0f * a[i][0];
        SpriteVertex v;
        v.u = s.uMin + du * a[i][0];
        v.v = s.vMin + dv * a[i][1];
        std::copy(s.color, s.color + 4, v.color);
        v.x = m[4] * y + m[8] * z + m[12];
        v.y = m[5] * y + m[9] * z + m[13];
        v.z = m[6] * y + m[10] * z + m[14];
        out.push_back(v);
    }
}

// Stride 0 makes GL step by 8 + 4 + 12 bytes; padding in the struct would shift each vertex after
// the first.
static_assert(sizeof(SpriteVertex) == 24, "T2F_C4UB_V3F layout");

namespace {
bool allWhite(const std::vector<SpriteVertex>& array) {
    for (const SpriteVertex& v : array)
        if ((v.color[0] & v.color[1] & v.color[2] & v.color[3]) != 255) return false;
    return true;
}
} // namespace

void drawSpriteBatch(const std::vector<Sprite*>& sprites, const AtlasCells* atlas) {
    static std::vector<SpriteVertex> array;
    if (sprites.empty()) return;
    // The records lie in their particles, all over the heap.
    const size_t n = sprites.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) prefetchObject(sprites[i + 8]);
        if (atlas) buildCutSpriteQuad(array, *sprites[i], *atlas);
        else buildSpriteQuad(array, *sprites[i]);
    }
    // Sprites whose cells are all empty add no vertices, so the array can be empty here.
    if (!array.empty()) {
        // This also enables the colour array, which is why the replace path has to switch it off
        // afterwards.
        glInterleavedArrays(GL_T2F_C4UB_V3F, 0, array.data());
        // All white, unlit, on a modulated texture: the texture alone gives
        // the same colour, without a colour to interpolate for every pixel.
        const bool plain = !glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_TEXTURE_2D) && allWhite(array);
        GLint mode = 0;
        if (plain) glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        const bool replace = plain && mode == GL_MODULATE;
        if (replace) {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(array.size()));
        if (replace) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnableClientState(GL_COLOR_ARRAY);
        }
    }
    // The current colour is undefined after a draw with a colour array, so it is set explicitly.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    array.clear();
}

namespace {
// Whether texels of alpha 0 add nothing where the texture is sampled: it
// modulates, is filtered without mipmaps, clamps at its edges, and the blend
// in use is the additive one.
bool zeroAlphaAddsNothing(vek::Texture& t) {
    auto plain = [](GLint f) { return f == GL_LINEAR || f == GL_NEAREST; };
    // Only GL_BLEND itself is tested; the additive factors are set by drawTexturedSprites before
    // it draws.
    return !t.isEmpty() && t.envMode == GL_MODULATE && plain(t.minFilter) && plain(t.magFilter) &&
           t.wrapS == GL_CLAMP_TO_EDGE && t.wrapT == GL_CLAMP_TO_EDGE && glIsEnabled(GL_BLEND);
}
} // namespace

void drawTexturedSprites(const std::vector<Sprite*>& sprites, const char* texture, bool depthTest, int columns,
                         int rows) {
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    vek::Ref<vek::Texture> tex;
    const AtlasCells* atlas = nullptr;
    if (r) {
        try {
            // If the lookup throws, tex stays null and the batch is still drawn, with no texture
            // bound here.
            tex = r->getTexture(texture);
        } catch (const std::exception&) {
        }
        if (tex && columns > 0) {
            atlas = r->getAtlasCells(texture);
            if (atlas && (atlas->columns != columns || atlas->rows != rows || !zeroAlphaAddsNothing(*tex)))
                atlas = nullptr;
        }
    }
    // Lighting and texturing are settled before the batch because drawSpriteBatch reads both to
    // choose its replace path. The state set at the end is fixed, not what the caller had:
    // lighting on, depth writes on, ordinary alpha blending.
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    if (!depthTest) glDisable(GL_DEPTH_TEST);
    if (tex) {
        glEnable(GL_TEXTURE_2D);
        tex->bind();
    }
    drawSpriteBatch(sprites, atlas);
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
