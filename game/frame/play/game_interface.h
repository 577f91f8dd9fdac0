#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vek/box.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace vek {
class Light;
class PerspectiveCamera;
} // namespace vek

namespace strivalon {

class GameObject;
class IThreadSpecificMethod;
class IPlayer;
class FrameBuffer;

typedef std::vector<GameObject*> ObjectList;

// The running play, as every other part of the game sees it.
class IGame {
public:
    virtual ~IGame() = default;
    virtual void update() = 0;
    virtual void draw() = 0;
    virtual void destroyAllObjects() = 0;
    virtual void setPause(bool paused) = 0;
    virtual bool isPaused() = 0;
    virtual IThreadSpecificMethod* getThreadSpecificMethod() = 0;
    virtual void refreshScheduler() = 0;
    virtual void addObject(GameObject* o) = 0;
    // Drops an object that is being deleted without the Game's disposal.
    virtual void forgetObject(GameObject*) {}
    virtual GameObject* findObject(uint32_t serial) = 0;
    virtual void getObjectsInRadius(ObjectList& result, const vek::Sphere& s) = 0;
    virtual void getObjectsInBox(ObjectList& result, const vek::Box& box) = 0;
    virtual ObjectList& getObjects() = 0;
    virtual int32_t getPlayerCount() = 0;
    virtual IPlayer* getPlayer(int index) = 0;
    virtual vek::vector4 getPlayerPosition(int index) = 0;
    virtual void spawnPlayer(int index) = 0;
    virtual FrameBuffer* getFrontBuffer() = 0;
    virtual FrameBuffer* getBackBuffer() = 0;
    virtual vek::Light* getLight() = 0;
    virtual vek::PerspectiveCamera* getCamera() = 0;
    virtual const vek::matrix44& getBillboardMatrix() = 0;
    virtual void setCameraRange(float maxX, float maxY, float minX, float minY) = 0;
    virtual uint32_t getFrame() = 0;
    virtual float getRandom() = 0;
    virtual int32_t getLevel() = 0;
    virtual bool isBossMode() = 0;
    virtual void setBossMode(bool on) = 0;
    virtual void setBossTimeLeft(int32_t frames) = 0;
    virtual float getScore() = 0;
    virtual int32_t getHitCount() = 0;
    virtual void addScore(float score) = 0;
    virtual void addHitCount(int32_t hits) = 0;
    virtual void showStageResult() = 0;
    virtual void nextStage() = 0;
    virtual int32_t getLocalPlayerIndex() = 0;
    virtual bool isReplay() = 0;
    virtual void addContinue() = 0;
    virtual int32_t getContinueCount() = 0;
    virtual int32_t getStage() = 0;
    virtual bool isUpdating() = 0;
    virtual void stepFrame() = 0;
    virtual std::string getStatusText() = 0;
    virtual std::string getDumpText() = 0;
};

// The one running Game (null when there is none); main thread only.
inline IGame* currentGame = nullptr;
inline IGame* getGame() { return currentGame; }

// True while the draw's warm-up draws the frame's list again (main thread):
// a draw that counts or eases from draw to draw leaves it as it was.
bool drawWarmingUp();

} // namespace strivalon
