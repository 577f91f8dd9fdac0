/*
 * Draws the stage 2 grounds through one shared renderer and lays a moving band of light over them.
 * Grounds register on construction, which creates the renderer if needed; each update drops the
 * dead ones, and an empty list makes the renderer kill itself. The glow pass draws every listed
 * ground again with uniforms chosen by its light kind.
 */
#include "game/objects/lit_ground.h"

#include <GL/glew.h>

#include <algorithm>

#include "game/frame/play/game_interface.h"
#include "game/objects/enemy.h"
#include "vek/glstate.h"

namespace strivalon {
namespace stage2 {

namespace {
LightGroundDrawer* instance = nullptr;
const SceneGlow::Row kGlow{"stage2.vsh", "stage2.fsh", "glow.fsh", 2, 2, 0.3f, 0.6f, 0.6f};
} // namespace

// Kinds 0 and 1 light along the first mask component, 2 and 3 along the second; odd kinds reverse
// the band. At frame 100 kind 0 gives value 0 and freq -100, kind 1 gives -750 and 100. Other
// kinds are passed on as dir.
LightUniforms lightUniforms(int kind, int32_t frame) {
    const float f = static_cast<float>(frame);
    switch (kind) {
    case 0: return {0, {1, 0, 0, 0}, 0, 1, -f};
    case 1: return {0, {1, 0, 0, 0}, -750, -1, f};
    case 2: return {0, {0, 1, 0, 0}, 0, 1, -f};
    case 3: return {0, {0, 1, 0, 0}, -750, -1, f};
    default: return {kind, {1, 0, 0, 0}, 0, 1, f};
    }
}

LightGroundDrawer::LightGroundDrawer() : glow_(kGlow) {
    instance = this;
    if (IGame* g = getGame()) g->addObject(this);
}

// A replacement may already be registered by the time this one is destroyed, so only its own entry
// is cleared.
LightGroundDrawer::~LightGroundDrawer() {
    if (instance == this) instance = nullptr;
}

LightGroundDrawer* LightGroundDrawer::getInstance() {
    // A renderer that has killed itself lives on until its disposal: a ground
    // made meanwhile goes to a new one, or it would never be drawn.
    if (instance && (instance->killed_ || instance->isDead())) instance = nullptr;
    return instance ? instance : new LightGroundDrawer();
}

LightGroundDrawer* LightGroundDrawer::current() { return instance; }

void LightGroundDrawer::add(GameObject* ground) { getInstance()->grounds.push_back(ground); }

void LightGroundDrawer::onUpdate(UpdateMessage*) {
    ++frameCount;
    grounds.erase(std::remove_if(grounds.begin(), grounds.end(), [](GameObject* o) { return o->isDead(); }),
                  grounds.end());
    // The flag stops a second kill message if updates still arrive before disposal.
    if (grounds.empty() && !killed_) {
        killed_ = true;
        if (instance == this) instance = nullptr;
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
    }
}

void LightGroundDrawer::draw() {
    for (GameObject* o : grounds)
        if (!o->isDead()) o->draw();
    if (backgroundGlowOpen()) drawGlow();
}

void LightGroundDrawer::drawGlow() {
    if (!glow_.ready(SceneGlow::Strips{128, 128, 0.5f, false}, lines_, "lit grounds")) return;
    static const float kFinal[4] = {0.3f, 0.3f, 1, 1};
    // Set by the first callback and read by the second, so the first must run before the grounds
    // are drawn.
    vek::ProgramObject* program = nullptr;
    glow_.draw(
        nullptr, frameCount,
        [this, &program](vek::ProgramObject& p) {
            program = &p;
            glUniform1fARB(p.getUniformLocation("freq"), static_cast<float>(frameCount));
        },
        [this, &program] {
            for (GameObject* o : grounds) {
                ILightDirection* l = dynamic_cast<ILightDirection*>(o);
                const LightUniforms u = lightUniforms(l ? l->getLightDirection() : 0, frameCount);
                glUniform1iARB(program->getUniformLocation("dir"), u.dir);
                glUniform4fvARB(program->getUniformLocation("mask"), 1, u.mask);
                glUniform1fARB(program->getUniformLocation("value"), u.value);
                glUniform1fARB(program->getUniformLocation("mult_value"), u.multValue);
                glUniform1fARB(program->getUniformLocation("freq"), u.freq);
                // The serial picks one of four line textures, so a ground keeps the same one every
                // frame: serial 10 uses index 2. The unsigned cast keeps the index from going
                // negative.
                glBindTexture(GL_TEXTURE_2D, lines_[static_cast<uint32_t>(o->getSerial()) % 4]->getTexture());
                if (Enemy* e = dynamic_cast<Enemy*>(o)) {
                    vek::ModelviewMatrixSaver saver;
                    glMultMatrixf(e->getMatrix().data());
                    e->drawBox();
                } else {
                    o->draw();
                }
                glBindTexture(GL_TEXTURE_2D, 0);
            }
        },
        kFinal);
}

LGround::LGround() { LightGroundDrawer::add(this); }

} // namespace stage2
} // namespace strivalon
