/*
 * Scripts four scenes as tables keyed by the scene frame: a timeline runs once a frame, after the
 * origin has taken its scroll step, and spawns whatever that frame lists. Small helpers turn lists
 * of points into calls of the spawn kit, passing one shared velocity, acceleration or direction
 * for the whole list. Points made with W are fixed coordinates, while those made with P add the
 * scrolled origin and so stay tied to the terrain. The constructors set the span, camera range and
 * scroll that these points rely on, and each scene finishes by calling end on a fixed frame.
 */
#include "game/stages/stage02/scenes.h"

#include <initializer_list>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/stageeffects.h"

namespace strivalon {
namespace stage02 {

namespace {
typedef std::initializer_list<vek::vector4> Points;

// A world point, or a vector of a row (w 1).
vek::vector4 W(float x, float y, float z = 0.0f) {
    vek::vector4 o;
    return makePoint(o, x, y, z);
}
// Takes its draws from the stage's shared source, so adding, removing or reordering a row that
// uses it changes the axes of the blocks that follow.
vek::vector4 rnd() {
    vek::vector4 a;
    return randomAxis(a, random);
}
// A collision box relative to the object; z -20..20.
vek::Box box(float x0, float x1, float y0, float y1) {
    // The callers keep x0 and y1 at or near 0, which makes an object's position its top left
    // corner: box(0, 80, -240, 0) reaches 80 to the right and 240 down.
    return makeBox(vek::vector4(x0, y0, -20.0f, 1.0f), vek::vector4(x1, y1, 20.0f, 1.0f));
}
void camera(float maxX, float maxY, float minX, float minY) {
    // The maxima come before the minima, in the same order as the arguments of setCameraRange.
    if (IGame* g = getGame()) g->setCameraRange(maxX, maxY, minX, minY);
}

// Spinning blocks, each with a fresh random axis drawn before it is made.
template <class F>
void blocks(F spawn, Points ps, const vek::vector4& vel, const vek::vector4& accel) {
    for (const vek::vector4& p : ps) {
        const vek::vector4 axis = rnd();
        spawn(&p, &vel, &accel, &axis);
    }
}
// The overload with a given axis makes no random draw, so its rows leave the stage source
// untouched. The spawn function is a template parameter because the block functions share their
// arguments but differ in return type.
template <class F>
void blocks(F spawn, Points ps, const vek::vector4& vel, const vek::vector4& accel, const vek::vector4& axis) {
    for (const vek::vector4& p : ps) spawn(&p, &vel, &accel, &axis);
}
// The acceleration is passed by address even when it is zero. That matters to the kit, where a
// null vector keeps the class default but a zero vector replaces it.
void fighters(float speed, Points ps, const vek::vector4& accel, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnFighterStraight(speed, &p, &accel, &dir);
}
void rushes(Points ps, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawnFighterRush(&p, &dir);
}
template <class F>
void shells(F spawn, Points ps, const vek::vector4& vel, const vek::vector4& accel, const vek::vector4& dir) {
    for (const vek::vector4& p : ps) spawn(&p, &vel, &accel, &dir);
}
void carrier(const vek::vector4& p, const vek::vector4& dir) { spawnLargeCarrier(&p, &dir); }
// Returns the ground so that hatches can be mounted on it; their positions are then relative to
// this ground and not to the scene.
StaticGround* ground(const vek::vector4& p, const vek::Box& b) { return spawnStaticGround(&p, &b); }
// Small hatches on a ground, a new controller of class H each.
template <class H>
void hatches(GameObject* g, Points ps, const vek::vector4& dir, int32_t delay) {
    // Each hatch gets a controller of its own, so hatches made from one list do not share a
    // controller's state.
    for (const vek::vector4& p : ps) spawnSmallHatch(g, &p, &dir, RefPtr<IControler>(new H(delay)));
}
} // namespace

// The span and shift must be in place before the first P call, since P reads them. The drift is
// zeroed only on request: Scene2 passes false and leaves the drift as it finds it.
SceneEx::SceneEx(const SceneValues& v) {
    spanY = v.spanY;
    shiftY = v.shiftY;
    camera(v.cameraMax[0], v.cameraMax[1], v.cameraMin[0], v.cameraMin[1]);
    setScroll(v.scroll[0], v.scroll[1], v.scroll[2]);
    if (v.drift) setDrift(0.0f, 0.0f, 0.0f);
}

// With the origin at 0, a span of 780 and no shift, P(80, -240) is x = 480 + 80 = 560 and y = 390
// - 240 = 150. After the origin has moved to x = -240 the same call gives x = 320, the place that
// terrain point has scrolled to.
vek::vector4 SceneEx::P(float a, float b) const {
    vek::vector4 o;
    return scenePoint(o, *this, a, b);
}

// ---- Scene1

Scene1::Scene1() : SceneEx({780.0f, 0.0f, {50.0f, 25.0f}, {-50.0f, -25.0f}, {-0.5f, 0.0f, 0.0f}, true}) {}

// Everything here is placed with W, so the table does not depend on how far the scene has
// scrolled. Cases that share a body repeat a wave, and their order in the switch has no effect.
void Scene1::timeline(int32_t f) {
    switch (f) {
    case 120:
        blocks(spawnMediumBlock, {W(620, 120)}, W(-0.01f, 0), W(-0.005f, 0));
        blocks(spawnMediumBlock, {W(560, -120), W(480, -160)}, W(-0.01f, 0), W(-0.01f, 0));
        break;
    case 150: blocks(spawnLargeBlock, {W(500, 120), W(480, 0)}, W(-0.01f, 0), W(-0.03f, 0)); break;
    case 300: blocks(spawnMediumBlock, {W(500, -90), W(480, -200)}, W(-0.01f, 0), W(-0.01f, 0)); break;
    case 380: blocks(spawnLongBlock, {W(480, 180)}, W(-0.02f, 0), W(-0.02f, 0), W(0, 0, 0.1f)); break;
    case 400:
        // Two mirrored groups close in on the middle from the left. The acceleration is parallel
        // to the direction (-0.007 / 0.03 equals -0.07 / 0.3), so it adds speed along the path
        // without bending it; change both together. The groups of frames 850 and 1150 keep the
        // same rule.
        fighters(1.6f, {W(-480, 420), W(-480, 360), W(-480, 280)}, W(0.03f, -0.007f), W(0.3f, -0.07f));
        fighters(1.6f, {W(-480, -280), W(-480, -360), W(-480, -440)}, W(0.03f, 0.007f), W(0.3f, 0.07f));
        break;
    case 450: blocks(spawnMediumBlock, {W(480, 40), W(480, -40), W(600, 0)}, W(-0.01f, 0), W(-0.01f, 0)); break;
    case 750:
        blocks(spawnLargeBlock, {W(580, 190), W(680, -190)}, W(-0.015f, 0), W(-0.02f, 0));
        // Seven fighters share one height and speed and start 100 apart, so they come in as a
        // single file from one spawn frame.
        fighters(1.6f, {W(480, 0), W(580, 0), W(680, 0), W(780, 0), W(880, 0), W(980, 0), W(1080, 0)}, W(0, 0),
                 W(-1, 0));
        break;
    case 850:
        fighters(1.6f, {W(-480, 360), W(-480, 280), W(-480, 200)}, W(0.03f, -0.006f), W(1, -0.2f));
        fighters(1.6f, {W(-480, -200), W(-480, -280), W(-480, -360)}, W(0.03f, 0.006f), W(1, 0.2f));
        break;
    case 990: blocks(spawnMediumBlock, {W(480, 150), W(580, -150)}, W(-0.01f, 0), W(-0.02f, 0)); break;
    case 1120:
        fighters(1.6f, {W(480, 260), W(580, 260), W(680, 260), W(780, 260), W(880, 260), W(980, 260)}, W(0, 0),
                 W(-1, 0));
        break;
    case 1130:
        shells(spawnShellBlaster, {W(480, 200), W(480, 90), W(580, -90), W(580, -200)}, W(-0.2f, 0), W(0, 0),
               W(-1, 0));
        break;
    case 1150:
        fighters(1.6f, {W(-480, 270), W(-480, 190), W(-480, 110)}, W(0.02f, -0.003f), W(1, -0.15f));
        fighters(1.6f, {W(-480, -110), W(-480, -190), W(-480, -270)}, W(0.02f, 0.003f), W(1, 0.15f));
        break;
    case 1280:
    case 1430: blocks(spawnMediumBlock, {W(480, 150), W(580, -150)}, W(-0.01f, 0), W(-0.01f, 0)); break;
    case 1340:
    case 1600: fighters(1.6f, {W(-560, 60), W(-480, 0), W(-560, -60)}, W(0.01f, 0), W(1, 0)); break;
    case 1560: blocks(spawnLongBlock, {W(530, 140), W(480, -140)}, W(-0.01f, 0), W(-0.02f, 0)); break;
    case 1700:
        shells(spawnShellBurstMissile, {W(400, 240), W(400, 80), W(400, -80), W(400, -240)}, W(-0.2f, 0), W(0, 0),
               W(-1, 0));
        break;
    case 1800:
        fighters(1.6f, {W(480, 160), W(480, 80), W(580, 120), W(480, -80), W(480, -160), W(580, -120)},
                 W(-0.005f, 0), W(-1, 0));
        break;
    case 1880:
        fighters(1.6f, {W(480, 170), W(480, 70), W(580, 120), W(480, -70), W(480, -170), W(580, -120)},
                 W(-0.005f, 0), W(-1, 0));
        break;
    case 1940: blocks(spawnLongBlock, {W(480, -200)}, W(-0.01f, 0), W(-0.02f, 0)); break;
    case 2140: blocks(spawnMediumBlock, {W(480, -200), W(600, -180)}, W(-0.01f, 0), W(-0.01f, 0)); break;
    case 2220: rushes({W(480, 0), W(580, 150), W(580, -150), W(630, 65), W(630, -65)}, W(0, 0)); break;
    case 2300:
        fighters(1.6f, {W(-120, 480), W(40, 480), W(200, 480)}, W(0, -0.02f), W(0, -1));
        fighters(1.6f, {W(-40, -480), W(120, -480), W(280, -480)}, W(0, 0.02f), W(0, 1));
        break;
    // The kill makes this scene dead, which the stage's update sees before it creates the next
    // one.
    case 2400: end(); break;
    default: break;
    }
}

// ---- Scene2

Scene2::Scene2() : SceneEx({780.0f, 0.0f, {50.0f, 25.0f}, {-50.0f, -25.0f}, {-0.8f, 0.0f, 0.0f}, false}) {}

void Scene2::timeline(int32_t f) {
    switch (f) {
    case 0:
        // The first three columns form a funnel. Their openings run from -240 to -720, -280 to
        // -640 and -320 to -560, so the height shrinks from 480 to 360 to 240. The walls at 400
        // and 610 each leave an opening of 240, at -120 to -360 and at -240 to -480.
        ground(P(80, 0), box(0, 80, -240, 0));
        ground(P(160, 0), box(0, 80, -280, 0));
        ground(P(240, 0), box(0, 80, -320, 0));
        ground(P(80, -720), box(0, 80, -60, 0));
        ground(P(160, -640), box(0, 80, -140, 0));
        ground(P(240, -560), box(0, 80, -220, 0));
        ground(P(400, 0), box(0, 120, -120, 0));
        ground(P(400, -360), box(0, 120, -420, 0));
        ground(P(610, 0), box(0, 120, -240, 0));
        ground(P(610, -480), box(0, 120, -300, 0));
        break;
    case 1:
        // Three pairs mirrored about b = -410, each inner pair 30 further right than the one
        // outside it.
        shells(spawnShellBlaster, {P(0, -150), P(0, -670), P(30, -240), P(30, -580), P(60, -330), P(60, -490)},
               W(-0.3f, 0), W(0, 0), W(-1, 0));
        break;
    case 280:
        blocks(spawnMediumBlock, {P(160, -410)}, W(-0.2f, 0), W(-0.02f, 0));
        blocks(spawnMediumBlock, {P(220, -500)}, W(-0.2f, 0), W(-0.015f, 0));
        blocks(spawnMediumBlock, {P(280, -380)}, W(-0.2f, 0), W(-0.01f, 0));
        break;
    case 300: {
        // Fills the opening of the wall at 400 exactly: six rows from -120 down to -320, each 40
        // high, end at -360, and three columns cover the wall's width of 120. P keeps them aligned
        // with grounds made 300 frames earlier.
        const vek::Box b = box(0, 40, -40, 0);
        for (float y = -120; y >= -320; y -= 40)
            for (float x = 400; x <= 480; x += 40) {
                const vek::vector4 p = P(x, y);
                spawnDynamicBlock(&p, &b);
            }
        break;
    }
    case 360: {
        // Plugs the opening of the wall at 610 in the same way, but with three dynamic grounds as
        // the top row. Five rows of blocks below them, from -280 to -440, end at the opening's
        // lower edge of -480.
        const vek::Box b = box(0, 40, -40, 0);
        for (float x = 610; x <= 690; x += 40) {
            const vek::vector4 p = P(x, -240);
            spawnDynamicGround(&p, &b);
        }
        for (float y = -280; y >= -440; y -= 40)
            for (float x = 610; x <= 690; x += 40) {
                const vek::vector4 p = P(x, y);
                spawnDynamicBlock(&p, &b);
            }
        break;
    }
    case 420: rushes({W(-200, 480), W(-480, 240), W(-480, 0), W(-480, -240), W(-200, -480)}, W(0, 0)); break;
    // The arrow sits at the middle height of the first opening, halfway between -120 and -360,
    // just left of its wall. The arrow of frame 800 does the same for the second, at -360.
    case 600: spawnArrow(P(370, -240), 180, 270.0f, 0.5f, 1); break;
    case 800: spawnArrow(P(580, -360), 180, 270.0f, 0.5f, 1); break;
    // Until frame 1250 the terrain also sinks by 0.125 a frame, about 44 units in all. P points
    // follow this through the origin, while W points do not.
    case 900: setScroll(-0.8f, -0.125f, 0.0f); break;
    case 1250: setScroll(-0.8f, 0.0f, 0.0f); break;
    case 1360: blocks(spawnMediumBlock, {W(480, 100), W(540, 50), W(600, 140)}, W(-0.2f, 0), W(-0.01f, 0)); break;
    case 1480:
        fighters(1.2f, {W(480, -100), W(560, -100), W(640, -100), W(520, -180), W(600, -180), W(680, -180)},
                 W(-0.005f, 0), W(-1, 0));
        break;
    case 2760: carrier(W(600, 140), W(-0.5f, 0)); break;
    case 3000:
        blocks(spawnMediumBlock, {W(480, 260)}, W(-0.1f, 0), W(-0.01f, 0));
        blocks(spawnLargeBlock, {W(600, 220)}, W(-0.1f, 0), W(-0.01f, 0));
        break;
    case 3380: carrier(W(600, -30), W(-0.5f, 0)); break;
    case 3520:
        blocks(spawnLargeBlock, {W(480, 90)}, W(-0.1f, 0), W(-0.01f, 0));
        blocks(spawnMediumBlock, {W(600, 50)}, W(-0.1f, 0), W(-0.01f, 0));
        break;
    case 3600: end(); break;
    default: break;
    }
    // Rows that come back on several frames, in the table's order.
    if (f == 1520 || f == 2020) blocks(spawnLongBlock, {W(480, 100)}, W(-0.05f, 0), W(-0.01f, 0), W(0, 0, 1));
    // Long blocks and shells alternate between the upper and lower half. Each shell row follows
    // the block of its own half by 240 frames: 1520 and 1760 above, 1770 and 2010 below, then 2020
    // and 2260, 2300 and 2540. Move the frames of a pair together to keep that spacing.
    if (f == 1770 || f == 2300) blocks(spawnLongBlock, {W(480, -100)}, W(-0.05f, 0), W(-0.01f, 0), W(0, 0, 1));
    if (f == 1760 || f == 2260)
        shells(spawnShellBlaster, {W(480, 160), W(580, 100), W(480, 40)}, W(-0.1f, 0), W(0, 0), W(-1, 0));
    if (f == 2010 || f == 2540)
        shells(spawnShellBlaster, {W(480, -40), W(580, -100), W(480, -160)}, W(-0.1f, 0), W(0, 0), W(-1, 0));
    // Four waves 320 frames apart enter from the left; the outer blocks accelerate towards the
    // middle row.
    if (f == 2000 || f == 2320 || f == 2640 || f == 2960) {
        blocks(spawnMediumBlock, {W(-480, 265)}, W(0.2f, 0), W(0.01f, -0.005f));
        blocks(spawnMediumBlock, {W(-520, 0)}, W(0.2f, 0), W(0.01f, 0));
        blocks(spawnMediumBlock, {W(-480, -265)}, W(0.2f, 0), W(0.01f, 0.005f));
    }
    if (f >= 500 && f <= 1359) {
        // Fighters dive every 60 frames from 500 to 1340 at a = 360, the middle of the gap between
        // the funnel's end at 320 and the wall at 400.
        if ((f - 500) % 60 == 0) fighters(0.8f, {P(360, 420)}, W(0, -0.005f), W(0, -1));
        // The rising fighters run from frame 660 to 1320 at a = 560, inside the gap between the
        // walls, which spans 520 to 610.
        if (f > 640 && f % 60 == 0) fighters(0.8f, {P(560, -900)}, W(0, 0.005f), W(0, 1));
        // This row comes on frames 560, 920 and 1280 and the next on 740 and 1100, so together
        // they send a block every 180 frames.
        if ((f - 560) % 360 == 0) blocks(spawnMediumBlock, {W(-480, -30)}, W(0.2f, 0), W(0.01f, 0));
        if ((f - 740) % 360 == 0) blocks(spawnMediumBlock, {W(-480, -70)}, W(0.2f, 0), W(0.01f, 0));
    }
}

// ---- Scene3

Scene3::Scene3() : SceneEx({780.0f, 480.0f, {50.0f, 0.0f}, {-50.0f, -50.0f}, {-1.0f, 0.0f, 0.0f}, true}) {}

void Scene3::timeline(int32_t f) {
    if (f == 0) {
        // Replaces the upper camera limit of 0 set by the constructor with 50.
        camera(50.0f, 50.0f, -50.0f, -50.0f);
        setScroll(-1.0f, 0.0f, 0.0f);
        setDrift(0.0f, 0.0f, 0.0f);
        ground(P(0, 0), box(0, 120, -570, 0));
        ground(P(0, -570), box(0, 120, -20, 0));
        StaticGround* g3 = ground(P(120, 0), box(0, 160, -570, 0));
        ground(P(280, 0), box(0, 560, -290, 40));
        ground(P(840, 0), box(0, 80, -210, 40));
        ground(P(920, 0), box(0, 80, -130, 40));
        StaticGround* g7 = ground(P(0, -1100), box(0, 160, -100, 0));
        ground(P(160, -1060), box(0, 840, -140, 0));
        ground(P(840, -660), box(0, 80, -160, 0));
        ground(P(920, -740), box(0, 80, -80, 0));
        // Hatch points are relative to the ground: y = -570 is the lower edge of g3, so these face
        // down, and y = 0 is the upper edge of g7, so those face up.
        hatches<Hatch_MiniMine>(g3, {W(40, -570), W(120, -570)}, W(0, -1), 120);
        hatches<Hatch_Bolt>(g7, {W(40, 0), W(120, 0)}, W(0, 1), 120);
    }
    if (f == 1080) spawnArrow(P(727, -475), 180, 0.0f, 0.5f, 1);
    if (f == 2400) end();
    // The distance scrolled, by exact comparison of the origin.
    if (origin.x == -730.0f) {
        // The exact comparison works because steps of -1 and -0.5 have no rounding error in a
        // float. A speed such as -0.8, or one whose steps skip -730, would miss this branch and
        // leave the scroll unchanged.
        setScroll(-0.5f, -0.5f, 0.0f);
    } else if (origin.x == -1140.0f) {
        camera(50.0f, 200.0f, -50.0f, -50.0f);
        setDrift(0.0f, 0.0f, 0.0f);
        setScroll(-1.0f, 0.0f, 0.0f);
        // The larger span raises later P points by 45, half of 870 - 780. At one step a frame this
        // comes after about 730 + 820 = 1550 frames, so the rows from frame 1580 on are placed
        // with the new span.
        spanY = 870.0f;
    }
    switch (f) {
    // This ground and those of frames 440 and 500 build a stair upwards: their tops at -980, -820
    // and -580 each meet the bottom of the next. They are made as the scroll brings them to x of
    // about 460, 520 and 580, with hatches on the left faces.
    case 380: hatches<Hatch_Laser>(ground(P(360, -980), box(0, 640, -80, 0)), {W(0, -40)}, W(-1, 0), 150); break;
    case 440:
        hatches<Hatch_Laser>(ground(P(480, -820), box(0, 520, -160, 0)), {W(0, -40), W(0, -120)}, W(-1, 0), 180);
        break;
    case 500:
        hatches<Hatch_Laser>(ground(P(600, -580), box(0, 240, -240, 0)), {W(0, -120), W(0, -200)}, W(-1, 0), 240);
        break;
    case 520: fighters(1.2f, {W(-480, -20), W(-520, 60), W(-520, -100)}, W(0.005f, 0), W(1, 0)); break;
    case 640: fighters(1.2f, {W(-480, 60), W(-520, 140), W(-520, -20)}, W(0.005f, 0), W(1, 0)); break;
    case 760:
        blocks(spawnMediumBlock, {P(350, -500), P(450, -500), P(400, -420), P(500, -420), P(450, -340), P(550, -340)},
               W(0, -0.1f), W(-0.005f, -0.01f));
        break;
    case 780: {
        const vek::vector4 p = P(720, -440), up = W(0, 1);
        spawnTurtle(&p, &up);
        break;
    }
    case 1120:
        blocks(spawnMediumBlock, {P(1000, -440), P(1100, -480), P(1040, -520)}, W(-0.1f, 0), W(-0.05f, 0));
        break;
    case 1460: fighters(2.2f, {P(100, -880), P(180, -880), P(260, -880)}, W(0.004f, 0.01f), W(1, 1)); break;
    case 1580:
        fighters(1.6f, {P(1100, -230), P(1160, -230), P(1220, -230)}, W(-0.005f, -0.005f), W(-0.5f, -0.5f));
        fighters(1.6f, {P(1100, -770), P(1160, -770), P(1220, -770)}, W(-0.005f, 0.005f), W(-0.5f, 0.5f));
        break;
    case 1650:
        fighters(1.6f, {P(1080, -480), P(1160, -480), P(1240, -480), P(1320, -480), P(1400, -480), P(1480, -480)},
                 W(-0.005f, 0), W(-1, 0));
        break;
    case 1690:
        fighters(1.6f, {P(1300, -170), P(1360, -170), P(1420, -170)}, W(-0.005f, -0.005f), W(-0.5f, -0.25f));
        fighters(1.6f, {P(1300, -800), P(1360, -800), P(1420, -800)}, W(-0.005f, 0.005f), W(-0.5f, 0.25f));
        break;
    case 1700:
        blocks(spawnLargeBlock, {W(480, 120), W(480, -120), W(580, 250), W(580, -250)}, W(-0.1f, 0), W(-0.01f, 0));
        break;
    case 1860:
        blocks(spawnMediumBlock, {W(160, 480)}, W(-0.02f, -0.1f), W(-0.02f, -0.1f));
        blocks(spawnMediumBlock, {W(160, -480)}, W(-0.02f, 0.1f), W(-0.02f, 0.1f));
        break;
    case 1900:
        blocks(spawnMediumBlock, {W(320, 480)}, W(-0.05f, -0.1f), W(-0.05f, -0.1f));
        blocks(spawnMediumBlock, {W(320, -480)}, W(-0.05f, 0.1f), W(-0.05f, 0.1f));
        break;
    case 1980:
        shells(spawnShellBlaster, {W(580, 220), W(580, 110), W(580, -110), W(580, -220)}, W(-0.1f, 0), W(0, 0),
               W(-1, 0));
        break;
    default: break;
    }
    // Gives six pairs, on frames 1820, 1885, 1950, 2015, 2080 and 2145; the multiples of 65 on
    // either side, 1755 and 2210, fall outside the window.
    if (f >= 1761 && f <= 2199 && f % 65 == 0) fighters(2.4f, {W(-480, 60), W(-480, -20)}, W(0, 0), W(1, 0));
}

// ---- Scene4

Scene4::Scene4() : SceneEx({870.0f, 0.0f, {50.0f, 150.0f}, {-50.0f, -150.0f}, {-1.0f, 0.0f, 0.0f}, true}) {}

void Scene4::timeline(int32_t f) {
    switch (f) {
    case 0: {
        // The left posts leave three openings centred near b = -165, -437 and -707. With a span of
        // 870 that is y of about 270, 0 and -270, which the fighter rows at 263, 0 and -263 pass
        // through. Moving a post means moving those rows too.
        ground(P(0, 0), box(0, 40, -120, 0));
        StaticGround* g2 = ground(P(40, 0), box(0, 240, -40, 0));
        StaticGround* g3 = ground(P(280, 0), box(0, 40, -130, 0));
        ground(P(0, -210), box(0, 40, -180, 0));
        StaticGround* g5 = ground(P(40, -275), box(0, 240, -40, 0));
        StaticGround* g6 = ground(P(280, -200), box(0, 40, -190, 0));
        ground(P(0, -485), box(0, 40, -180, 0));
        StaticGround* g8 = ground(P(40, -555), box(0, 240, -40, 0));
        StaticGround* g9 = ground(P(280, -475), box(0, 40, -190, 0));
        ground(P(0, -750), box(0, 40, -120, 0));
        StaticGround* g11 = ground(P(40, -830), box(0, 240, -40, 0));
        StaticGround* g12 = ground(P(280, -740), box(0, 40, -130, 0));
        // Lasers sit on the shelf edges that face the corridors: y = -40 is a shelf's lower side
        // and 0 its upper. The mine hatches go on the right face of the end posts, x = 40, near
        // mid height.
        hatches<Hatch_Laser>(g2, {W(40, -40), W(200, -40)}, W(0, -1), 60);
        hatches<Hatch_Laser>(g5, {W(120, 0)}, W(0, 1), 60);
        hatches<Hatch_Laser>(g5, {W(40, -40), W(200, -40)}, W(0, -1), 60);
        hatches<Hatch_Laser>(g8, {W(120, 0)}, W(0, 1), 60);
        hatches<Hatch_Laser>(g8, {W(40, -40), W(200, -40)}, W(0, -1), 60);
        hatches<Hatch_Laser>(g11, {W(120, 0)}, W(0, 1), 60);
        hatches<Hatch_MiniMine>(g3, {W(40, -60)}, W(1, 0), 540);
        hatches<Hatch_MiniMine>(g6, {W(40, -95)}, W(1, 0), 540);
        hatches<Hatch_MiniMine>(g9, {W(40, -95)}, W(1, 0), 540);
        hatches<Hatch_MiniMine>(g12, {W(40, -65)}, W(1, 0), 540);
        break;
    }
    case 500:
        blocks(spawnLargeBlock, {P(600, -165), P(600, -705)}, W(-0.1f, 0), W(-0.1f, 0));
        blocks(spawnLargeBlock, {P(680, -265), P(680, -605)}, W(-0.1f, 0), W(-0.05f, 0));
        break;
    case 660:
        blocks(spawnMediumBlock, {W(160, 580)}, W(0, -0.1f), W(0, -0.08f));
        blocks(spawnMediumBlock, {W(260, 600)}, W(0, -0.08f), W(0, -0.08f));
        blocks(spawnMediumBlock, {W(360, 620)}, W(0, -0.06f), W(0, -0.08f));
        blocks(spawnMediumBlock, {W(160, -580)}, W(0, 0.1f), W(0, 0.08f));
        blocks(spawnMediumBlock, {W(260, -600)}, W(0, 0.08f), W(0, 0.08f));
        blocks(spawnMediumBlock, {W(360, -620)}, W(0, 0.06f), W(0, 0.08f));
        break;
    case 900: {
        const vek::vector4 p = W(480, 0), dir = W(-0.3f, 0);
        spawnHeavyFighterMissiles(&p, &dir);
        blocks(spawnLargeBlock, {W(480, 160), W(480, -160)}, W(-0.1f, 0), W(-0.05f, 0));
        break;
    }
    case 920:
        fighters(1.6f,
                 {P(900, -45), P(960, -105), P(900, -165), P(960, -245), P(900, -305), P(900, -585), P(960, -645),
                  P(900, -705), P(960, -765), P(900, -825)},
                 W(-0.005f, 0), W(-1, 0));
        break;
    case 1240:
        blocks(spawnLargeBlock, {W(480, 160), W(480, -160)}, W(-0.25f, 0), W(-0.005f, 0));
        fighters(1.6f, {W(520, 60), W(480, 0), W(520, -60)}, W(-0.005f, 0), W(-1, 0));
        break;
    case 1260:
        blocks(spawnMediumBlock, {W(-480, 210), W(-480, 70), W(-480, -70), W(-480, -210)}, W(0.01f, 0), W(0.05f, 0));
        break;
    case 1340: {
        // Both start at the right corners and head along the diagonals through (0, 0), so their
        // paths are mirrored.
        const vek::vector4 a = W(580, 580), da = W(-0.3f, -0.3f), b = W(580, -580), db = W(-0.3f, 0.3f);
        spawnHeavyFighterMissiles(&a, &da);
        spawnHeavyFighterMissiles(&b, &db);
        break;
    }
    case 1460:
        // All six move alike, so the shape of the row lasts: the outer pair leads the middle one
        // by 10 and the inner by 20.
        shells(spawnShellBlaster, {W(780, 400), W(790, 260), W(800, 120), W(800, -120), W(790, -260), W(780, -400)},
               W(-0.1f, 0), W(-0.01f, 0), W(-1, 0));
        break;
    case 1480:
        blocks(spawnMediumBlock, {W(-480, 280), W(-480, 140), W(-480, 0), W(-480, -140), W(-480, -280)}, W(0.01f, 0),
               W(0.05f, 0));
        break;
    case 2200: end(); return;
    default: break;
    }
    if (f < 1 || f > 899) return;
    // Within the window this fires on frames 40, 105, 170, 440, 505, 570 and 840: bursts of three
    // waves 65 apart, repeated after 400 frames, the last cut short by the limit of 899.
    if ((f - 40) % 400 == 0 || (f - 105) % 400 == 0 || (f - 170) % 400 == 0)
        fighters(2.4f, {W(-480, 263), W(-480, 0), W(-480, -263)}, W(0, 0), W(1, 0));
    // The two-row waves fill the pauses, on frames 120, 185, 250, 520, 585 and 650, at heights
    // between those of the three-row waves.
    if ((f - 120) % 400 == 0 || (f - 185) % 400 == 0 || (f - 250) % 400 == 0)
        fighters(2.4f, {W(-480, 160), W(-480, -160)}, W(0, 0), W(1, 0));
}

} // namespace stage02
} // namespace strivalon
