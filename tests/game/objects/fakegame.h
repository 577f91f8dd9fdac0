/*
 * Runs game objects frame by frame on the calling thread, so that a test can look at them between
 * frames. While it exists it is the global currentGame, and objects enter its list through
 * addObject. Update messages and syncs every listed object, moves the dead to died_, and disposes
 * them in the next update. Many of the other IGame calls do nothing or return a fixed value.
 */
#pragma once
// A Game for unit tests of the object mix-ins: a main messenger, a scripted
// random source, an object list, and a frame step that syncs every object in
// serial order (no grid, no parallel phase).
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/object.h"
#include "vek/camera.h"
#include "vek/light.h"

namespace test {

class FakeGame : public strivalon::IGame {
public:
    // The messenger receives this while objects_, died_ and frame_ are not constructed yet, so its
    // constructor must not call back into the game.
    FakeGame() : messenger_(new strivalon::ThreadSpecificMethodSync(this)) {
        // There is one global game pointer, so a second game is refused. As the constructor
        // throws, the destructor never runs and the first game stays current.
        if (strivalon::currentGame) throw std::runtime_error("FakeGame: a Game exists");
        strivalon::currentGame = this;
        strivalon::resetScrollState();
    }
    ~FakeGame() override {
        // Goes first, while currentGame and the messenger still exist, because objects being torn
        // down may use both.
        destroyAllObjects();
        strivalon::currentGame = nullptr;
        strivalon::resetScrollState();
    }

    // Values handed out by getRandom, then 0.5.
    std::deque<float> randoms;
    int32_t level = 1;

    // One frame: an UpdateMessage to each object and its sync; the dead are
    // disposed a frame later; then every object's asyncUpdate (no collisions).
    void update() override {
        ++frame_;
        messenger_->rewindPools();
        // Goes by index because an object may create others during its sync. addObject then grows
        // the vector, which would invalidate iterators, and the newcomers are still reached in
        // this frame.
        for (size_t i = 0; i < objects_.size(); ++i) {
            strivalon::GameObject* o = objects_[i];
            messenger_->update(nullptr, o);
            o->setThreadSpecificMethod(messenger_.get());
            o->sync();
        }
        // Disposes those found dead in the previous update before this frame's dead are collected.
        // An object that dies in the sync of frame 5 is thus readable until frame 6. One that dies
        // in asyncUpdate of frame 5 is synced again in frame 6 and disposed in frame 7.
        for (strivalon::GameObject* o : died_) o->dispose();
        died_.clear();
        std::vector<strivalon::GameObject*> alive;
        // Splits the list without changing the order of the living, so parents made before their
        // children keep being updated before them.
        for (strivalon::GameObject* o : objects_) (o->isDead() ? died_ : alive).push_back(o);
        objects_.swap(alive);
        // The parallel phase, run in order on this thread.
        for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->asyncUpdate();
    }
    void draw() override {}
    void destroyAllObjects() override {
        for (size_t i = 0; i < objects_.size(); ++i) {
            messenger_->kill(nullptr, objects_[i]);
            // Handles the kill at once, as no further frame will deliver it.
            objects_[i]->processMessages();
        }
        for (strivalon::GameObject* o : died_) o->dispose();
        for (strivalon::GameObject* o : objects_) o->dispose();
        died_.clear();
        objects_.clear();
    }
    void setPause(bool) override {}
    bool isPaused() override { return false; }
    strivalon::IThreadSpecificMethod* getThreadSpecificMethod() override { return messenger_.get(); }
    void refreshScheduler() override {}
    void addObject(strivalon::GameObject* o) override { objects_.push_back(o); }
    void forgetObject(strivalon::GameObject* o) override {
        // Runs backwards so that an erase shifts only entries already checked. An object that
        // isn't listed is ignored.
        for (size_t i = objects_.size(); i-- > 0;)
            if (objects_[i] == o) objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    strivalon::GameObject* findObject(uint32_t serial) override {
        for (strivalon::GameObject* o : objects_)
            if (o->getSerial() >= static_cast<int32_t>(serial)) return o;
        return nullptr;
    }
    // Tests the position alone, not the object's extent. The result list is cleared first, so it
    // must not be the one returned by getObjects.
    void getObjectsInRadius(strivalon::ObjectList& r, const vek::Sphere& s) override {
        r.clear();
        for (strivalon::GameObject* o : objects_)
            if (s.isInside(o->getPosition())) r.push_back(o);
    }
    void getObjectsInBox(strivalon::ObjectList& r, const vek::Box& b) override {
        r.clear();
        for (strivalon::GameObject* o : objects_)
            if (b.isInside(o->getPosition())) r.push_back(o);
    }
    strivalon::ObjectList& getObjects() override { return objects_; }
    int32_t getPlayerCount() override { return players; }
    int32_t players = 0;
    strivalon::IPlayer* getPlayer(int) override { return nullptr; }
    vek::vector4 getPlayerPosition(int) override { return vek::vector4(); }
    void spawnPlayer(int) override {}
    strivalon::FrameBuffer* getFrontBuffer() override { return nullptr; }
    strivalon::FrameBuffer* getBackBuffer() override { return nullptr; }
    vek::Light* getLight() override { return nullptr; }
    vek::PerspectiveCamera* getCamera() override { return nullptr; }
    const vek::matrix44& getBillboardMatrix() override { return billboard; }
    void setCameraRange(float, float, float, float) override {}
    uint32_t getFrame() override { return frame_; }
    // Hands out the queued values in order: with 0.1 and 0.9 queued, the calls give 0.1, 0.9 and
    // from then on 0.5.
    float getRandom() override {
        if (randoms.empty()) return 0.5f;
        const float r = randoms.front();
        randoms.pop_front();
        return r;
    }
    int32_t getLevel() override { return level; }
    bool isBossMode() override { return false; }
    void setBossMode(bool) override {}
    void setBossTimeLeft(int32_t) override {}
    float getScore() override { return score; }
    int32_t getHitCount() override { return hits; }
    void addScore(float s) override { score += s; }
    void addHitCount(int32_t h) override { hits += h; }
    void showStageResult() override {}
    void nextStage() override {}
    int32_t getLocalPlayerIndex() override { return 0; }
    bool isReplay() override { return replay; }
    bool replay = false;
    void addContinue() override {}
    int32_t getContinueCount() override { return 0; }
    int32_t getStage() override { return 1; }
    // True even between updates, unlike a flag set for the length of a frame.
    bool isUpdating() override { return true; }
    void stepFrame() override {}
    std::string getStatusText() override { return std::string(); }
    std::string getDumpText() override { return std::string(); }

    strivalon::ThreadSpecificMethodSync* messenger() { return messenger_.get(); }
    // The objects found dead by the latest update, not yet disposed. The next update empties the
    // list.
    const std::vector<strivalon::GameObject*>& died() const { return died_; }

    vek::matrix44 billboard;
    float score = 0.0f;
    int32_t hits = 0;

private:
    strivalon::RefPtr<strivalon::ThreadSpecificMethodSync> messenger_;
    strivalon::ObjectList objects_;
    std::vector<strivalon::GameObject*> died_;
    // Raised before any object is updated, so the first update runs as frame 1.
    uint32_t frame_ = 0;
};

} // namespace test
