/*
 * Plays scenes as scripts keyed on the frame number: rows spawn when the frame matches, so a
 * skipped number loses its row. Positions come from P, which places a terrain point as the scene
 * stands at that moment, or from W, which gives plain world points. Grounds that receive hatches
 * on later frames are remembered by serial in state slots, so they have to be kept before those
 * rows run. The first scene picks a route from the player's height and writes it through a
 * pointer, and its later script follows that value.
 */
#include "game/stages/stage04/scenes.h"

#include <cmath>
#include <initializer_list>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/stageeffects.h"

namespace strivalon {
namespace stage04 {

namespace {
typedef TurnRange R;
const vek::vector4 down(0.0f, -1.0f, 0.0f, 1.0f);
const vek::vector4 up(0.0f, 1.0f, 0.0f, 1.0f);
const vek::vector4 left(-1.0f, 0.0f, 0.0f, 1.0f);

// The list's points live only until the end of the calling statement. The helpers below therefore
// walk it at once and do not store it.
typedef std::initializer_list<vek::vector4> Points;
typedef MediumBlock* (*BlockSpawn)(V, V, V, V);

// A world point, or a vector of a row (w 1).
vek::vector4 W(float x, float y, float z = 0.0f) {
    vek::vector4 o;
    return makePoint(o, x, y, z);
}
// A box relative to the object, z -depth..depth.
vek::Box box(float x0, float x1, float y0, float y1, float depth = 30.0f) {
    return makeBox(vek::vector4(x0, y0, -depth, 1.0f), vek::vector4(x1, y1, depth, 1.0f));
}

// Blocks of one row; each draws its random axis just before it is made.
template <class B>
void spinners(B* (*spawn)(V, V, V, V), Points ps, const vek::vector4& vel, const vek::vector4& accel) {
    // The function pointer picks the kind of block and B is deduced from it. Axes are drawn from
    // the stage's random source in list order, one per point, so adding, removing or reordering
    // points shifts the axes that later draws receive.
    for (const vek::vector4& p : ps) {
        vek::vector4 axis;
        randomAxis(axis, random);
        spawn(&p, &vel, &accel, &axis);
    }
}
// Chosen when the first argument is a point list instead of a spawn function. It makes medium
// blocks only, gives them all the same axis and takes nothing from the random source, so such rows
// leave later random axes unchanged.
void spinners(Points ps, const vek::vector4& vel, const vek::vector4& accel, const vek::vector4& axis) {
    for (const vek::vector4& p : ps) spawnMediumBlock(&p, &vel, &accel, &axis);
}
// One speed, acceleration and direction serve the whole row. The direction is handed on unscaled:
// callers pass both W(-1, 0) and W(-0.1f, 0), so the two lengths should not be swapped without
// checking what the fighter does with them.
void straight(float speed, Points ps, const vek::vector4& accel, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnFighterStraight(speed, &p, &accel, &dir);
}
void blasters(Points ps, const vek::vector4& vel, const vek::vector4& accel, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnShellBlaster(&p, &vel, &accel, &dir);
}
void mines(Points ps, const vek::vector4& vel, bool follow, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnEggMine(&p, &vel, follow, &dir);
}
void missileEggs(Points ps, const vek::vector4& vel, bool follow, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnEggMissile(&p, &vel, follow, &dir);
}
// Ties every trigger of the group to one object, normally a hatch just returned by small or large.
// Those return null when their ground is gone; the triggers are still spawned then, with null as
// the watched object.
void zabs(Points ps, GameObject* watched) {
    for (const vek::vector4& p : ps) spawnZabTrigger(&p, watched);
}
StaticGround* ground(const vek::vector4& p, const vek::Box& b) { return spawnStaticGround(&p, &b); }
void arrow(const vek::vector4& p, uint32_t lifetime, float angle, float size, int32_t kind) {
    spawnArrow(p, lifetime, angle, size, kind);
}

// A hatch on a kept ground; none once the ground is gone.
SmallHatch* small(GameObject* g, const vek::vector4& p, const vek::vector4& dir, IControler* c) {
    // The caller has already allocated the controller before g is tested, so held takes a
    // reference first, whichever way the return goes.
    RefPtr<IControler> held(c);
    return g ? spawnSmallHatch(g, &p, &dir, held) : nullptr;
}
LargeHatch* large(GameObject* g, const vek::vector4& p, const vek::vector4& dir, int32_t delay) {
    // Unlike small, this creates the controller itself, so callers choose just the delay. It too
    // is held before g is tested.
    RefPtr<IControler> held(new Hatch_GenRushFighter(false, delay));
    return g ? spawnLargeHatch(g, &p, &dir, held) : nullptr;
}
} // namespace

// Height exactly 0 counts as the upper route. Scene1 treats 0 as upper and any other value as
// lower, and Scene3 reads the number the same way.
int32_t routeOf(const vek::vector4& player) { return player.y >= 0.0f ? 0 : 1; }

// ---- the heavy fighters' turns

SceneEx::HeavyFighter_Turns1::HeavyFighter_Turns1()
    : HeavyFighter_Turns({down, 2.0f,
                          {R::fly(1, 334), R::turn(335, 424, 90.0f), R::fly(425, 624), R::turn(625, 714, -90.0f, 90.0f),
                           R::fly(715, 914)},
                          915}) {}

// The ranges include both ends and follow each other without a gap; the closing 1195 is one past
// the last frame, 1194. Each turn spans 90 frames, such as 150 to 239. The second turn's extra
// 90.0f equals the angle the first one added; the third leaves it out, because 90 - 90 is back at
// 0.
SceneEx::HeavyFighter_Turns2::HeavyFighter_Turns2()
    : HeavyFighter_Turns({down, 2.0f,
                          {R::fly(1, 149), R::turn(150, 239, 90.0f), R::fly(240, 514), R::turn(515, 604, -90.0f, 90.0f),
                           R::fly(605, 704), R::turn(705, 794, 90.0f), R::fly(795, 1194)},
                          1195}) {}

// Differs from HeavyFighter_Turns5 only in the sign of the second argument. Both start from up and
// pass the two leg values on unchanged.
SceneEx::HeavyFighter_Turns3::HeavyFighter_Turns3(int32_t first, int32_t second)
    : HeavyFighter_LegTurns(up, -1.0f, first, second) {}

// Has the same first three ranges as HeavyFighter_Turns2 but starts from left and finishes at 515,
// where the other one begins its second turn.
SceneEx::HeavyFighter_Turns4::HeavyFighter_Turns4()
    : HeavyFighter_Turns({left, 2.0f, {R::fly(1, 149), R::turn(150, 239, 90.0f), R::fly(240, 514)}, 515}) {}

SceneEx::HeavyFighter_Turns5::HeavyFighter_Turns5(int32_t first, int32_t second)
    : HeavyFighter_LegTurns(up, 1.0f, first, second) {}

// ---- the scene base

SceneEx::SceneEx(const SceneValues& v) {
    // These values belong to the scene from construction on. The scroll set last is just a
    // starting value, which timelines replace by calling setScroll again.
    spawnX = v.spawnX;
    shiftX = v.shiftX;
    spanY = v.spanY;
    shiftY = v.shiftY;
    setScroll(v.scroll[0], v.scroll[1], v.scroll[2]);
}

// The scene itself is passed in, so the result depends on its state at the time of the call.
// Compute the point on the frame that uses it: one saved from an earlier frame would not follow
// the terrain as it scrolls.
vek::vector4 SceneEx::P(float a, float b) const {
    vek::vector4 o;
    return scenePoint(o, *this, a, b);
}

// Stores the serial instead of the pointer, because the object may be destroyed before the slot is
// read again. A null object is stored as -1, and keeping another object in the same slot forgets
// the first.
void SceneEx::keep(int slot, GameObject* o) { state[slot] = o ? o->getSerial() : -1; }

// Look the object up again on each frame that needs it rather than holding on to the result. The
// result can be null, which small and large accept.
GameObject* SceneEx::kept(int slot) const { return liveBySerial(state[slot]); }

// ---- Scene1

namespace {
// Indexes into the scene's state, starting at 0. The highest index used in these scenes is 6, in
// Scene2_2, so state needs at least seven entries.
enum { G2, G3, G4, G5, G6, G7 };
} // namespace

// The route pointer is stored, not the number, and is read again on every frame from 900 on, so
// its target has to outlive the scene. It may be null; the script then continues with upper.
Scene1::Scene1(int32_t* route) : SceneEx({480.0f, 0.0f, 1450.0f, 0.0f, {-1.0f, 0.0f, 0.0f}}), routeRef(route) {
    if (IGame* g = getGame()) g->setCameraRange(50.0f, 50.0f, -50.0f, -50.0f);
}

// The order inside one call matters: first the switch, then the pairs from the left, then the
// route script. Frames below 900 return before the last step.
void Scene1::timeline(int32_t f) {
    const vek::vector4 fixedAxis = W(0, 0, 0.1f), slide = W(-2.5f, 0), slideAccel = W(-0.05f, 0);
    switch (f) {
    case 10: {
        StaticGround* g1 = ground(P(0, -680), box(0, 780, -80, 0));
        // The ground is laid in this same case, so its pointer can be used directly without a
        // slot. The hatches stand at x 80, 200 and 320, on the top face (y 0, facing up) and again
        // on the bottom face (y -80, facing down), and each upper and lower pair shares one delay.
        const int32_t delays[3] = {120, 140, 160};
        for (int i = 0; i < 3; ++i) small(g1, W(80 + 120 * i, 0), W(0, 1), new Hatch_MiniMine(delays[i]));
        for (int i = 0; i < 3; ++i) small(g1, W(80 + 120 * i, -80), W(0, -1), new Hatch_MiniMine(delays[i]));
        break;
    }
    case 60:
        straight(1.6f, {W(480, 250)}, W(0, 0), W(-0.1f, 0));
        spinners({W(580, 300), W(580, 200)}, slide, slideAccel, fixedAxis);
        straight(1.6f, {W(480, -250)}, W(0, 0), W(-0.1f, 0));
        spinners({W(580, -300), W(580, -200)}, slide, slideAccel, fixedAxis);
        break;
    case 150:
        spinners({W(480, 300), W(480, 200), W(580, 300), W(580, 200), W(680, 300), W(680, 200), W(480, -300),
                  W(480, -200), W(580, -300), W(580, -200), W(680, -300), W(680, -200)},
                 slide, slideAccel, fixedAxis);
        break;
    case 250:
        arrow(W(120, 180), 180, 315.0f, 1.0f, 0);
        arrow(W(120, -180), 180, 225.0f, 1.0f, 0);
        break;
    case 270:
        spinners({W(480, 300), W(480, 200)}, slide, slideAccel, fixedAxis);
        straight(1.6f, {W(580, 250)}, W(0, 0), W(-0.1f, 0));
        spinners({W(480, -300), W(480, -200)}, slide, slideAccel, fixedAxis);
        straight(1.6f, {W(580, -250)}, W(0, 0), W(-0.1f, 0));
        break;
    case 400: {
        // Terrain for both routes is laid here, before the choice at 900. Only pieces that later
        // carry hatches are kept: G2 and G3 for frame 680, G4 for 680 and 700, G5 for the upper
        // script, G6 and G7 for the lower one.
        keep(G2, ground(P(400, 0), box(0, 480, -270, 0)));
        keep(G3, ground(P(880, 0), box(0, 240, -190, 140)));
        ground(P(1120, 0), box(0, 240, -110, 140));
        keep(G4, ground(P(780, -600), box(0, 240, -240, 0)));
        ground(P(1020, -520), box(0, 160, -400, 0));
        ground(P(1180, -520), box(0, 810, -160, 0));
        ground(P(1260, -310), box(0, 60, -210, 0));
        keep(G5, ground(P(1320, -440), box(0, 580, -80, 0)));
        ground(P(1180, -680), box(0, 370, -320, 0));
        ground(P(1790, -680), box(0, 200, -320, 0));
        keep(G6, ground(P(400, -1180), box(0, 480, -270, 0)));
        keep(G7, ground(P(880, -1260), box(0, 240, -190, 0)));
        ground(P(1120, -1330), box(0, 320, -130, 0));
        const vek::vector4 p = P(1290, -110);
        spawnPress(&p, 0, 1);
        break;
    }
    case 500: {
        // The two rows mirror each other: the b values of each pair add up to -1430 (-290 and
        // -1140, -310 and -1120), which puts the centre line at b -715. The growing negative x
        // tilts each next laser further to the left.
        const float dx[4] = {-0.6f, -0.8f, -1.0f, -1.2f};
        const vek::vector4 upper[4] = {P(50, -290), P(200, -310), P(340, -330), P(480, -350)};
        const vek::vector4 lower[4] = {P(50, -1140), P(200, -1120), P(340, -1100), P(480, -1080)};
        for (int i = 0; i < 4; ++i) {
            const vek::vector4 vel = W(1, -1), dir = W(dx[i], -1);
            spawnEggLaser(&upper[i], &vel, &dir);
        }
        for (int i = 0; i < 4; ++i) {
            const vek::vector4 vel = W(1, 1), dir = W(dx[i], 1);
            spawnEggLaser(&lower[i], &vel, &dir);
        }
        break;
    }
    case 680: {
        SmallHatch* h1 = small(kept(G2), W(450, -270), W(0, -1), new Hatch_Laser(400));
        SmallHatch* h2 = small(kept(G3), W(200, -190), W(0, -1), new Hatch_Laser(520));
        zabs({P(830, -420), P(900, -420), P(840, -490), P(910, -490), P(850, -560), P(920, -560)}, h1);
        zabs({P(930, -230), P(1000, -230), P(940, -300), P(1010, -300), P(950, -370), P(1020, -370)}, h2);
        small(kept(G4), W(0, -40), W(-1, 0), new Hatch_Laser(240));
        small(kept(G4), W(0, -200), W(-1, 0), new Hatch_Laser(240));
        break;
    }
    case 700:
        large(kept(G4), W(70, -240), W(0, -1), 200);
        large(kept(G4), W(180, -240), W(0, -1), 200);
        break;
    case 900: {
        // The route is stored before the dispatch at the end of this call, so the chosen script
        // already runs on this frame. The lower script depends on that, since it has a case 900 of
        // its own. The vertical scroll is -0.5 for the upper route and 0.5 for the lower, moving
        // the terrain opposite to the player's side.
        const int32_t route = routeOf(getGame() ? getGame()->getPlayerPosition(0) : vek::vector4());
        if (routeRef) *routeRef = route;
        if (route == 0) setScroll(-1.0f, -0.5f, 0.0f);
        else setScroll(-1.0f, 0.5f, 0.0f);
        break;
    }
    default: break;
    }
    // These rows are tested ahead of the route split, so the one at 910 appears on both routes. On
    // the upper route it spawns before that script's own row of the same frame.
    if (f == 780 || f == 845 || f == 910) {
        straight(2.4f, {W(-480, 260), W(-480, 160)}, W(0, 0), W(0.1f, 0.01f));
        straight(2.4f, {W(-480, -160), W(-480, -260)}, W(0, 0), W(0.1f, -0.01f));
    }
    if (f < 900) return;
    if (routeRef && *routeRef != 0) lower(f);
    else upper(f);
}

// Called from frame 900 on, but its first row is at 910. Scrolling stops at 1982 and the scene
// ends at 2160, leaving 178 frames on still terrain.
void Scene1::upper(int32_t f) {
    switch (f) {
    case 910:
        straight(1.6f, {P(820, -470), P(900, -470), P(980, -470), P(820, -530), P(900, -530), P(980, -530)},
                 W(-0.01f, 0), W(-0.1f, 0));
        break;
    case 990: straight(0.0f, {P(930, -240), P(960, -300), P(990, -240)}, W(0, -0.003f), W(0, -0.1f)); break;
    case 1000: {
        ground(P(1900, 150), box(0, 90, -520, 0));
        // One lookup serves all five hatches, which stand at x 80, 190, 300, 410 and 520 on a
        // ground 580 wide. The array is needed only within this case, to give the triggers H[1]
        // and H[3] to watch.
        GameObject* g5 = kept(G5);
        LargeHatch* H[5];
        for (int i = 0; i < 5; ++i) H[i] = large(g5, W(80 + 110 * i, 0), W(0, 1), 200);
        zabs({P(1680, -100), P(1750, -100), P(1680, -170), P(1750, -170)}, H[1]);
        zabs({P(1450, -100), P(1520, -100), P(1450, -170), P(1520, -170)}, H[3]);
        break;
    }
    case 1010:
        straight(1.6f, {P(1000, -380), P(1080, -380), P(1160, -380), P(1000, -440), P(1080, -440), P(1160, -440)},
                 W(-0.01f, 0), W(-0.1f, 0));
        break;
    case 1230: straight(0.0f, {P(1160, -140), P(1190, -200), P(1220, -140)}, W(0, -0.003f), W(0, -0.1f)); break;
    case 1900: mines({P(1480, 240), P(1620, 240), P(1760, 240)}, W(0, -0.1f), true, W(0, -1)); break;
    case 1982: setScroll(0.0f, 0.0f, 0.0f); break;
    case 2160: end(); break;
    default: break;
    }
    // Pairs from the left.
    static const int32_t frames[9] = {1300, 1365, 1430, 1480, 1545, 1610, 1660, 1725, 1790};
    // Row i belongs to frames[i], so both tables must keep the same length and order. The frames
    // form groups of three, 65 apart with a gap of 50 between groups. At 1480, for example, i is 3
    // and the pair starts at y 40 and -60.
    static const float ys[9][2] = {{60, -40}, {30, -70}, {0, -100}, {40, -60}, {10, -90},
                                   {-30, -120}, {20, -80}, {-10, -110}, {-40, -140}};
    for (int i = 0; i < 9; ++i)
        if (f == frames[i]) straight(2.3f, {W(-480, ys[i][0]), W(-480, ys[i][1])}, W(0, 0), W(0.1f, 0.01f));
}

// Its first case shares frame 900 with the route choice and is reached because the choice is
// stored earlier in the same call. Moving either one to another frame would lose the wall and the
// hatches below.
void Scene1::lower(int32_t f) {
    switch (f) {
    case 900: {
        ground(P(1900, -1000), box(0, 90, -510, 0));
        small(kept(G6), W(190, 0), W(0, 1), new Hatch_Bolt(20));
        small(kept(G6), W(390, 0), W(0, 1), new Hatch_Bolt(20));
        large(kept(G7), W(70, 0), W(0, 1), 20);
        large(kept(G7), W(180, 0), W(0, 1), 20);
        // The wall is five columns by six rows of 40 by 40 cells, 30 blocks in all. The list of b
        // values skips -1080 and -1200, and the two planks fill those rows: each is 40 high and
        // 200 wide, the width of five cells. Together they cover b -1000 down to -1320 without a
        // gap.
        const vek::Box cell = box(0, 40, -40, 0, 20.0f);
        static const float bs[6] = {-1000, -1040, -1120, -1160, -1240, -1280};
        for (float a = 1220; a <= 1380; a += 40)
            for (float b : bs) {
                const vek::vector4 p = P(a, b);
                spawnDynamicBlockLife(&p, &cell, -1.0f);
            }
        const vek::Box plank = box(0, 200, -40, 0, 20.0f);
        for (float b : {-1080.0f, -1200.0f}) {
            const vek::vector4 p = P(1220, b);
            spawnDynamicGround(&p, &plank);
        }
        break;
    }
    case 1080: spinners(spawnMediumBlock, {P(120, -780)}, W(1, -0.01f), W(0.01f, -0.01f)); break;
    case 1180: spinners(spawnMediumBlock, {P(230, -850)}, W(1, -0.01f), W(0.01f, -0.01f)); break;
    case 1240:
        spinners(spawnMediumBlock, {P(310, -910)}, W(1, -0.01f), W(0.01f, 0));
        spinners(spawnLargeBlock, {P(170, -880)}, W(1, 0), W(0.01f, 0));
        break;
    case 1330: spinners(spawnMediumBlock, {P(360, -1000)}, W(1, 0), W(0.01f, -0.005f)); break;
    case 1420: spinners(spawnMediumBlock, {P(440, -880)}, W(1, -0.01f), W(0.01f, -0.01f)); break;
    case 1599: {
        const vek::vector4 p = P(1690, -960);
        spawnDoor(&p, 360);
        spinners(spawnMediumBlock, {P(1600, -800), P(1740, -800), P(1600, -720), P(1740, -720)}, W(0, 0),
                 W(0, -0.01f));
        break;
    }
    // Drops the vertical 0.5 that the route choice set and keeps the horizontal scroll.
    case 1600: setScroll(W(-1, 0)); break;
    case 1930: straight(1.6f, {W(-560, 40), W(-480, 0), W(-560, -40)}, W(0.1f, 0), W(0.1f, 0)); break;
    case 1980: setScroll(W(0, 0)); break;
    case 2040: end(); break;
    default: break;
    }
    // 1600 % 60 is 40, so the rows fall on 1600, 1660, 1720, 1780 and 1840, both limits included.
    if (f >= 1600 && f <= 1840 && f % 60 == 40)
        straight(1.2f, {P(1800, -1060), P(1800, -1180), P(1800, -1300)}, W(0, 0), W(-0.01f, 0));
    if (f == 1940 || f == 1970)
        spinners(spawnMediumBlock, {P(1610, -750), P(1670, -700), P(1730, -750)}, W(0, -1), W(0, -0.01f));
}

// ---- the upper route

Scene2_1::Scene2_1() : SceneEx({-320.0f, -3.0f, 1575.0f, 100.0f, {0.0f, -1.0f, 0.0f}}) {}

void Scene2_1::timeline(int32_t f) {
    switch (f) {
    case 0: {
        ground(P(0, 0), box(0, 180, -640, 80));
        StaticGround* g1 = ground(P(180, 0), box(0, 600, -80, 80));
        ground(P(640, -490), box(0, 140, -80, 0));
        ground(P(720, -570), box(0, 60, -160, 0));
        const vek::vector4 offset = W(0, -0.15f);
        for (const vek::vector4& p : {P(220, -520), P(280, -380), P(220, -310), P(370, -200)}) spawnExband(&p, &offset);
        // H1 and h1 differ only in case: the large hatch at x 60 and the middle small one at x
        // 280. Each is watched by its own group of four triggers, while the other two small
        // hatches have none.
        LargeHatch* H1 = large(g1, W(60, -80), W(0, -1), 400);
        small(g1, W(160, -80), W(0, -1), new Hatch_MiniMine(360));
        SmallHatch* h1 = small(g1, W(280, -80), W(0, -1), new Hatch_MiniMine(360));
        small(g1, W(400, -80), W(0, -1), new Hatch_MiniMine(360));
        zabs({P(630, -150), P(630, -220), P(700, -150), P(700, -220)}, H1);
        zabs({P(260, -240), P(260, -310), P(330, -240), P(330, -310)}, h1);
        break;
    }
    case 300: mines({P(260, -970), P(420, -970), P(580, -970)}, W(0, 0.1f), true, W(0, 1)); break;
    case 430: mines({P(1000, -250), P(1000, -380)}, W(-0.1f, 0.1f), true, W(-1, 0)); break;
    // The terrain stands still for the last 120 frames before the end.
    case 600: setScroll(W(0, 0)); break;
    case 720: end(); break;
    default: break;
    }
}

namespace {
// The prefix is required: the unnamed namespaces here are one and the same scope, so a second
// plain G2 would clash with Scene1's. The numbers are independent too; S22_G2 is 1 while G2 is 0.
enum { S22_G1, S22_G2, S22_G3, S22_G4, S22_G5, S22_G6, S22_G7 };
} // namespace

Scene2_2::Scene2_2() : SceneEx({0.0f, -62.0f, 560.0f, 7.0f, {-0.5f, 0.0f, 0.0f}}) {}

void Scene2_2::timeline(int32_t f) {
    switch (f) {
    case 0: {
        // The upper pieces meet end to end: 0 to 800, 800 to 1200 and 1200 to 1360. The rows at
        // 1700 and 1710 continue from 1360, so changing a width here means moving the pieces that
        // follow it.
        keep(S22_G1, ground(P(0, 80), box(0, 800, -160, 0)));
        keep(S22_G2, ground(P(380, -490), box(0, 360, -80, 0)));
        ground(P(560, -80), box(0, 60, -60, 0));
        ground(P(560, -340), box(0, 60, -150, 0));
        ground(P(460, -570), box(0, 280, -100, 0));
        ground(P(800, 80), box(0, 400, -140, 0));
        keep(S22_G3, ground(P(1200, 80), box(0, 160, -160, 0)));
        keep(S22_G4, ground(P(960, -530), box(0, 340, -140, 0)));
        ground(P(1300, -490), box(0, 60, -180, 0));
        const vek::vector4 p = P(590, -140);
        spawnPress(&p, 120, 0);
        straight(1.2f, {P(510, -140), P(510, -200), P(510, -260), P(510, -320), P(510, -380)}, W(0, 0), W(-1, 0));
        break;
    }
    case 100: {
        // These hatches belong to grounds laid 100 frames earlier, hence the lookups by slot. On
        // each ground the delays rise with x in steps of 60, as with 720, 780 and 840 on the last
        // one. Each large hatch gets four triggers of its own.
        small(kept(S22_G1), W(660, -160), W(0, -1), new Hatch_MiniMine(540));
        small(kept(S22_G1), W(740, -160), W(0, -1), new Hatch_MiniMine(600));
        LargeHatch* H1 = large(kept(S22_G2), W(300, 0), W(0, 1), 600);
        small(kept(S22_G3), W(40, -160), W(0, -1), new Hatch_MiniMine(720));
        small(kept(S22_G3), W(120, -160), W(0, -1), new Hatch_MiniMine(780));
        GameObject* g4 = kept(S22_G4);
        LargeHatch* H2 = large(g4, W(70, 0), W(0, 1), 720);
        LargeHatch* H3 = large(g4, W(180, 0), W(0, 1), 780);
        LargeHatch* H4 = large(g4, W(290, 0), W(0, 1), 840);
        zabs({P(710, -250), P(710, -320), P(780, -250), P(780, -320)}, H1);
        zabs({P(840, -400), P(840, -470), P(910, -400), P(910, -470)}, H2);
        zabs({P(1010, -250), P(1010, -320), P(1080, -250), P(1080, -320)}, H3);
        zabs({P(1160, -200), P(1160, -270), P(1250, -200), P(1250, -270)}, H4);
        break;
    }
    case 800:
    case 1560:
    case 1780: {
        // All three frames use the same terrain point, but P is evaluated anew each time. As the
        // terrain scrolls left in between, the later fighters start further left in the world.
        const vek::vector4 p = P(840, -700);
        spawnHeavyFighterTurns(450, 4000, &p, 2);
        break;
    }
    case 840: straight(1.6f, {P(0, -120), P(20, -190), P(0, -260)}, W(0.005f, 0), W(1, 0)); break;
    case 950: straight(1.6f, {P(0, -140), P(20, -210), P(40, -280), P(60, -350)}, W(0.005f, 0), W(1, 0)); break;
    case 1100: {
        const vek::vector4 p = P(1160, -370);
        spawnHeavyFighterTurns(350, 600, &p, 3);
        straight(1.6f, {P(1160, -250), P(1240, -250), P(1320, -250)}, W(-0.01f, 0), W(-0.1f, 0));
        break;
    }
    case 1700: {
        const vek::vector4 p = P(1530, 20);
        spawnPressTypeB(&p);
        ground(P(1360, 80), box(0, 340, -60, 0));
        ground(P(1360, -520), box(0, 340, -150, 0));
        break;
    }
    case 1710:
        // Continues the upper pieces from 1700, where the one laid ten frames before ends (1360 +
        // 340). The three slots are filled here and read at 1720, so the hatch row must stay after
        // this one.
        keep(S22_G5, ground(P(1700, 0), box(0, 120, -80, 80)));
        ground(P(1820, 0), box(0, 320, -40, 80));
        ground(P(2140, 0), box(0, 340, -80, 80));
        ground(P(1820, -350), box(0, 280, -60, 0));
        keep(S22_G6, ground(P(1700, -410), box(0, 100, -260, 0)));
        keep(S22_G7, ground(P(1800, -410), box(0, 240, -120, 0)));
        ground(P(2360, -80), box(0, 120, -610, 0));
        break;
    case 1720: {
        small(kept(S22_G5), W(40, -80), W(0, -1), new Hatch_Bolt(650));
        small(kept(S22_G6), W(40, 0), W(0, 1), new Hatch_Bolt(650));
        SmallHatch* h1 = small(kept(S22_G7), W(240, -80), W(1, 0), new Hatch_Bolt(1200));
        zabs({P(2180, -400), P(2260, -400), P(2180, -480), P(2260, -480)}, h1);
        break;
    }
    case 1800: setScroll(W(-1, 0)); break;
    case 1860:
        arrow(P(1270, -175), 360, 270.0f, 0.5f, 2);
        arrow(P(1270, -315), 360, 270.0f, 0.5f, 2);
        break;
    case 1980:
        straight(1.2f, {P(680, -160), P(680, -240), P(680, -320), P(680, -400), P(680, -480)}, W(0.005f, 0), W(1, 0));
        break;
    case 2200: {
        const vek::vector4 p = P(1970, -200), dir = W(0, 1);
        spawnTurtle(&p, &dir);
        spinners(spawnMediumBlock, {P(1860, -580), P(1960, -580), P(2060, -580), P(2160, -580), P(2260, -580)},
                 W(-1, 0), W(0, 0));
        break;
    }
    case 2780: {
        const vek::vector4 p = P(2210, -540);
        spawnHeavyFighterTurns(320, 4000, &p, 4);
        break;
    }
    // The scroll goes back from -1 to the starting -0.5, then to 0 at 2961; the scene ends 179
    // frames after that.
    case 2840: setScroll(W(-0.5f, 0)); break;
    case 2961: setScroll(0.0f, 0.0f, 0.0f); break;
    case 3140: end(); break;
    default: break;
    }
}

Scene2_3::Scene2_3() : SceneEx({0.0f, -304.0f, 730.0f, -667.0f, {0.0f, 1.0f, 0.0f}}) {}

void Scene2_3::timeline(int32_t f) {
    switch (f) {
    case 0: {
        ground(P(0, 0), box(-160, 40, -710, 0));
        StaticGround* g1 = ground(P(40, -100), box(0, 30, -80, 0));
        ground(P(40, -630), box(0, 20, -80, 0));
        ground(P(600, 0), box(0, 120, -500, 0));
        StaticGround* g2 = ground(P(570, -230), box(0, 30, -80, 0));
        ground(P(560, -420), box(0, 40, -80, 0));
        ground(P(0, -810), box(-160, 40, -540, 0));
        ground(P(40, -810), box(0, 20, -80, 0));
        ground(P(560, -1010), box(0, 40, -80, 0));
        ground(P(600, -1010), box(0, 120, -340, 0));
        // The two lasers face each other across the shaft, from the left wall's ledge and the
        // right wall's ledge. Both grounds were laid just above, so their pointers are used
        // directly.
        small(g1, W(40, -40), W(1, 0), new Hatch_Laser(0));
        small(g2, W(0, -40), W(-1, 0), new Hatch_Laser(0));
        const vek::vector4 offset = W(0, 0);
        for (const vek::vector4& p : {P(100, -70), P(160, -210)}) spawnExband(&p, &offset);
        break;
    }
    case 350:
    case 420:
    case 490: {
        // The last value serves every frame other than 350 and 420, which the case labels narrow
        // to 490. Each row starts 60 lower in the terrain than the one before, against the upward
        // scroll.
        const float y = f == 350 ? -500.0f : f == 420 ? -560.0f : -620.0f;
        straight(0.8f, {P(120, y), P(220, y), P(320, y), P(420, y), P(520, y)}, W(0, 0), W(0, 1));
        break;
    }
    case 560: missileEggs({P(180, -690), P(320, -690), P(460, -690)}, W(0, 0), false, W(0, 0.1f)); break;
    case 840: missileEggs({P(180, -920), P(320, -920), P(460, -920)}, W(0, 0), false, W(0, 0.1f)); break;
    case 1080: end(); break;
    default: break;
    }
}

// ---- the lower route

Scene2_A::Scene2_A() : SceneEx({0.0f, -362.0f, 550.0f, -660.0f, {0.0f, 1.0f, 0.0f}}) {}

// Uses separate tests instead of a switch because the falling blocks and the slowdown cover ranges
// of frames.
void Scene2_A::timeline(int32_t f) {
    if (f == 0) {
        ground(P(0, 0), box(-300, 300, -50, 0));
        ground(P(0, -470), box(-300, 820, -80, 0));
        const vek::Box brick = box(0, 40, -60, 0, 20.0f);
        // Makes seven bricks, at b -50, -100 and so on to -350. Steps of 50 are exact in float, so
        // the last value is reached and included.
        for (float b = -50; b >= -350; b -= 50) {
            const vek::vector4 p = P(240, b);
            spawnDynamicBlockLife(&p, &brick, 100.0f);
        }
        const vek::vector4 w = P(0, -260);
        spawnWheel(&w);
        blasters({P(350, -400), P(460, -350), P(570, -400), P(690, -350)}, W(0, 0.1f), W(0, 0.01f), W(0, 1));
    }
    // Falling blocks: the axis from the stage's source, then x from the Game's.
    if (f >= 1 && f <= 300 && f % 30 == 0) {
        // Ten blocks, on frames 30 to 300. Frame 0 is divisible by 30 as well, so the lower limit
        // of 1 keeps it out. The base x alternates: 520 on frames 30, 90 and 150, 460 on 60, 120
        // and 180. Without a Game r is 0 and the block starts at the base itself.
        vek::vector4 axis;
        randomAxis(axis, random);
        const float r = getGame() ? getGame()->getRandom() : 0.0f;
        const vek::vector4 p = P((f % 60 == 30 ? 520.0f : 460.0f) + 60.0f * r, 710), vel = W(0, -1),
                           accel = W(0, -0.05f);
        spawnMediumBlock(&p, &vel, &accel, &axis);
    }
    // The descent eases to a stop: 1 at 600, 0 at 720.
    if (f >= 600 && f <= 720) {
        // The factor 0.75 spreads 120 frames over 0 to 90 degrees, and the last factor turns
        // degrees into radians. At frame 660 the angle is 45 degrees and k is about 0.29, so most
        // of the drop comes early.
        const float k = 1.0f - std::sin(0.75f * static_cast<float>(f - 600) * (3.14159265f / 180.0f));
        setScroll(scrollStep.x * k, scrollStep.y * k, scrollStep.z * k);
    }
    if (f == 780) end();
}

namespace {
enum { S2B_G1, S2B_G2 };
} // namespace

Scene2_B::Scene2_B() : SceneEx({0.0f, 450.0f, 590.0f, -28.0f, {-1.0f, 0.0f, 0.0f}}) {}

void Scene2_B::timeline(int32_t f) {
    switch (f) {
    case 0: {
        ground(P(-50, 0), box(0, 510, -90, 220));
        keep(S2B_G1, ground(P(0, -550), box(0, 320, -40, 0)));
        ground(P(80, -510), box(0, 40, -40, 0));
        ground(P(200, -510), box(0, 40, -40, 0));
        ground(P(320, -510), box(0, 1040, -80, 0));
        spinners(spawnMediumBlock, {P(150, -320)}, W(-0.1f, 0), W(-0.01f, 0));
        spinners(spawnLargeBlock, {P(300, -290)}, W(-0.7f, 0), W(-0.05f, 0));
        spinners(spawnMediumBlock, {P(440, -280)}, W(-0.1f, 0), W(-0.01f, 0));
        straight(1.6f,
                 {P(580, -160), P(580, -410), P(650, -160), P(650, -410), P(720, -160), P(720, -410), P(790, -160),
                  P(790, -410), P(860, -160), P(860, -410), P(930, -160), P(930, -410)},
                 W(0, 0), W(-0.01f, 0));
        // The ground has to be kept before this loop, which finds it again by slot. The hatches
        // sit at x 40, 160 and 280 with delays 320, 330 and 340.
        for (int i = 0; i < 3; ++i) small(kept(S2B_G1), W(40 + 120 * i, 0), W(0, 1), new Hatch_Bolt(320 + 10 * i));
        straight(1.6f, {W(10, 480), W(90, 560), W(170, 480), W(250, 560), W(330, 480)}, W(0, -0.05f), W(0, -0.1f));
        break;
    }
    case 180:
        straight(1.6f, {P(840, -120), P(910, -120), P(980, -120), P(1050, -120), P(1120, -120), P(1190, -120)},
                 W(0, 0), W(-0.01f, 0));
        break;
    case 400: {
        ground(P(740, 0), box(0, 1100, -90, 220));
        keep(S2B_G2, ground(P(1360, -550), box(0, 320, -40, 0)));
        ground(P(1440, -510), box(0, 40, -40, 0));
        ground(P(1560, -510), box(0, 40, -40, 0));
        for (int i = 0; i < 3; ++i) small(kept(S2B_G2), W(40 + 120 * i, 0), W(0, 1), new Hatch_Bolt(820 + 20 * i));
        spinners(spawnMediumBlock, {P(520, 90), P(600, 50), P(680, 90)}, W(0, 0), W(-0.025f, -0.02f));
        const vek::vector4 d = P(600, -50);
        spawnDoor(&d, 240);
        spinners({P(440, -460), P(520, -460), P(600, -460), P(680, -460), P(760, -460)}, W(0, 0), W(-0.005f, 0),
                 W(1, 0));
        break;
    }
    case 700:
    case 900: {
        // The second run repeats both rows 200 higher in the terrain: the first row's b values 10,
        // -30, 10 become 210, 170, 210. The two rows differ in their downward acceleration, -0.08
        // against -0.07.
        const float y = f == 700 ? 0.0f : 200.0f;
        spinners(spawnMediumBlock, {P(520, 10 + y), P(600, -30 + y), P(680, 10 + y)}, W(0, -0.08f),
                 W(-0.025f, -0.08f));
        spinners(spawnMediumBlock, {P(510, 210 + y), P(590, 170 + y), P(670, 210 + y)}, W(0, -0.08f),
                 W(-0.025f, -0.07f));
        break;
    }
    case 720:
        spinners(spawnLargeBlock, {P(950, -210)}, W(-0.7f, 0), W(-0.04f, 0));
        spinners(spawnMediumBlock, {P(970, -320), P(1130, -230), P(1170, -380)}, W(-0.1f, 0), W(-0.01f, 0));
        break;
    case 1200:
        ground(P(1680, -510), box(0, 720, -80, 0));
        ground(P(1840, 70), box(0, 40, -140, 0));
        break;
    case 1210: missileEggs({P(1480, -190), P(1480, -350)}, W(-1, 0), true, W(-1, 0)); break;
    case 1310:
        blasters({P(1640, -140), P(1640, -240), P(1720, -320), P(1720, -420)}, W(-1, 0), W(0, 0), W(-1, 0));
        break;
    case 1800: {
        StaticGround* g3 = ground(P(2010, -270), box(0, 390, -340, 0));
        ground(P(2400, 220), box(0, 120, -810, 0));
        ground(P(2360, 70), box(0, 40, -140, 0));
        const vek::vector4 p = P(2125, 70);
        spawnFilter(&p);
        // Three hatches sit on the top face with delays 120, 150 and 180, and two on the left face
        // with 90. Only the first and last on top are watched by triggers.
        LargeHatch* H1 = large(g3, W(60, 0), W(0, 1), 120);
        large(g3, W(180, 0), W(0, 1), 150);
        LargeHatch* H2 = large(g3, W(290, 0), W(0, 1), 180);
        large(g3, W(0, -50), W(-1, 0), 90);
        large(g3, W(0, -170), W(-1, 0), 90);
        zabs({P(2180, -40), P(2250, -40), P(2180, -110), P(2250, -110)}, H1);
        zabs({P(1960, -100), P(2030, -100), P(1960, -170), P(2030, -170)}, H2);
        break;
    }
    case 2520:
        setScroll(0.0f, 0.0f, 0.0f);
        arrow(W(-120, 240), 180, 90.0f, 0.5f, 2);
        arrow(W(220, 240), 180, 270.0f, 0.5f, 2);
        break;
    case 2610: end(); break;
    default: break;
    }
    // Fighters chasing from behind, after the frame's other rows.
    if (f >= 1440 && f <= 2100 && f % 60 == 0) {
        // Twelve waves, from 1440 to 2100. Even waves have three fighters and odd ones two, placed
        // in the gaps between the three. Frame 1500 gives 60 / 60 % 2 = 1, so it is a wave of two.
        if ((f - 1440) / 60 % 2 == 0)
            straight(2.4f, {W(-480, 140), W(-480, -20), W(-480, -180)}, W(0, 0), W(0.01f, 0));
        else
            straight(2.4f, {W(-480, 60), W(-480, -100)}, W(0, 0), W(0.01f, 0));
    }
}

Scene2_C::Scene2_C() : SceneEx({0.0f, -272.0f, 550.0f, 800.0f, {0.0f, -1.0f, 0.0f}}) {}

void Scene2_C::timeline(int32_t f) {
    switch (f) {
    case 0:
        ground(P(0, -20), box(-200, 40, -570, 0));
        ground(P(40, -20), box(0, 20, -80, 0));
        ground(P(560, -220), box(0, 40, -80, 0));
        ground(P(600, -220), box(0, 120, -370, 0));
        ground(P(0, 450), box(-200, 40, -370, 0));
        ground(P(40, 160), box(0, 20, -80, 0));
        ground(P(560, 360), box(0, 40, -80, 0));
        ground(P(600, 450), box(0, 120, -170, 0));
        break;
    case 10:
        // The block rows at 10, 120 and 200 start higher in the terrain each time, as it scrolls
        // down. The medium blocks' downward acceleration weakens with them: -0.05, -0.04, then
        // -0.03.
        spinners(spawnMediumBlock, {P(190, -490), P(300, -510), P(380, -470), P(450, -500)}, W(0, -0.01f),
                 W(0, -0.05f));
        break;
    case 120:
        spinners(spawnMediumBlock, {P(230, -420), P(550, -430)}, W(0, -0.01f), W(0, -0.04f));
        spinners(spawnLargeBlock, {P(100, -410)}, W(0, -0.02f), W(0, -0.08f));
        break;
    case 200:
        spinners(spawnMediumBlock, {P(100, -290), P(170, -330), P(270, -340), P(480, -350), P(510, -260)},
                 W(0, -0.01f), W(0, -0.03f));
        spinners(spawnLargeBlock, {P(340, -320)}, W(0, -0.02f), W(0, -0.06f));
        break;
    case 500: mines({P(180, -190), P(320, -190), P(460, -190)}, W(0, 0), false, W(0, -0.1f)); break;
    case 740: mines({P(180, 20), P(320, 20), P(460, 20)}, W(0, 0), false, W(0, -0.1f)); break;
    case 1080: end(); break;
    default: break;
    }
}

// ---- Scene3

Scene3::Scene3(int32_t* route) : SceneEx({0.0f, 0.0f, 590.0f, 0.0f, {-1.0f, 0.0f, 0.0f}}), routeRef(route) {}

// Scroll is not changed in this script, so the terrain keeps the constructor's speed until the end
// at 2520. The route is read on frame 0 only, and a null pointer counts as the upper route.
void Scene3::timeline(int32_t f) {
    switch (f) {
    case 0: {
        // The opening rush comes from the side the route came from.
        const bool lowerRoute = routeRef && *routeRef != 0;
        // The sign flips the whole opening. With s = 1 the fighters start at y -400 heading up and
        // the blocks at about 480 to 520 moving down; with -1 both are mirrored. The block
        // acceleration is written out for each route because its size differs, 0.04 against 0.03.
        const float s = lowerRoute ? -1.0f : 1.0f;
        const vek::vector4 accel = W(0, 0), dir = W(0, s);
        for (float x = -200; x <= 200; x += 100) {
            const vek::vector4 p = W(x, -400 * s);
            spawnFighterRushAccel(&p, &accel, &dir);
        }
        spinners(spawnMediumBlock, {W(-180, 480 * s), W(-90, 520 * s), W(0, 480 * s), W(80, 500 * s)}, W(0, -s),
                 W(0, lowerRoute ? 0.04f : -0.03f));
        break;
    }
    case 31:
        for (int i = 0; i < 5; ++i) {
            // Five blocks at b -70 to -470, alternating medium and large, the large ones with
            // twice the acceleration. Each passes through its own one-point list, so the random
            // axes are drawn in this order.
            const vek::vector4 p = P(650, -70.0f - 100.0f * i);
            if (i % 2 == 0) spinners(spawnMediumBlock, {p}, W(-1, 0), W(-0.03f, 0));
            else spinners(spawnLargeBlock, {p}, W(-1, 0), W(-0.06f, 0));
        }
        break;
    case 240:
        straight(1.2f, {P(750, -110), P(750, -190), P(750, -270), P(750, -350), P(750, -420)}, W(-0.003f, 0),
                 W(-1, 0));
        break;
    case 320: blasters({W(-480, -120), W(-480, 0), W(-480, 120)}, W(0.3f, 0), W(0, 0), W(1, 0)); break;
    case 420:
        spinners(spawnLargeBlock, {W(480, -280)}, W(-1, 1), W(-0.05f, 0.01f));
        spinners(spawnLargeBlock, {W(540, 40)}, W(-1, 0), W(-0.05f, 0));
        spinners(spawnMediumBlock, {W(520, 240)}, W(-1, -0.7f), W(-0.01f, 0));
        spinners(spawnMediumBlock, {W(560, -220)}, W(-1, 0.5f), W(-0.025f, 0.01f));
        break;
    case 560: straight(1.2f, {W(100, 480), W(200, 580), W(300, 680)}, W(0, -0.1f), W(0, -1)); break;
    case 720: {
        const vek::vector4 vel = W(0, 0);
        const vek::vector4 ps[3] = {W(480, 300), W(480, 0), W(480, -300)};
        const vek::vector4 ds[3] = {W(-0.1f, -0.04f), W(-0.1f, 0), W(-0.1f, 0.04f)};
        for (int i = 0; i < 3; ++i) spawnEggMissile(&ps[i], &vel, false, &ds[i]);
        break;
    }
    case 860: straight(1.2f, {W(100, -480), W(200, -580), W(300, -680)}, W(0, 0.1f), W(0, 1)); break;
    case 900: {
        const vek::vector4 accel = W(0, 0);
        // The three arrays are read with the same index, so entries must be moved together. Each
        // velocity is 0.2 times its direction, and both point inward from the starting place.
        const vek::vector4 ps[4] = {W(480, 300), W(480, -300), W(-60, 420), W(-60, -420)};
        const vek::vector4 vs[4] = {W(-0.2f, -0.2f), W(-0.2f, 0.2f), W(0, -0.2f), W(0, 0.2f)};
        const vek::vector4 ds[4] = {W(-1, -1), W(-1, 1), W(0, -1), W(0, 1)};
        for (int i = 0; i < 4; ++i) spawnShellBurstMissileFollow(&ps[i], &vs[i], &accel, &ds[i]);
        break;
    }
    case 920: spinners(spawnLargeBlock, {W(-520, 120), W(-520, -240)}, W(1, 0), W(0.03f, 0)); break;
    case 1020: {
        const vek::vector4 p = W(-600, -60), d = W(0.3f, 0);
        spawnHeavyFighterMissiles(&p, &d);
        break;
    }
    case 1140:
    case 1440: {
        // Both choices hang on the same frame test: at 1140 the carrier starts below and heads up,
        // at 1440 it starts above and heads down.
        const vek::vector4 p = f == 1140 ? P(1200, -880) : P(1700, 280), d = W(0, f == 1140 ? 1.0f : -1.0f);
        spawnLargeCarrier(&p, &d);
        break;
    }
    case 1740: {
        const vek::vector4 a = W(-600, 240), da = W(0.3f, -0.02f), b = W(-600, -240), db = W(0.3f, 0.02f);
        spawnHeavyFighterMissiles(&a, &da);
        spawnHeavyFighterMissiles(&b, &db);
        break;
    }
    case 2520: end(); break;
    default: break;
    }
    // One fighter on each of the frames 30, 75, 120, 165, 210 and 255. The last is 30 + 5 * 45, so
    // the upper limit is hit exactly.
    if (f >= 30 && f <= 255 && (f - 30) % 45 == 0) straight(3.0f, {W(-480, 17)}, W(0.005f, 0), W(1, 0));
}

} // namespace stage04
} // namespace strivalon
