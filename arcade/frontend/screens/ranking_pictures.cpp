/*
 * Moves ranking pictures between GL textures and the store, one function for each direction; both
 * need a current GL context.
 */
#include "arcade/frontend/screens/ranking_pictures.h"

#include <algorithm>
#include <cstdint>

#include <GL/glew.h>

#include "arcade/frontend/ranking_store.h"
#include "arcade/frontend/sprites/capture.h"

bool CaptureRankingPictures(RankingStore& store, int level, const unsigned* textures, int count) {
    // Sized once and not grown afterwards, so the pointers gathered in pixels stay valid through
    // StorePictures; a negative count gives no entries.
    std::vector<std::vector<uint8_t>> read(static_cast<size_t>(std::max(0, std::min(count, kPictureSlots))));
    std::vector<const uint8_t*> pixels;
    for (size_t i = 0; i < read.size(); ++i) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        if (w != kPictureWidth || h != kPictureHeight) {
            // A null entry holds the place of a texture of the wrong size, so later pictures keep
            // their own slots.
            pixels.push_back(nullptr);
            continue;
        }
        read[i].resize(kPictureBytes);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read[i].data());
        pixels.push_back(read[i].data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return store.StorePictures(level, pixels);
}

// Appends to out without clearing it; a slot without pixels is skipped, so later textures move
// down one index.
void MakeRankingPictureTextures(const RankingStore& store, int level, std::vector<unsigned>& out) {
    for (int s = 0; s < kPictureSlots; ++s)
        if (const uint8_t* px = store.PicturePixels(level, s))
            out.push_back(MakeRgbaTexture(kPictureWidth, kPictureHeight, px));
}
