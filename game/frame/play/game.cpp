#include "game/frame/play/game.h"

#include <algorithm>
#include <chrono>
#include <cassert>
#include <cstdio>
#include <stdexcept>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/sprites/capture.h"
#include "game/frame/draw/gamedraw_overlay.h"
#include "game/frame/app/app.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/play/players.h"
#include "game/frame/play/prefetch.h"
#include "game/frame/input/replay.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/bloom.h"
#include "game/objects/cache.h"
#include "game/objects/fraction.h"
#include "game/objects/overlays.h"
#include "game/objects/player.h"
#include "game/objects/properties.h"
#include "game/objects/screentest.h"
#include "vek/collision.h"
#include "vek/glstate.h"

namespace strivalon {

namespace {
std::time_t systemClock() { return std::time(nullptr); }

// Control code 8 to the current input client.
void postToTitle() {
    if (std::shared_ptr<IInputClient> c = getInputClient()) {
        ControlMessage m;
        m.code = ControlMessage::ToTitle;
        c->postMessage(m);
    }
}

// The stage of a course position. One that cannot be built ends the play.
GameObject* buildStage(int32_t position) {
    CourseStageFactory f = courseStageFactory();
    GameObject* stage = f ? f(position) : new StageStandIn(position);
    if (!stage) {
        std::fprintf(stderr, "Game: the stage %s could not be built; the play ends\n",
                     courseStageName(position) ? courseStageName(position) : "?");
        postToTitle();
    }
    return stage;
}

// Lines of an object the serial walk asks for ahead (a fragment is 448 bytes:
// an eighth would be another object's, taken from the thread that has it),
// but the fifth: a fragment's own update message, which it queues itself.
// The first two first: a fragment whose snapshot is taken apart needs no more.
const int kWalkLines = 7, kOwnMessageLine = 4, kFirstLines = 2;

// Fragments from which on their snapshots are taken apart from the walk (on
// the workers), and the entries a task takes.
const size_t kApartFractions = 1024, kApartPiece = 256;

// The walk's lines of an object from line `from` on.
void prefetchWalkLines(const GameObject* o, int from) {
    const char* p = reinterpret_cast<const char*>(o);
    for (int k = from; k < kWalkLines; ++k)
        if (k != kOwnMessageLine) prefetchForWrite(p + 64 * k);
}

// The grid side of a solid: solids without the fraction flag.
bool inGrid(int32_t type) { return (type & TYPE_SOLID) && !(type & TYPE_FRACTION); }

// Lines of a grid solid's collision model from its start: its sync sets the
// model, and the grid's refile reads its bounds (a box model: two matrices,
// the box and the bounds).
const int kModelLines = 4;

// prefetchAhead() for the serial walk: a queue is asked for only where the
// walk posts into it. The places it comes to kAhead, kAhead / 2 and 2 turns
// on (end: none).
void prefetchWalk(const ObjectList& list, size_t far, size_t near, size_t next, size_t end, bool apart,
                  const CollisionGrid& grid) {
    if (far < end) {
        const char* p = reinterpret_cast<const char*>(list[far]);
        for (int k = 0; k < kFirstLines; ++k) prefetchForWrite(p + 64 * k);
    }
    if (near < end) {
        GameObject* o = list[near];
        const int32_t type = o->getType();
        const bool fraction = (type & TYPE_FRACTION) != 0;
        if (!(apart && fraction && (o->walkMarks() & GameObject::WALK_UPDATED))) prefetchWalkLines(o, kFirstLines);
        if (inGrid(type)) {
            // Far inside the larger objects, past the walk's lines.
            if (vek::ICollisionModel* m = static_cast<Solid*>(o)->getCollisionModel()) prefetchLines(m, kModelLines);
            grid.prefetchSlot(o);
        }
        const MessageQueue& q = o->getQueue();
        if (q.capacity() != 0 && (!q.empty() || !fraction)) prefetchForWrite(q.data());
    }
    if (next < end) prefetchFirstMessages(list, next - 2, end);
}

// The world box of a solid's collision model, when it has one.
bool boundsOf(GameObject* o, vek::Box& box) {
    vek::ICollisionModel* m = static_cast<Solid*>(o)->getCollisionModel();
    if (!m) return false;
    box = m->getBoundingBox();
    return true;
}
} // namespace

std::time_t (*Game::wallClock)() = systemClock;

void SyncApartTask::exec() {
    const std::vector<FractionSet::Entry*>& e = *entries;
    for (size_t k = first; k < last; ++k) {
        if (k + 8 < last) __builtin_prefetch(e[k + 8]);
        if (k + 4 < last) prefetchWalkLines(e[k + 4]->object, 0);
        GameObject* o = e[k]->object;
        serials[k] = e[k]->serial;
        skips[k] = reinterpret_cast<uintptr_t>(o) | (o->syncApart(walker) ? 1 : 0);
    }
}

void WalkSkipTable::prepare(size_t entries) {
    skips.resize(entries);
    serials.resize(entries);
    at_ = INT32_MIN;
}

bool WalkSkipTable::place(const ObjectList& list) {
    const size_t n = skips.size();
    places_.assign(n, UINT32_MAX);
    skipped_.assign(list.size(), 0);
    visits_.clear();
    // unskip() finds entries by serial.
    bool sorted = true;
    for (size_t k = 1; k < n; ++k) sorted &= serials[k - 1] < serials[k];
    if (!sorted) {
        for (uintptr_t& s : skips)
            if (s & 1) reinterpret_cast<GameObject*>(s &= ~uintptr_t(1))->clearWalkSkip();
        return false;
    }
    bool any = false;
    size_t k = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (k < n && (skips[k] & ~uintptr_t(1)) == reinterpret_cast<uintptr_t>(list[i])) {
            places_[k] = static_cast<uint32_t>(i);
            if (skips[k++] & 1) {
                skipped_[i] = 1;
                any = true;
                continue;
            }
        }
        visits_.push_back(static_cast<uint32_t>(i));
    }
    return any;
}

void WalkSkipTable::unskip(GameObject* o) {
    const int32_t serial = o->getSerial();
    if (serial <= at_) return;   // its turn has come
    const auto it = std::lower_bound(serials.begin(), serials.end(), serial);
    if (it == serials.end() || *it != serial) return;
    const size_t k = static_cast<size_t>(it - serials.begin());
    if (skips[k] != (reinterpret_cast<uintptr_t>(o) | 1)) return;
    skips[k] &= ~uintptr_t(1);
    o->clearWalkSkip();
    if (places_[k] != UINT32_MAX) skipped_[places_[k]] = 0;
}

Game::Game(const GameStartRecord& record) : record_(record) {
    if (getGame()) throw std::runtime_error("Game::Game()");
    // A start stage outside the course would run a play without a stage.
    if (!isValidStartStage(record.startStage))
        throw std::runtime_error(kReplayFormatError);
    currentGame = this;
    sender_ = new InputStateSender();
    overlay_ = std::make_unique<PlayPartOverlay>();

    random_.reset(new vek::Random(record_.seed));
    messenger_ = new ThreadSpecificMethodSync(this);
    scheduler_ = vek::Scheduler::instance.load();
    asyncTask_ = std::make_shared<AsyncUpdateTask>(this);
    grid_.setBounds(vek::vector4(-1500, -1500, -1500, 1), vek::vector4(1500, 1500, 1500, 1));
    camera_.setPosition(vek::vector4(0.0f, 0.0f, 500.0f, 1.0f));
    camera_.setTarget(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    camera_.setFovy(60.0f);
    camera_.setZFar(10000.0f);
    light_.position = vek::vector4(1000.0f, 2000.0f, 1000.0f, 1.0f);
    resetScrollState();

    // Players, one per session of the current input client.
    if (std::shared_ptr<IInputClient> client = getInputClient()) {
        const int n = client->getSessionCount();
        for (int i = 0; i < n; ++i) {
            IInputClient::Session* s = client->getSession(i);
            if (!s) continue;
            PlayerRecord p;
            p.index = s->index;
            p.name = s->name;
            p.lives = n >= 2 ? 4 : 2;
            p.stream = s->stream;
            players_.push_back(std::move(p));
        }
    }
    // A play starts facing right; the facing of the last destroyed ship is
    // kept across respawns and continues of this play only.
    Player::lastDirection() = vek::vector4(1.0f, 0.0f, 0.0f, 1.0f);
    // Placed before the ships exist, so that each ship starts at its place.
    const int n = static_cast<int>(players_.size());
    if (n >= 2)
        for (int k = 0; k < n; ++k)
            players_[k].position = vek::vector4(0.0f, static_cast<float>(120 - k * (240 / (n - 1))), 0.0f, 1.0f);
    for (size_t k = 0; k < players_.size(); ++k) spawnPlayer(static_cast<int>(k));
    new Bloom();   // joins the Game; drawn in its draw order

    stagePosition_ = record_.startStage == 0 ? 1 : record_.startStage;
    currentDifficulty = difficultyEntry(courseSetting(), stagePosition_);
    ArcadeCapture::SetEnabled(true);
    // A single stage is built by its class (stage 2 is the course's third)
    // and keeps the start stage as its position.
    static const int32_t startClassPosition[6] = {1, 1, 3, 5, 6, 7};
    stage_ = buildStage(startClassPosition[record_.startStage]);
    if (stage_ && record_.startStage != 0) stage_->call("setSceneCount", boost::any(record_.startScene));
    playStartTime = std::chrono::duration<double>(
                        std::chrono::high_resolution_clock::now().time_since_epoch()).count();
}

Game::~Game() {
    // A kept phase runs while the Game is still the current one, as on a
    // worker it would have during the last draw.
    if (keptPhase_) waitParallelPhase();
    currentGame = nullptr;
    overlay_.reset();
    SetPlayStarted(false);
    resetScrollState();
    waitParallelPhase();
    if (scheduler_) scheduler_->waitAll();
    grid_.clear();
    fractions_.clear();
}

vek::Scheduler& Game::scheduler() {
    if (!scheduler_) throw std::runtime_error("Game::update(): no scheduler");
    return *scheduler_;
}

void Game::refreshScheduler() { scheduler_ = vek::Scheduler::instance.load(); }

void Game::waitParallelPhase() {
    const bool pushed = pushed_;
    pushed_ = false;
    const int64_t t0 = steadyNanos();
    // A kept phase reads keptPhase_ while it runs.
    if (pushed && keptPhase_) asyncTask_->exec();
    else if (pushed && scheduler_) scheduler_->waitTask(*asyncTask_);
    keptPhase_ = false;
    if (pushed) phaseWait_ = steadyNanos() - t0;
    for (GameObject* o : waiting_) {
        objects_.push_back(o);
        newObjects_.push_back(o);
    }
    waiting_.clear();
}

void Game::gridRefile(GameObject* o) {
    // Out of the cells it was in, back in at its new box: the grid skips both
    // when they are the same cells.
    vek::Box box;
    if (o->isDead()) grid_.remove(o, vek::Box());
    else grid_.refile(o, boundsOf(o, box) ? &box : nullptr);
}

void Game::update() {
    if (paused_) {
        if (!step_) return;
        step_ = false;
    }
    vek::Scheduler& tasks = scheduler();
    waitParallelPhase();
    const int64_t serialStart = steadyNanos();
    // The workers for the fragments' snapshot tasks (see the walk) are woken
    // now: woken by their push, they would come when this thread had run
    // many of them itself.
    const size_t fragments = fractions_.size();
    if (tasks.getThreadCount() > 1 && fragments >= kApartFractions)
        tasks.wakeWorkers(static_cast<int>((fragments + kApartPiece - 1) / kApartPiece));
    messenger_->rewindPools();

    // Frames counted per whole second of wall-clock time; the partial second
    // in which the play began is not counted.
    ++frameCount_;
    const std::time_t now = wallClock();
    if (now != lastSecond_ || !clockSeen_) {
        if (clockSeen_) {
            if (firstSecondPassed_) {
                frameSum_ += frameCount_;
                ++secondCount_;
            }
            firstSecondPassed_ = true;
        }
        clockSeen_ = true;
        lastSecond_ = now;
        frameCount_ = 0;
    }
    updating_ = true;

    // Logic projects through the CPU-side matrices: the camera's, not what
    // the last draw left.
    camera_.apply();

    // Input: this frame's word goes to the client, then every stream steps.
    std::shared_ptr<IInputClient> client = getInputClient();
    if (client) {
        ControlMessage word;
        word.code = ControlMessage::InputWord;
        word.session = client->getLocalSessionIndex();
        word.value = sender_->makeInputWord();
        client->postMessage(word);
        client->flush();
    }
    for (auto& p : players_)
        if (p.stream) p.stream->next();
    if (auto* replay = dynamic_cast<InputClientReplay*>(client.get())) {
        if (static_cast<uint32_t>(replay->getTotalFrames()) == frame_) {
            ControlMessage toTitle;
            toTitle.code = ControlMessage::ToTitle;
            replay->postMessage(toTitle);
        }
    }

    // The replay and play overlays of the arcade front end update here.
    if (overlay_) overlay_->update();
    ++frame_;
    updatePlayers();
    score_.updateChain(frame_);
    cameraRange_.update(camera_, lastPositions(players_));
    billboard_ = billboardMatrix(camera_.getPosition(), camera_.getTarget());
    camera_.apply();

    // Serial update; objects created during the walk are walked too. A
    // fragment's sync reads and writes all of its lines, last written on a
    // worker: the whole of it is asked for, but where its snapshot was taken
    // apart (then only its test and its messages are left).
    // Many fragments, and workers: what their syncs need no order for is
    // done by the workers before the walk, under the view the walk begins
    // with (the set stands still until the phase).
    const std::vector<FractionSet::Entry*>& entries = fractions_.getEntries();
    const bool apart = tasks.getThreadCount() > 1 && entries.size() >= kApartFractions;
    size_t apartUsed = 0;
    if (apart) {
        skips_.prepare(entries.size());
        for (size_t first = 0; first < entries.size(); first += kApartPiece, ++apartUsed) {
            if (apartTasks_.size() <= apartUsed) apartTasks_.push_back(std::make_shared<SyncApartTask>());
            SyncApartTask& t = *apartTasks_[apartUsed];
            t.entries = &entries;
            t.first = first;
            t.last = std::min(entries.size(), first + kApartPiece);
            t.walker = messenger_.get();
            t.skips = skips_.skips.data();
            t.serials = skips_.serials.data();
        }
        tasks.pushTasks(apartTasks_.begin(), apartTasks_.begin() + static_cast<std::ptrdiff_t>(apartUsed));
    }

    const ViewTerms apartView = apart ? ViewTerms::now() : ViewTerms();
    for (size_t k = 0; k < apartUsed; ++k) tasks.waitTask(*apartTasks_[k]);
    // Only a whole sync changes the view.
    bool viewKept = true, viewSeen = true;
    syncedLive_.clear();
    const uint32_t forgotten = forgotten_;
    // The fragments whose turn was done apart are passed by, read nowhere,
    // under the view they were tested in; the places asked for ahead are
    // those walked. Messages and moves before their turn cancel skips.
    const bool skipping = apart && skips_.place(objects_);
    struct SkipsScope {
        ~SkipsScope() { walkSkips = nullptr; }
    } skipsScope;
    if (apart) walkSkips = &skips_;
    const std::vector<uint32_t>& visits = skips_.visits();
    const size_t placed = skipping ? objects_.size() : 0;
    size_t visit = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (skipping && forgotten == forgotten_ && skips_.skipped(i)) {
            if (!viewSeen) viewKept = apartView.same(vek::viewState(), ViewTerms::screenOffset());
            viewSeen = true;
            if (viewKept) {
                syncedLive_.push_back(1);
                continue;
            }
        }
        if (i < placed) {
            while (visit < visits.size() && visits[visit] < i) ++visit;
            auto ahead = [&](size_t k) { return visit + k < visits.size() ? visits[visit + k] : SIZE_MAX; };
            prefetchWalk(objects_, ahead(kAhead), ahead(kAhead / 2), ahead(2), objects_.size(), apart, grid_);
        } else {
            prefetchWalk(objects_, i + kAhead, i + kAhead / 2, i + 2, objects_.size(), apart, grid_);
        }
        GameObject* o = objects_[i];
        skips_.at(o->getSerial());
        const int32_t type = o->getType();
        const bool grid = inGrid(type);
        // Out of the grid's queries during its own update.
        if (grid) grid_.exclude(o);
        // A fragment's own message when free, else one of the pool; queued
        // by the fragment itself where it can (its lines stay on the worker).
        if (!((type & TYPE_FRACTION) && o->deferOwnUpdate()))
            messenger_->update(nullptr, o, (type & TYPE_FRACTION) ? o->ownUpdateMessage() : nullptr);
        // Written only when it changes: the line may be on another processor.
        if (o->getThreadSpecificMethod() != messenger_.get()) o->setThreadSpecificMethod(messenger_.get());
        if (apart && (type & TYPE_FRACTION)) {
            if (!viewSeen) viewKept = apartView.same(vek::viewState(), ViewTerms::screenOffset());
            viewSeen = true;
            if (o->syncInOrder(viewKept)) {
                syncedLive_.push_back(1);
                continue;
            }
        }
        viewSeen = false;
        o->sync();
        syncedLive_.push_back(o->isSyncedLive());
        if (grid) {
            grid_.exclude(nullptr);
            gridRefile(o);
        }
    }
    walkSkips = nullptr;

    // The parallel phase follows shortly: the workers it will use are woken
    // now, so that they are running when its first batch comes; none when
    // its batches are too small to share.
    const size_t threads = static_cast<size_t>(tasks.getThreadCount());
    // Workers on processors busy with others go to the last lanes, and the
    // phase does without them: one that loses its processor while it holds a
    // slice holds up the whole batch.
    tasks.rankWorkers();
    const size_t usable = threads - static_cast<size_t>(tasks.getBusyWorkers());
    // The last phase's count is judged by the wait for it and this walk.
    if (phaseWait_ >= 0) runnerTrial_.record(phaseWait_ + steadyNanos() - serialStart);
    phaseWait_ = -1;
    phaseRunners_ = forcedRunners_ ? std::min(forcedRunners_, threads)
                                   : runnerTrial_.next(phaseRunners(objects_.size(), solids_.size(), fractions_.size(),
                                                                    usable, asyncTask_->getWork()),
                                                       threads);
    const bool shared = phaseRunners_ > 1;
    // The phase's own task takes one of them; only those take its tasks.
    const int lanes = static_cast<int>(phaseRunners_);
    asyncTask_->lanes = lanes;
    if (shared) tasks.wakeWorkers(lanes, lanes);

    // Collected after the walk, in list order, so that an object that died
    // outside its own update (its queue processed by another) is neither left
    // in the grid nor never deleted; each object is asked once.
    // The same pass builds the matrices, world positions and model bounds
    // cached behind dirty flags, the dying's too: workers and the draw must
    // find them built (fragments stay in the fraction set until the parallel
    // phase compacts it).
    // The draw list and the solids follow the objects' order: each is
    // compacted alongside, by pointer, without reading its objects again;
    // what does not follow is left to a pass of its own.
    // Those their sync left alive and built are not read again (none was
    // taken off the list meanwhile, or the places would not match).
    size_t kept = 0, drawAt = 0, drawKept = 0, solidAt = 0, solidKept = 0;
    const size_t count = objects_.size(), drawCount = drawList_.size(), solidCount = solids_.size();
    if (forgotten != forgotten_ || syncedLive_.size() != count) syncedLive_.assign(count, 0);
    const uint8_t* synced = syncedLive_.data();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count && !synced[i + kAhead]) prefetchLines(objects_[i + kAhead], 4);
        GameObject* o = objects_[i];
        bool live = true;
        if (!synced[i]) {
            o->refreshLazyState();
            live = !o->isDead();
        }
        if (drawAt < drawCount && drawList_[drawAt] == o) {
            drawList_[drawKept] = o;
            drawKept += live;
            ++drawAt;
        }
        if (solidAt < solidCount && solids_[solidAt] == o) {
            solids_[solidKept] = o;
            solidKept += live;
            ++solidAt;
        }
        if (live) {
            objects_[kept++] = o;
            continue;
        }
        grid_.remove(o, vek::Box());
        diedThisFrame_.push_back(o);
    }
    objects_.resize(kept);
    auto dead = [](GameObject* o) { return o->isDead(); };
    auto rest = [&dead](ObjectList& list, size_t at, size_t kept) {
        for (size_t i = at; i < list.size(); ++i)
            if (!dead(list[i])) list[kept++] = list[i];
        list.resize(kept);
    };
    rest(drawList_, drawAt, drawKept);
    rest(solids_, solidAt, solidKept);

    // Deleted one frame after they died.
    for (GameObject* o : diedLastFrame_) dispose(o);
    diedLastFrame_.swap(diedThisFrame_);
    diedThisFrame_.clear();

    for (GameObject* o : newObjects_) {
        if (o->isDead()) continue;
        if (o->getDrawPriority() >= 0.0f) drawList_.push_back(o);
        if (isSolid(o)) {
            if (isFraction(o)) newFractions_.push_back(o);
            else solids_.push_back(o);
        }
    }
    newObjects_.clear();

    updating_ = false;
    // A phase too small to share stays on this thread, run when it is waited
    // for: on a worker it would only carry every object's lines to another
    // processor and back.
    keptPhase_ = !shared;
    if (shared) tasks.pushTask(asyncTask_);
    pushed_ = true;
}

void Game::draw() {
    copies_.prepareFront();
    // Stand-in for the Game's drawing: objects in ascending draw priority,
    // equal priorities by serial; the lists are only read.
    std::vector<GameObject*> order(drawList_);
    drawGameFrame(frameDraw(&order));
}

GameFrameDraw Game::frameDraw(std::vector<GameObject*>* list) {
    GameFrameDraw d;
    d.camera = &camera_;
    d.light = &light_;
    d.drawList = list;
    d.score = &score_;
    d.overlay = overlay_.get();
    d.frame = frame_;
    d.replay = isReplay();   // the play overlay and how-to-play overlay come with the front end
    d.probe = drawProbe_;
    return d;
}

double Game::warmUpDraw() { return warmUpGameFrame(frameDraw(&drawList_)); }

void Game::destroyAllObjects() {
    // The parallel phase must be over before anything is deleted.
    waitParallelPhase();
    if (scheduler_) scheduler_->waitAll();
    updating_ = true;
    light_.disable();
    // Handlers may create objects: walk by index.
    // A worker's messenger would park what the handlers send for good.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i];
        o->setThreadSpecificMethod(messenger_.get());
        messenger_->kill(nullptr, o);
        o->processMessages();
    }
    for (GameObject* o : diedLastFrame_) dispose(o);
    for (GameObject* o : diedThisFrame_) dispose(o);
    for (size_t i = 0; i < objects_.size(); ++i) dispose(objects_[i]);
    diedLastFrame_.clear();
    diedThisFrame_.clear();
    objects_.clear();
    drawList_.clear();
    newObjects_.clear();
    newFractions_.clear();
    solids_.clear();
    grid_.clear();
    fractions_.clear();
    stage_ = nullptr;
    for (PlayerRecord& p : players_) p.player = nullptr;
}

void Game::addObject(GameObject* o) {
    // Objects join exactly once, in creation order.
    if (!o || o->getSerial() <= lastAddedSerial_) {
        assert(!"Game::addObject(): object added twice or out of order");
        std::fprintf(stderr, "Game::addObject(): refused serial %d\n", o ? o->getSerial() : 0);
        return;
    }
    lastAddedSerial_ = o->getSerial();
    // While the workers read the lists, newcomers wait for the next serial phase.
    if (pushed_) {
        waiting_.push_back(o);
        return;
    }
    objects_.push_back(o);
    newObjects_.push_back(o);
}

void Game::forgetObject(GameObject* o) {
    ++forgotten_;
    // Newest first: a failed construction is the last object added (during
    // the parallel phase, to the objects waiting for the next serial phase).
    for (ObjectList* l : {&objects_, &newObjects_, &waiting_}) {
        auto it = std::find(l->rbegin(), l->rend(), o);
        if (it != l->rend()) l->erase(std::next(it).base());
    }
}

GameObject* Game::findObject(uint32_t serial) {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), serial,
                               [](const GameObject* o, uint32_t s) {
                                   return static_cast<int64_t>(o->getSerial()) < static_cast<int64_t>(s);
                               });
    return it == objects_.end() ? nullptr : *it;
}

void Game::getObjectsInBox(ObjectList& result, const vek::Box& box) {
    result.clear();
    grid_.gatherSorted(box, result);
    fractions_.queryBox(box.min.x - 6.0f, box.min.y - 6.0f, box.max.x + 6.0f, box.max.y + 6.0f, result);
}

void Game::getObjectsInRadius(ObjectList& result, const vek::Sphere& s) {
    result.clear();
    const vek::vector4& c = s.center;
    const float r = s.radius;
    vek::Box cube;
    cube.max = vek::vector4(c.x + r, c.y + r, c.z + r, 1.0f);
    cube.min = vek::vector4(c.x - r, c.y - r, c.z - r, 1.0f);
    grid_.gatherSorted(cube, result);
    const float f = r + 6.0f;
    fractions_.queryBox(c.x - f, c.y - f, c.x + f, c.y + f, result);
}

IPlayer* Game::getPlayer(int index) { return livePlayer(players_, index); }

vek::vector4 Game::getPlayerPosition(int index) {
    if (index < 0 || index >= static_cast<int>(players_.size())) return vek::vector4();
    return players_[index].position;
}

void Game::spawnPlayer(int index) {
    if (index < 0 || index >= static_cast<int>(players_.size())) return;
    spawnPlayerRecord(players_[index], [](PlayerRecord& r) { return createPlayer(r.index, r.name, r.stream); });
}

void Game::addContinue() {
    ++score_.continueCount;
    if (!players_.empty() && players_[0].player) players_[0].player->setContinueCount(score_.continueCount);
}

namespace {
class PlayerHost : public IPlayerHost {
public:
    explicit PlayerHost(Game& g) : game_(g) {}
    void spawnPlayer(int index) override { game_.spawnPlayer(index); }
    void openContinuePanel() override {
        if (playEndActions().openContinuePanel) playEndActions().openContinuePanel();
    }
    void showGameOver() override { createGameOver(); }
    void returnToTitle() override { postToTitle(); }

private:
    Game& game_;
};
} // namespace

void Game::updatePlayers() {
    PlayerHost host(*this);
    updatePlayerRecords(players_, host);
}

void Game::setCameraRange(float maxX, float maxY, float minX, float minY) {
    cameraRange_.setRange(maxX, maxY, minX, minY);
}

float unitFloat(double r) {
    // Reals just below 1 round up to 1.0f: keep the result below 1.
    const float f = static_cast<float>(r);
    return f < 1.0f ? f : 0.99999994f;
}

float Game::getRandom() { return unitFloat(random_->genReal()); }

void Game::addScore(float score) { score_.addScore(score); }

void Game::addHitCount(int32_t hits) { score_.addHitCount(hits, frame_); }

void Game::showStageResult() { createStageResult(score_.bossTimeLeft, score_.maxHitChain, score_.stageScore); }

namespace {
class CourseHost : public ICourseHost {
public:
    CourseHost(Game& g, GameObject*& stage) : game_(g), stage_(stage) {}
    bool isReplay() override { return game_.isReplay(); }
    IClearFlag* getClearFlag() override { return getApp() ? getApp()->getClearFlag() : nullptr; }
    void resetScrollState() override { strivalon::resetScrollState(); }
    void returnToTitle() override { postToTitle(); }
    void createStage(int32_t position) override { stage_ = buildStage(position); }
    void reportPlayEnd(const std::string& status) override {
        if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyGameEnd(status);
    }
    void openEnding() override {
        if (playEndActions().openEnding) playEndActions().openEnding();
    }

private:
    Game& game_;
    GameObject*& stage_;
};
} // namespace

void Game::nextStage() {
    CourseState course;
    course.position = stagePosition_;
    course.level = record_.level;
    course.startStage = record_.startStage;
    CourseHost host(*this, stage_);
    strivalon::nextStage(course, score_, host, courseSetting());
    stagePosition_ = course.position;
}

int32_t Game::getLocalPlayerIndex() {
    std::shared_ptr<IInputClient> c = getInputClient();
    return c ? c->getLocalSessionIndex() : 0;
}

bool Game::isReplay() { return dynamic_cast<InputClientReplay*>(getInputClient().get()) != nullptr; }

std::string Game::getStatusText() {
    std::string s;
    // No average before the first whole second has passed.
    const int avg = secondCount_ > 0 ? frameSum_ / secondCount_ + 1 : 0;
    appendf(s, "frame: %d\n", static_cast<int>(frame_));
    appendf(s, "avg. fps: %d\n", avg);
    appendf(s, "object: %d\n", static_cast<int>(objects_.size()));
    appendf(s, "solid: %d\n", static_cast<int>(solids_.size()));
    appendf(s, "fraction: %d\n", static_cast<int>(fractions_.size()));
    return s;
}

std::string Game::getDumpText() {
    std::string s = getStatusText();
    s += "cache:\n";
    s += cacheReport();
    s += "\n";
    for (GameObject* o : objects_)
        if (!isFraction(o)) s += o->dump() + "\n";
    return s;
}

} // namespace strivalon
