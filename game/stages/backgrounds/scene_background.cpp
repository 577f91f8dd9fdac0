/*
 * Draws stage backgrounds made of many boxes under a camera of their own, with a glow pass over
 * them. SceneGlowBackground does the drawing: clear, sort, lit pass, glow if its gate is open,
 * fade. BandsBackground fills blocks_ once in its constructor from a Values table; each update
 * then moves the camera, the scroll offset and the boxes, and setUniforms hands the offset to the
 * glow's shader. The stage4, stage04 and clear_demo backgrounds differ only in their tables and
 * the functions these point to. The shared scrollStep is read here, not written.
 */
#include "game/stages/backgrounds/scene_background.h"

#include <GL/glew.h>

#include "game/frame/play/scrollstate.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/backgrounds/msequence.h"
#include "vek/glstate.h"
#include "vek/random.h"

namespace strivalon {

SceneGlowBackground::SceneGlowBackground(const SceneGlow::Row& row, const SceneGlow::Strips& strips)
    : camera_(new vek::PerspectiveCamera()), fog_(new vek::Fog()), material_(new vek::Material()), strips_(strips),
      glow_(row) {}

SceneGlowBackground::~SceneGlowBackground() {
    // Fog is GL state and would outlast this object; without a context no GL call may be made.
    if (vek::hasGLContext()) glDisable(GL_FOG);
}

void SceneGlowBackground::draw() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sortNearestFirst(blocks_, camera_->getPosition());
    drawLitBlocks(*camera_, *fog_, *material_, blocks_);
    if (backgroundGlowOpen()) drawGlow();
    drawFadeOverlay();
}

void SceneGlowBackground::drawGlow() {
    // Read before ready(), which may create the glow. The line textures are dealt out only once,
    // in the order of that frame's sort, so a block keeps its texture when later sorts move it.
    const bool first = !glow_.created();
    if (!glow_.ready(strips_, lines_, "stage background")) return;
    if (first)
        for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].lines = static_cast<int>(i % 4);
    static const float kFinal[4] = {0.3f, 0.3f, 1, 1};
    glow_.draw(
        camera_.get(), frames_, [this](vek::ProgramObject& p) { setUniforms(p); },
        [this] { drawWithLines(blocks_, lines_); },
        kFinal);
}

void stage4TexCoords(vek::vector2 (&out)[24]) {
    static const vek::vector2 faces[6][4] = {
        {}, {}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
    };
    buildFaceTexCoords(out, faces, 0x3f, true);
}

void tiledTexCoords(vek::vector2 (&out)[24]) {
    static const vek::vector2 faces[6][4] = {
        {{8, 8}, {8, 0}, {0, 0}, {0, 8}}, {{8, 8}, {8, 0}, {0, 0}, {0, 8}}, {{8, 8}, {8, 0}, {0, 0}, {0, 8}},
        {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{8, 8}, {8, 0}, {0, 0}, {0, 8}},
    };
    buildFaceTexCoords(out, faces, 0x3f, false);
}

namespace {
const SceneGlow::Strips kBandStrips{128, 64, 0.35f, false};
SceneGlow::Row bandRow(const char* fragmentShader) {
    return SceneGlow::Row{"stage4.vsh", fragmentShader, "glow.fsh", 4, 3, 0.4f, 0.4f, 0.6f};
}
} // namespace

// values_ keeps a reference, so v must outlive the background; the tables passed in below have
// static storage.
BandsBackground::BandsBackground(const Values& v)
    : SceneGlowBackground(bandRow(v.fragmentShader), kBandStrips), values_(v) {
    setBlocksView(*camera_, *fog_, *material_, vek::vector4(0, 0, 1000, 1), vek::vector4(0, 0, 0, 1), 2000);
    // x and y ranges of the two walls and the two floors
    static const float kBand[4][4] = {
        {1000, -2000, 3000, -1500}, {1000, 0, 3000, -1500}, {4000, -2000, 750, -2575}, {4000, -2000, 750, -1075}};
    blocks_.reserve(v.bands[0] + v.bands[1] + v.bands[2] + v.bands[3]);
    for (int band = 0; band < 4; ++band)
        for (int i = 0; i < v.bands[band]; ++i) {
            // A kBand row holds x size, x start, y size, y start. With random values from 0 to 1
            // the first wall spans x -2000 to -1000 and y -1500 to 1500.
            const float x = kBand[band][0] * randomFloat() + kBand[band][1];
            const float y = kBand[band][2] * randomFloat() + kBand[band][3];
            const float z = 1000.0f * randomFloat() - v.depth;
            blocks_.emplace_back();
            BobbingBlock& b = blocks_.back();
            b.position = vek::vector4(x, y, z, 1);
            vek::vector2 t[24];
            v.texCoords(t);
            b.build(v.halfExtents, t);
            // The first band gets a fixed direction and draws nothing from the sequence: stage04's
            // 9, 9, 7 and 7 boxes use 23 directions, or 69 normal values.
            if (v.direction) b.setDirection(band == 0 ? vek::vector4(1, 1, 1, 1) : v.direction());
        }
}

void BandsBackground::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    ++frames_;
    const vek::vector4 t = gameCameraTarget();
    camera_->setPosition(vek::vector4(t.x, t.y, t.z + 1000.0f, 1));
    camera_->setTarget(t);
    scrollOffset.x += scrollStep.x + 0.8f;
    scrollOffset.y += scrollStep.y + 0.8f;
    scrollOffset.z += scrollStep.z;
    for (BobbingBlock& b : blocks_) values_.updateBlock(b);
}

void BandsBackground::setUniforms(vek::ProgramObject& p) {
    glUniform1fARB(p.getUniformLocation("sx"), scrollOffset.x);
    glUniform1fARB(p.getUniformLocation("sy"), scrollOffset.y);
}

namespace {
// The phase runs on, but no band box bobs; the scroll carries it twice over.
void carry(BobbingBlock& b) {
    b.phase += b.phaseSpeed;
    b.position.x += 2.0f * scrollStep.x;
    b.position.y += 2.0f * scrollStep.y;
    b.position.z += 2.0f * scrollStep.z;
    // Adds a full period instead of setting an edge, so the overshoot is kept and the boxes hold
    // their spacing: -2003 becomes 1997.
    if (b.position.x < -2000.0f) b.position.x += 4000.0f;
}

// (1 + p/15, 1 + q/15, 1 + r/15) of three normal values.
vek::vector4 directionOf(MsequenceRandom& m) {
    // Separate declarators fix the order in which the three values are drawn; as constructor
    // arguments their order would be unspecified. A value of 1.5 gives 1.1.
    const float p = m.NextGaussian(), q = m.NextGaussian(), r = m.NextGaussian();
    return vek::vector4(1.0f + p / 15.0f, 1.0f + q / 15.0f, 1.0f + r / 15.0f, 1);
}
} // namespace

namespace stage4 {
namespace {
const BandsBackground::Values kValues{"stage4.fsh",     vek::vector4(100, 50, 50, 1), {90, 90, 70, 70}, 1000,
                                      stage4TexCoords, nullptr,                      Background::updateBlock};
} // namespace

Background::Background() : BandsBackground(kValues) {}

void Background::updateBlock(BobbingBlock& b) {
    carry(b);
    // The period of 3000 is the height of the walls, so -1501 returns at 1499.
    if (b.position.y < -1500.0f) b.position.y += 3000.0f;
}
} // namespace stage4

namespace stage04 {
namespace {
const BandsBackground::Values kValues{"stage04.fsh",   vek::vector4(300, 300, 300, 1), {9, 9, 7, 7},
                                      1700,            tiledTexCoords,                 Background::randomDirection,
                                      Background::updateBlock};
} // namespace

Background::Background() : BandsBackground(kValues) {}

// Wraps y at both ends by 2000, once per call, which brings it within -1000 to 1000 if it was no
// more than 2000 outside. With no scroll, the lowest starting y of -2575 becomes -575.
void Background::updateBlock(BobbingBlock& b) {
    carry(b);
    if (b.position.y < -1000.0f) b.position.y += 2000.0f;
    if (b.position.y > 1000.0f) b.position.y -= 2000.0f;
}

vek::vector4 Background::randomDirection() {
    static MsequenceRandom sequence;
    return directionOf(sequence);
}
} // namespace stage04

namespace clear_demo {
namespace {
const BandsBackground::Values kValues{"stage04.fsh",
                                      vek::vector4(300, 300, 300, 1),
                                      {90, 90, 70, 70},
                                      1700,
                                      tiledTexCoords,
                                      Background::randomDirection,
                                      stage04::Background::updateBlock};
} // namespace

Background::Background() : BandsBackground(kValues) {}

vek::vector4 Background::randomDirection() {
    // Separate from stage04's sequence, so directions drawn for one background do not shift those
    // of the other.
    static MsequenceRandom sequence;
    return directionOf(sequence);
}
} // namespace clear_demo

} // namespace strivalon
