#pragma once
// A stage plays its scenes one after another; behind it runs its background.
// Stages, scenes and backgrounds are game objects of the serial update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/objects/interfaces.h"
#include "game/objects/layer.h"
#include "game/objects/position.h"
#include "vek/box.h"
#include "vek/random.h"

namespace strivalon {

class SceneBase;

// A stage's own random source, seeded 1 when the stage starts.
typedef std::shared_ptr<vek::Random> StageRandom;

class StageBase : public Optional {
public:
    // Joins the Game; the STAGE START line.
    StageBase();
    // The STAGE CLEAR line.
    ~StageBase() override;

    // "setSceneCount" (an int) chooses the scene to start with.
    bool call(const std::string& name, const boost::any& value) override;
    void onUpdate(UpdateMessage* m) override;
    std::string dump() override;

    int32_t getFrame() const { return frameCount_; }
    void setSceneCount(int32_t n) { sceneCount_ = n; }
    int32_t getSceneCount() const { return sceneCount_; }
    SceneBase* getCurrentScene() const { return currentScene_; }

    // The scene of number n (from 1), joined to the Game; null when the stage has none.
    virtual SceneBase* createScene(int32_t n) = 0;

protected:
    // One frame of the sequencer.
    void update();

private:
    int32_t frameCount_ = 0;
    int32_t sceneCount_ = 1;
    SceneBase* currentScene_ = nullptr;
};

class SceneBase : public Optional {
public:
    void onUpdate(UpdateMessage* m) override;
    std::string dump() override;

    // The timeline: called once a frame with the scene frame (0 first).
    virtual void progress(int32_t frame) = 0;
    int32_t getSceneFrame() const { return sceneFrame_; }

protected:
    // Ends the scene (a kill message to itself).
    void end();
    int32_t sceneFrame_ = 0;
};

// A scene whose timeline is not built yet: it ends on its first frame.
class PendingScene : public SceneBase {
public:
    void progress(int32_t) override { end(); }
};

class BackgroundBase : public HavePosition<IEffect> {
public:
    // Joins the Game, black, fading in.
    BackgroundBase();
    // Clears the stage's pointer to it when that still points here.
    ~BackgroundBase() override;

    void onUpdate(UpdateMessage* m) override;
    float getDrawPriority() override { return 0.0f; }
    // Black at the fade's alpha over the whole screen.
    void drawFadeOverlay();

    enum { kSteady = 0, kFadingIn = 1, kFadingOut = 2 };
    int32_t fadeState = kFadingIn;
    float fade = 1.0f;

    template <class S, class T>
    friend T* attachBackground(S*& slot, T* background);

private:
    std::function<void(BackgroundBase*)> detach_;
};

// Stores the background in the stage's pointer, which the background clears
// when it goes first.
template <class S, class T>
T* attachBackground(S*& slot, T* background) {
    slot = background;
    if (background) {
        S** where = &slot;
        background->detach_ = [where](BackgroundBase* self) {
            if (*where == self) *where = nullptr;
        };
    }
    return background;
}

// The scenery of a stage whose own background is not built yet: the fades over black.
class PlainBackground : public BackgroundBase {
public:
    void draw() override { drawFadeOverlay(); }
};

// The stage source: a new generator seeded 1 (the one still held is released).
void setupStageRandom(StageRandom& random);
// A real in [0, 1) of a stage source, as a float.
float stageRandom(const StageRandom& random);
// 2 u - 1 for one draw u of a stage source: uniform in [-1, 1).
float stageSigned(const StageRandom& random);

// The bound box of what the scenes of stages 1 and 5 spawn: gone 600 units
// left of the field or 1000 up, down or out of the plane; spawned up to x = 1500.
vek::Box sceneBoundBox();

// Sends a spinning block of a scene off: the scene bound box, then its
// position, velocity, acceleration and axis, in this order.
template <class B>
B* launchBlock(B* block, const vek::vector4& p, const vek::vector4& vel, const vek::vector4& accel,
               const vek::vector4& axis) {
    block->setBound(sceneBoundBox());
    block->setPosition(p);
    block->setVel(vel);
    block->setAccel(accel);
    block->setAxis(axis);
    return block;
}

// Starts a stage's music (it loops): its cue replaces the music that plays.
void playStageMusic(const std::string& cueName);

} // namespace strivalon
