/*
 * Lays out a field of blocks and moves it each update under a circling camera. The constructor
 * fills blocks_ at rest and registers the object in scenery; onUpdate then moves the blocks and,
 * once the collapse has started, runs collapse() last, so the speed it adds shows in the next
 * update's movement.
 */
#include "game/stages/stage5/background.h"

#include <GL/glew.h>

#include <cmath>

#include "game/stages/backgrounds/lit_background.h"
#include "vek/matrix.h"
#include "vek/random.h"

namespace strivalon {
namespace stage5 {

namespace {
const SceneGlow::Row kGlow{"title.vsh", "title.fsh", "glow.fsh", 6, 4, 0.4f, 0.3f, 0.6f};
const SceneGlow::Strips kStrips{64, 128, 0.35f, true};
const float kDegree = 3.14159265f / 180.0f;
} // namespace

Background::Background() : SceneGlowBackground(kGlow, kStrips) {
    setBlocksView(*camera_, *fog_, *material_, vek::vector4(0, 500, 1200, 1), vek::vector4(0, 200, 0, 1), 0);
    blocks_.reserve(200);
    titleLayout([this](const vek::vector4& p) {
        blocks_.emplace_back();
        BobbingBlock& b = blocks_.back();
        b.position = p;
        b.velocity = vek::vector4(0, 0, 0, 1);
        vek::vector2 t[24];
        titleTexCoords(t);
        b.build(vek::vector4(50, 100, 50, 1), t);
    });
    scenery = this;
}

Background::~Background() {
    // Cleared only while it still points here, so a background registered later keeps its place.
    if (scenery == this) scenery = nullptr;
}

void Background::updateBlock(BobbingBlock& b) {
    const float old = b.phase;
    b.phase += b.phaseSpeed;
    b.position.x += b.velocity.x;
    // Adding just the change in the sine keeps the bob apart from the drift and needs no stored
    // rest height: with amplitude 10, a phase going from 0 to 30 degrees adds 5.
    b.position.y += b.amplitude * (std::sin(b.phase * kDegree) - std::sin(old * kDegree)) + b.velocity.y;
    b.position.z += b.velocity.z;
}

void Background::onUpdate(UpdateMessage* m) {
    BackgroundBase::onUpdate(m);
    // Closes 0.4 percent of the gap each update: from 1000 the first step is 6.
    fog_->end += (2500.0f - fog_->end) * 0.004f;
    ++frames_;
    orbitAngle += 0.05f;
    const vek::vector4 t = gameCameraTarget();
    vek::matrix44 r;
    r.rotateY(orbitAngle);
    camera_->setPosition(vek::matrix44::transform(r, vek::vector4(t.x, t.y + 500.0f, t.z + 1200.0f, 1)));
    camera_->setTarget(t);
    for (BobbingBlock& b : blocks_) updateBlock(b);
    if (collapsing_) collapse();
}

void Background::collapse() {
    ++collapseCount_;
    const float radius = 6.6f * static_cast<float>(collapseCount_);
    for (BobbingBlock& b : blocks_) {
        const float dx = b.position.x, dy = b.position.y + 1000.0f, dz = b.position.z;
        // A block at the origin is 1000 away, so it is first reached at count 152, where the
        // radius is 1003.2.
        if (radius > std::sqrt(dx * dx + dy * dy + dz * dz)) b.velocity.y += -0.25f * randomFloat();
    }
}

void Background::setUniforms(vek::ProgramObject& p) {
    glUniform1fARB(p.getUniformLocation("freq"), static_cast<float>(frames_));
    glUniform4fARB(p.getUniformLocation("basecolor"), baseColor.x, baseColor.y, baseColor.z, baseColor.w);
}

} // namespace stage5
} // namespace strivalon
