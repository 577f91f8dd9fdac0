#pragma once
// What the 3D backgrounds share: blocks drawn from a box array, the nearest-
// first sort, the line patterns ("Lines" trails and strip textures) that the
// glow draws on the blocks, the glow gate, the quad of the glow passes, the
// blur with its final composite, and the fixed-function glow of the stages
// whose blocks carry animated line textures.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "game/objects/box.h"
#include "vek/camera.h"
#include "vek/fbo.h"
#include "vek/glstate.h"
#include "vek/light.h"
#include "vek/shader.h"

namespace strivalon {

// "shader" on and "simplebg" off: only then do the backgrounds glow (and
// create their line textures, programs and targets).
bool backgroundGlowOpen();

// One quad in the current projection, corners c0 and c1; a render-target
// texture shows upright in the top-left-origin screen projection. Touches no
// other state.
void drawQuad(const vek::vector2& c0, const vek::vector2& c1);

// The cosmetic source of the Lines trails, apart from randomFloat.
float linesRandomFloat();

// A block: the box array of its half extents about the position, and its motion.
struct Block {
    vek::vector4 position{0, 0, 0, 1};
    vek::vector4 velocity{0, 0, 0, 1};
    BoxVertex vertices[24];
    // The box of half extents h about the origin with the box default
    // texture coordinates (cosmetic source), or the given ones.
    void build(const vek::vector4& h);
    void build(const vek::vector4& h, const vek::vector2 (&tex)[24]);
    void draw() const;
    // Its model matrix.
    vek::matrix44 placement() const;
};

// A block that bobs: phase (degrees), amplitude and phase speed drawn from
// randomFloat in that order; its line texture (glow); a facing direction
// for the directed kind.
struct BobbingBlock : Block {
    BobbingBlock();
    // The box, turned to its direction when it has one.
    void draw() const;
    vek::matrix44 placement() const;
    void setDirection(const vek::vector4& d);
    float baseHeight = 0;   // 0 until captured
    float phase, amplitude, phaseSpeed;
    int lines = 0;
    bool directed = false;
    vek::vector4 direction{1, 0, 0, 0};
};

// Texture coordinates face by face (+x, -x, +y, -y, +z, -z, four corners
// each); the faces of `randomFaces` (bit f for face f) are mirrored at random
// (s, then t) or, with mirror false, reversed at random.
void buildFaceTexCoords(vek::vector2 (&out)[24], const vek::vector2 (&faces)[6][4], unsigned randomFaces, bool mirror);
// The title kind: the line pattern on the sides, one texel on top and bottom.
void titleTexCoords(vek::vector2 (&out)[24]);

// The title's layout with randomFloat: a column of 50 blocks about the Y axis
// and a bowl of 150 around it; place(p) makes each (its draws follow p's).
void titleLayout(const std::function<void(const vek::vector4&)>& place);

// True when a is strictly nearer to the eye than b.
struct BlockDistanceLess {
    vek::vector4 eye;
    bool operator()(const vek::vector4& a, const vek::vector4& b) const;
};
// Stable sort, nearest first. The last frame's order mostly holds: it is
// checked first, which leaves the same order without moving the blocks.
template <class B>
void sortNearestFirst(std::vector<B>& blocks, const vek::vector4& eye) {
    const BlockDistanceLess less{eye};
    const auto nearer = [&less](const B& a, const B& b) { return less(a.position, b.position); };
    if (!std::is_sorted(blocks.begin(), blocks.end(), nearer)) std::stable_sort(blocks.begin(), blocks.end(), nearer);
}

// A trail of 100 points whose head runs towards +x or +y, back to the origin
// after its lifetime.
class Lines {
public:
    enum { kTrail = 100 };
    Lines(float speed, int32_t lifetime);
    void update();
    // A line strip fading from the head, in the current projection.
    void draw() const;

    float speed;
    int32_t lifetime;
    std::deque<vek::vector2> trail;
    vek::vector2 head, step{0, 5};
    int32_t counter;
};

// 128 x 128 target redrawn every frame with five Lines, after a start delay.
class AnimatedLineTexture {
public:
    enum { kSize = 128, kLines = 5 };
    // The start delay is drawn first (randomFloat), then make() for each Lines.
    explicit AnimatedLineTexture(const std::function<Lines()>& make);
    void update();
    void render();
    GLuint texture() const { return target_->getTexture(); }

    int32_t startDelay;
    std::vector<Lines> lines;

private:
    vek::Ref<vek::FrameBufferObject> target_;
};

// A w x h target cleared clear and drawn once with five black strips of 250
// steps from the corner; a turn (randomFloat < 0.05) heads across (+x) when
// a second draw is below `across`, else down (+y), or the other way round
// with acrossBelow false.
vek::Ref<vek::FrameBufferObject> makeStripTexture(int w, int h, float below, bool acrossBelow);

// The two blur passes of `source` into the blur targets (which change roles
// every call), then the result added over the 640 x 480 screen at `colour`.
// Ends with lighting and depth test on, texturing off, no texture, program 0.
void blurAndComposite(vek::ProgramObject& blur, vek::Ref<vek::FrameBufferObject> (&targets)[2], GLuint source,
                      const float colour[4]);

// A 640 x 480 target cleared to opaque black once it exists.
vek::Ref<vek::FrameBufferObject> makeClearedTarget(GLbitfield flags);

// The fixed-function glow: animated line textures drawn on the blocks into
// a trail that is enlarged and darkened each frame, added to the screen,
// then (when the row blurs) blurred and added in blue.
class FixedGlow {
public:
    struct Row {
        float lineWidth;
        float blockColour[4];
        bool blur;
    };
    FixedGlow(const Row& row, std::function<Lines()> makeLines);
    // The line textures (none before the first glow pass).
    void update();
    // drawBlock(i) draws block i in the camera's view. Without its shader
    // it says so once on stderr and glows no more.
    void draw(vek::Camera& camera, int32_t frame, size_t blocks, const std::function<void(size_t)>& drawBlock);
    bool created() const { return blurProgram_ != nullptr; }
    const std::vector<std::unique_ptr<AnimatedLineTexture>>& textures() const { return textures_; }

private:
    void create();
    Row row_;
    std::function<Lines()> makeLines_;
    std::vector<std::unique_ptr<AnimatedLineTexture>> textures_;
    vek::Ref<vek::ProgramObject> blurProgram_;
    // The trail is read from last frame's target while drawn into the other.
    vek::Ref<vek::FrameBufferObject> accumulation_[2], blur_[2];
    int current_ = 0;
    bool failed_ = false;
};

// The shader-scene glow: the blocks drawn by the scene program into a scene
// target, added to a trail that is enlarged and darkened each frame, the
// trail added to the screen, then blurred and added at the final colour.
class SceneGlow {
public:
    struct Row {
        const char* vertexShader;
        const char* fragmentShader;
        const char* blurShader;
        float dx, dy;
        float trailAlpha, darkenAlpha, sceneAlpha;
    };
    explicit SceneGlow(const Row& row) : row_(row) {}
    // Programs and targets; throws what the resources or the link throw.
    void create();
    bool created() const { return sceneProgram_ != nullptr; }
    // camera null: the current view. uniforms(program) sets the row's own
    // after "icam"; drawScene() draws the textured blocks.
    void draw(vek::Camera* camera, int32_t frame, const std::function<void(vek::ProgramObject&)>& uniforms,
              const std::function<void()>& drawScene, const float finalColour[4]);

    // The line textures: w x h strips by makeStripTexture's heading rule.
    struct Strips {
        int w, h;
        float below;
        bool acrossBelow;
    };
    // create() and four strip textures; false, said once on stderr after
    // `who`, when a shader is missing or broken (and from then on).
    bool ready(const Strips& strips, vek::Ref<vek::FrameBufferObject> (&lines)[4], const char* who);

private:
    Row row_;
    bool failed_ = false;
    vek::Ref<vek::ProgramObject> sceneProgram_, blurProgram_;
    // The trail is read from last frame's target while drawn into the other.
    vek::Ref<vek::FrameBufferObject> sceneTarget_, accumulation_[2], blur_[2];
    int current_ = 0;
};

// The blocks in the camera's view, fogged, in the material (a default one
// after); the matrices come back.
template <class B>
void drawLitBlocks(vek::Camera& camera, vek::Fog& fog, vek::Material& material, const std::vector<B>& blocks) {
    vek::ProjectionMatrixSaver projection;
    vek::ModelviewMatrixSaver modelview;
    camera.apply();
    fog.enable();
    material.apply();
    // As each block's own draw, with the view loaded again before each; the
    // arrays are set again only where a block's vertices differ from those
    // set (blocks of one size share them), which spares the driver's checks.
    vek::matrix44 view;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    const BoxVertex* set = nullptr;
    for (const B& b : blocks) {
        if (!set || std::memcmp(set, b.vertices, sizeof b.vertices) != 0) {
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, b.vertices);
            set = b.vertices;
        }
        const vek::matrix44 m = b.placement();
        glLoadMatrixf(view.m);
        glMultMatrixf(m.m);
        glDrawArrays(GL_QUADS, 0, 24);
    }
    glLoadMatrixf(view.m);
    vek::Material().apply();
    fog.disable();
}

// Each block drawn with its line texture (lines[block.lines]) bound.
template <class B>
void drawWithLines(const std::vector<B>& blocks, const vek::Ref<vek::FrameBufferObject> (&lines)[4]) {
    for (const B& b : blocks) {
        glBindTexture(GL_TEXTURE_2D, lines[b.lines]->getTexture());
        b.draw();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

} // namespace strivalon
