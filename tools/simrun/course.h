#pragma once
// A whole course played headless as a replay (the ship takes no damage): the
// scripted ship flies and fires through every stage, each boss is beaten or
// escapes, to the ending. Per stage and scene: frames, counts, state hash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/operator_settings.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"

namespace simrun {

struct CourseOptions {
    bool shortCourse = false;   // the practice course: stage 1, stage02, stage 2
    int32_t level = 1;          // 0-4
    bool lowerRoute = false;    // stage04's lower route
    int32_t seed = 1;
};

// A frame of the course: the stage's course position (1-8), its scene and the
// frame in that scene (from 0).
struct CoursePoint {
    int32_t position = 0;
    int32_t scene = 0;
    int32_t frame = 0;
};

// "stage04:1:900"; the stage by its name or its position.
std::string pointText(const CoursePoint& p);
bool parsePoint(const std::string& text, CoursePoint& out);

struct Counts {
    size_t objects = 0, solids = 0, fragments = 0;
};

struct SceneRecord {
    int32_t position = 0, scene = 0;
    int32_t frames = 0;
    Counts peak, end;
    uint64_t hash = 0;   // folded over the scene's frames
    bool boss = false;             // a frame in boss mode
    int32_t bossTimeLeft = 0;      // seconds left when the boss was beaten (0: not beaten)
};

// One record a stage (scene 0): frames summed, the highest peaks, the last
// scene's end, the scenes' hashes folded, its boss.
std::vector<SceneRecord> stageTotals(const std::vector<SceneRecord>& scenes);

// simrun's line of a scene or stage record: name, scene ("all" for a
// stage), frames, objects, solids and fragments (peak/end), hash, boss.
std::string sceneLine(const SceneRecord& r);
// The lines of every scene, each stage's after its scenes.
std::vector<std::string> courseLines(const std::vector<SceneRecord>& scenes);

// A replay client of one session whose words are pushed as the play goes.
std::shared_ptr<strivalon::InputClientReplay> liveReplayClient(const std::string& name);

// Up or down toward the nearest live enemy ahead of the ship (0 without one).
uint16_t aimWord(strivalon::Game& game);

// The play on the scheduler that is current when it is made.
class CourseRun {
public:
    explicit CourseRun(const CourseOptions& options);
    ~CourseRun();
    CourseRun(const CourseRun&) = delete;
    CourseRun& operator=(const CourseRun&) = delete;

    // One frame: beforeFrame(), the update and its parallel phase, afterFrame().
    void step();
    // The ship's word of the next frame.
    void beforeFrame();
    // Hashes and counts the frame just played (a paced play skips the hash).
    void afterFrame(bool hashed = true);

    // The last stage is over.
    bool ended() const { return ended_; }
    strivalon::Game& game() { return *game_; }
    // Of the last frame played.
    const CoursePoint& point() const { return point_; }
    uint64_t frameHash() const { return frameHash_; }
    Counts counts() const;
    uint32_t frames() const { return frames_; }
    const std::vector<SceneRecord>& scenes() const { return scenes_; }

private:
    void followStage();

    CourseOptions options_;
    strivalon::CourseStageFactory savedStages_;
    std::unique_ptr<OperatorSettings> savedSettings_;
    std::shared_ptr<strivalon::InputClientReplay> client_;
    std::unique_ptr<strivalon::Game> game_;
    int32_t base_ = 0;
    strivalon::GameObject* stage_ = nullptr;
    int32_t stageSerial_ = 0;
    bool ended_ = false;
    CoursePoint point_;
    uint64_t frameHash_ = 0;
    uint32_t frames_ = 0;
    std::vector<SceneRecord> scenes_;
};

// Plays the course up to the frame before `point` (its next step plays the
// point's frame); false when the course ends first.
bool playTo(CourseRun& course, const CoursePoint& point);

} // namespace simrun
