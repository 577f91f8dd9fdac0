#pragma once
#include <string>

namespace vek {
class Bitmap;
}

namespace strivalon {

// Copies bottom-up RGBA rows (OpenGL order) into a bitmap, top row first,
// every alpha byte 255.
void copyFramePixels(const unsigned char* pixels, int width, int height, vek::Bitmap& out);
// Reads the front buffer of width x height and saves it as "<seconds><ticks>.png"
// in the working directory; returns the file name, empty when nothing was saved.
std::string saveScreenshot(int width, int height);

} // namespace strivalon
