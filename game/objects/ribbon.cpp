/*
 * Turns lists of points into camera-facing quad strips and draws them from OpenGL client arrays.
 * Each draw function fills a static buffer through buildRibbon and hands it to drawStrip, so it
 * must not run on two threads at once. AdditiveRibbons sets the blend state around such calls for
 * as long as it lives.
 */
#include "game/objects/ribbon.h"

#include <GL/glew.h>

#include "game/frame/app/app.h"
#include "game/frame/resource/resource.h"

#include <cstring>

namespace strivalon {

namespace {
vek::vector3 unit(const vek::vector3& v) { return v.normalized(); }

uint32_t whiteWithAlpha(float alpha) {
    // Alpha must lie in 0..1 to fit a byte; the fraction is cut off, so 0.5 gives 127.
    const unsigned char rgba[4] = {255, 255, 255, static_cast<unsigned char>(alpha * 255.0f)};
    uint32_t c;
    std::memcpy(&c, rgba, sizeof c);
    return c;
}

// Packs the vertices into the layout GL expects.
void drawStrip(const std::vector<RibbonVertex>& v, bool coloured) {
    if (v.empty()) return;
    if (coloured) {
        // T2F_C4UB_V3F: 2 floats, 4 bytes, 3 floats.
        glInterleavedArrays(GL_T2F_C4UB_V3F, sizeof(RibbonVertex), v.data());
    } else {
        // GL keeps only the pointer until glDrawArrays below, so this buffer must outlive the
        // block. The copy drops the colour, because T2F_V3F expects the position right after the
        // texture coordinates.
        thread_local std::vector<float> plain;
        plain.clear();
        for (const RibbonVertex& r : v) plain.insert(plain.end(), {r.u, r.v, r.x, r.y, r.z});
        glInterleavedArrays(GL_T2F_V3F, 0, plain.data());
    }
    glDrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(v.size()));
}
} // namespace

static_assert(sizeof(RibbonVertex) == 24, "T2F_C4UB_V3F layout");

void buildRibbon(std::vector<RibbonVertex>& out, const vek::vector4* p, size_t n, const vek::vector4& eye,
                 float width, bool coloured, float alpha) {
    out.clear();
    // One point has no tangent, and n - 1 would make the step divide by zero.
    if (n < 2) return;
    const float h = width * 0.5f;
    // With 5 points the step is 0.25 and s runs 1, 0.75, 0.5, 0.25, 0.
    const float step = 1.0f / static_cast<float>(n - 1);
    float s = 1.0f;
    const uint32_t inner = whiteWithAlpha(coloured ? alpha : 1.0f), ends = whiteWithAlpha(coloured ? 0.0f : 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const vek::vector3 here(p[i]);
        vek::vector3 t;
        // End points have one neighbour to take the tangent from; inner points use the line
        // between both neighbours.
        if (i == 0) t = vek::vector3(p[1]) - here;
        else if (i == n - 1) t = here - vek::vector3(p[i - 1]);
        else t = vek::vector3(p[i + 1]) - vek::vector3(p[i - 1]);
        t = unit(t);
        const vek::vector3 e = unit(vek::vector3(eye) - here);
        // The cross product is not normalised, so the strip narrows as it points towards the eye:
        // at 30 degrees a width of 60 gives a side of 15, not 30.
        const vek::vector3 side = vek::cross(t, e) * h;
        const uint32_t c = i == 0 || i == n - 1 ? ends : inner;
        const vek::vector3 a = here - side, b = here + side;
        out.push_back(RibbonVertex{0.0f, s, c, a.x, a.y, a.z});
        out.push_back(RibbonVertex{1.0f, s, c, b.x, b.y, b.z});
        s -= step;
    }
}

void drawRibbon(const std::deque<vek::vector4>& points, size_t first, size_t last, const vek::vector4& eye,
                float width) {
    static std::vector<vek::vector4> copy;
    static std::vector<RibbonVertex> array;
    if (last < first || last >= points.size()) return;
    // A deque is not contiguous, and buildRibbon needs a plain array; last is included, hence the
    // + 1.
    copy.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                points.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    buildRibbon(array, copy.data(), copy.size(), eye, width, false);
    drawStrip(array, false);
    array.clear();
}

void drawColoredRibbon(const vek::vector4* points, size_t first, size_t last, const vek::vector4& eye, float width,
                       float alpha) {
    static std::vector<RibbonVertex> array;
    // The array's length is unknown here: the caller must make sure that points[last] exists.
    if (last < first) return;
    buildRibbon(array, points + first, last - first + 1, eye, width, true, alpha);
    drawStrip(array, true);
    array.clear();
    // Drawing with a colour array leaves the current colour undefined, which would tint later
    // uncoloured strips.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawBeamRibbon(const vek::vector4* points, size_t first, size_t last, const vek::vector4& eye) {
    static std::vector<RibbonVertex> array;
    if (last < first) return;
    buildRibbon(array, points + first, last - first + 1, eye, 60.0f, false);
    drawStrip(array, false);
    array.clear();
}

AdditiveRibbons::AdditiveRibbons(const char* texture) {
    App* app = getApp();
    if (Resource* r = app ? app->getResource() : nullptr) {
        try {
            // If loading throws, tex_ stays empty and the beams are drawn without binding a
            // texture.
            tex_ = r->getTexture(texture);
        } catch (const std::exception&) {
        }
    }
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    // The source is scaled by its alpha and added to the screen, so overlapping beams brighten.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    if (tex_) tex_->bind();
}

// Sets fixed values rather than the ones found at construction; GL_BLEND stays enabled.
AdditiveRibbons::~AdditiveRibbons() {
    if (tex_) tex_->unbind();
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

} // namespace strivalon
