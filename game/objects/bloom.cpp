/*
 * Adds two glows to the screen, each switched by the settings and each creating its GL objects on
 * the first draw that needs them. Bloom reads the captured frame, filters it at three sizes, sums
 * the results in one small target and adds that to the screen. BlueBlur instead feeds on its own
 * previous output: each draw zooms and fades the last image, draws the joined objects into it and
 * adds it in blue. Objects must join BlueBlur between its update and its draw, since the update
 * empties the list.
 */
#include "game/objects/bloom.h"

#include <GL/glew.h>

#include <stdexcept>

#include "game/frame/app/app.h"
#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"

namespace strivalon {

namespace {
IConfig* settings() {
    App* a = getApp();
    return a ? a->getConfig() : nullptr;
}

void joinGame(GameObject* o) {
    if (IGame* g = getGame()) g->addObject(o);
}

// The quad is in 640 x 480 screen units even when the bound target is smaller, such as a 60 x 45
// level.
void fullScreen() {
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), vek::vector2(0.0f, 0.0f),
                   vek::vector2(640.0f, 480.0f));
}

void bindTexture(const vek::Ref<vek::FrameBufferObject>& f) { glBindTexture(GL_TEXTURE_2D, f->getTexture()); }

BlueBlur* blueBlurInstance = nullptr;
} // namespace

void captureScreenRect(FrameBuffer* capture, vek::vector2& c0, vek::vector2& c1) {
    c0 = vek::vector2(0.0f, 0.0f);
    c1 = vek::vector2(640.0f, 480.0f);
    const int32_t w = capture->getWidth(), h = capture->getHeight();
    // An empty capture, or a texture exactly the size of the frame, keeps the plain screen
    // rectangle; this also keeps zero out of the divisions below.
    if (w <= 0 || h <= 0 || (capture->getTextureWidth() == w && capture->getTextureHeight() == h)) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // A 640 x 480 frame in a 1024 x 512 texture gives c0 = (0, -32) and c1 = (1024, 480), so the
    // unused texels fall off the screen.
    c0 = vek::vector2(0.0f, -480.0f * (static_cast<float>(capture->getTextureHeight()) - fh) / fh);
    c1 = vek::vector2(640.0f * static_cast<float>(capture->getTextureWidth()) / fw, 480.0f);
}

bool shaderPassesOn() {
    IConfig* c = settings();
    return c && c->shader;
}

bool extraLightOn() {
    IConfig* c = settings();
    return c && c->exlight;
}

bool bloomOn() {
    IConfig* c = settings();
    return c && c->shader && c->bloom > 0.001f;
}

// ---- Bloom

Bloom::Bloom() { joinGame(this); }

// Whatever the state on entry, a completed pass leaves lighting, depth test and depth writes on,
// texturing off and the source-alpha blend set.
void Bloom::draw() {
    if (!bloomOn()) return;
    IGame* g = getGame();
    FrameBuffer* back = g ? g->getBackBuffer() : nullptr;
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    if (!back || !r) return;
    if (!program_) {
        vek::Ref<vek::ShaderObject> fsh = r->getFragmentShader("bloom.fsh");
        // A missing shader leaves program_ null, so the next draw asks for it again.
        if (!fsh) return;
        vek::Ref<vek::ProgramObject> p(new vek::ProgramObject());
        p->attach(fsh);
        p->link();
        program_ = p;
        target_ = new vek::FrameBufferObject(static_cast<int>(width_), static_cast<int>(height_), GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 3; ++i) {
            // The levels measure 240 x 180, 120 x 90 and 60 x 45.
            const int d = 1 << i;
            const int w = static_cast<int>(width_) / d, h = static_cast<int>(height_) / d;
            levels_[i] = new vek::FrameBufferObject(w, h, GL_COLOR_BUFFER_BIT);
            scratch_[i] = new vek::FrameBufferObject(w, h, GL_COLOR_BUFFER_BIT);
        }
    }
    const float bloom = settings()->bloom;
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < 3; ++i) {
        program_->use();
        glUniform1fARB(program_->getUniformLocation("width"), static_cast<float>(levels_[i]->getWidth()));
        glUniform1fARB(program_->getUniformLocation("height"), static_cast<float>(levels_[i]->getHeight()));
        const GLint pass = program_->getUniformLocation("pass");
        back->bind();
        for (int k = 1; k <= 3; ++k) {
            if (k > 1) {
                // The swap makes the last pass's result the source, so no pass samples the texture
                // it writes; after pass 3 the final image is in levels_[i].
                std::swap(levels_[i], scratch_[i]);
                bindTexture(scratch_[i]);
            }
            levels_[i]->bind();
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glUniform1iARB(pass, k);
            fullScreen();
            levels_[i]->unbind();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        vek::ProgramObject::unuse();
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    target_->bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 3; ++i) {
        // A bloom of 0.5 weights the levels 0.5, 0.35 and 0.35.
        glColor4f(1.0f, 1.0f, 1.0f, i == 0 ? bloom : 0.7f * bloom);
        bindTexture(levels_[i]);
        fullScreen();
    }
    target_->unbind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    bindTexture(target_);
    vek::vector2 c0, c1;
    // The levels were made from the whole capture texture, padding included, so the sum needs the
    // same enlarged rectangle to line up with the frame.
    captureScreenRect(back, c0, c1);
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), c0, c1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
}

// ---- BlueBlur

BlueBlur& BlueBlur::getInstance() {
    // The constructor stores the pointer itself, so the result of new is not needed here.
    if (!blueBlurInstance) new BlueBlur();
    return *blueBlurInstance;
}

BlueBlur* BlueBlur::getCurrent() { return blueBlurInstance; }

BlueBlur::BlueBlur() {
    if (blueBlurInstance) throw std::runtime_error("BlueBlur::BlueBlur()");
    blueBlurInstance = this;
    joinGame(this);
}

BlueBlur::~BlueBlur() {
    if (blueBlurInstance == this) blueBlurInstance = nullptr;
}

void BlueBlur::onUpdate(UpdateMessage* m) {
    HavePosition<IEffect>::onUpdate(m);
    // The list holds plain pointers it does not own, so objects have to join again after each
    // update; a join made before this call is lost.
    members_.clear();
}

void BlueBlur::draw() {
    if (!shaderPassesOn() || drawWarmingUp()) return;
    if (!buffers_[0]) {
        // The first zoom reads a buffer nothing has been drawn into, so both start as opaque
        // black.
        for (auto& b : buffers_) {
            b = new vek::FrameBufferObject(320, 240, GL_COLOR_BUFFER_BIT);
            b->bind();
            glDisable(GL_TEXTURE_2D);
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            fullScreen();
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            b->unbind();
        }
    }
    // Zoom the previous image about the focus into the other buffer, then fade it.
    const vek::Ref<vek::FrameBufferObject>& from = buffers_[current_];
    const vek::Ref<vek::FrameBufferObject>& to = buffers_[1 - current_];
    // The quad is always 645 x 485, placed so that the focus stays still. With the focus at (320,
    // 240), gx and gy are 2.5 and it runs from (-2.5, -2.5) to (642.5, 482.5).
    const float gx = (640.0f - focus_.x) / 640.0f * 5.0f, gy = (480.0f - focus_.y) / 480.0f * 5.0f;
    to->bind();
    glEnable(GL_TEXTURE_2D);
    bindTexture(from);
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), vek::vector2(-(5.0f - gx), -(5.0f - gy)),
                   vek::vector2(640.0f + gx, 480.0f + gy));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // With source-alpha blending, each draw keeps 92.5% of the old trail; members are drawn
    // afterwards, so they enter at full strength.
    glColor4f(0.0f, 0.0f, 0.0f, 0.075f);
    fullScreen();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (GameObject* o : members_) o->draw();
    to->unbind();
    // The reference named to still means the buffer just drawn, which is shown below and becomes
    // the source of the next draw.
    current_ = 1 - current_;
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    bindTexture(to);
    glColor4f(0.1f, 0.1f, 1.0f, 0.7f);
    fullScreen();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
}

} // namespace strivalon
