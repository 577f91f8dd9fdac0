// Float RGBA canvas, the drawing helpers of the generators and the PNG writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

class Image {
public:
    Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Color& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Color& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    // Premultiplied "over" of c with coverage k.
    void blend(int x, int y, const Color& c, float k);
    // Adds colour c x k (additive light), alpha combined as coverage.
    void add(int x, int y, const Color& c, float k);

    // 8-bit RGBA PNG without time or text chunks: the same image gives the same bytes.
    bool savePNG(const std::string& path) const;

private:
    int w_, h_;
    std::vector<Color> px_;
};

// Single-channel coverage map.
struct Mask {
    Mask(int w, int h) : w(w), h(h), v(static_cast<size_t>(w) * h, 0.0f) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    float sample(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : at(x, y); }
    int w, h;
    std::vector<float> v;
};

// Box blur of the given radius, applied `passes` times (about Gaussian after 3).
Mask blur(const Mask& m, int radius, int passes);

// Renders UTF-8 text with the font at pixel height `size`, centred in a mask
// of w x h. False when the font cannot be opened.
bool renderText(const std::string& fontPath, const std::string& text, int size, int w, int h, Mask& out);

float clamp01(float v);
float smoothstep(float e0, float e1, float x);
// Deterministic fractal value noise in [0, 1].
float noise2(float x, float y, uint32_t seed);
float fbm(float x, float y, uint32_t seed, int octaves);

} // namespace texgen
