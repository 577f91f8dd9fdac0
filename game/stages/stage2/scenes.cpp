/*
 * Scripts two scenes: a short opening with loose blocks and fighters, then a long course built
 * from falling pieces while the world scrolls. The helpers create, place and report objects; the
 * scene code picks frames and places. Scene2 runs one phase method at a time through a member
 * pointer, with a frame count that starts again at 1 in each phase. It also sums the scroll
 * vector, and most places are given relative to that sum, so changing a scroll's length or speed
 * shifts the later spawns. Two helper actors run beside the last phase and remove themselves.
 */
#include "game/stages/stage2/scenes.h"

#include <initializer_list>

#include "game/enemies/heavy.h"
#include "game/enemies/shell.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/stageeffects.h"
#include "game/stages/spawn_kit.h"

namespace strivalon {
namespace stage2 {

namespace {
template <class T>
T* made(const char* function, T* o) {
    // The recorder is optional. Callers wrap the finished object in this call, so a recorder sees
    // it with its values set.
    if (seam::spawnRecorder) seam::spawnRecorder(function, o);
    return o;
}
vek::vector4 at(float x, float y, float z = 0.0f) { return vek::vector4(x, y, z, 1.0f); }
vek::vector4 dir(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }

void postKill(GameObject* self, GameObject* o) {
    // The kill goes through self's interface, so self must have one; without it nothing is killed.
    if (IThreadSpecificMethod* t = self->getThreadSpecificMethod()) t->kill(nullptr, o);
}

// Falling pieces: acceleration 0.02 d and velocity speed d along the unit d.
template <class G>
G* launch(G* g, const vek::vector4& direction, const vek::vector4& p, float speed) {
    vek::vector4 d(direction.x, direction.y, direction.z, 1.0f);
    d.normalize();
    g->setAccel(vek::vector4(0.02f * d.x, 0.02f * d.y, 0.02f * d.z, 0.0f));
    g->setVel(vek::vector4(speed * d.x, speed * d.y, speed * d.z, 0.0f));
    g->setPosition(p);
    return g;
}
template <class G>
G* miniPiece(G* g, const vek::vector4& direction, const vek::vector4& p) {
    launch(g, direction, p, 2.0f);
    // The cells are 49 wide and the grids place them 50 apart, which leaves a gap of 1 so that
    // neighbours do not start in contact.
    g->setBox(halfBox(24.5f, 24.5f, 16.0f));
    g->setBound(halfBox(1500.0f, 1500.0f, 1500.0f));
    g->setAccelScale(0.025f);
    g->setMaxSpeed(9.0f);
    return g;
}
// The resting ground's and the falling grounds' last steps.
FallGround* groundValues(FallGround* g, const vek::Box& box) {
    g->setBox(box);
    g->setBound(halfBox(1500.0f, 1500.0f, 1500.0f));
    g->setAccelScale(0.0f);
    g->setSlideOnContact(false);
    g->setMaxSpeed(9.0f);
    return g;
}

Fighter* rushFighter(const vek::vector4& p, const vek::vector4& d) {
    Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Rush(150.0f, false)));
    f->setPosition(p);
    f->setDirection(d);
    return made("spawnFighterRush", f);
}
Shell* shell(IControler* c, const vek::vector4& p, const vek::vector4& d, const char* function) {
    Shell* s = new Shell(RefPtr<IControler>(c));
    s->setPosition(p);
    s->setDirection(d);
    return made(function, s);
}
Shell* burstShell(const vek::vector4& p, const vek::vector4& d, bool follow) {
    return shell(new Shell_BurstMissile(300.0f, follow), p, d, "spawnShellBurstMissile");
}
void arrow(float x, float y, float angle, int32_t kind) { spawnArrow(at(x, y), 180, angle, 1.0f, kind); }
} // namespace

vek::Box halfBox(float a, float b, float c) { return vek::Box(vek::vector4(a, b, c, 1.0f)); }

LGround* Scene::spawnLGround(const vek::vector4& p, const vek::Box& box) {
    LGround* g = new LGround();
    g->setPosition(p);
    g->setBox(box);
    g->setBound(halfBox(2000.0f, 2000.0f, 2000.0f));
    return made("spawnLGround", g);
}

// ---- Scene1

namespace {
template <class B>
B* fallingBlock(B* b, const vek::vector4& p, const char* function) {
    // The four draws are taken in this fixed order, and the axis then uses them backwards, u4 for
    // x and u2 for z. Drawing inside the calls would leave the order open and change the run.
    const float u1 = stageRandom(random), u2 = stageRandom(random), u3 = stageRandom(random),
                u4 = stageRandom(random);
    b->setBound(vek::Box(vek::vector4(-1000.0f, -500.0f, -200.0f, 1.0f), vek::vector4(1000.0f, 1000.0f, 200.0f, 1.0f)));
    b->setPosition(p);
    b->setVel(vek::vector4(2.0f * u1 - 1.0f, -1.0f, 0.0f, 0.0f));
    b->setAccel(vek::vector4(0.0f, -0.02f, 0.0f, 0.0f));
    vek::vector4 axis(2.0f * u4 - 1.0f, 2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, 1.0f);
    axis.normalize();
    b->setAxis(axis);
    return made(function, b);
}
} // namespace

MediumBlock* Scene1::spawnMediumBlock(const vek::vector4& p) {
    return fallingBlock(new MediumBlock(), p, "spawnMediumBlock");
}
LargeBlock* Scene1::spawnLargeBlock(const vek::vector4& p) {
    return fallingBlock(new LargeBlock(), p, "spawnLargeBlock");
}

void Scene1::progress(int32_t f) {
    if (f == 1) {
        FallGround* g = new FallGround();
        // This ground rests, so it does not go through launch, which needs a direction to
        // normalize. With no speed it settles on its 601st update unless something pushes it.
        g->setAccel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
        g->setVel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
        g->setPosition(at(500, 0));
        made("spawnFallGround", groundValues(g, halfBox(50.0f, 50.0f, 25.0f)));
    }
    // Frame 900 still drops a block, because end() comes last. For draws from 0 to 1, x lies
    // between -70 and 230 and y between 290 and 350; the first draw sets y.
    if (f % 90 == 0 && f <= 900) {
        const float r1 = stageRandom(random);
        const float r2 = stageRandom(random);
        spawnMediumBlock(at(80.0f + 150.0f * (2.0f * r2 - 1.0f), 320.0f + 30.0f * (2.0f * r1 - 1.0f)));
    }
    // Frame and height: three fighters stepping up from 80 to 240, then three stepping down from
    // -80 to -240.
    static const int32_t rush[6][2] = {{120, 80}, {150, 160}, {180, 240}, {240, -80}, {270, -160}, {300, -240}};
    for (const auto& r : rush)
        if (f == r[0]) rushFighter(at(-400, static_cast<float>(r[1])), dir(1, 0));
    if (f == 360) {
        HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles()));
        h->setPosition(at(-600, 0));
        h->setDirection(dir(1, 0));
        made("spawnHeavyFighterMissiles", h);
    }
    if (f == 600 || f == 650) {
        // Two pairs mirrored about y 0: at x -500 and heights 160 and -160, then 50 frames later
        // at x -450 and heights 260 and -260.
        const float x = f == 600 ? -500.0f : -450.0f, y = f == 600 ? 160.0f : 260.0f;
        burstShell(at(x, y), dir(1, 0), false);
        burstShell(at(x, -y), dir(1, 0), false);
    }
    if (f == 900) end();
}

// ---- falling pieces

FallGround* spawnFallGround(const vek::vector4& direction, const vek::vector4& p, const vek::Box& box, float speed) {
    return made("spawnFallGround", groundValues(launch(new FallGround(), direction, p, speed), box));
}

// Reaches from z -75 to 25, the depth of fgBox and lowBox together, with the same 100 by 100
// outline.
FallGround* spawnDeepFallGround(const vek::vector4& p, const vek::vector4& direction) {
    return spawnFallGround(direction, p,
                           vek::Box(vek::vector4(-50.0f, -50.0f, -75.0f, 1.0f), vek::vector4(50.0f, 50.0f, 25.0f, 1.0f)),
                           2.0f);
}

MiniFallBlock* spawnMiniFallBlock(const vek::vector4& direction, const vek::vector4& p) {
    MiniFallBlock* b = new MiniFallBlock();
    b->setLife(10.0f);
    b->setCredit(20.0f);
    return made("spawnMiniFallBlock", miniPiece(b, direction, p));
}

MiniFallGround* spawnMiniFallGround(const vek::vector4& direction, const vek::vector4& p) {
    return made("spawnMiniFallGround", miniPiece(new MiniFallGround(), direction, p));
}

// ---- Scene2

namespace {
bool in(int32_t n, std::initializer_list<int32_t> frames) {
    for (int32_t k : frames)
        if (n == k) return true;
    return false;
}
bool every(int32_t n, int32_t first, int32_t last, int32_t step) {
    // Both ends count: 60, 210, 30 is true at 60, 90, 120, 150, 180 and 210, six times. The step
    // must not be 0, and last is hit only if a step lands on it.
    return n >= first && n <= last && (n - first) % step == 0;
}

vek::Box fgBox() { return halfBox(50.0f, 50.0f, 25.0f); }
// Lies directly under fgBox, from z -75 to -25, so it leaves the height around z 0 open.
vek::Box lowBox() { return vek::Box(vek::vector4(-50.0f, -50.0f, -75.0f, 1.0f), vek::vector4(50.0f, 50.0f, -25.0f, 1.0f)); }

enum GridGrounds { NO_GROUNDS, LAST_COLUMN, LAST_ROW };
// Falling cells at S + (x0 + i dx, y0 + j dy), column by column; the last
// column or row made of grounds where asked.
void grid(const vek::vector4& S, const vek::vector4& d, float x0, float dx, int nx, float y0, float dy, int ny,
          GridGrounds grounds = NO_GROUNDS) {
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const vek::vector4 p(S.x + (x0 + static_cast<float>(i) * dx), S.y + (y0 + static_cast<float>(j) * dy), S.z,
                                 1.0f);
            // In the calls below, the step away from the first column or row runs against the
            // fall, so the marked line is the trailing one: blocks lead and a line of
            // indestructible grounds closes the group. A 4 by 5 grid with LAST_ROW has 16 blocks
            // and 4 grounds.
            const bool ground = (grounds == LAST_COLUMN && i == nx - 1) || (grounds == LAST_ROW && j == ny - 1);
            if (ground) spawnMiniFallGround(d, p);
            else spawnMiniFallBlock(d, p);
        }
}
// Turns an offset fixed to the scrolled world into a position for this frame; S must be the
// current sum.
vek::vector4 rel(const vek::vector4& S, float dx, float dy) { return vek::vector4(S.x + dx, S.y + dy, S.z, 1.0f); }

// A deep ground carrying a small hatch on its side.
void hatchedGround(const vek::vector4& p, const vek::vector4& d, IControler* hatchControler, float side) {
    FallGround* g = spawnDeepFallGround(p, d);
    // side is 1 or -1. The offset 50 is the ground's half width, so the hatch sits on that face
    // and looks outward.
    const vek::vector4 q(50.0f * side, 0.0f, 0.0f, 1.0f), facing(side, 0.0f, 0.0f, 1.0f);
    spawnSmallHatch(g, &q, &facing, RefPtr<IControler>(hatchControler));
}

Turtle* turtle(const vek::vector4& p, const vek::vector4& d, float distance, bool bound) {
    Turtle* t = new Turtle(RefPtr<IControler>(new Turtle_Wait(distance, true)));
    t->setPosition(p);
    t->setDirection(d);
    // Without the flag the turtle keeps the bound it was built with.
    if (bound) t->setBound(halfBox(1000.0f, 1000.0f, 1000.0f));
    return made("spawnTurtle", t);
}
} // namespace

// The scroll vector is shared and scrollers add to what is already in it, so the scene has to
// start it from zero.
Scene2::Scene2() : phase_(&Scene2::phase1) { setScroll(0.0f, 0.0f, 0.0f); }

void Scene2::progress(int32_t) {
    // Summed before the phase runs, so spawns of this frame already include this frame's scroll.
    // The sum goes on even when no phase is set.
    scrollSum_.x += scrollStep.x;
    scrollSum_.y += scrollStep.y;
    scrollSum_.z += scrollStep.z;
    if (!phase_) return;
    // Counted before the call, so a phase sees 1 on its first frame, not 0.
    ++phaseCount_;
    (this->*phase_)();
}

int32_t Scene2::getPhase() const {
    // The order here gives the number returned, and the loop limit must match the list. A null
    // pointer matches none and gives 0.
    static const Phase phases[] = {&Scene2::phase1, &Scene2::phase2, &Scene2::phase3, &Scene2::phase4, &Scene2::phase5,
                                   &Scene2::phase6, &Scene2::phase7, &Scene2::phase8, &Scene2::phase9};
    for (int i = 0; i < 9; ++i)
        if (phase_ == phases[i]) return i + 1;
    return 0;
}

void Scene2::next(Phase p) {
    // The running phase still finishes its frame with its own copy of the count; the new phase
    // starts at 1 on the next frame. Phase 1 hands over at 360, so phase 2's first frame follows
    // directly.
    phaseCount_ = 0;
    phase_ = p;
}

void Scene2::phase1() {
    const int32_t n = phaseCount_;
    if (n == 1) {
        LightGroundDrawer::getInstance()->frameCount = 0;
        // The box is set off from the position, in the lower left corner with its top at y -300.
        // The grounds dropped at x -350 come down on it, and the row moving left at y -250 passes
        // along its top.
        anchorGround_ = spawnLGround(at(0, 0), vek::Box(at(-400, -400, -25), at(-300, -300, 25)));
        // Kept beside the pointer because the ground may be gone by the time phase 2 wants to kill
        // it.
        anchorSerial_ = anchorGround_->getSerial();
    }
    if (in(n, {1, 60, 120})) spawnFallGround(dir(0, -1), at(-350, 400), fgBox(), 2.0f);
    if (every(n, 120, 360, 40)) spawnFallGround(dir(-1, 0), at(500, -250), fgBox(), 3.0f);
    static const int32_t rush[6][2] = {{120, -160}, {150, -80}, {180, 0}, {210, 80}, {240, 160}, {300, 240}};
    for (const auto& r : rush)
        if (n == r[0]) rushFighter(at(400, static_cast<float>(r[1])), dir(-1, 0));
    if (n == 360) next(&Scene2::phase2);
}

void Scene2::phase2() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    // Nothing in the first two phases starts a scroll, so the fixed places and those relative to S
    // still agree.
    if (n == 1 || every(n, 40, 160, 40)) spawnFallGround(dir(0, -1), at(350, 400), fgBox(), 3.0f);
    if (every(n, 160, 360, 40)) spawnFallGround(dir(1, 0), rel(S, -800, 250), fgBox(), 3.0f);
    // The fighters come in from the top one by one, x going from 200 at frame 60 to -200 at frame
    // 210 in steps of 80.
    if (every(n, 60, 210, 30)) rushFighter(at(200.0f - 80.0f * static_cast<float>((n - 60) / 30), 350), dir(0, -1));
    if (n == 100) grid(S, dir(0, -1), -325, -50, 2, 350, 50, 4);
    if (n == 360) {
        // The anchor is killed by its serial: never through a freed ground.
        if (GameObject* g = liveBySerial(anchorSerial_)) postKill(this, g);
        anchorGround_ = nullptr;
        next(&Scene2::phase3);
    }
}

void Scene2::phase3() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    if (n == 1) {
        // Moves the world 0.75 right a frame. Its 1200 frames outlast this phase by 500 and end
        // where phase 4 starts the next scroller. No pointer is kept, as it kills itself.
        new Scroller(vek::vector4(-900.0f, 0.0f, 0.0f, 1.0f), 1200);
        arrow(-230, 100, 90, 1);
    }
    if (in(n, {1, 60, 120, 180})) spawnFallGround(dir(1, 0), rel(S, -1100, 250), fgBox(), 2.0f);
    if (n == 50) grid(S, dir(1, 0), -1100, -50, 4, -25, -50, 2);
    if (in(n, {180, 220, 260})) spawnFallGround(dir(0, 1), rel(S, -650, -500), fgBox(), 3.0f);
    // S.x is about 187 by now, so the first column starts near x -1313.
    if (n == 250) grid(S, dir(1, 0), -1500, -50, 4, -25, -50, 2, LAST_COLUMN);
    if (in(n, {260, 300, 360, 420, 480, 540})) spawnFallGround(dir(1, 0), rel(S, -1500, -250), fgBox(), 2.0f);
    if (in(n, {660, 700})) spawnFallGround(dir(0, -1), rel(S, -950, 500), fgBox(), 3.0f);
    if (n == 700) next(&Scene2::phase4);
}

void Scene2::phase4() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    if (n == 1 || every(n, 40, 200, 40)) spawnFallGround(dir(1, 0), rel(S, -1600, 250), fgBox(), 3.0f);
    if (n == 10) arrow(-240, -50, 0, 0);
    if (n == 90) grid(S, dir(0, 1), -1025, -50, 4, -800, -50, 5, LAST_ROW);
    if (in(n, {200, 240}) || every(n, 560, 760, 40)) spawnFallGround(dir(0, 1), rel(S, -1250, -800), fgBox(), 3.0f);
    if (n == 240) arrow(-380, -120, 180, 0);
    if (n == 400) grid(S, dir(1, 0), -1500, -50, 4, -125, -50, 4, LAST_COLUMN);
    // Lasts 600 frames, 400 in this phase and 200 in the next, up to the scroller phase 5 starts
    // at frame 200.
    if (n == 500) new Scroller(vek::vector4(0.0f, -350.0f, 0.0f, 1.0f), 600);
    if (n == 700) grid(S, dir(0, 1), -875, 50, 4, -800, -50, 4);
    if (n == 900) next(&Scene2::phase5);
}

void Scene2::phase5() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    if (n == 1) {
        arrow(-40, -140, 270, 0);
        grid(S, dir(-1, 0), -300, 50, 4, -325, -50, 4, LAST_COLUMN);
    }
    if (n == 1 || every(n, 40, 240, 40)) spawnFallGround(dir(-1, 0), rel(S, -300, -550), fgBox(), 3.0f);
    // Runs for the remaining 600 frames of this phase, so phase 6 can start its own scroller on
    // its first frame. Moving the phase end would make the two overlap or leave a pause.
    if (n == 200) new Scroller(vek::vector4(400.0f, -150.0f, 0.0f, 1.0f), 600);
    if (n == 300) {
        grid(S, dir(-1, 0), -200, 50, 4, -525, -50, 2);
        grid(S, dir(0, 1), -475, 50, 4, -1200, -50, 4, LAST_ROW);
    }
    if (n == 330) grid(S, dir(1, 0), -1600, -50, 4, -625, -50, 4);
    if (n == 360) arrow(380, -140, 180, 0);
    if (every(n, 400, 600, 40)) spawnFallGround(dir(0, 1), rel(S, -250, -1200), fgBox(), 3.0f);
    if (n == 500) grid(S, dir(0, 1), -975, 50, 2, -1200, -50, 4, LAST_ROW);
    if (n == 800) next(&Scene2::phase6);
}

void Scene2::phase6() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    if (n == 1) {
        new Scroller(vek::vector4(-400.0f, -150.0f, 0.0f, 1.0f), 600);
        arrow(-120, -210, 90, 0);
    }
    if (n == 1 || every(n, 40, 240, 40)) spawnFallGround(dir(1, 0), rel(S, -1600, -850), fgBox(), 3.0f);
    if (in(n, {300, 350, 400})) spawnFallGround(dir(0, 1), rel(S, -1250, -1600), fgBox(), 3.0f);
    // Ten rows reach down to S.y - 2050. S.y is about 575 here, so the last row starts near -1475,
    // just inside the pieces' bound of 1500; a longer grid or an earlier frame would put it
    // outside.
    if (n == 300) grid(S, dir(0, 1), -1025, -50, 4, -1600, -50, 10, LAST_ROW);
    if (n == 540) arrow(-240, -120, 180, 0);
    if (n == 550) grid(S, dir(-1, 0), -400, 50, 4, -925, -50, 4);
    if (n == 600) next(&Scene2::phase7);
}

void Scene2::phase7() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    // Adds 0.5 a frame to y for 2000 frames, 500 more than this phase has; the rest runs in phase
    // 8.
    if (n == 1) new Scroller(vek::vector4(0.0f, -1000.0f, 0.0f, 1.0f), 2000);
    if (in(n, {1, 50, 100})) spawnFallGround(dir(0, 1), rel(S, -1250, -1600), fgBox(), 3.0f);
    if (every(n, 120, 240, 40)) spawnFallGround(dir(-1, 0), rel(S, -400, -1150), fgBox(), 3.0f);
    if (every(n, 240, 440, 40)) spawnFallGround(dir(0, 1), rel(S, -550, -1700), fgBox(), 3.0f);
    if (n == 300) {
        arrow(40, -180, 270, 0);
        grid(S, dir(0, 1), -625, -50, 4, -1750, -50, 10, LAST_ROW);
    }
    if (n == 600) {
        arrow(200, -100, 180, 0);
        grid(S, dir(1, 0), -1600, -50, 8, -1225, -50, 4);
    }
    if (every(n, 650, 800, 50)) spawnFallGround(dir(1, 0), rel(S, -1600, -1450), fgBox(), 3.0f);
    if (n == 900) {
        arrow(0, -200, 90, 0);
        grid(S, dir(0, 1), -1025, -50, 4, -1800, -50, 6, LAST_ROW);
    }
    if (every(n, 900, 1200, 50)) spawnFallGround(dir(0, 1), rel(S, -1250, -2000), fgBox(), 3.0f);
    if (n == 1000) arrow(-220, -180, 180, 0);
    if (n == 1400) {
        arrow(-40, -240, 270, 0);
        grid(S, dir(0, 1), -525, -50, 6, -1800, -50, 6, LAST_ROW);
    }
    if (n == 1500) next(&Scene2::phase8);
}

void Scene2::phase8() {
    const int32_t n = phaseCount_;
    if (n == 1 || every(n, 40, 240, 40)) spawnFallGround(dir(-1, 0), rel(scrollSum_, -400, -1850), fgBox(), 3.0f);
    // This replaces the vector and does not add to it. Phase 7's scroller needs 1500 frames there
    // and 500 here, and its last update subtracts 0.5 from y. Setting the vector before that would
    // leave the subtraction in it.
    if (n == 501) setScroll(-0.6f, 0.0f, 0.0f);
    if (n == 800) next(&Scene2::phase9);
}

void Scene2::phase9() {
    const int32_t n = phaseCount_;
    const vek::vector4& S = scrollSum_;
    static const struct {
        int32_t n;
        float x, y, dy;
    } watched[4] = {{1, -350, -1190, -1}, {400, 100, -2120, 1}, {1100, 520, -1200, -1}, {1400, 780, -1150, -1}};
    for (const auto& w : watched)
        if (n == w.n) {
            const vek::vector4 p = rel(S, w.x, w.y), d = dir(0, w.dy);
            Turtle* t = turtle(p, d, 450.0f, true);
            // Each of these turtles gets a watcher at the same place and with the same direction,
            // which fires after the turtle is gone.
            Action1* a = new Action1(d, t);
            a->setPosition(p);
        }
    const float g = 2.0f;
    // The vertical scrolls add up to 350 + 150 + 150 + 1000 = 1650, so offset -1850 comes in at
    // about height -200 and offset -1450 at 200.
    if (in(n, {1, 60, 120, 180})) spawnFallGround(dir(-1, 0), rel(S, 0, -1850), fgBox(), g);
    if (in(n, {180, 300})) hatchedGround(rel(S, -150, -1200), dir(0, -1), nullptr, 1.0f);
    // Falls between the two hatched grounds of frames 180 and 300. It lies wholly below z -25, so
    // it leaves an opening in the column at the height the others fill.
    if (n == 240) spawnFallGround(dir(0, -1), rel(S, -150, -1200), lowBox(), g);
    if (in(n, {360, 420})) spawnFallGround(dir(0, -1), rel(S, -150, -1200), fgBox(), g);
    if (every(n, 480, 720, 60)) spawnFallGround(dir(-1, 0), rel(S, 600, -1450), fgBox(), g);
    if (n == 501) setScroll(-0.7f, 0.0f, 0.0f);
    // Started once and not kept; it runs on its own count, not on the phase's.
    if (n == 700) new Action2();
    if (in(n, {1040, 1160})) hatchedGround(rel(S, 350, -2200), dir(0, 1), new Hatch_Laser(180), -1.0f);
    if (n == 1100) spawnFallGround(dir(0, 1), rel(S, 350, -2200), lowBox(), g);
    if (in(n, {1220, 1280})) spawnFallGround(dir(0, 1), rel(S, 350, -2200), fgBox(), g);
    if (every(n, 1280, 1580, 60)) spawnFallGround(dir(-1, 0), rel(S, 1100, -1850), fgBox(), g);
    if (in(n, {1800, 1920})) hatchedGround(rel(S, 950, -1200), dir(0, -1), new Hatch_Laser(120), 1.0f);
    if (n == 1860) spawnFallGround(dir(0, -1), rel(S, 950, -1200), lowBox(), g);
    if (in(n, {1980, 2040})) spawnFallGround(dir(0, -1), rel(S, 950, -1200), fgBox(), g);
    if (in(n, {2100, 2300})) turtle(rel(S, n == 2100 ? 1250.0f : 1500.0f, -1650), dir(0, 1), 0.0f, false);
    static const int32_t pairs[3][3] = {{2000, 2240, 1600}, {2500, 2740, 2100}, {3060, 3240, 2600}};
    // Each hit adds one piece to the upper and one to the lower row. The x offset grows from 1600
    // to 2600 because S.x falls by 0.7 a frame and the rows must still start on the right.
    for (const auto& q : pairs)
        if (every(n, q[0], q[1], 60)) {
            spawnFallGround(dir(-1, 0), rel(S, static_cast<float>(q[2]), -1450), fgBox(), g);
            spawnFallGround(dir(-1, 0), rel(S, static_cast<float>(q[2]), -1850), fgBox(), g);
        }
    if (n == 3360) {
        phaseCount_ = 0;
        end();
    }
}

// ---- the actors

Scene2::Action1::Action1(const vek::vector4& direction, Turtle* turtle)
    : direction_(direction), turtleSerial_(turtle ? turtle->getSerial() : 0) {}

void Scene2::Action1::onUpdate(UpdateMessage* m) {
    ScrolledActor::onUpdate(m);
    followScroll();
    // The turtle is looked up by serial, so a freed one is not touched. Serial 0 means no turtle
    // to wait for, which also covers a null turtle at construction.
    if (turtleSerial_ && !liveBySerial(turtleSerial_)) turtleSerial_ = 0;
    bool gone = false;
    // The count moves only while no turtle is watched, so the shots come on the 60th update after
    // it is found gone, counting that update.
    if (!turtleSerial_ && ++count_ == 60) {
        const vek::vector4 p0 = getPosition();
        vek::matrix44 left, right;
        left.rotateZ(90.0f);
        right.rotateZ(-90.0f);
        const vek::vector4 a = transformDirection(left, direction_), b = transformDirection(right, direction_);
        // The side shots start 80 away, across the firing direction: for (0, 1) they lie at x + 80
        // and x - 80.
        const vek::vector4 p1(p0.x + 80.0f * a.x, p0.y + 80.0f * a.y, p0.z + 80.0f * a.z, 1.0f);
        const vek::vector4 p2(p0.x + 80.0f * b.x, p0.y + 80.0f * b.y, p0.z + 80.0f * b.z, 1.0f);
        shell(new Shell_GravityMissile(300.0f, true), p0, direction_, "spawnShellGravityMissile");
        burstShell(p1, direction_, true);
        burstShell(p2, direction_, true);
        gone = true;
    }
    // An actor carried past x -300 goes even if its turtle still lives, and then without firing.
    // The flag joins both cases, so one kill is posted.
    if (getPosition().x < -300.0f) gone = true;
    if (gone) postKill(this, this);
}

void Scene2::Action2::onUpdate(UpdateMessage*) {
    ++count_;
    // The fighters come from the left at updates 100, 200 and so on to 2500, 25 in all.
    if (count_ % 100 == 0) {
        Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Straight(1.0f, false)));
        f->setDirection(dir(1, 0));
        f->setPosition(at(-450, 0));
        made("spawnFighterStraight", f);
    }
    // Tested after the spawn, so update 2500 still sends its fighter before the actor goes.
    if (count_ > 2499) postKill(this, this);
}

} // namespace stage2
} // namespace strivalon
