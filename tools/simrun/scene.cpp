/*
 * Runs a game without a window for a given number of frames and reduces its state to hashes. run()
 * sets the input client and, if asked, the course's stages, then makes a scheduler and a game and
 * fills it through a spawn function or with spawnScene's Movers and Shards. After each update and
 * its parallel phase the state is hashed and folded into a total. Movers and Shards start from the
 * game's random numbers and act on each other through messages, so the hashes depend on the seed
 * and on the order of draws and messages.
 */
#include "tools/simrun/scene.h"

#include "game/stages/course_stage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/messenger.h"
#include "game/frame/input/replay.h"
#include "vek/scheduler.h"

namespace simrun {

using namespace strivalon;

namespace {

// Turns a velocity only when it points outward, so a body still beyond the edge on the next frame
// is not turned out again. The position is not clamped: at extent 450, x 451 with speed 2 gets
// speed -2 and is at 449 a frame later.
void bounce(vek::vector4& pos, vek::vector4& vel, float extent) {
    if (pos.x > extent && vel.x > 0) vel.x = -vel.x;
    if (pos.x < -extent && vel.x < 0) vel.x = -vel.x;
    if (pos.y > extent && vel.y > 0) vel.y = -vel.y;
    if (pos.y < -extent && vel.y < 0) vel.y = -vel.y;
}

// Turns the velocity away from a contact whose normal points away from the other object.
void reflect(vek::vector4& vel, const vek::vector4& n) {
    // d is the speed along the unit normal, negative when moving into the other object. With n (1,
    // 0, 0) and vel.x -2, d is -2 and vel.x becomes 2; a body already leaving is left alone.
    const float d = vel.x * n.x + vel.y * n.y + vel.z * n.z;
    if (d < 0.0f) {
        vel.x -= 2.0f * d * n.x;
        vel.y -= 2.0f * d * n.y;
        vel.z -= 2.0f * d * n.z;
    }
}

float rnd(Game& g, float lo, float hi) { return lo + (hi - lo) * g.getRandom(); }

void fnv(uint64_t& h, const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

// Hashes the value's bytes as they lie in memory: the width of T counts, padding would add stray
// bytes, and 0.0f and -0.0f differ.
template <class T>
void fnvValue(uint64_t& h, T v) { fnv(h, &v, sizeof v); }

// Takes its numbers from the game's generator; an added or dropped draw here shifts the later ones
// and so changes the hashes.
Mover* spawnMover(Game& g, float extent) {
    vek::vector4 pos(rnd(g, -extent, extent), rnd(g, -extent, extent), 0.0f, 1.0f);
    vek::vector4 vel(rnd(g, -2.0f, 2.0f), rnd(g, -2.0f, 2.0f), 0.0f, 0.0f);
    const float radius = rnd(g, 4.0f, 12.0f);
    const int life = 3 + static_cast<int>(rnd(g, 0.0f, 8.0f));
    return new Mover(pos, vel, radius, extent, life);
}

// The live client with the input words replaced by a script.
class ScriptedInputClient : public IInputClient {
public:
    ScriptedInputClient(std::shared_ptr<IInputClient> live, uint16_t (*script)(uint32_t))
        : live_(std::move(live)), script_(script) {}
    int32_t getSessionCount() override { return live_->getSessionCount(); }
    int32_t getLocalSessionIndex() override { return live_->getLocalSessionIndex(); }
    Session* getSession(int32_t i) override { return live_->getSession(i); }
    int32_t getInputDelay() override { return live_->getInputDelay(); }
    void postMessage(const ControlMessage& m) override {
        if (m.code != ControlMessage::InputWord) return live_->postMessage(m);
        ControlMessage word = m;
        word.value = script_(next_++);
        live_->postMessage(word);
    }
    void update() override { live_->update(); }
    void flush() override { live_->flush(); }

private:
    std::shared_ptr<IInputClient> live_;
    uint16_t (*script_)(uint32_t);
    uint32_t next_ = 0;
};

} // namespace

// Wraps the client set at the time and does nothing without one, so call it after setInputClient.
// A second call wraps the first, whose script is nearer the live client and has the last word.
void scriptShipInput(uint16_t (*script)(uint32_t n)) {
    if (std::shared_ptr<IInputClient> live = getInputClient())
        setInputClient(std::make_shared<ScriptedInputClient>(live, script));
}

// ---- Mover

Mover::Mover(const vek::vector4& pos, const vek::vector4& vel, float radius, float extent, int life)
    : pos_(pos), vel_(vel), model_(pos, radius), radius_(radius), extent_(extent), life_(life),
      phase_(static_cast<int>(radius * 7.0f) % 30) {
    // phase_ spreads the searches of asyncUpdate over 30 ticks: radius 5 gives 35 % 30 = 5, radius
    // 8 gives 56 % 30 = 26.
    if (IGame* g = getGame()) g->addObject(this);
}

vek::matrix44& Mover::getMatrix() {
    if (matrixDirty_) {
        matrix_ = vek::matrix44();
        matrix_.translate(pos_.x, pos_.y, pos_.z);
        matrix_.rotateZ(spin_);
        matrixDirty_ = false;
    }
    return matrix_;
}

void Mover::onUpdate(UpdateMessage*) {
    pos_ = pos_ + vel_;
    bounce(pos_, vel_, extent_);
    model_.set(pos_, radius_);
    matrixDirty_ = true;
}

void Mover::onCollide(CollideMessage* m) {
    reflect(vel_, m->normal);
    if (IGame* g = getGame()) {
        g->addScore(1.0f);
        g->addHitCount(1);
    }
    // The test is for exactly 0: a contact that arrives after the last life takes life_ to -1 and
    // neither destroys again nor spawns a second newcomer.
    if (--life_ == 0) {
        // Dies by its own DestroyMessage; a newcomer takes its place at once.
        getThreadSpecificMethod()->destroy(m->from, this, 0);
        if (Game* g = dynamic_cast<Game*>(getGame())) spawnMover(*g, extent_);
    }
}

void Mover::onAccel(AccelMessage* m) {
    vel_.x += m->vector.x;
    vel_.y += m->vector.y;
    // Both parts are scaled by one factor, so the direction stays: (3, 4) has speed 5 and becomes
    // (1.8, 2.4), speed 3.
    const float s = std::sqrt(vel_.x * vel_.x + vel_.y * vel_.y);
    if (s > 3.0f) {
        vel_.x *= 3.0f / s;
        vel_.y *= 3.0f / s;
    }
}

void Mover::asyncUpdate() {
    // Own state only; messages to others wait for the flush.
    spin_ += 1.5f;
    if (spin_ >= 360.0f) spin_ -= 360.0f;
    IThreadSpecificMethod* tsm = getThreadSpecificMethod();
    if (++ticks_ % 30 != phase_) return;
    // Even the push to itself is a message: vel_ is changed in the message handlers, not in the
    // parallel phase.
    tsm->accel(this, this, vek::vector4(0.01f, 0.0f, 0.0f, 0.0f));
    // The iterator is borrowed by reference and reset on the way out, also after the break. The
    // first other object that is no fragment gets the push, so the iterator's order reaches the
    // hashes.
    ObjectIterator& it = tsm->getObjectsInRadius(vek::Sphere(pos_, 40.0f));
    while (it.hasNext()) {
        GameObject* o = it.next();
        if (o != this && !isFraction(o)) {
            tsm->accel(this, o, vek::vector4(0.0f, 0.02f, 0.0f, 0.0f));
            break;
        }
    }
    it.reset();
}

// ---- Shard

Shard::Shard(const vek::vector4& pos, const vek::vector4& vel, float extent)
    : pos_(pos), vel_(vel), model_(pos, 6.0f), extent_(extent) {
    if (IGame* g = getGame()) g->addObject(this);
}

void Shard::onUpdate(UpdateMessage*) {
    pos_ = pos_ + vel_;
    bounce(pos_, vel_, extent_);
    model_.set(pos_, 6.0f);
}

void Shard::onCollide(CollideMessage* m) {
    reflect(vel_, m->normal);
    // Unlike a Mover, a Shard that reaches 40 contacts is not replaced, so the number of Shards
    // can only fall during a run.
    if (++hits_ >= 40) getThreadSpecificMethod()->kill(nullptr, this);
}

// ---- scene and run

const std::vector<NamedScene>& namedScenes() {
    // Built once and never changed, so the pointers findScene returns stay good. Entries without a
    // spawn function are filled by spawnScene from their counts; the course's empty one keeps
    // spawnScene from running.
    static const std::vector<NamedScene> scenes = {
        {"small", "600 solids, 200 fragments in +-450 (simrun's default)", SceneOptions{600, 200, 450.0f}},
        {"frame", "4,000 solids, 1,000 fragments in +-1200", SceneOptions{4000, 1000, 1200.0f}},
        {"fragments", "2,000 solids, 10,000 fragments in +-1200", SceneOptions{2000, 10000, 1200.0f}},
        {"worldtree", "layers that scroll and turn with spinning, steered and falling children", SceneOptions{},
         spawnWorldTreeScene},
        {"solids", "box enemies with controllers crashing into moving grounds, parts under turning layers",
         SceneOptions{}, spawnSolidsScene},
        {"destruction", "big enemies breaking into fragments and explosions at level 4, push waves",
         SceneOptions{0, 0, 0.0f, 4}, spawnDestructionScene},
        {"lasers", "the small scene crossed by 20 enemy laser beams", SceneOptions{}, spawnLasersScene},
        {"enemies", "blocks, fighters, mines, missiles, bolts and Zabs around the ship", SceneOptions{},
         spawnEnemiesScene},
        {"turtle", "Turtles destroyed with all their pieces at level 4, heavy fighter, turret, WeakIterator",
         SceneOptions{0, 0, 0.0f, 4}, spawnTurtleScene},
        {"boxfield", "box enemies in front of the ship, replaced when destroyed (for the ship's replays)",
         SceneOptions{}, spawnBoxFieldScene},
        {"carrier", "a large carrier destroyed into about 800 fragments at level 4, every 300 frames",
         SceneOptions{0, 0, 0.0f, 4}, spawnCarrierScene},
        {"gimmicks", "gears, presses, the press gate, doors, the laser fence, the wheel and the filter, pushed and shot",
         SceneOptions{}, spawnGimmicksScene},
        {"roster", "every enemy class and program the other scenes leave out, in waves of 600 frames",
         SceneOptions{}, spawnRosterScene},
        {"boss1", "the stage 1 boss from its factory, fought by the scripted ship", SceneOptions{}, spawnBoss1Scene},
        {"boss2", "the stage 2 boss from its factory, fought by the scripted ship", SceneOptions{}, spawnBoss2Scene},
        {"boss2ex", "the stage02 boss with its script, fought by the scripted ship", SceneOptions{}, spawnBoss2exScene},
        {"boss3", "the stage 3 boss from its factory, fought by the scripted ship", SceneOptions{}, spawnBoss3Scene},
        {"boss4", "the stage 4 boss from its factory, fought by the scripted ship", SceneOptions{}, spawnBoss4Scene},
        {"boss4ex", "the stage04 boss with its script, its sub-cores pushed at the drum from the ship", SceneOptions{},
         spawnBoss4exScene},
        {"boss5", "the stage 5 boss from its factory, driven through its phases to its destruction", SceneOptions{},
         spawnBoss5Scene},
        {"course", "the stages of the course one after another (their bosses escape)",
         SceneOptions{0, 0, 0.0f, 1, true}, [](Game&) {}},
    };
    return scenes;
}

bool parseNumber(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // The empty text needs its own test, as strtol gives 0 for it with nothing left over. An
    // overflow gives LONG_MAX or LONG_MIN, which a narrower range refuses. On failure out is
    // untouched.
    if (!s[0] || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

const NamedScene* findScene(const std::string& name) {
    for (const NamedScene& s : namedScenes())
        if (name == s.name) return &s;
    return nullptr;
}

void spawnScene(Game& game, const SceneOptions& o) {
    Mover* previous = nullptr;
    for (int i = 0; i < o.solids; ++i) {
        Mover* m = spawnMover(game, o.extent);
        // Every fifth pair shares a group and never collides.
        if (previous && i % 10 == 1) {
            // i is 1, 11, 21 and so on, so Movers 0 and 1 share a group, then 10 and 11: 600
            // solids make 60 such pairs.
            const int32_t group = Solid::newGroup();
            previous->call("setGroup", boost::any(group));
            m->call("setGroup", boost::any(group));
        }
        previous = m;
    }
    for (int i = 0; i < o.fragments; ++i) {
        vek::vector4 pos(rnd(game, -o.extent, o.extent), rnd(game, -o.extent, o.extent), 0.0f, 1.0f);
        vek::vector4 vel(rnd(game, -1.0f, 1.0f), rnd(game, -1.0f, 1.0f), 0.0f, 0.0f);
        new Shard(pos, vel, o.extent);
    }
}

uint64_t hashState(Game& game, int32_t baseSerial) {
    uint64_t h = kHashStart;
    fnvValue(h, game.getFrame());
    const ObjectList& objects = game.getObjects();
    fnvValue(h, static_cast<uint64_t>(objects.size()));
    for (GameObject* o : objects) {
        // With a base of 500, serials 500 and 503 go in as 0 and 3, whatever was numbered before
        // in the process.
        fnvValue(h, o->getSerial() - baseSerial);
        const vek::vector4& p = o->getPosition();
        fnvValue(h, p.x);
        fnvValue(h, p.y);
        fnvValue(h, p.z);
    }
    for (const PlayerRecord& p : game.getPlayerRecords()) fnvValue(h, p.lives);
    fnvValue(h, game.getScore());
    fnvValue(h, game.getHitCount());
    return h;
}

uint64_t foldHash(uint64_t total, uint64_t frame) {
    fnvValue(total, frame);
    return total;
}

uint64_t run(const RunOptions& options,
             const std::function<void(uint32_t, size_t, float, uint64_t)>& perFrame) {
    GameStartRecord record;
    record.seed = options.seed;
    record.level = options.sceneOptions.level;
    std::shared_ptr<IInputClient> client;
    if (!options.replay.empty()) {
        ReplayHeader header;
        std::shared_ptr<InputClientReplay> replay = openReplay(options.replay, header);
        record.name = options.replay;
        // The replay's header decides level, stage, scene and seed, so the seed and level in the
        // options have no effect with a replay.
        record.level = header.mode;
        record.startStage = header.stage;
        record.startScene = header.scene;
        record.seed = header.seed;
        client = replay;
    } else {
        client = std::make_shared<InputClientLocal>("simrun");
        record.startStage = options.startStage;
    }
    setInputClient(client);

    uint64_t total = kHashStart;
    // The course's stages for this run only.
    struct StageScope {
        // Saved before the constructor body installs anything, and put back by the destructor also
        // when an exception leaves run(). The object stands outside the block below, so the game
        // is gone by then.
        CourseStageFactory saved = courseStageFactory();
        explicit StageScope(bool on) { if (on) installCourseStages(); }
        ~StageScope() { courseStageFactory() = saved; }
    } stages(options.sceneOptions.course);
    {
        // Declared before the game and so destroyed after it.
        vek::Scheduler scheduler(options.threads, false);
        std::unique_ptr<Game> game;
        try {
            game.reset(new Game(record));
        } catch (...) {
            resetInputClient();
            throw;
        }
        const int32_t base = game->getObjects().empty() ? 0 : game->getObjects().front()->getSerial();
        // A spawn function wins over the generic scene, and options.scene being false does not
        // hold it back.
        if (options.spawn) options.spawn(*game);
        else if (options.scene) spawnScene(*game, options.sceneOptions);
        for (int f = 0; f < options.frames; ++f) {
            game->update();
            game->waitParallelPhase();
            // Hashed only after the wait, when the frame's parallel phase is over.
            const uint64_t h = hashState(*game, base);
            total = foldHash(total, h);
            if (perFrame) perFrame(game->getFrame(), game->getObjects().size(), game->getScore(), h);
        }
        game->destroyAllObjects();
    }
    resetInputClient();
    return total;
}

} // namespace simrun
