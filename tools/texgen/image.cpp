/*
 * Paints into a float RGBA canvas, turns text into coverage masks, makes repeatable noise and
 * writes the canvas as PNG. Text runs from renderText() into a Mask, optionally through blur(),
 * and its values then serve as the coverage k of blend() or add(). Colours are kept with straight
 * alpha and may exceed 1 until savePNG() clamps them. Noise builds up from hash() over lattice()
 * and noise2() to fbm(). No state is kept between calls, so equal arguments give equal results.
 */
#include "tools/texgen/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace texgen {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float smoothstep(float e0, float e1, float x)
{
    // Below e0 gives 0, above e1 gives 1, halfway 0.5 and a quarter of the way 0.156. The edges
    // must differ because of the division.
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

void Image::blend(int x, int y, const Color& c, float k)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    Color& d = at(x, y);
    const float a = clamp01(c.a * k);
    // Half-covering white over opaque black: a = 0.5, oa = 1, each channel 0.5. Dividing by oa
    // brings the sum back to straight alpha.
    const float oa = a + d.a * (1.0f - a);
    // Nothing on either side: leaving here avoids dividing by zero.
    if (oa <= 0.0f) return;
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / oa;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / oa;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / oa;
    d.a = oa;
}

void Image::add(int x, int y, const Color& c, float k)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    Color& d = at(x, y);
    // The sums are not clamped, and c.a affects only the alpha: 0.5 added to 0.5 gives 0.75 there.
    d.r += c.r * k;
    d.g += c.g * k;
    d.b += c.b * k;
    d.a = 1.0f - (1.0f - d.a) * (1.0f - clamp01(c.a * k));
}

bool Image::savePNG(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    // Filled before setjmp, so a jump back from libpng skips neither its construction nor its
    // release.
    std::vector<unsigned char> rows(static_cast<size_t>(w_) * h_ * 4);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const Color& c = at(x, y);
            unsigned char* p = &rows[(static_cast<size_t>(y) * w_ + x) * 4];
            // Rounds to nearest: 0.5 becomes 128.
            p[0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255.0f));
            p[1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255.0f));
            p[2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255.0f));
            p[3] = static_cast<unsigned char>(std::lround(clamp01(c.a) * 255.0f));
        }
    // With no error handler given, libpng jumps back here when a write call below fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h_; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * w_ * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

Mask blur(const Mask& m, int radius, int passes)
{
    // Each pass averages rows from a into b, then columns back into a, which costs two short sums
    // per pixel instead of a square. With radius 1 a lone 1 becomes 1/9 over 3 x 3. Samples
    // outside count as 0 but n stays the same, so the borders darken.
    Mask a = m, b(m.w, m.h);
    const float n = 2.0f * radius + 1.0f;
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += a.sample(x + k, y);
                b.at(x, y) = s / n;
            }
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) s += b.sample(x, y + k);
                a.at(x, y) = s / n;
            }
    }
    return a;
}

namespace {

// Next code point of a UTF-8 string; bad bytes come out as '?'.
uint32_t nextCodePoint(const std::string& s, size_t& i)
{
    // Needs i inside the string and moves it at least one byte, so the caller's loop ends. C3 A9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    if (c >= 0x80 && extra == 0) return '?';
    while (extra-- > 0) {
        // The offending byte is not consumed; it starts the next code point.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

bool renderText(const std::string& fontPath, const std::string& text, int size, int w, int h, Mask& out)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return false;
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, size);

    struct Glyph {
        int x, top, w, h;
        std::vector<unsigned char> bits;
    };
    std::vector<Glyph> glyphs;
    // An inside-out box: if no glyph has ink, minX stays above maxX, which is tested below.
    int pen = 0, minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = nextCodePoint(text, i);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        Glyph gl;
        gl.x = pen + g->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, while rows here run down.
        gl.top = -g->bitmap_top;
        gl.w = static_cast<int>(g->bitmap.width);
        gl.h = static_cast<int>(g->bitmap.rows);
        // Copied out because the next load reuses the glyph slot; rows are pitch bytes apart,
        // which can be more than the width.
        for (int y = 0; y < gl.h; ++y)
            for (int x = 0; x < gl.w; ++x) gl.bits.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
        if (gl.w > 0 && gl.h > 0) {
            minX = std::min(minX, gl.x);
            maxX = std::max(maxX, gl.x + gl.w);
            minY = std::min(minY, gl.top);
            maxY = std::max(maxY, gl.top + gl.h);
        }
        // The advance is in 1/64 pixel: 640 moves the pen by 10.
        pen += static_cast<int>(g->advance.x >> 6);
        glyphs.push_back(std::move(gl));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    out = Mask(w, h);
    if (minX > maxX) return true;
    // Centres the ink, not the advance widths: ink from 10 to 50 in w = 100 gives ox = 20 and
    // lands on 30 to 70.
    const int ox = (w - (maxX - minX)) / 2 - minX;
    const int oy = (h - (maxY - minY)) / 2 - minY;
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const int px = g.x + x + ox, py = g.top + y + oy;
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                out.at(px, py) = std::max(out.at(px, py), g.bits[y * g.w + x] / 255.0f);
            }
    return true;
}

namespace {
uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float lattice(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }
} // namespace

float noise2(float x, float y, uint32_t seed)
{
    // floor, not truncation, keeps cells even below zero: -0.25 lies in cell -1 with fx = 0.75.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, uint32_t seed, int octaves)
{
    float s = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        s += noise2(x, y, seed + i) * amp;
        norm += amp;
        x *= 2.0f;
        y *= 2.0f;
        amp *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in 0 to 1; three octaves sum to 0.875. At
    // least one octave is needed.
    return s / norm;
}

} // namespace texgen
