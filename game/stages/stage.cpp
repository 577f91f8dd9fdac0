/*
 * Runs a stage as a sequence of scenes, fades its background, and supplies random numbers, a bound
 * box and looping music. Each stage update checks the scene it holds: once that scene is dead the
 * next number is created, and when there is none the next stage is requested and this one kills
 * itself. A scene counts its own frames from 0 and hands the count to progress; its end call is
 * what lets the stage move on.
 */
#include "game/stages/stage.h"

#include <GL/glew.h>

#include "arcade/frontend/playlog.h"
#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"
#include "game/objects/properties.h"

namespace strivalon {

namespace {
void killSelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->kill(nullptr, o);
}
} // namespace

StageBase::StageBase() {
    if (LogSystem* log = GetLogSystem()) log->WriteStageStart(-1);
}

StageBase::~StageBase() {
    if (LogSystem* log = GetLogSystem()) log->WriteStageClear(-1);
}

bool StageBase::call(const std::string& name, const boost::any& value) {
    // With no scene held, the next update creates exactly this number. Set while a scene runs, it
    // is raised by one when that scene dies, so 3 then leads to scene 4.
    if (name == "setSceneCount") {
        setSceneCount(takeValue<int32_t>(value));
        return true;
    }
    return Optional::call(name, value);
}

void StageBase::onUpdate(UpdateMessage*) { update(); }

void StageBase::update() {
    ++frameCount_;
    if (currentScene_ && currentScene_->isDead()) {
        ++sceneCount_;
        currentScene_ = nullptr;
    }
    if (currentScene_) return;
    currentScene_ = createScene(sceneCount_);
    if (currentScene_) return;
    // The list is exhausted: the next stage is built before this one goes.
    if (IGame* g = getGame()) g->nextStage();
    killSelf(this);
}

std::string StageBase::dump() {
    std::string s = Optional::dump();
    appendf(s, "  scene: %d\n", static_cast<int>(sceneCount_));
    return s;
}

void SceneBase::onUpdate(UpdateMessage*) {
    progress(sceneFrame_);
    ++sceneFrame_;
}

std::string SceneBase::dump() {
    std::string s = Optional::dump();
    appendf(s, "  frame: %d\n", static_cast<int>(sceneFrame_));
    return s;
}

void SceneBase::end() { killSelf(this); }

BackgroundBase::BackgroundBase() {
    if (IGame* g = getGame()) g->addObject(this);
}

BackgroundBase::~BackgroundBase() {
    // The function is empty for a background that was not attached, and calling an empty
    // std::function throws.
    if (detach_) detach_(this);
}

void BackgroundBase::onUpdate(UpdateMessage*) {
    if (fadeState == kFadingIn) {
        fade -= 1.0f / 60.0f;
        // Sixty float steps of 1/60 leave about 3e-7: what is left below half
        // a step counts as clear, so the fade-in takes its 60 updates.
        if (fade < 0.5f / 60.0f) {
            fade = 0.0f;
            fadeState = kSteady;
        }
    } else if (fadeState == kFadingOut) {
        // From clear, steps of 1/450 take about 450 updates to reach black; the background stays
        // until then and destroys itself.
        fade += 1.0f / 450.0f;
        if (fade >= 1.0f) {
            if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
        }
    }
}

void BackgroundBase::drawFadeOverlay() {
    if (fade < 0.0f) return;
    glColor4f(0.0f, 0.0f, 0.0f, fade);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawScreenQuad(vek::vector2(0.0f, 0.0f), vek::vector2(1.0f, 1.0f), vek::vector2(0.0f, 0.0f),
                   vek::vector2(640.0f, 480.0f));
    // The current colour is GL state that later draws inherit, so it goes back to opaque white.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void setupStageRandom(StageRandom& random) { random = std::make_shared<vek::Random>(1); }

// A null source gives 0, which stageSigned turns into -1.
float stageRandom(const StageRandom& random) { return random ? toUnitFloat(random->genReal()) : 0.0f; }

float stageSigned(const StageRandom& random) { return 2.0f * stageRandom(random) - 1.0f; }

vek::Box sceneBoundBox() {
    return vek::Box(vek::vector4(-600.0f, -1000.0f, -1000.0f, 1.0f), vek::vector4(1500.0f, 1000.0f, 1000.0f, 1.0f));
}

void playStageMusic(const std::string& cueName) {
    App* app = getApp();
    Resource* r = app ? app->getResource() : nullptr;
    if (!r) return;
    RefPtr<Music> m = r->getMusic(cueName);
    if (m) m->play(-1);
}

} // namespace strivalon
