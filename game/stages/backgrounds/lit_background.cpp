/*
 * Moves and draws the stage backgrounds made of lit, fogged cubes. Each stage's constructor sets a
 * first view and fills blocks_; every update then places the camera relative to the game camera's
 * target, advances the glow and moves each cube with the stage's updateBlock. Most stages do this
 * through follow, while stage3 turns its camera by itself. Several stages add the shared
 * scrollStep to their cubes. Drawing is common to all of them and ends by clearing the depth
 * buffer.
 */
#include "game/stages/backgrounds/lit_background.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/backgrounds/msequence.h"
#include "vek/glstate.h"
#include "vek/matrix.h"
#include "vek/random.h"

namespace strivalon {

vek::vector4 gameCameraTarget() {
    IGame* g = getGame();
    vek::PerspectiveCamera* c = g ? g->getCamera() : nullptr;
    // Without a Game or a camera the origin serves as the target.
    return c ? c->getTarget() : vek::vector4(0, 0, 0, 1);
}

namespace {

// w is set to 1 and not summed, because the result is a point.
vek::vector4 plus(const vek::vector4& a, float x, float y, float z) { return vek::vector4(a.x + x, a.y + y, a.z + z, 1); }

// (a, y, b) turned about the Y axis by a random angle.
vek::vector4 turned(float a, float y, float b) {
    vek::matrix44 m;
    m.rotateY(randomFloat() * 360.0f);
    return vek::matrix44::transform(m, vek::vector4(a, y, b, 1));
}

// The scroll carries a drifting cube; it wraps on the axis it moves along.
void drift(Block& b) {
    b.position.x += b.velocity.x + scrollStep.x;
    b.position.y += b.velocity.y + scrollStep.y;
    b.position.z += b.velocity.z + scrollStep.z;
}
void wrapAlongVelocity(Block& b) {
    // A cube is wrapped only past the side it flies toward, by the full width of the field: at
    // -1203 it reappears at 1197, keeping its overshoot.
    if (b.velocity.x < 0 && b.position.x < -1200.0f) b.position.x += 2400.0f;
    if (b.velocity.x > 0 && b.position.x > 1200.0f) b.position.x -= 2400.0f;
    if (b.velocity.y < 0 && b.position.y < -1000.0f) b.position.y += 2000.0f;
    if (b.velocity.y > 0 && b.position.y > 1000.0f) b.position.y -= 2000.0f;
}

// Five Game draws for a drifting cube: y, x, z, its axis and its speed.
void placeDrifting(Block& b, float speedScale, float speedBase) {
    // Separate declarations fix the order of the draws. As arguments of one call they could be
    // evaluated in any order, and the same random sequence would give other cubes.
    const float g1 = gameRandom(), g2 = gameRandom(), g3 = gameRandom(), g4 = gameRandom(), g5 = gameRandom();
    b.position = vek::vector4((2.0f * g2 - 1.0f) * 1200.0f, (2.0f * g1 - 1.0f) * 1000.0f, 600.0f * g3 - 800.0f, 1);
    // For draws from 0 to 1, stage2 (2, 0.5) gets speeds of 1 to 3 and stage02 (0.1, 1) gets 0.1
    // to 0.2. A quarter of the g4 range goes to each of the four directions.
    const float s = speedScale * (g5 + speedBase);
    if (g4 < 0.25f)
        b.velocity = vek::vector4(s, 0, 0, 1);
    else if (g4 < 0.5f)
        b.velocity = vek::vector4(-s, 0, 0, 1);
    else if (g4 < 0.75f)
        b.velocity = vek::vector4(0, s, 0, 1);
    else
        b.velocity = vek::vector4(0, -s, 0, 1);
}

} // namespace

LitBlocksBackground::LitBlocksBackground(const FixedGlow::Row& row, std::function<Lines()> makeLines)
    : camera_(new vek::PerspectiveCamera()), fog_(new vek::Fog()), material_(new vek::Material()),
      glow_(row, std::move(makeLines)) {}

LitBlocksBackground::~LitBlocksBackground() {
    // Fog is state of the GL context and would outlive the background if left on. The call needs a
    // context, which may already be gone here.
    if (vek::hasGLContext()) glDisable(GL_FOG);
}

// Overwrites the lens, fog and material with fixed values; only the eye, the target and the fog's
// end vary. The fog starts at the eye, and with setView's 1500 it ends well before the far plane
// at 10000.
void setBlocksView(vek::PerspectiveCamera& camera, vek::Fog& fog, vek::Material& material, const vek::vector4& p,
                   const vek::vector4& t, float fogEnd) {
    camera.setFovy(60);
    camera.setZFar(10000);
    camera.setPosition(p);
    camera.setTarget(t);
    fog.start = 0;
    fog.end = fogEnd;
    const float diffuse[4] = {0.5f, 0.5f, 0.7f, 1}, specular[4] = {0.9f, 0.9f, 1, 1};
    std::copy(diffuse, diffuse + 4, material.diffuse);
    std::copy(specular, specular + 4, material.specular);
    material.shininess = 30;
}

void LitBlocksBackground::setView(const vek::vector4& p, const vek::vector4& t) {
    setBlocksView(*camera_, *fog_, *material_, p, t, 1500);
}

// eye and look are offsets from the game camera's target: with the target at (10, 0, 0), an eye of
// (500, 600, 500) puts the camera at (510, 600, 500). updateBlock is a plain function pointer, so
// it can carry no state of the background.
void LitBlocksBackground::follow(const vek::vector4& eye, const vek::vector4& look, void (*updateBlock)(Block&)) {
    const vek::vector4 t = gameCameraTarget();
    camera_->setPosition(plus(t, eye.x, eye.y, eye.z));
    camera_->setTarget(plus(t, look.x, look.y, look.z));
    glow_.update();
    for (Block& b : blocks_) updateBlock(b);
    ++frames_;
}

void LitBlocksBackground::draw() {
    drawLitBlocks(*camera_, *fog_, *material_, blocks_);
    // The glow pass gets the same camera and draws cube i through the callback, so blocks_ must
    // not change during the call.
    if (glows_ && backgroundGlowOpen())
        glow_.draw(*camera_, frames_, blocks_.size(), [this](size_t i) { blocks_[i].draw(); });
    drawFadeOverlay();
    // Drops the cubes' depth, so that whatever is drawn next cannot be hidden behind them.
    glClear(GL_DEPTH_BUFFER_BIT);
}

namespace stage1 {

namespace {
const FixedGlow::Row kRow{1, {1, 1, 1, 0.7f}, true};
Lines makeLines() {
    // For random values from 0 up to 1, the lifetime is 200 to 379 and the speed 1.5 to 2.5.
    const int32_t lifetime = 200 + static_cast<int32_t>(randomFloat() * 180.0f);
    const float speed = randomFloat() + 1.5f;
    return Lines(speed, lifetime);
}
} // namespace

Background::Background() : LitBlocksBackground(kRow, makeLines) {
    setView(vek::vector4(-500, 450, 400, 1), vek::vector4(0, 0, -500, 1));
    blocks_.resize(150);
    for (int i = 0; i < 150; ++i) {
        const float g1 = gameRandom();
        const float t = 2.0f * (g1 - 0.5f);
        // Crowds the cubes toward the top and bottom of the band and leaves its middle thin. A g1
        // of 0.75 gives t = 0.5, s = 0.75 and a height of 300; heights run from -1100 to 500.
        const float s = t >= 0 ? 1.0f - t * t : t * t - 1.0f;
        const float g2 = gameRandom();
        Block& b = blocks_[i];
        // Steps of 16 spread the 150 cubes from -1200 to 1184, filling the 2400 that updateBlock
        // wraps over.
        b.position = vek::vector4(16.0f * i - 1200.0f, 800.0f * s - 300.0f, 600.0f * g2 - 800.0f, 1);
        b.velocity = vek::vector4(-5, 0, 0, 1);
        b.build(vek::vector4(150, 5, 50, 1));
    }
}

void Background::updateBlock(Block& b) {
    b.position.x += b.velocity.x;
    b.position.y += b.velocity.y;
    b.position.z += b.velocity.z;
    // Only the left edge needs a test, since every cube here moves by -5 in x. The scroll plays no
    // part, so a cube returns to its place after 480 frames.
    if (b.position.x < -1200.0f) b.position.x += 2400.0f;
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    follow(vek::vector4(-500, 450, 400, 1), vek::vector4(0, 0, -500, 1), updateBlock);
}

} // namespace stage1

namespace stage2 {

namespace {
// Never drawn: the lit grounds glow instead.
const FixedGlow::Row kRow{1, {1, 1, 1, 1}, false};
Lines makeLines() { return Lines(1.5f, 320); }
} // namespace

Background::Background() : LitBlocksBackground(kRow, makeLines) {
    glows_ = false;
    // Holds until the first update, which puts the eye at (500, 600, 500) from the target.
    setView(vek::vector4(-300, 600, 600, 1), vek::vector4(0, 0, -500, 1));
    blocks_.resize(100);
    for (Block& b : blocks_) {
        placeDrifting(b, 2.0f, 0.5f);
        b.build(vek::vector4(50, 50, 50, 1));
    }
}

void Background::updateBlock(Block& b) {
    drift(b);
    wrapAlongVelocity(b);
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    follow(vek::vector4(500, 600, 500, 1), vek::vector4(0, 0, -500, 1), updateBlock);
}

} // namespace stage2

namespace stage3 {

namespace {
const FixedGlow::Row kRow{3, {1, 1, 1, 0.7f}, true};
Lines makeLines() { return Lines(1.5f, 320); }
} // namespace

Background::Background() : LitBlocksBackground(kRow, makeLines) {
    setView(vek::vector4(0, 0, 1000, 1), vek::vector4(0, 0, 0, 1));
    // The sum of the three groups below: 100, 15 and 50.
    blocks_.reserve(165);
    auto add = [this](const vek::vector4& p, const vek::vector4& v) {
        Block b;
        b.position = p;
        b.velocity = v;
        b.build(vek::vector4(50, 50, 50, 1));
        blocks_.push_back(b);
    };
    // The inner column, up to about 354 from the axis. Turning keeps that distance, and the rising
    // speed grows with it, from 0.5 to about 0.85.
    for (int i = 0; i < 100; ++i) {
        const float a = randomFloat() * 250.0f;
        const float y = randomFloat() * 2000.0f - 1000.0f;
        const float b = randomFloat() * 250.0f;
        const vek::vector4 p = turned(a, y, b);
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        add(p, vek::vector4(0, 0.001f * d + 0.5f, 0, 1));
    }
    // A ring around the column, about 283 to 495 from the axis, rising faster at 2.5.
    for (int i = 0; i < 15; ++i) {
        const float a = randomFloat() * 150.0f + 200.0f;
        const float y = randomFloat() * 2000.0f - 1000.0f;
        const float b = randomFloat() * 150.0f + 200.0f;
        add(turned(a, y, b), vek::vector4(0, 2.5f, 0, 1));
    }
    // Outer cubes, about 1118 to 1803 from the axis, with no speed of their own; only the vertical
    // scroll moves them.
    for (int i = 0; i < 50; ++i) {
        const float a = randomFloat() * 500.0f + 1000.0f;
        const float y = randomFloat() * 2000.0f - 1000.0f;
        const float b = randomFloat() * 500.0f - 1000.0f;
        add(turned(a, y, b), vek::vector4(0, 0, 0, 1));
    }
}

void Background::updateBlock(Block& b) {
    b.position.x += b.velocity.x;
    // Only the vertical scroll moves the cubes; the horizontal one turns the camera in onUpdate.
    b.position.y += b.velocity.y + scrollStep.y;
    b.position.z += b.velocity.z;
    if (b.position.y > 1000.0f) b.position.y -= 2000.0f;
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    ++frames_;
    // Turns slowly even without scroll. A scrollStep.x of 0.05 cancels the 0.01, and a larger one
    // turns the camera the other way.
    orbitAngle += 0.01f - 0.2f * scrollStep.x;
    const vek::vector4 t = gameCameraTarget();
    vek::matrix44 r;
    r.rotateY(orbitAngle);
    // The turn about Y leaves the height alone, so the eye stays level with the point it looks at.
    camera_->setPosition(vek::matrix44::transform(r, vek::vector4(t.x, t.y, t.z + 1000.0f, 1)));
    camera_->setTarget(vek::vector4(0, t.y, t.z, 1));
    glow_.update();
    for (Block& b : blocks_) updateBlock(b);
}

} // namespace stage3

namespace stage02 {

namespace {
const FixedGlow::Row kRow{3, {0.5f, 0.5f, 0.5f, 0.7f}, false};
Lines makeLines() { return Lines(1.5f, 320); }
} // namespace

// Gives 210 for 0, 110 for 1.5 either way, and 10 from 3 upward.
float Background::halfSize(float g) { return 10.0f + 200.0f * (1.0f - std::min(std::fabs(g) / 3.0f, 1.0f)); }

// One counter for all backgrounds of this stage; building a new one does not reset it.
int32_t& Background::turnCounter() {
    static int32_t counter = 0;
    return counter;
}

Background::Background() : LitBlocksBackground(kRow, makeLines) {
    setView(vek::vector4(-300, 600, 600, 1), vek::vector4(0, 0, -500, 1));
    // Static, so a later background goes on in the sequence and gets other sizes.
    static MsequenceRandom sizes;
    blocks_.resize(100);
    for (Block& b : blocks_) {
        const float h = halfSize(sizes.NextGaussian());
        b.build(vek::vector4(h, h, h, 1));
        placeDrifting(b, 0.1f, 1.0f);
    }
}

void Background::updateBlock(Block& b) {
    drift(b);
    int32_t& counter = turnCounter();
    // The counter counts cube updates, not frames: a pass over the 100 cubes adds 100, so one cube
    // in each pass swaps its axis. The swap comes before the wrap, which must test the new
    // direction.
    if (counter % 100 == 0) std::swap(b.velocity.x, b.velocity.y);
    ++counter;
    wrapAlongVelocity(b);
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    follow(vek::vector4(500, 600, 500, 1), vek::vector4(0, 0, -500, 1), updateBlock);
}

} // namespace stage02

} // namespace strivalon
