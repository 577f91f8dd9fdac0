// texgen: draws the game's textures from a parameter list.
//
//   texgen LIST FONT OUTDIR
//
// LIST has one texture a line: "name KIND size=WxH key=value ...", '#'
// starts a comment. Kinds: flare, ring, burner, beam, caption, vignette,
// lockon, gravity, atlas, arrow, snapshot. Output is byte-stable for the same input.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "tools/texgen/image.h"

using namespace texgen;

namespace {

const float kPi = 3.14159265f;

// One line of the list. Values stay text and are converted by the reader that asks for them, so a
// drawing function sets its own defaults.
struct Params {
    std::string name;
    std::map<std::string, std::string> kv;

    std::string str(const std::string& k, const std::string& def = "") const
    {
        auto it = kv.find(k);
        return it == kv.end() ? def : it->second;
    }
    float num(const std::string& k, float def) const
    {
        auto it = kv.find(k);
        // The default covers only a missing key: text that is no number reads as 0, and "12px" as
        // 12.
        return it == kv.end() ? def : std::strtof(it->second.c_str(), nullptr);
    }
    Color color(const std::string& k, Color def) const
    {
        auto it = kv.find(k);
        if (it == kv.end()) return def;
        Color c;
        // Set before parsing, so a short list keeps alpha 1: "1,0.5" gives red 1, green 0.5, blue
        // 0, alpha 1.
        c.a = 1.0f;
        std::sscanf(it->second.c_str(), "%f,%f,%f,%f", &c.r, &c.g, &c.b, &c.a);
        return c;
    }
};

Color white() { return Color{1, 1, 1, 1}; }

// Distance from the centre in units of the half size (1 at the edge midpoints).
float radius(const Image& im, int x, int y)
{
    // Measures from pixel centres, which makes the picture symmetric: at width 64 the outer
    // columns lie at -0.984 and 0.984. Corners reach about 1.41, and a size that is not square
    // turns circles into ellipses.
    const float dx = (x + 0.5f) / im.width() * 2.0f - 1.0f;
    const float dy = (y + 0.5f) / im.height() * 2.0f - 1.0f;
    return std::sqrt(dx * dx + dy * dy);
}

// Light that fades into transparent black: colour c scaled by intensity i.
void light(Image& im, int x, int y, const Color& c, float i)
{
    // Replaces the pixel instead of blending, so it must come before anything laid on top. The
    // intensity goes into alpha alone; the colour keeps its full strength even where alpha is 0.
    // at() checks no bounds, so x and y must be inside the image.
    Color& d = im.at(x, y);
    i = clamp01(i);
    d.r = c.r;
    d.g = c.g;
    d.b = c.b;
    d.a = i * c.a;
}

void flare(Image& im, const Params& p)
{
    const Color c = p.color("color", white());
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float r = radius(im, x, y);
            const float edge = 1.0f - smoothstep(0.7f, 1.0f, r);
            // A wide halo plus a tight centre, both faded out between 0.7 and 1, so the corners
            // end up fully transparent. The sum passes 1 in the middle and light() clamps it.
            float v = (std::exp(-r * r * 6.0f) * 0.85f + std::exp(-r * r * 60.0f) * 0.6f) * edge;
            // A faint cross of rays.
            const float dx = std::fabs((x + 0.5f) / im.width() * 2 - 1), dy = std::fabs((y + 0.5f) / im.height() * 2 - 1);
            // Each ray falls to about a third at 1/30 of the half size from its axis. 1 - r turns
            // negative in the corners, but edge is 0 there.
            v += (std::exp(-dy * dy * 900.0f) + std::exp(-dx * dx * 900.0f)) * 0.25f * edge * (1 - r);
            Color k = c;
            const float core = std::exp(-r * r * 30.0f);
            // Pulls the colour towards white near the centre: 0.4 with core 0.5 becomes 0.7.
            k.r = c.r + (1 - c.r) * core;
            k.g = c.g + (1 - c.g) * core;
            k.b = c.b + (1 - c.b) * core;
            light(im, x, y, k, v);
        }
}

void ring(Image& im, const Params& p)
{
    const Color c = p.color("color", white());
    const float rr = p.num("radius", 0.78f), w = p.num("width", 0.09f);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float r = radius(im, x, y);
            // Distance from the circle in units of the width, negative inside; width must not be
            // zero.
            const float d = (r - rr) / w;
            float v = std::exp(-d * d * 2.0f) + std::exp(-d * d * 20.0f) * 0.5f;
            // A faint fill that grows from 0 in the middle to 0.12 at the circle.
            if (r < rr) v += 0.12f * (r / rr) * (r / rr);
            v *= 1.0f - smoothstep(0.94f, 1.0f, r);
            Color k = c;
            const float hot = std::exp(-d * d * 20.0f) * 0.6f;
            k.r += (1 - k.r) * hot;
            k.g += (1 - k.g) * hot;
            k.b += (1 - k.b) * hot;
            light(im, x, y, k, v);
        }
}

void burner(Image& im, const Params& p)
{
    const Color c = p.color("color", Color{1.0f, 0.55f, 0.15f, 1});
    const uint32_t seed = static_cast<uint32_t>(p.num("seed", 1));
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float r = radius(im, x, y);
            const float a = std::atan2((y + 0.5f) / im.height() - 0.5f, (x + 0.5f) / im.width() - 0.5f);
            // Takes the noise along a circle of radius 2 instead of along the angle itself, so
            // there is no seam where atan2 jumps from pi to -pi.
            const float n = fbm(std::cos(a) * 2.0f + 3.0f, std::sin(a) * 2.0f + 3.0f, seed, 3);
            // Noise stretches the flame by direction: the divisor runs from 0.75 to 1, so where n
            // is 0 the brightness at r = 0.75 is what n = 1 gives at r = 1.
            const float rr = r / (0.75f + 0.25f * n);
            float v = std::exp(-rr * rr * 4.0f) * (1.0f - smoothstep(0.85f, 1.0f, r));
            const float core = std::exp(-r * r * 25.0f);
            Color k = c;
            k.r += (1 - k.r) * core;
            k.g += (1 - k.g) * core;
            k.b += (1 - k.b) * core;
            light(im, x, y, k, v + core * 0.3f);
        }
}

// A strip along u: bright core across the middle of v, soft edges, optional
// soft ends and a pulse pattern along u.
void beam(Image& im, const Params& p)
{
    const Color c = p.color("color", white());
    const float width = p.num("width", 0.22f);
    const float caps = p.num("caps", 0.0f);
    const float pulses = p.num("pulses", 0.0f);
    const bool vertical = p.str("axis", "u") == "v";
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            float u = (x + 0.5f) / im.width(), v = (y + 0.5f) / im.height();
            // Swapping the coordinates lets the same profile run down the image instead of across.
            if (vertical) std::swap(u, v);
            const float d = (v - 0.5f) / width;
            float i = std::exp(-d * d * 2.0f) * 0.8f + std::exp(-d * d * 18.0f) * 0.6f;
            // caps is the fraction of the length that fades at each end: 0.1 softens the first and
            // last tenth.
            if (caps > 0) i *= smoothstep(0.0f, caps, u) * smoothstep(0.0f, caps, 1.0f - u);
            // Varies the brightness between 0.5 and 1. A whole number of pulses starts and ends at
            // the same brightness, so the strip can repeat without a step.
            if (pulses > 0) i *= 0.75f + 0.25f * std::cos(u * pulses * 2.0f * kPi);
            const float core = std::exp(-d * d * 18.0f) * 0.7f;
            Color k = c;
            k.r += (1 - k.r) * core;
            k.g += (1 - k.g) * core;
            k.b += (1 - k.b) * core;
            light(im, x, y, k, i);
        }
}

// Text in the game's font with an outer glow; "_" in the text is a space.
bool caption(Image& im, const Params& p, const std::string& font)
{
    std::string text = p.str("text", p.name);
    // List values cannot hold blanks, because the line is split at white space.
    for (char& ch : text)
        if (ch == '_') ch = ' ';
    Mask m(im.width(), im.height());
    // Size defaults to 0.6 of the image height. A text without ink is no failure; it leaves an
    // empty mask.
    if (!renderText(font, text, static_cast<int>(p.num("px", im.height() * 0.6f)), im.width(), im.height(), m))
        return false;
    const Mask glow = blur(m, static_cast<int>(p.num("glow", 4)), 3);
    const Color fill = p.color("color", white());
    // The defaults chain from fill, so a caption with only "color" gets flat text and a glow of
    // the same colour.
    const Color top = p.color("top", fill);
    const Color gc = p.color("glowcolor", fill);
    const bool band = p.num("band", 0) > 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            if (band) {
                // Dark band behind the text with bright edges.
                const float v = (y + 0.5f) / im.height();
                // Distance to the nearer of the top and bottom edges. At the edge the band has
                // full colour and alpha 1; from 6% of the height inwards it stays at 0.3 colour
                // and 0.35 alpha.
                const float e = std::min(v, 1.0f - v);
                Color b = gc;
                b.a = 0.35f + 0.65f * (1.0f - smoothstep(0.0f, 0.06f, e)) ;
                b.r *= 0.3f + 0.7f * (1.0f - smoothstep(0.0f, 0.06f, e));
                b.g *= 0.3f + 0.7f * (1.0f - smoothstep(0.0f, 0.06f, e));
                b.b *= 0.3f + 0.7f * (1.0f - smoothstep(0.0f, 0.06f, e));
                im.blend(x, y, b, 1.0f);
            }
            // The blur thins the text out, so it is amplified and then capped at 0.8. It goes over
            // the band and under the text, so the order of the blends matters.
            im.blend(x, y, gc, clamp01(glow.at(x, y) * 2.2f) * 0.8f);
            // The gradient spans the image height, not the letters: text that fills only the
            // middle shows only the middle of the range.
            const float t = static_cast<float>(y) / im.height();
            Color f{top.r + (fill.r - top.r) * t, top.g + (fill.g - top.g) * t, top.b + (fill.b - top.b) * t, 1};
            im.blend(x, y, f, m.at(x, y));
        }
    return true;
}

// Transparent middle, coloured edges: the screen flash drawn around a hit.
void vignette(Image& im, const Params& p)
{
    const Color c = p.color("color", Color{1, 0.1f, 0.05f, 1});
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float r = radius(im, x, y);
            // Clear up to r = 0.15, then rising to 0.9, which the corners hold since they lie
            // beyond 0.95.
            light(im, x, y, c, smoothstep(0.15f, 0.95f, r) * 0.9f);
        }
}

// A thin circle with four inward ticks and corner brackets.
void lockon(Image& im, const Params& p)
{
    const Color c = p.color("color", Color{1.0f, 0.3f, 0.3f, 1});
    Mask m(im.width(), im.height());
    const float half = im.width() / 2.0f;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            // Both axes are measured against half the width, so the mark is centred on a square
            // image.
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The stroke is brightest at radius 0.62 and gone 0.045 to either side.
            float v = 1.0f - smoothstep(0.0f, 0.045f, std::fabs(r - 0.62f));
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            if ((ax < 0.035f && ay > 0.4f && ay < 0.8f) || (ay < 0.035f && ax > 0.4f && ax < 0.8f)) v = 1.0f;
            // A square near each corner of which only the strips beyond 0.86 are drawn, leaving an
            // L: (0.9, 0.75) is set, (0.8, 0.8) is not.
            const bool nearCorner = ax > 0.7f && ay > 0.7f && ax < 0.92f && ay < 0.92f;
            if (nearCorner && (ax > 0.86f || ay > 0.86f)) v = 1.0f;
            m.at(x, y) = v;
        }
    const Mask g = blur(m, 2, 2);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            // The glow has to come first: light() overwrites the pixel, and add() then lays the
            // white lines on it.
            light(im, x, y, c, g.at(x, y) * 0.6f);
            im.add(x, y, Color{1, 1, 1, 1}, m.at(x, y) * 0.5f);
        }
}

// A swirl of three arms that fade towards the rim.
void gravity(Image& im, const Params& p)
{
    const Color c = p.color("color", Color{0.6f, 0.3f, 1.0f, 1});
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float r = radius(im, x, y);
            const float a = std::atan2((y + 0.5f) / im.height() - 0.5f, (x + 0.5f) / im.width() - 0.5f);
            // Three maxima around the circle; the 9r term shifts them with the radius and so bends
            // them into a spiral. Where atan2 jumps, 3a changes by whole turns, so no seam shows.
            const float arms = 0.5f + 0.5f * std::cos(3.0f * a + 9.0f * r);
            // Squaring narrows the arms. The last factor clears the middle, which the next line
            // fills with a bright core.
            float v = arms * arms * (1.0f - smoothstep(0.6f, 1.0f, r)) * smoothstep(0.0f, 0.25f, r);
            v += std::exp(-r * r * 40.0f) * 0.8f;
            light(im, x, y, c, v);
        }
}

// Explosion frames in cells of C x R, frame i at column i mod C, row i div C
// from the top; `frames` of them are drawn, the rest stay empty.
void atlas(Image& im, const Params& p)
{
    const int cols = static_cast<int>(p.num("cols", 8)), rows = static_cast<int>(p.num("rows", 8));
    const int frames = static_cast<int>(p.num("frames", cols * rows));
    const uint32_t seed = static_cast<uint32_t>(p.num("seed", 7));
    const Color hot = p.color("hot", Color{1.0f, 0.95f, 0.7f, 1});
    const Color mid = p.color("mid", Color{1.0f, 0.45f, 0.1f, 1});
    const Color smoke = p.color("smoke", Color{0.25f, 0.12f, 0.08f, 1});
    // Whole-pixel cells: a width of 100 with 8 columns gives cells of 12 and leaves 4 columns
    // empty at the right. Both counts must be at least 1.
    const int cw = im.width() / cols, ch = im.height() / rows;
    for (int i = 0; i < frames && i < cols * rows; ++i) {
        // Runs from 0 at the first frame to 1 at the last; a single frame stays at 0 and avoids
        // the division by zero.
        const float t = frames > 1 ? static_cast<float>(i) / (frames - 1) : 0.0f;
        const int ox = (i % cols) * cw, oy = (i / cols) * ch;
        // Grows from 0.5 to 1.05, fastest at the start: a quarter of the way through it is already
        // 0.775.
        const float size = 0.5f + 0.55f * std::sqrt(t);
        const float heat = std::pow(1.0f - t, 0.9f);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // Coordinates are local to the cell, so each frame has its own centre; radius()
                // would measure from the centre of the whole sheet.
                const float dx = (x + 0.5f) / cw * 2 - 1, dy = (y + 0.5f) / ch * 2 - 1;
                const float r = std::sqrt(dx * dx + dy * dy);
                // Time slides the sample window through one noise field, so the shape changes
                // gradually from frame to frame; a seed per frame would make it flicker.
                const float n = fbm(dx * 2.5f + 10.0f, dy * 2.5f + 10.0f + t * 1.5f, seed, 4);
                const float rr = r / (size * (0.7f + 0.5f * n));
                float body = 1.0f - smoothstep(0.55f, 1.0f, rr);
                // Fades out before the cell's edge, so no frame spills over into its neighbours.
                body *= 1.0f - smoothstep(0.9f, 1.0f, r);
                // Later frames break up into wisps.
                body *= clamp01(1.3f - t * 1.0f + (n - 0.5f) * 1.5f * t);
                // Hottest in the middle of early frames; 0 from rr = 1 outwards and throughout the
                // last frame, where heat is 0.
                const float core = clamp01(heat * (1.0f - rr) * 1.6f);
                Color k;
                // A ramp in two halves: 0 is smoke, 0.5 is mid, 1 is hot. A core of 0.75 gives s =
                // 0.5, halfway between mid and hot.
                if (core > 0.5f) {
                    const float s = (core - 0.5f) * 2.0f;
                    k = Color{mid.r + (hot.r - mid.r) * s, mid.g + (hot.g - mid.g) * s, mid.b + (hot.b - mid.b) * s, 1};
                } else {
                    const float s = core * 2.0f;
                    k = Color{smoke.r + (mid.r - smoke.r) * s, smoke.g + (mid.g - smoke.g) * s,
                              smoke.b + (mid.b - smoke.b) * s, 1};
                }
                light(im, ox + x, oy + y, k, body * (0.35f + 0.65f * heat + 0.3f * core));
            }
    }
}

// An arrow pointing along +x (u), with a glow.
void arrow(Image& im, const Params& p)
{
    const Color c = p.color("color", Color{1.0f, 0.85f, 0.2f, 1});
    Mask m(im.width(), im.height());
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float u = (x + 0.5f) / im.width(), v = (y + 0.5f) / im.height() - 0.5f;
            bool in = false;
            // The half height of the head equals the distance to the tip at u = 0.9, so it is 0.35
            // at the back. The shaft runs on to 0.56, past the head's start at 0.55, which leaves
            // no gap.
            if (u > 0.55f && u < 0.9f && std::fabs(v) < (0.9f - u) * 1.0f) in = true;   // head
            if (u > 0.12f && u <= 0.56f && std::fabs(v) < 0.1f) in = true;               // shaft
            m.at(x, y) = in ? 1.0f : 0.0f;
        }
    // The one-pixel blur only smooths the outline; the wide one becomes the glow, drawn first so
    // that the arrow covers it.
    const Mask aa = blur(m, 1, 1);
    const Mask g = blur(m, 5, 3);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            im.blend(x, y, c, clamp01(g.at(x, y) * 1.8f) * 0.7f);
            im.blend(x, y, Color{1, 1, 0.9f, 1}, aa.at(x, y));
        }
}

// An opaque picture of a play: space with a nebula and stars, a terrain
// band, the ship with its burner and shots, blocks ahead of it.
void snapshot(Image& im, const Params& p)
{
    // Each layer adds its own offset to the seed, which keeps stars, terrain and nebula from
    // following the same pattern.
    const uint32_t seed = static_cast<uint32_t>(p.num("seed", 1));
    const Color sky = p.color("sky", Color{0.02f, 0.03f, 0.1f, 1});
    const Color neb = p.color("nebula", Color{0.3f, 0.15f, 0.6f, 1});
    const Color ground = p.color("ground", Color{0.15f, 0.2f, 0.3f, 1});
    const Color ship = p.color("ship", Color{1, 0.3f, 0.25f, 1});
    const Color shot = p.color("shot", Color{0.3f, 0.8f, 1, 1});
    const float w = static_cast<float>(im.width()), h = static_cast<float>(im.height());
    const float sx = p.num("shipx", 0.3f) * w, sy = p.num("shipy", 0.5f) * h;
    const int blocks = static_cast<int>(p.num("blocks", 4));
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            const float k = smoothstep(0.45f, 0.8f, fbm(u * 4.0f, v * 3.0f, seed, 5)) * 0.8f;
            Color c{sky.r * (0.6f + 0.4f * v) + neb.r * k, sky.g * (0.6f + 0.4f * v) + neb.g * k,
                    sky.b * (0.6f + 0.4f * v) + neb.b * k, 1};
            // At whole coordinates noise2() returns the bare lattice value, independent from pixel
            // to pixel, so about one pixel in 200 becomes a star.
            if (noise2(static_cast<float>(x), static_cast<float>(y), seed + 7) > 0.995f) {
                const float b = noise2(x * 0.5f, y * 0.5f, seed + 9);
                c.r += b, c.g += b, c.b += b;
            }
            // Depends on u alone, which makes it a skyline between 0.82 and 0.9 of the height.
            // Whatever lies below is replaced, stars included.
            const float top = 0.82f + 0.08f * fbm(u * 6.0f, 0.5f, seed + 3, 3);
            if (v > top) {
                const float t = 0.5f + 0.5f * fbm(u * 20.0f, v * 20.0f, seed + 5, 3);
                const float edge = v - top < 0.01f ? 1.8f : 1.0f;
                c = Color{ground.r * t * edge, ground.g * t * edge, ground.b * t * edge, 1};
            }
            im.at(x, y) = Color{clamp01(c.r), clamp01(c.g), clamp01(c.b), 1};
        }
    for (int i = 0; i < blocks; ++i) {
        // Blocks land between 0.55 and 0.95 of the width, right of the ship's default place at
        // 0.3. The second argument 1, 2 or 3 picks independent values for x, y and size.
        const float bx = (0.55f + 0.4f * noise2(static_cast<float>(i), 1, seed)) * w;
        const float by = (0.12f + 0.6f * noise2(static_cast<float>(i), 2, seed)) * h;
        const float half = 5.0f + 5.0f * noise2(static_cast<float>(i), 3, seed);
        for (int y = static_cast<int>(by - half - 4); y <= by + half + 4; ++y)
            for (int x = static_cast<int>(bx - half - 4); x <= bx + half + 4; ++x) {
                if (x < 0 || y < 0 || x >= im.width() || y >= im.height()) continue;
                // The larger of the two offsets makes the shape a square. With half = 8, d = 7
                // belongs to the bright rim and d = 5 to the darker inside.
                const float d = std::max(std::fabs(x - bx), std::fabs(y - by));
                if (d <= half) {
                    const float rim = half - d < 1.5f ? 1.0f : 0.45f;
                    im.blend(x, y, Color{ground.r * 2.5f * rim, ground.g * 2.5f * rim, ground.b * 3 * rim, 1}, 1);
                } else {
                    im.add(x, y, Color{0.3f, 0.5f, 1, 1}, 0.15f * (1 - (d - half) / 4));
                }
            }
    }
    // Three dashes 24 pixels long, starting 26, 66 and 106 right of the ship, with the middle row
    // at full strength and the rows beside it at half.
    for (int n = 0; n < 3; ++n)
        for (int x = static_cast<int>(sx + 26 + n * 40); x < sx + 50 + n * 40 && x < im.width(); ++x)
            for (int y = static_cast<int>(sy) - 1; y <= static_cast<int>(sy) + 1; ++y)
                if (y >= 0 && y < im.height()) im.add(x, y, shot, y == static_cast<int>(sy) ? 1.0f : 0.5f);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const float dx = x + 0.5f - sx, dy = y + 0.5f - sy;
            // A triangle with its tail at dx = -12 and its nose at 24: the half height shrinks
            // from 7 to 0 and is 3.5 at dx = 6.
            if (dx > -12 && dx < 24 && std::fabs(dy) < 7.0f * (1 - (dx + 12) / 36)) im.blend(x, y, ship, 1);
            // Centred 15 pixels behind the ship's middle and added after the ship, so the glow
            // also lights its tail.
            const float g = std::exp(-((dx + 15) * (dx + 15) + dy * dy) / 30.0f);
            im.add(x, y, Color{1, 0.6f, 0.2f, 1}, g);
        }
}

// Reports its own errors and returns false, so the caller only counts failures. Nothing is written
// unless the whole image was drawn.
bool generate(const Params& p, const std::string& font, const std::string& outDir)
{
    int w = 64, h = 64;
    // What cannot be parsed keeps its default: "128" alone gives 128 x 64.
    std::sscanf(p.str("size", "64x64").c_str(), "%dx%d", &w, &h);
    // Checked before the canvas is allocated; at 16 bytes a pixel the largest size already takes
    // 256 MiB.
    if (w < 16 || h < 1 || w > 4096 || h > 4096) {
        std::cerr << "texgen: " << p.name << ": bad size\n";
        return false;
    }
    Image im(w, h);
    const std::string kind = p.str("kind");
    if (kind == "flare") flare(im, p);
    else if (kind == "ring") ring(im, p);
    else if (kind == "burner") burner(im, p);
    else if (kind == "beam") beam(im, p);
    else if (kind == "caption") {
        if (!caption(im, p, font)) {
            std::cerr << "texgen: cannot open font " << font << "\n";
            return false;
        }
    } else if (kind == "vignette") vignette(im, p);
    else if (kind == "lockon") lockon(im, p);
    else if (kind == "gravity") gravity(im, p);
    else if (kind == "atlas") atlas(im, p);
    else if (kind == "arrow") arrow(im, p);
    else if (kind == "snapshot") snapshot(im, p);
    else {
        std::cerr << "texgen: " << p.name << ": unknown kind '" << kind << "'\n";
        return false;
    }
    // The name is used as it stands; no ".png" is appended, so the list has to include it.
    const std::string path = outDir + "/" + p.name;
    if (!im.savePNG(path)) {
        std::cerr << "texgen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

// Exits with 2 for wrong usage and 1 if the list cannot be read or at least one texture failed. A
// failed line does not stop those after it.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: texgen LIST FONT OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "texgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    int lineNo = 0, failed = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        // Cuts at the first '#', wherever it stands, so no value can contain one.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream ss(line);
        Params p;
        // Blank lines and lines with only a comment yield no name and are skipped without counting
        // as failed.
        if (!(ss >> p.name)) continue;
        // Keeps the output directly in OUTDIR, since the name is joined to that path unchanged.
        if (p.name.find('/') != std::string::npos || p.name.find("..") != std::string::npos) {
            std::cerr << "texgen: line " << lineNo << ": bad name\n";
            ++failed;
            continue;
        }
        std::string tok;
        while (ss >> tok) {
            const size_t eq = tok.find('=');
            if (eq == std::string::npos) {
                // A bare word is the kind.
                if (!p.kv.count("kind")) p.kv["kind"] = tok;
                continue;
            }
            // Splits at the first '=', so a value may contain more of them. A repeated key takes
            // its last value, and "kind=ring" replaces an earlier bare word.
            p.kv[tok.substr(0, eq)] = tok.substr(eq + 1);
        }
        if (!generate(p, argv[2], argv[3])) ++failed;
    }
    return failed ? 1 : 0;
}
