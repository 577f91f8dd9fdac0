/*
 * Moves, collides and draws the laser as a chain of independent points. Each update shifts the
 * chain in two half steps with a collision pass after each, cuts points that left the screen or
 * lost their neighbours, smooths the rest and puts a new point at the front. A cut point has life
 * 0 and stays in the deque as a gap that splits the drawn ribbon, until it is last and gets
 * popped.
 */
#include "game/objects/laser.h"

#include <GL/glew.h>

#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/resource/resource.h"
#include "game/objects/bloom.h"
#include "game/objects/fraction.h"
#include "game/objects/ribbon.h"
#include "game/objects/sparks.h"
#include "vek/random.h"

namespace strivalon {

namespace {

bool onScreenMargin(const vek::vector4& p) {
    const vek::vector2 s = projectToScreen(p);
    return s.x >= -300 && s.x <= 940 && s.y >= -300 && s.y <= 780;
}

// The fallback of 2 lies above the limit of 1 that collide tests, so a fraction whose life cannot
// be read ends the segment.
float lifeOf(GameObject* o) {
    if (auto* f = dynamic_cast<IFraction*>(o)) return f->getLife();
    if (auto* p = dynamic_cast<IPlayer*>(o)) return p->getLife();
    return 2.0f;
}

} // namespace

GLaser::GLaser(GameObject* owner) : owner_(owner) {
    static const float perPlayers[5] = {1.0f, 1.0f, 0.6f, 0.45f, 0.4f};
    IGame* g = getGame();
    const int32_t n = g ? g->getPlayerCount() : 1;
    // The index is clamped to 0..4, so more than four players use the entry for four, 0.4.
    damage_ = perPlayers[n < 0 ? 0 : (n > 4 ? 4 : n)];
    if (g) g->addObject(this);
}

GLaser::~GLaser() = default;

void GLaser::onUpdate(UpdateMessage*) {
    // Clearing the pointer keeps later damage calls from naming a dead owner; points already in
    // flight carry on with a null one.
    if (owner_ && owner_->isDead()) {
        owner_ = nullptr;
        finished_ = true;
    }
    // A speed of 20 is covered as two moves of 10, so hits are also tested halfway through the
    // frame's path.
    for (int step = 0; step < 2; ++step) {
        for (auto& s : segments_) {
            const vek::vector4& c = s->model.getPosition();
            s->model.set(vek::vector4(c.x + s->direction.x * 0.5f * speed_, c.y + s->direction.y * 0.5f * speed_,
                                      c.z + s->direction.z * 0.5f * speed_, 1.0f),
                         5.0f);
        }
        collide();
    }
    // Positions are copied before smoothing, so each point is averaged with its neighbours'
    // unsmoothed places whatever the loop order.
    scratch_.clear();
    for (auto& s : segments_) {
        scratch_.push_back(s->model.getPosition());
        if (!onScreenMargin(s->model.getPosition())) s->life = 0;
    }
    const size_t n = segments_.size();
    for (size_t i = 0; i < n; ++i) {
        // a segment with no live neighbour pair on either side goes, with the one before it
        if (i >= 2 && !(segments_[i - 1]->life > 0 && segments_[i - 2]->life > 0) &&
            !(i + 1 < n && segments_[i + 1]->life > 0)) {
            segments_[i]->life = 0;
            segments_[i - 1]->life = 0;
        }
        // Only points with a neighbour on both sides move, halfway to the neighbours' midpoint: x
        // values 0, 10 and 40 give a midpoint of 20 and take the 10 to 15.
        if (i >= 1 && i + 2 <= n) {
            const vek::vector4& p = scratch_[i];
            const vek::vector4 mid((scratch_[i - 1].x + scratch_[i + 1].x) * 0.5f,
                                   (scratch_[i - 1].y + scratch_[i + 1].y) * 0.5f,
                                   (scratch_[i - 1].z + scratch_[i + 1].z) * 0.5f, 1.0f);
            segments_[i]->model.set(vek::vector4(p.x + (mid.x - p.x) * 0.5f, p.y + (mid.y - p.y) * 0.5f,
                                                 p.z + (mid.z - p.z) * 0.5f, 1.0f),
                                    5.0f);
        }
    }
    scratch_.clear();
    while (!segments_.empty() && segments_.back()->life == 0) segments_.pop_back();
    if (!finished_) {
        auto s = std::make_unique<Segment>();
        s->model.set(getPosition(), 5.0f);
        s->direction = direction_;
        s->life = 2;
        segments_.push_front(std::move(s));
    }
    // A finished laser stays until its last point is gone, so the beam in flight can still hit.
    if (finished_ && segments_.empty())
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
    BlueBlur::getInstance().join(this);
}

void GLaser::collide() {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    static const vek::Box world(vek::vector4(-1000, -1000, -1000, 1), vek::vector4(1000, 1000, 1000, 1));
    vek::CollisionDetector detector;
    for (auto& s : segments_) {
        if (s->life == 0) continue;
        if (!world.isInside(s->model.getPosition())) {
            s->life = 0;
            continue;
        }
        ObjectIterator& it = t->getObjectsInBox(s->model.getBoundingBox());
        while (it.hasNext() && s->life >= 1) {
            GameObject* o = it.next();
            if (!isSolid(o) || isPlayer(o)) continue;
            Solid* solid = toSolid(o);
            vek::ICollisionModel* m = solid ? solid->getCollisionModel() : nullptr;
            if (!m || !detector.detect(&s->model, m)) continue;
            spawnFlash(detector.point, 30.0f);
            for (int k = 0; k < 2; ++k) {
                BlueParticle* b = TCache<BlueParticle>::getInstance().create();
                b->setPosition(detector.point);
                const float r = randomFloat();
                b->alphaDecay = 2.0f / (10.0f * r + 5.0f);
                const float r1 = randomFloat(), r2 = randomFloat(), r3 = randomFloat(), r4 = randomFloat();
                const float k4 = 2.0f * r4 + 1.5f;
                b->velocity = vek::vector4((2 * r1 - 1 - detector.normal.x) * k4, (2 * r2 - 1 - detector.normal.y) * k4,
                                           (2 * r3 - 1 - detector.normal.z) * k4, 0.0f);
            }
            // A fraction with life 1 or less costs the segment one of its 2 lives, so it survives
            // one such hit and ends on the second. Other solids, and stronger fractions, end it at
            // once.
            if (!isFraction(o)) s->life = 0;
            else s->life = lifeOf(o) <= 1.0f ? s->life - 1 : 0;
            t->collide(this, o, detector.point, detector.normal, detector.depth);
            t->damage(owner_, o, damage_, this);
        }
        it.reset();
    }
}

void GLaser::draw() {
    AdditiveRibbons frame("gl.png");
    IGame* g = getGame();
    const vek::vector4 eye = g && g->getCamera() ? g->getCamera()->getPosition() : vek::vector4(0, 0, 500, 1);
    std::vector<vek::vector4> run;
    // Draws the live points gathered so far as one ribbon; a lone point has no length and is
    // dropped.
    auto flush = [&] {
        if (run.size() >= 2) drawColoredRibbon(run.data(), 0, run.size() - 1, eye, 20.0f, 1.0f);
        run.clear();
    };
    for (auto& s : segments_) {
        if (s->life == 0) flush();
        else run.push_back(s->model.getPosition());
    }
    flush();
}

} // namespace strivalon
