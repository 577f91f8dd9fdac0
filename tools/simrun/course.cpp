/*
 * Plays a course frame by frame with a scripted ship and keeps one record for each scene met.
 * CourseRun swaps in its own operator settings, stage factory and input client; a step then pushes
 * one input word, updates the game, waits for the parallel phase and books the frame. The word
 * comes from a fixed round of buttons with aiming added, or from the route steering in stage04.
 * Frame hashes fold into scene records and those into stage totals, which courseLines prints. The
 * swapped settings are put back when the run is destroyed or cannot be made.
 */
#include "tools/simrun/course.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "game/frame/input/input.h"
#include "game/frame/input/inputio.h"
#include "game/objects/interfaces.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage.h"
#include "tools/simrun/scene.h"

namespace simrun {

using namespace strivalon;

namespace {

// An enemy this far ahead of the ship, and no farther, is aimed at.
constexpr float kAimAhead = 480.0f;
// Nearer than this in y the ship holds its line.
constexpr float kAimSlack = 6.0f;

// stage04 takes its route from the ship's height at its first scene's frame
// 900: the ship is steered to one side from frame 560.
constexpr int32_t kRouteFrom = 560, kRouteUntil = 900;
constexpr float kRouteHeight = 100.0f;

// The attract demo's round of 600 frames: laser, locks, rays, laser, charge.
uint16_t roundWord(uint32_t n, bool& aim) {
    // Frames 0-239 hold button 0, 240-339 button 1, 340-359 nothing, 360-598 button 0, and 599
    // button 3. Only that last frame turns aiming off, so its word carries no direction.
    const uint32_t f = n % 600;
    aim = f < 599;
    if (f < 240) return inputButton(0);
    if (f < 340) return inputButton(1);
    if (f < 360) return 0;
    if (f < 599) return inputButton(0);
    return inputButton(3);
}

void countMax(Counts& peak, const Counts& c) {
    peak.objects = std::max(peak.objects, c.objects);
    peak.solids = std::max(peak.solids, c.solids);
    peak.fragments = std::max(peak.fragments, c.fragments);
}

} // namespace

std::string pointText(const CoursePoint& p) {
    const char* name = courseStageName(p.position);
    return std::string(name ? name : "?") + ":" + std::to_string(p.scene) + ":" + std::to_string(p.frame);
}

bool parsePoint(const std::string& text, CoursePoint& out) {
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    const std::string stage = text.substr(0, a);
    CoursePoint p;
    long v = 0;
    for (int32_t k = 1; k <= 8; ++k)
        if (stage == courseStageName(k)) p.position = k;
    if (p.position == 0) {
        if (!parseNumber(stage.c_str(), 1, 8, v)) return false;
        p.position = static_cast<int32_t>(v);
    }
    // For "stage04:1:900" a is 7 and b is 9, so this reads "1" and the next step "900". Empty
    // parts and a third colon fail in parseNumber.
    if (!parseNumber(text.substr(a + 1, b - a - 1).c_str(), 1, 1000, v)) return false;
    p.scene = static_cast<int32_t>(v);
    if (!parseNumber(text.substr(b + 1).c_str(), 0, 10000000, v)) return false;
    p.frame = static_cast<int32_t>(v);
    // Written only when all three parts were good, so a failed parse leaves the caller's point
    // alone.
    out = p;
    return true;
}

std::vector<SceneRecord> stageTotals(const std::vector<SceneRecord>& scenes) {
    std::vector<SceneRecord> stages;
    for (const SceneRecord& r : scenes) {
        // Only neighbours are joined: positions 1, 1, 2 give two totals, and a position met again
        // later would start a new one. The scene stays 0, which sceneLine prints as "all".
        if (stages.empty() || stages.back().position != r.position) {
            SceneRecord t;
            t.position = r.position;
            t.hash = kHashStart;
            stages.push_back(t);
        }
        SceneRecord& t = stages.back();
        t.frames += r.frames;
        countMax(t.peak, r.peak);
        t.end = r.end;
        t.hash = foldHash(t.hash, r.hash);
        t.boss = t.boss || r.boss;
        t.bossTimeLeft = std::max(t.bossTimeLeft, r.bossTimeLeft);
    }
    return stages;
}

std::string sceneLine(const SceneRecord& r) {
    const char* name = courseStageName(r.position);
    char scene[16];
    std::snprintf(scene, sizeof scene, "%d", static_cast<int>(r.scene));
    char boss[40] = "";
    if (r.scene && r.boss) std::snprintf(boss, sizeof boss, " boss");
    else if (r.boss && r.bossTimeLeft > 0)
        std::snprintf(boss, sizeof boss, " boss beaten, %d s left", static_cast<int>(r.bossTimeLeft));
    else if (r.boss) std::snprintf(boss, sizeof boss, " boss escaped");
    char line[200];
    std::snprintf(line, sizeof line, "%-10s %5s %7d %7zu/%-7zu %6zu/%-6zu %6zu/%-6zu %016" PRIx64 "%s",
                  name ? name : "?", r.scene ? scene : "all", static_cast<int>(r.frames), r.peak.objects,
                  r.end.objects, r.peak.solids, r.end.solids, r.peak.fragments, r.end.fragments, r.hash, boss);
    return line;
}

std::vector<std::string> courseLines(const std::vector<SceneRecord>& scenes) {
    std::vector<std::string> lines;
    size_t k = 0;
    for (const SceneRecord& stage : stageTotals(scenes)) {
        // k is not reset between stages: it walks the same runs of equal position that stageTotals
        // joined, so positions 1, 1, 2 print two scenes, a total, one scene, a total.
        for (; k < scenes.size() && scenes[k].position == stage.position; ++k) lines.push_back(sceneLine(scenes[k]));
        lines.push_back(sceneLine(stage));
    }
    return lines;
}

std::shared_ptr<InputClientReplay> liveReplayClient(const std::string& name) {
    const int fd = memfd_create("simrun", 0);
    if (fd < 0) throw std::runtime_error("no memory file");
    // gzclose closes the descriptor it was given, so the writer gets a duplicate and fd stays open
    // for reading. Both share one file offset, hence the lseek back to 0 below.
    gzFile out = gzdopen(dup(fd), "wb");
    bool ok = out && writeInt32(out, 1) && writeInt32(out, static_cast<int32_t>(name.size())) &&
              (name.empty() || gzwrite(out, name.data(), static_cast<unsigned>(name.size())) ==
                                   static_cast<int>(name.size())) &&
              writeInt32(out, 0);
    if (out && gzclose(out) != Z_OK) ok = false;
    if (!ok || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        throw std::runtime_error("cannot make the session");
    }
    gzFile in = gzdopen(fd, "rb");
    if (!in) {
        close(fd);
        throw std::runtime_error("cannot read the session");
    }
    std::shared_ptr<InputClientReplay> client;
    try {
        client = std::make_shared<InputClientReplay>(in);
    } catch (...) {
        gzclose(in);
        throw;
    }
    gzclose(in);
    return client;
}

uint16_t aimWord(Game& game) {
    IPlayer* ship = game.getPlayer(0);
    if (!ship) return 0;
    const vek::vector4 p = ship->getPosition();
    GameObject* target = nullptr;
    float nearest = kAimAhead;
    for (GameObject* o : game.getObjects()) {
        if (!isEnemy(o) || isFraction(o) || o->isDead()) continue;
        const vek::vector4& q = o->getPosition();
        const float dx = q.x - p.x;
        // Only x decides nearness. The test is strict, so an enemy exactly 480 ahead is left out,
        // and of two equally near the first in the list wins.
        if (dx > 0.0f && dx < nearest) {
            nearest = dx;
            target = o;
        }
    }
    if (!target) return 0;
    const float dy = target->getPosition().y - p.y;
    if (dy > kAimSlack) return kInputUp;
    if (dy < -kAimSlack) return kInputDown;
    return 0;
}

CourseRun::CourseRun(const CourseOptions& options) : options_(options), savedStages_(courseStageFactory()) {
    if (const OperatorSettings* s = GetOperatorSettings()) savedSettings_.reset(new OperatorSettings(*s));
    OperatorSettings settings = OperatorSettingsOrDefaults();
    settings.course = options.shortCourse ? 0 : 1;
    SetOperatorSettings(&settings);
    installCourseStages();

    GameStartRecord record;
    record.name = "course";
    record.level = options.level;
    record.seed = options.seed;
    // A constructor that throws gets no destructor call, so the catch undoes the same changes by
    // hand.
    try {
        client_ = liveReplayClient("course");
        setInputClient(client_);
        game_.reset(new Game(record));
    } catch (...) {
        resetInputClient();
        courseStageFactory() = savedStages_;
        SetOperatorSettings(savedSettings_.get());
        throw;
    }
    // Serials are hashed relative to this one, so a later run in the same process whose serials
    // start higher can still hash alike.
    base_ = game_->getObjects().empty() ? 0 : game_->getObjects().front()->getSerial();
    followStage();
    // -1 stands for nothing played yet, which makes the first `next` in beforeFrame 0.
    point_.frame = -1;
}

CourseRun::~CourseRun() {
    // The parallel phase must be over before the objects go, and the game goes before the client
    // and settings it ran with.
    game_->waitParallelPhase();
    game_->destroyAllObjects();
    game_.reset();
    resetInputClient();
    courseStageFactory() = savedStages_;
    SetOperatorSettings(savedSettings_.get());
}

void CourseRun::followStage() {
    GameObject* s = game_->getStageObject();
    if (s != stage_) {
        // A new stage is read at once; a gone one never is.
        stage_ = s;
        stageSerial_ = s ? s->getSerial() : 0;
    }
    // stage_ may point to a stage already gone, so the serial is looked up before the pointer is
    // used. Once ended, point_ keeps its last position and scene.
    if (!stage_ || !liveBySerial(stageSerial_)) {
        ended_ = true;
        return;
    }
    point_.position = game_->getStage();
    point_.scene = static_cast<StageBase*>(stage_)->getSceneCount();
}

Counts CourseRun::counts() const {
    Counts c;
    c.objects = game_->getObjects().size();
    c.solids = game_->getSolids().size();
    c.fragments = game_->getFractionSet().size();
    return c;
}

void CourseRun::beforeFrame() {
    bool aim = false;
    uint16_t w = roundWord(frames_, aim);
    // point_ is the last frame played, so the word pushed here is for the one after it; the route
    // window covers frames 560 to 899.
    const int32_t next = point_.frame + 1;
    if (point_.position == 4 && point_.scene == 1 && next >= kRouteFrom && next < kRouteUntil) {
        const float target = options_.lowerRoute ? -kRouteHeight : kRouteHeight;
        const float y = game_->getPlayerPosition(0).y;
        w = inputButton(0);
        if (y < target - kAimSlack) w |= kInputUp;
        else if (y > target + kAimSlack) w |= kInputDown;
    } else if (aim) {
        w |= aimWord(*game_);
    }
    client_->getSession(0)->stream->push(w);
}

void CourseRun::afterFrame(bool hashed) {
    ++frames_;
    // Without hashing, frameHash_ is 0 and the scene's hash skips the frame, so compare only runs
    // that hashed the same frames.
    frameHash_ = hashed ? hashState(*game_, base_) : 0;
    const CoursePoint last = point_;
    followStage();
    // followStage has already moved point_ on, so a change shows against last, and the frame just
    // played counts as frame 0 of the new scene. The frame that ends the course stays with the
    // last scene.
    if (scenes_.empty() || (!ended_ && (point_.position != last.position || point_.scene != last.scene))) {
        SceneRecord r;
        r.position = point_.position;
        r.scene = point_.scene;
        r.hash = kHashStart;
        scenes_.push_back(r);
    }
    SceneRecord& r = scenes_.back();
    point_.position = r.position;
    point_.scene = r.scene;
    // The index is the count before this frame: after three frames the fourth gets 3 and frames
    // becomes 4.
    point_.frame = r.frames++;
    r.end = counts();
    countMax(r.peak, r.end);
    if (hashed) r.hash = foldHash(r.hash, frameHash_);
    r.boss = r.boss || game_->isBossMode();
    r.bossTimeLeft = std::max(r.bossTimeLeft, game_->getBossTimeLeft());
}

void CourseRun::step() {
    beforeFrame();
    game_->update();
    game_->waitParallelPhase();
    afterFrame();
}

// Returns true at once if a running course is already at or past the point's frame in the same
// scene. If the scene is over before that frame, the course plays on and normally ends with false.
bool playTo(CourseRun& course, const CoursePoint& point) {
    // A scene's frame 0 is seen once played: a point is reached from frame 1.
    auto reached = [&] {
        const CoursePoint& p = course.point();
        return p.position == point.position && p.scene == point.scene && p.frame + 1 >= point.frame;
    };
    while (!course.ended() && !reached()) course.step();
    return !course.ended();
}

} // namespace simrun
