/*
 * Paints a picture's shapes and holds the colour and pixel helpers that the sheet's cells and text
 * use as well. drawShapes turns an entry into a Shape with bounds, an inside test and a colour;
 * fill scans those bounds and blends the covered pixels in through over, which reads with get and
 * writes with put. Shape coordinates are relative to the picture's area, and fill adds the area's
 * offset. Later shapes lie on top of earlier ones.
 */
#include "tools/sheetpack/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>

#include "tools/texgen/image.h"

namespace sheetpack {

namespace {

// Clamping comes first so that a value outside 0 to 1 cannot wrap round in the cast; 0.5 becomes
// 128.
unsigned char byte(float v) { return static_cast<unsigned char>(std::lround(texgen::clamp01(v) * 255.0f)); }

// The clamp matters to callers: along() goes below 0 and above 1 in the round ends of a line.
Rgba mix(Rgba a, Rgba b, float t) {
    t = texgen::clamp01(t);
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Pt {
    float x, y;
};

bool pair(const std::string& s, Pt& p) {
    char tail = 0;
    // The %c only matches if something follows the second number, which raises the count to 3:
    // "3,4" passes, "3,4x" does not. number() uses the same trick.
    return std::sscanf(s.c_str(), "%f,%f%c", &p.x, &p.y, &tail) == 2;
}

bool number(const std::string& s, float& v) {
    char tail = 0;
    return std::sscanf(s.c_str(), "%f%c", &v, &tail) == 1;
}

// A shape: whether a point is inside and its colour at a point.
struct Shape {
    // Has to be set before fill, which looks at nothing outside it. Rect and Poly also run their
    // colour blend from y0 to y1.
    float x0, y0, x1, y1;   // bounds
    virtual ~Shape() = default;
    virtual bool inside(float x, float y) const = 0;
    virtual Rgba color(float x, float y) const = 0;
};

struct Rect : Shape {
    Rgba c, c2;
    // Left and top edges belong to the rectangle, right and bottom do not, so two that share an
    // edge never both claim a sample.
    bool inside(float x, float y) const override { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    Rgba color(float, float y) const override { return mix(c, c2, (y - y0) / std::max(1.0f, y1 - y0)); }
};

struct Disc : Shape {
    Pt at;
    // An inner radius of 0 gives a full disc, a larger one a ring.
    float r, inner = 0;
    Rgba c, c2;
    float dist(float x, float y) const { return std::hypot(x - at.x, y - at.y); }
    void bound() {
        x0 = at.x - r;
        y0 = at.y - r;
        x1 = at.x + r;
        y1 = at.y + r;
    }
    bool inside(float x, float y) const override {
        const float d = dist(x, y);
        return d <= r && d >= inner;
    }
    // Blends from the inner radius to the outer: with r 20 and inner 15, a point at distance 17.5
    // is halfway. The lower limit of 0.5 keeps the divisor away from zero.
    Rgba color(float x, float y) const override { return mix(c, c2, (dist(x, y) - inner) / std::max(0.5f, r - inner)); }
};

struct Poly : Shape {
    std::vector<Pt> pts;
    Rgba c, c2;
    bool inside(float x, float y) const override {
        bool in = false;
        // Even-odd rule: each edge crossed to the right of the point flips the result, so doubly
        // covered parts are holes. j starts at the last point to close the outline. Horizontal
        // edges fail the first test, which keeps b.y - a.y from being zero in the division.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Pt &a = pts[i], &b = pts[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    }
    Rgba color(float, float y) const override { return mix(c, c2, (y - y0) / std::max(1.0f, y1 - y0)); }
};

struct Line : Shape {
    Pt a, b;
    float half;
    Rgba c, c2;
    float along(float x, float y) const {
        // Position along the line, 0 at a and 1 at b, not clamped. A line of no length gives 0 and
        // is drawn as a dot.
        const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        return l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0.0f;
    }
    bool inside(float x, float y) const override {
        // Clamping t measures the distance to the nearest end beyond the segment, which makes the
        // ends round. From 0,0 to 10,0 the point 4,3 has t 0.4 and distance 3.
        const float t = std::clamp(along(x, y), 0.0f, 1.0f);
        return std::hypot(x - (a.x + (b.x - a.x) * t), y - (a.y + (b.y - a.y) * t)) <= half;
    }
    Rgba color(float x, float y) const override { return mix(c, c2, along(x, y)); }
};

// Coverage by 4 x 4 samples a pixel; the colour at the pixel's centre.
void fill(vek::Bitmap& bm, int ax, int ay, int aw, int ah, const Shape& s) {
    const int xa = std::max(0, static_cast<int>(std::floor(s.x0))), ya = std::max(0, static_cast<int>(std::floor(s.y0)));
    // The upper limits are exclusive: x0 2.3 and x1 5.6 scan columns 2 to 6. Clipping to aw and ah
    // keeps shapes inside the picture's area.
    const int xb = std::min(aw, static_cast<int>(std::ceil(s.x1)) + 1), yb = std::min(ah, static_cast<int>(std::ceil(s.y1)) + 1);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            int n = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    if (s.inside(x + (i + 0.5f) / 4.0f, y + (j + 0.5f) / 4.0f)) ++n;
            if (n) over(bm, ax + x, ay + y, s.color(x + 0.5f, y + 0.5f), n / 16.0f);
        }
}

// The picture's own random numbers: the same dots on every build.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat in short cycles, so they are dropped.
    return state >> 8;
}

} // namespace

Rgba parseColor(const std::string& s, Rgba def) {
    if (s.empty()) return def;
    // A colour of three numbers keeps alpha 1.
    Rgba c{0, 0, 0, 1};
    std::sscanf(s.c_str(), "%f,%f,%f,%f", &c.r, &c.g, &c.b, &c.a);
    return c;
}

void put(vek::Bitmap& bm, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= static_cast<int>(bm.getWidth()) || y >= static_cast<int>(bm.getHeight())) return;
    bm(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = vek::Pixel(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

Rgba get(const vek::Bitmap& bm, int x, int y) {
    const vek::Pixel& p = bm(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return Rgba{p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
}

void over(vek::Bitmap& bm, int x, int y, Rgba c, float k) {
    // put checks this as well, but get does not, and it is called first.
    if (x < 0 || y < 0 || x >= static_cast<int>(bm.getWidth()) || y >= static_cast<int>(bm.getHeight())) return;
    const Rgba d = get(bm, x, y);
    const float a = c.a * k, outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    // Dividing by outA turns the weighted sum back into straight alpha. White at coverage 0.5 over
    // opaque black gives opaque 0.5 grey; over a clear pixel it stays white with alpha 0.5.
    put(bm, x, y,
        Rgba{(c.r * a + d.r * d.a * (1 - a)) / outA, (c.g * a + d.g * d.a * (1 - a)) / outA,
             (c.b * a + d.b * d.a * (1 - a)) / outA, outA});
}

bool drawShapes(vek::Bitmap& bm, int ax, int ay, int aw, int ah, const std::vector<const Entry*>& shapes,
                std::string& error) {
    for (const Entry* e : shapes) {
        // Sets the message and returns false, so callers can return its result directly. Shapes
        // painted before the fault stay in the bitmap.
        auto bad = [&](const std::string& key) {
            error = "line " + std::to_string(e->line) + ": " + e->name + " needs " + key;
            return false;
        };
        const Rgba white{1, 1, 1, 1};
        const Rgba c = parseColor(e->get("color"), white);
        // Falls back to the first colour, which makes the blend a flat fill.
        const Rgba c2 = parseColor(e->get("color2"), c);
        if (e->name == "gradient") {
            Rect r;
            r.x0 = 0;
            r.y0 = 0;
            r.x1 = static_cast<float>(aw);
            r.y1 = static_cast<float>(ah);
            r.c = parseColor(e->get("top"), white);
            r.c2 = parseColor(e->get("bottom"), r.c);
            fill(bm, ax, ay, aw, ah, r);
        } else if (e->name == "rect") {
            Pt at, size;
            if (!pair(e->get("at"), at)) return bad("at=X,Y");
            if (!pair(e->get("size"), size)) return bad("size=W,H");
            Rect r;
            r.x0 = at.x;
            r.y0 = at.y;
            r.x1 = at.x + size.x;
            r.y1 = at.y + size.y;
            r.c = c;
            r.c2 = c2;
            fill(bm, ax, ay, aw, ah, r);
        } else if (e->name == "disc" || e->name == "ring") {
            Disc d;
            if (!pair(e->get("at"), d.at)) return bad("at=X,Y");
            if (!number(e->get("r"), d.r) || d.r <= 0) return bad("r=R");
            if (e->name == "ring") {
                float w;
                if (!number(e->get("width"), w) || w <= 0) return bad("width=W");
                // A width larger than the radius leaves no hole.
                d.inner = std::max(0.0f, d.r - w);
            }
            d.bound();
            d.c = c;
            d.c2 = c2;
            fill(bm, ax, ay, aw, ah, d);
        } else if (e->name == "poly") {
            Poly p;
            std::stringstream ss(e->get("points"));
            std::string item;
            while (std::getline(ss, item, ';')) {
                Pt q;
                if (!pair(item, q)) return bad("points=X,Y;X,Y;X,Y");
                p.pts.push_back(q);
            }
            if (p.pts.size() < 3) return bad("points=X,Y;X,Y;X,Y");
            p.x0 = p.x1 = p.pts[0].x;
            p.y0 = p.y1 = p.pts[0].y;
            for (const Pt& q : p.pts) {
                p.x0 = std::min(p.x0, q.x);
                p.x1 = std::max(p.x1, q.x);
                p.y0 = std::min(p.y0, q.y);
                p.y1 = std::max(p.y1, q.y);
            }
            p.c = c;
            p.c2 = c2;
            fill(bm, ax, ay, aw, ah, p);
        } else if (e->name == "line") {
            Line l;
            float w;
            if (!pair(e->get("from"), l.a)) return bad("from=X,Y");
            if (!pair(e->get("to"), l.b)) return bad("to=X,Y");
            if (!number(e->get("width"), w) || w <= 0) return bad("width=W");
            l.half = w / 2;
            // Widened by half the width on every side to make room for the round ends.
            l.x0 = std::min(l.a.x, l.b.x) - l.half;
            l.x1 = std::max(l.a.x, l.b.x) + l.half;
            l.y0 = std::min(l.a.y, l.b.y) - l.half;
            l.y1 = std::max(l.a.y, l.b.y) + l.half;
            l.c = c;
            l.c2 = c2;
            fill(bm, ax, ay, aw, ah, l);
        } else if (e->name == "stars") {
            float n, seed, size = 1.5f;
            if (!number(e->get("n"), n) || n < 0 || n > 100000) return bad("n=N");
            if (!number(e->get("seed"), seed)) return bad("seed=S");
            if (!e->get("size").empty() && (!number(e->get("size"), size) || size <= 0)) return bad("size=R");
            float in[4] = {0, 0, static_cast<float>(aw), static_cast<float>(ah)};
            if (!e->get("in").empty() &&
                std::sscanf(e->get("in").c_str(), "%f,%f,%f,%f", &in[0], &in[1], &in[2], &in[3]) != 4)
                return bad("in=X,Y,W,H");
            uint32_t state = static_cast<uint32_t>(seed);
            for (int i = 0; i < static_cast<int>(n); ++i) {
                Disc d;
                // Every star takes four numbers in a fixed order: x, y, radius, brightness.
                // Changing the order or the number of calls moves all the stars of an existing
                // seed.
                d.at.x = in[0] + in[2] * (nextRandom(state) % 65536) / 65536.0f;
                d.at.y = in[1] + in[3] * (nextRandom(state) % 65536) / 65536.0f;
                // Between 0.4 and just under 1 times size: 0.6 to almost 1.5 for the default.
                d.r = size * (0.4f + 0.6f * (nextRandom(state) % 1000) / 1000.0f);
                const float bright = 0.35f + 0.65f * (nextRandom(state) % 1000) / 1000.0f;
                d.c = Rgba{c.r, c.g, c.b, c.a * bright};
                // The same colour with alpha 0, so a star fades out towards its rim.
                d.c2 = Rgba{c.r, c.g, c.b, 0};
                d.bound();
                fill(bm, ax, ay, aw, ah, d);
            }
        }
    }
    return true;
}

} // namespace sheetpack
