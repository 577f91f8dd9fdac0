/*
 * Reads the frame's pixels, copies them into an opaque bitmap and saves that as a PNG, returning
 * its name, or an empty string on a bad size or failed save.
 */
#include "game/frame/app/screenshot.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include <SDL.h>

#include "arcade/frontend/sprites/capture.h"
#include "vek/bitmap.h"

namespace strivalon {

void copyFramePixels(const unsigned char* pixels, int width, int height, vek::Bitmap& out) {
    out.resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    for (int y = 0; y < height; ++y) {
        // The source rows run bottom to top: at height 480, output row 0 comes from source row
        // 479.
        const unsigned char* src = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
        vek::Pixel* dst = out.row(static_cast<uint32_t>(y));
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = vek::Pixel(src[0], src[1], src[2], 255);
    }
}

std::string saveScreenshot(int width, int height) {
    if (width <= 0 || height <= 0) return std::string();
    // Widened before multiplying, so the byte count is not computed in int.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    ReadFramePixels(0, 0, width, height, pixels.data());

    vek::Bitmap bitmap;
    copyFramePixels(pixels.data(), width, height, bitmap);
    char name[64];
    // Seconds and ticks are simply joined: 1700000000 and 5321 give 17000000005321.png.
    std::snprintf(name, sizeof name, "%d%d.png", static_cast<int>(std::time(nullptr)),
                  static_cast<int>(SDL_GetTicks()));
    return bitmap.save(name) ? std::string(name) : std::string();
}

} // namespace strivalon
