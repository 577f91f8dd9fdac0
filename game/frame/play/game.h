#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/frame/play/course.h"
#include "game/frame/play/fraction_set.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/input/inputsender.h"
#include "game/frame/play/score.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/game_standins.h"
#include "game/frame/play/gametask.h"
#include "game/frame/play/grid.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/player.h"
#include "game/objects/refcounter.h"
#include "vek/light.h"
#include "vek/random.h"
#include "vek/scheduler.h"

namespace strivalon {

struct GameStartRecord {
    std::string name;        // replay path; empty for a live play
    int32_t level = 1;       // 0-4
    int32_t startStage = 0;  // 0 the whole course, 1-5 one stage
    int32_t startScene = 1;
    int32_t seed = 0;
    int32_t extra = 7;       // kept, not read
    bool keepMusic = false;  // kept, not read
};

// Seconds of the high-resolution clock when the running play began.
inline double playStartTime = 0.0;

// A real in [0, 1) as a float in [0, 1).
float unitFloat(double r);

// Start stages the course knows; anything else is a malformed start record.
inline bool isValidStartStage(int32_t stage) { return stage >= 0 && stage <= 5; }

// Wall-clock nanoseconds of the steps of one parallel phase, for the frame
// benchmark: `copies` the fragment positions' copies. The two collide parts
// share one batch: `collide` ends when the last solid slice is done,
// `fractionCollide` when the last fragment slice is.
struct PhaseTimes {
    int64_t copies = 0, collide = 0, fractionCollide = 0, collideFlush = 0;
    int64_t update = 0, updateFlush = 0;
    int64_t upkeep = 0, sorts = 0;
    int64_t total = 0;
};

// The parts of fragments' syncs that need no serial order (syncApart), for
// entries [first, last) of the fragment set, on the workers before the walk.
// By entry: its object, with bit 0 set where syncApart() did its whole turn
// in the walk, and its serial (both written by the tasks).
class SyncApartTask : public vek::Task {
public:
    void exec() override;

    const std::vector<FractionSet::Entry*>* entries = nullptr;
    size_t first = 0, last = 0;
    const IThreadSpecificMethod* walker = nullptr;
    uintptr_t* skips = nullptr;
    int32_t* serials = nullptr;
};

// The objects a walk passes by: the fragments whose whole turn was done
// apart. An object still to come whose skip is cancelled is walked.
class WalkSkipTable : public IWalkSkips {
public:
    // Sized for `entries` entries before the tasks fill them in.
    void prepare(size_t entries);
    // Places the entries in the list walked (both in serial order); false
    // when none is skipped.
    bool place(const ObjectList& list);
    // Whether the object at place i is passed by.
    bool skipped(size_t i) const { return i < skipped_.size() && skipped_[i]; }
    // The walked places in order, as placed.
    const std::vector<uint32_t>& visits() const { return visits_; }
    // The serial of the object the walk is at.
    void at(int32_t serial) { at_ = serial; }
    void unskip(GameObject* o) override;

    std::vector<uintptr_t> skips;
    std::vector<int32_t> serials;

private:
    std::vector<uint32_t> places_;   // by entry: its place, or UINT32_MAX
    std::vector<uint8_t> skipped_;   // by place
    std::vector<uint32_t> visits_;
    int32_t at_ = INT32_MIN;
};

class Game : public IGame, public RefCounter {
public:
    explicit Game(const GameStartRecord& record);
    ~Game() override;

    void update() override;
    void draw() override;
    // Before the first drawn frame, in the draw's GL state: the driver's
    // first-use work of the draw list (warmUpGameFrame); ms taken.
    double warmUpDraw();
    void destroyAllObjects() override;
    void setPause(bool paused) override { paused_ = paused; }
    bool isPaused() override { return paused_; }
    IThreadSpecificMethod* getThreadSpecificMethod() override { return messenger_.get(); }
    void refreshScheduler() override;
    void addObject(GameObject* o) override;
    void forgetObject(GameObject* o) override;
    GameObject* findObject(uint32_t serial) override;
    void getObjectsInRadius(ObjectList& result, const vek::Sphere& s) override;
    void getObjectsInBox(ObjectList& result, const vek::Box& box) override;
    ObjectList& getObjects() override { return objects_; }
    int32_t getPlayerCount() override { return static_cast<int32_t>(players_.size()); }
    IPlayer* getPlayer(int index) override;
    vek::vector4 getPlayerPosition(int index) override;
    void spawnPlayer(int index) override;
    FrameBuffer* getFrontBuffer() override { return drawWarmingUp() ? nullptr : copies_.getFront(frame_); }
    FrameBuffer* getBackBuffer() override { return drawWarmingUp() ? nullptr : copies_.getBack(frame_); }
    vek::Light* getLight() override { return &light_; }
    vek::PerspectiveCamera* getCamera() override { return &camera_; }
    const vek::matrix44& getBillboardMatrix() override { return billboard_; }
    void setCameraRange(float maxX, float maxY, float minX, float minY) override;
    uint32_t getFrame() override { return frame_; }
    float getRandom() override;
    int32_t getLevel() override { return record_.level; }
    bool isBossMode() override { return score_.bossMode; }
    void setBossMode(bool on) override { score_.bossMode = on; }
    void setBossTimeLeft(int32_t frames) override { score_.bossTimeLeft = frames; }
    float getScore() override { return score_.totalScore; }
    int32_t getHitCount() override { return score_.hitChain; }
    void addScore(float score) override;
    void addHitCount(int32_t hits) override;
    void showStageResult() override;
    void nextStage() override;
    int32_t getLocalPlayerIndex() override;
    bool isReplay() override;
    void addContinue() override;
    int32_t getContinueCount() override { return score_.continueCount; }
    int32_t getStage() override { return stagePosition_; }
    bool isUpdating() override { return updating_; }
    void stepFrame() override { step_ = true; }
    std::string getStatusText() override;
    std::string getDumpText() override;

    // Inspection for the tools and tests.
    const ObjectList& getSolids() const { return solids_; }
    int32_t getBossTimeLeft() const { return score_.bossTimeLeft; }
    const ObjectList& getDrawList() const { return drawList_; }
    const ObjectList& getDiedLastFrame() const { return diedLastFrame_; }
    const FractionSet& getFractionSet() const { return fractions_; }
    const CollisionGrid& getGrid() const { return grid_; }
    const std::vector<PlayerRecord>& getPlayerRecords() const { return players_; }
    const std::vector<std::shared_ptr<CollideTask>>& getCollideTasks() const { return collideTasks_; }
    uint32_t getCollideSliceCount() const { return collideSlices_; }
    uint32_t getFractionCollideSliceCount() const { return fractionCollideSlices_; }
    uint32_t getUpdateSliceCount() const { return updateSlices_; }
    GameObject* getStageObject() const { return stage_; }
    // Waits for the parallel phase of the last update; objects added while it
    // ran join the lists now.
    void waitParallelPhase();
    // Each parallel phase writes its times here (null: none are taken).
    void setPhaseTimes(PhaseTimes* sink) { phaseTimes_ = sink; }
    // Threads the last update gave its parallel phase.
    size_t getPhaseRunners() const { return phaseRunners_; }
    // Above 0: every phase gets this many threads (at most the scheduler's),
    // the runner trial left out; for measurements.
    void forceRunners(size_t n) { forcedRunners_ = n; }
    // For a measurement that switches the scheduler between thread counts:
    // swaps in that count's runner trial; the phase before is judged by none.
    void swapRunnerTrial(RunnerTrial& t) {
        std::swap(runnerTrial_, t);
        phaseWait_ = -1;
    }
    // Passed to the frame's draw (GameFrameDraw::probe).
    void setDrawProbe(std::function<void(GameObject*)> probe) { drawProbe_ = std::move(probe); }

    // Wall clock in whole seconds, for the frame-rate count.
    static std::time_t (*wallClock)();

private:
    // What a frame's draw reads, with the given draw list.
    GameFrameDraw frameDraw(std::vector<GameObject*>* list);
    friend class AsyncUpdateTask;

    vek::Scheduler& scheduler();
    void gridRefile(GameObject* o);
    void updatePlayers();

    bool updating_ = true;
    vek::Scheduler* scheduler_ = nullptr;
    std::shared_ptr<AsyncUpdateTask> asyncTask_;
    std::vector<std::shared_ptr<CollideTask>> collideTasks_;
    std::vector<std::shared_ptr<FractionCollideTask>> fractionCollideTasks_;
    std::vector<std::shared_ptr<FractionUpdateTask>> fractionUpdateTasks_;
    RefPtr<ThreadSpecificMethodSync> messenger_;
    CollisionGrid grid_;
    ObjectList objects_;
    // By place in objects_: left alive and built by its sync in the walk.
    std::vector<uint8_t> syncedLive_;
    std::vector<std::shared_ptr<SyncApartTask>> apartTasks_;
    WalkSkipTable skips_;
    uint32_t forgotten_ = 0;   // objects taken off the lists
    ObjectList diedThisFrame_, diedLastFrame_;
    ObjectList drawList_;
    std::function<void(GameObject*)> drawProbe_;
    ObjectList newObjects_;
    ObjectList waiting_;   // added while the parallel phase ran
    ObjectList newFractions_;
    ObjectList solids_;
    FractionSet fractions_;
    std::vector<PlayerRecord> players_;
    vek::matrix44 billboard_;
    GameCamera cameraRange_;
    vek::PerspectiveCamera camera_;
    vek::Light light_;
    FrameCopies copies_;
    RefPtr<InputStateSender> sender_;
    GameScore score_;
    uint32_t frame_ = 0;
    std::unique_ptr<IPlayOverlay> overlay_;   // the front end's in-game overlays
    int32_t stagePosition_ = 0;
    int32_t frameSum_ = 0, secondCount_ = 0;
    int32_t frameCount_ = 0;
    std::time_t lastSecond_ = 0;
    bool clockSeen_ = false, firstSecondPassed_ = false;
    bool paused_ = false, step_ = false;
    std::unique_ptr<vek::Random> random_;
    GameStartRecord record_;
    int32_t lastAddedSerial_ = 0;
    GameObject* stage_ = nullptr;
    uint32_t collideSlices_ = 0, fractionCollideSlices_ = 0, updateSlices_ = 0;
    bool pushed_ = false;
    bool keptPhase_ = false;   // the pending phase runs in waitParallelPhase()
    size_t phaseRunners_ = 1;  // threads the pending phase may use
    RunnerTrial runnerTrial_;
    size_t forcedRunners_ = 0;
    int64_t phaseWait_ = -1;   // ns the last wait for a phase took
    PhaseTimes* phaseTimes_ = nullptr;
};

} // namespace strivalon
