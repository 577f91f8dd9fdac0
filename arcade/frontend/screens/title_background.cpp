#include "arcade/frontend/screens/title_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include <GL/glew.h>

#include "game/frame/app/app.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/frame/resource/resource.h"
#include "kgui/window.h"
#include "vek/glstate.h"
#include "vek/matrix.h"
#include "vek/random.h"

namespace strivalon {
namespace title {

namespace {

const vek::vector4 kTarget(0, 200, 0, 1);
const SceneGlow::Row kGlow{"title.vsh", "title.fsh", "title_glow.fsh", 3, 2, 0.4f, 0.3f, 0.6f};

// Title kind: faces +X, -X, +Z, -Z carry the line pattern, +Y and -Y one
// texel; the four are mirrored at random in s, then in t.
void titleTexCoords(vek::vector2 (&t)[24]) {
    static const float face0[8] = {1, 1, 0, 1, 0, 0, 1, 0};
    static const float face1[8] = {1, 1, 1, 0, 0, 0, 0, 1};
    for (vek::vector2& c : t) c = vek::vector2(0, 0);
    for (int f : {0, 1, 4, 5}) {
        const float* src = f == 1 ? face1 : face0;
        for (int i = 0; i < 4; ++i) t[f * 4 + i] = vek::vector2(src[i * 2], src[i * 2 + 1]);
        if (randomFloat() < 0.5f)
            for (int i = 0; i < 4; ++i) t[f * 4 + i].x = 1 - t[f * 4 + i].x;
        if (randomFloat() < 0.5f)
            for (int i = 0; i < 4; ++i) t[f * 4 + i].y = 1 - t[f * 4 + i].y;
    }
}

// A point at radius r and height y, turned about the Y axis at random.
vek::vector4 turned(float r, float y) {
    vek::matrix44 m;
    m.rotateY(randomFloat() * 360.0f);
    return vek::matrix44::transform(m, vek::vector4(r, y, 0, 1));
}

IConfig* settings() {
    App* a = getApp();
    return a ? a->getConfig() : nullptr;
}

}  // namespace

Background::Block::Block(const vek::vector4& p) {
    position = p;
    phase = randomFloat() * 360.0f;
    amplitude = randomFloat() * 75.0f;
    phaseSpeed = randomFloat() * 0.1f;
    vek::vector2 t[24];
    titleTexCoords(t);
    build(vek::vector4(50, 100, 50, 1), t);
}

void Background::Block::update() {
    phase += phaseSpeed;
    if (baseHeight == 0) baseHeight = position.y;
    position.y = baseHeight + amplitude * std::sin(phase * 3.14159265f / 180.0f);
}

Background::Background()
    : camera_(new vek::PerspectiveCamera()), light_(new vek::Light()), fog_(new vek::Fog()), glow_(kGlow) {
    camera_->setFovy(60);
    camera_->setZFar(10000);
    camera_->setPosition(vek::vector4(0, 500, 1200, 1));
    camera_->setTarget(kTarget);
    light_->position = vek::vector4(0, -500, 0, 1);
    for (int i = 0; i < 3; ++i) light_->diffuse[i] = 0.6f;
    light_->diffuse[3] = 1;
    fog_->start = 0;
    fog_->end = 2500;
    blocks_.reserve(200);
    for (int i = 0; i < 50; ++i) {
        const float r = randomFloat() * 250.0f;
        const float y = randomFloat() * 2000.0f - 1000.0f;
        blocks_.emplace_back(turned(r, y));
    }
    for (int i = 0; i < 150; ++i) {
        const float r = randomFloat() * 1500.0f + 250.0f;
        const float y = randomFloat() * 100.0f - 500.0f + 0.0002f * r * r;
        blocks_.emplace_back(turned(r, y));
    }
}

Background::~Background() { glDisable(GL_FOG); }

void Background::update() {
    ++frames_;
    static const vek::matrix44 step = [] {
        vek::matrix44 m;
        m.rotateY(0.05f);
        return m;
    }();
    camera_->setPosition(vek::matrix44::transform(step, camera_->getPosition()));
    camera_->setTarget(kTarget);
    for (Block& b : blocks_) b.update();
}

void Background::draw() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    light_->enable();
    sortNearestFirst(blocks_, camera_->getPosition());
    {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera_->apply();
        fog_->enable();
        const float blockColour[4] = {0.6f, 0.6f, 0.8f, 1}, plain[4] = {0.8f, 0.8f, 0.8f, 1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, blockColour);
        for (const Block& b : blocks_) b.draw();
        glMaterialfv(GL_FRONT, GL_DIFFUSE, plain);
        fog_->disable();
    }
    if (!glowFailed_ && backgroundGlowOpen()) drawGlow();
    light_->disable();
}

void Background::drawGlow() {
    if (!glow_.created()) {
        // A missing or broken shader leaves the lit pass alone (said once).
        try {
            glow_.create();
            for (auto& l : lines_) l = makeStripTexture(64, 128, 0.35f, true);
            for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].lines = static_cast<int>(i % 4);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "title background: no glow: %s\n", e.what());
            glowFailed_ = true;
            return;
        }
    }
    const IConfig* c = settings();
    const float finalColour[4] = {0.3f, 0.3f, 1, c ? c->bloom : 1.0f};
    glow_.draw(
        camera_.get(), frames_,
        [this](vek::ProgramObject& p) {
            glUniform1fARB(p.getUniformLocation("freq"), static_cast<float>(frames_));
            glUniform4fARB(p.getUniformLocation("basecolor"), 1, 1, 2, 1);
        },
        [this] {
            for (const Block& b : blocks_) {
                glBindTexture(GL_TEXTURE_2D, lines_[b.lines]->getTexture());
                b.draw();
                glBindTexture(GL_TEXTURE_2D, 0);
            }
        },
        finalColour);
}

Background* createBackground() { return new (std::nothrow) Background(); }

void drawBackground3D(Background& background, kgui::Window& panel) {
    vek::ViewStateSaver saver;
    panel.setupProjection();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    background.draw();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

}  // namespace title
}  // namespace strivalon
