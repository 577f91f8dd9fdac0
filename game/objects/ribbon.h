#pragma once
// Camera-facing textured strips through a list of points, drawn as one
// GL_QUAD_STRIP each.
#include <cstdint>
#include <deque>
#include <vector>

#include "vek/texture.h"
#include "vek/vector.h"

namespace strivalon {

struct RibbonVertex {
    float u, v;
    uint32_t colour;   // RGBA bytes in memory order; used by the coloured form
    float x, y, z;
};

// Two vertices per point, (0, s) at p - side and (1, s) at p + side, with s
// from 1 at the first point to 0 at the last; side = (tangent x eye
// direction) x width / 2. Alpha (0..1) fades to 0 at both ends when coloured;
// otherwise the colour is opaque white. Fewer than 2 points give nothing.
void buildRibbon(std::vector<RibbonVertex>& out, const vek::vector4* points, size_t n, const vek::vector4& eye,
                 float width, bool coloured, float alpha = 1.0f);

// GL_T2F_V3F in the current colour; points first to last of the deque.
void drawRibbon(const std::deque<vek::vector4>& points, size_t first, size_t last, const vek::vector4& eye,
                float width);
// GL_T2F_C4UB_V3F, white at alpha x 255, 0 at the ends; leaves the colour opaque white.
void drawColoredRibbon(const vek::vector4* points, size_t first, size_t last, const vek::vector4& eye, float width,
                       float alpha);
// GL_T2F_V3F, half-width 30.
void drawBeamRibbon(const vek::vector4* points, size_t first, size_t last, const vek::vector4& eye);

// The frame of additive beams: texturing on, lighting and depth writes off,
// the named texture of the resource store bound (none without it); the
// states are restored when it ends.
class AdditiveRibbons {
public:
    explicit AdditiveRibbons(const char* texture);
    ~AdditiveRibbons();
    AdditiveRibbons(const AdditiveRibbons&) = delete;
    AdditiveRibbons& operator=(const AdditiveRibbons&) = delete;

private:
    vek::Ref<vek::Texture> tex_;
};

} // namespace strivalon
