#pragma once
// A scripted scene of synthetic solids and fragments for the headless runner
// and the frame benchmark.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/frame/play/game.h"
#include "game/objects/object.h"
#include "tools/simrun/scenes.h"
#include "vek/collision.h"

namespace simrun {

struct SceneOptions {
    int solids = 600;       // moving, colliding solids
    int fragments = 200;    // fragment cubes (fraction flag)
    float extent = 450.0f;  // solids bounce inside +-extent in x and y
    int32_t level = 1;      // difficulty of the play
    bool course = false;    // the course's stages in place of the stand-in stage
};

// A solid that moves, bounces off walls and other solids, loses life on each
// hit and is replaced by a new one when it dies.
class Mover : public strivalon::Solid {
public:
    Mover(const vek::vector4& pos, const vek::vector4& vel, float radius, float extent, int life);

    vek::vector4& getPosition() override { return pos_; }
    vek::matrix44& getMatrix() override;
    int32_t getType() override { return strivalon::TYPE_SOLID | strivalon::TYPE_ENEMY; }
    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getVolume() override { return radius_ * radius_ * radius_; }

    void onConstruct(strivalon::ConstructMessage*) override { constructed_ = true; }
    void onUpdate(strivalon::UpdateMessage*) override;
    void onCollide(strivalon::CollideMessage* m) override;
    void onAccel(strivalon::AccelMessage* m) override;
    void asyncUpdate() override;

    int getLife() const { return life_; }
    float getSpin() const { return spin_; }

private:
    vek::vector4 pos_, vel_;
    vek::matrix44 matrix_;
    bool matrixDirty_ = true;
    vek::SimplePointCollisionModel model_;
    float radius_, extent_;
    int life_;
    float spin_ = 0.0f;
    int ticks_ = 0, phase_;   // messages to neighbours every 30th parallel phase
    bool constructed_ = false;
};

// A fragment: a small point model kept in the fraction set.
class Shard : public strivalon::Solid {
public:
    Shard(const vek::vector4& pos, const vek::vector4& vel, float extent);

    vek::vector4& getPosition() override { return pos_; }
    vek::matrix44& getMatrix() override { return matrix_; }
    int32_t getType() override { return strivalon::TYPE_SOLID | strivalon::TYPE_FRACTION | strivalon::TYPE_ENEMY; }
    vek::ICollisionModel* getCollisionModel() override { return &model_; }
    float getVolume() override { return 216.0f; }

    void onUpdate(strivalon::UpdateMessage*) override;
    void onCollide(strivalon::CollideMessage* m) override;

private:
    vek::vector4 pos_, vel_;
    vek::matrix44 matrix_;
    vek::SimplePointCollisionModel model_;
    float extent_;
    int hits_ = 0;
};

// The named scenes of simrun's --scene and bench_frame's --scene. A new scene
// is one more row in scene.cpp.
struct NamedScene {
    const char* name;
    const char* what;
    SceneOptions options;
    SceneSpawner spawn = nullptr;   // a scene of its own in place of the movers and shards
};
const std::vector<NamedScene>& namedScenes();
// The scene of that name, or null.
const NamedScene* findScene(const std::string& name);

// A whole decimal number in [lo, hi] (command-line values).
bool parseNumber(const char* s, long lo, long hi, long& out);

// From the next frame on, the ship's input word of the n-th frame is script(n)
// (n from 0) in place of the live one: the current input client is wrapped
// (the runners reset the client when a run ends).
void scriptShipInput(uint16_t (*script)(uint32_t n));

// Spawns the scene's objects into the running Game (draws from its random source).
void spawnScene(strivalon::Game& game, const SceneOptions& options);

// Hash of the game state after a frame: frame, object count, serials and
// positions, player lives and the score.
// Serials are counted from baseSerial, so runs in one process compare equal.
uint64_t hashState(strivalon::Game& game, int32_t baseSerial = 0);

// Where a hash starts (the FNV-1a offset basis), and the fold of one frame
// hash into the hash of a run.
constexpr uint64_t kHashStart = 1469598103934665603ull;
uint64_t foldHash(uint64_t total, uint64_t frame);

struct RunOptions {
    int threads = 1;
    int frames = 600;
    int32_t seed = 1;
    bool scene = true;
    SceneSpawner spawn = nullptr;   // a named scene in place of the default one
    SceneOptions sceneOptions;
    std::string replay;   // a replay file to play instead of a live session
    int32_t startStage = 0;   // a live session's first stage (0: the course's first)
};

// Runs a play headless; calls perFrame after each frame with the state hash.
// Returns the hash of all frames. Throws std::runtime_error on a bad replay.
uint64_t run(const RunOptions& options,
             const std::function<void(uint32_t frame, size_t objects, float score, uint64_t hash)>& perFrame);

} // namespace simrun
