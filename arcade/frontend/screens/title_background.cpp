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

// The glow runs with "shader" on and "simplebg" off.
bool glowGate() {
    const IConfig* c = settings();
    return c && c->shader && !c->simplebg;
}

// A render-target texture over c0-c1 of the 640 x 480 screen, upright.
void quad(float x0, float y0, float x1, float y1) {
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(x0, y0), vek::vector2(x1, y1));
}

// Five black strips of 250 steps from the corner, turning to +x or +y at random.
vek::Ref<vek::FrameBufferObject> makeLines() {
    vek::Ref<vek::FrameBufferObject> f(new vek::FrameBufferObject(64, 128, GL_COLOR_BUFFER_BIT));
    f->bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        vek::ScreenMatrixSaver screen(64, 128);
        glDisable(GL_LIGHTING);
        glColor4f(0, 0, 0, 1);
        glLineWidth(3);
        for (int s = 0; s < 5; ++s) {
            float x = 0, y = 0, hx = 1, hy = 0;
            glBegin(GL_LINE_STRIP);
            glVertex2f(x, y);
            for (int i = 0; i < 250; ++i) {
                x += hx, y += hy;
                glVertex2f(x, y);
                if (randomFloat() < 0.05f) {
                    if (randomFloat() < 0.35f)
                        hx = 1, hy = 0;
                    else
                        hx = 0, hy = 1;
                }
            }
            glEnd();
        }
        glLineWidth(1);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_LIGHTING);
    }
    f->unbind();
    return f;
}

void drawBlock(const Background::Block& b) {
    vek::matrix44 m;
    m.translate(b.position.x, b.position.y, b.position.z);
    drawBoxArray(b.vertices, m);
}

float distance2(const vek::vector4& a, const vek::vector4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

Background::Block::Block(const vek::vector4& p) : position(p) {
    phase = randomFloat() * 360.0f;
    amplitude = randomFloat() * 75.0f;
    phaseSpeed = randomFloat() * 0.1f;
    vek::vector4 v[24], n[24];
    vek::vector2 t[24];
    buildBoxVertices(v, vek::vector4(50, 100, 50, 1), vek::vector4(-50, -100, -50, 1));
    buildBoxNormals(n);
    titleTexCoords(t);
    for (int i = 0; i < 24; ++i) vertices[i] = BoxVertex{t[i].x, t[i].y, n[i].x, n[i].y, n[i].z, v[i].x, v[i].y, v[i].z};
}

void Background::Block::update() {
    phase += phaseSpeed;
    if (baseHeight == 0) baseHeight = position.y;
    position.y = baseHeight + amplitude * std::sin(phase * 3.14159265f / 180.0f);
}

Background::Background()
    : camera_(new vek::PerspectiveCamera()), light_(new vek::Light()), fog_(new vek::Fog()) {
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
    const vek::vector4 eye = camera_->getPosition();
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [&eye](const Block& a, const Block& b) { return distance2(a.position, eye) < distance2(b.position, eye); });
    {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera_->apply();
        fog_->enable();
        const float blockColour[4] = {0.6f, 0.6f, 0.8f, 1}, plain[4] = {0.8f, 0.8f, 0.8f, 1};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, blockColour);
        for (const Block& b : blocks_) drawBlock(b);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, plain);
        fog_->disable();
    }
    if (!glowFailed_ && glowGate()) drawGlow();
    light_->disable();
}

void Background::drawGlow() {
    if (!sceneProgram_) {
        // A missing or broken shader leaves the lit pass alone (said once).
        try {
            Resource* r = getApp() ? getApp()->getResource() : nullptr;
            if (!r) throw std::runtime_error("no resources");
            vek::Ref<vek::ProgramObject> scene(new vek::ProgramObject()), blur(new vek::ProgramObject());
            scene->attach(r->getVertexShader("title.vsh"));
            scene->attach(r->getFragmentShader("title.fsh"));
            scene->link();
            blur->attach(r->getFragmentShader("title_glow.fsh"));
            blur->link();
            for (auto& l : lines_) l = makeLines();
            for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].lines = static_cast<int>(i % 4);
            for (auto& a : accumulation_) {
                a = new vek::FrameBufferObject(640, 480, GL_COLOR_BUFFER_BIT);
                a->bind();
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                a->unbind();
            }
            sceneTarget_ = new vek::FrameBufferObject(640, 480, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            for (auto& b : blur_) b = new vek::FrameBufferObject(256, 256, GL_COLOR_BUFFER_BIT);
            blurProgram_ = blur;
            sceneProgram_ = scene;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "title background: no glow: %s\n", e.what());
            glowFailed_ = true;
            return;
        }
    }
    const int last = current_;
    current_ ^= 1;
    {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera_->apply();
        vek::matrix44 icam;
        glGetFloatv(GL_MODELVIEW_MATRIX, &icam[0]);
        icam.invert();
        glDisable(GL_LIGHTING);
        sceneTarget_->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        sceneProgram_->use();
        glUniformMatrix4fvARB(sceneProgram_->getUniformLocation("icam"), 1, GL_FALSE, &icam[0]);
        glUniform1fARB(sceneProgram_->getUniformLocation("freq"), static_cast<float>(frames_));
        glUniform4fARB(sceneProgram_->getUniformLocation("basecolor"), 1, 1, 2, 1);
        for (const Block& b : blocks_) {
            glBindTexture(GL_TEXTURE_2D, lines_[b.lines]->getTexture());
            drawBlock(b);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        vek::ProgramObject::unuse();
        glDisable(GL_TEXTURE_2D);
        sceneTarget_->unbind();

        // The trail: last frame's picture enlarged three times and darkened, the scene added.
        accumulation_[current_]->bind();
        if (frames_ == 1) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindTexture(GL_TEXTURE_2D, accumulation_[last]->getTexture());
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 0.4f);
        for (int k = 3; k >= 1; --k) quad(-3.0f * k, -2.0f * k, 640.0f + 3.0f * k, 480.0f + 2.0f * k);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glColor4f(0, 0, 0, 0.3f);
        quad(0, 0, 640, 480);
        glBindTexture(GL_TEXTURE_2D, sceneTarget_->getTexture());
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glColor4f(1, 1, 1, 0.6f);
        quad(0, 0, 640, 480);
        glColor4f(1, 1, 1, 1);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        accumulation_[current_]->unbind();
        glEnable(GL_LIGHTING);
    }
    // The trail added to the screen, then blurred twice and added in blue at "bloom".
    const GLuint trail = accumulation_[current_]->getTexture();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, trail);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    quad(0, 0, 640, 480);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, trail);
    blurProgram_->use();
    glUniform1fARB(blurProgram_->getUniformLocation("width"), static_cast<float>(blur_[0]->getWidth()));
    glUniform1fARB(blurProgram_->getUniformLocation("height"), static_cast<float>(blur_[0]->getHeight()));
    const GLint pass = blurProgram_->getUniformLocation("pass");
    for (int p = 1; p <= 2; ++p) {
        if (p == 2) {
            std::swap(blur_[0], blur_[1]);
            glBindTexture(GL_TEXTURE_2D, blur_[1]->getTexture());
        }
        blur_[0]->bind();
        glUniform1iARB(pass, p);
        quad(0, 0, 640, 480);
        blur_[0]->unbind();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    vek::ProgramObject::unuse();
    const IConfig* c = settings();
    glBindTexture(GL_TEXTURE_2D, blur_[0]->getTexture());
    glColor4f(0.3f, 0.3f, 1, c ? c->bloom : 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    quad(0, 0, 640, 480);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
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
