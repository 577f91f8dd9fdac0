/*
 * Scripts the three scenes as spawn lists keyed on the frame number, on top of small spawn helpers
 * that give each new object its bound, place and heading. Random places and spins come from the
 * stage's one random source, so the order of the draws decides the whole run. Scene 1 depends on
 * the frame alone, scene 2 also counts its waves, and scene 3 keeps its carriers in slots and
 * opens waves when slots fall empty or a deadline frame comes. Most tests are for an exact frame,
 * so progress must be called once for each frame without gaps.
 */
#include "game/stages/stage1/scenes.h"

#include <cmath>

#include "game/enemies/common.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/objectarrays.h"
#include "vek/matrix.h"

namespace strivalon {
namespace stage1 {

namespace {
const vek::vector4 kLeft(-1.0f, 0.0f, 0.0f, 0.0f);

vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }
float unit() { return stageRandom(random); }
float signedDraw() { return stageSigned(random); }
} // namespace

LongBlock::LongBlock() {
    setLife(150.0f);
    setBox(vek::Box(vek::vector4(30.0f, 100.0f, 30.0f)));
    setAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f));
}

void LongBlock::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    // Over 100 updates the bar turns 70 degrees and moves 80 units left; y, z and w are written
    // back as read.
    setRotate(getRotate() + 0.7f);
    const vek::vector4& r = getRelativePosition();
    setPosition(vek::vector4(r.x - 0.8f, r.y, r.z, r.w));
}

void LongBlock::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    // The impact effect belongs to a destroy message with value 0; with another value the bar goes
    // without it.
    if (m->value == 0) seam::createMediumImpact(getPosition());
}

Fighter* Scene::spawnFighterStraight(const vek::vector4& p) {
    Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Straight(1.6f, false)));
    f->setBound(sceneBoundBox());
    f->setPosition(p);
    f->setDirection(kLeft);
    return f;
}

Shell* Scene::spawnShellBlaster(const vek::vector4& p) {
    Shell* s = new Shell(RefPtr<IControler>(new Shell_Blaster(3)));
    s->setBound(sceneBoundBox());
    s->setPosition(p);
    s->setDirection(kLeft);
    return s;
}

LongBlock* Scene::spawnLongBlock(const vek::vector4& p) {
    LongBlock* b = new LongBlock();
    b->setBound(sceneBoundBox());
    b->setPosition(p);
    // A draw of 0 gives -180 degrees, 0.5 gives 0 and 1 gives 180.
    b->setRotate(360.0f * unit() - 180.0f);
    return b;
}

MediumBlock* Scene::spawnMediumBlock(const vek::vector4& p) {
    // The draws go into locals first because C++ does not fix the order in which call arguments
    // are evaluated. For draws from 0 to 1 the x speed runs from -1.5 to 0.5, so a block may start
    // to the right before the leftward acceleration turns it.
    const float u1 = unit(), u2 = unit(), u3 = unit(), u4 = unit(), u5 = unit();
    return launchBlock(new MediumBlock(), p, vek::vector4(2.0f * u2 - 1.5f, 2.0f * u1 - 1.0f, 0.0f, 0.0f),
                       vek::vector4(-0.02f, 0.0f, 0.0f, 0.0f),
                       vek::vector4(2.0f * u5 - 1.0f, 2.0f * u4 - 1.0f, 2.0f * u3 - 1.0f, 0.0f));
}

LargeBlock* Scene::spawnLargeBlock(const vek::vector4& p) {
    const float u1 = unit(), u2 = unit(), u3 = unit();
    return launchBlock(new LargeBlock(), p, vek::vector4(-1.5f, 0.0f, 0.0f, 0.0f),
                       vek::vector4(-0.02f, 0.0f, 0.0f, 0.0f),
                       vek::vector4(2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u1 - 1.0f, 0.0f));
}

LargeCarrier* Scene::spawnLargeCarrier(const vek::vector4& p) {
    LargeCarrier* c = new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenFighter()));
    c->setBound(sceneBoundBox());
    c->setDirection(kLeft);
    c->setPosition(p);
    return c;
}

// The fighters head left, so the two placed 100 further right trail the first as a wedge.
void spawnFighterTrio(Scene& scene, const vek::vector4& p) {
    scene.spawnFighterStraight(p);
    scene.spawnFighterStraight(vek::vector4(p.x + 100.0f, p.y - 50.0f, p.z, p.w));
    scene.spawnFighterStraight(vek::vector4(p.x + 100.0f, p.y + 50.0f, p.z, p.w));
}

void Scene1::progress(int32_t f) {
    // Fires at frames 0, 180 and so on up to 2340, 14 blocks in all. The first draw sets the
    // height and the second the x position.
    if (f % 180 == 0 && f < 2520) {
        const float s1 = signedDraw(), s2 = signedDraw();
        spawnMediumBlock(at(550.0f + 100.0f * s2, 250.0f * s1));
    }
    if (f == 120 || f == 660) {
        const float y = f == 120 ? 150.0f : -120.0f;
        // Ten fighters in a row, x from 400 to 1300, so they arrive one behind the other.
        for (int x = 400; x < 1400; x += 100) spawnFighterStraight(at(static_cast<float>(x), y));
    }
    if (f == 1200) {
        spawnLargeBlock(at(400.0f, -120.0f));
        spawnMediumBlock(at(480.0f, -200.0f));
        spawnMediumBlock(at(480.0f, -170.0f));
        spawnShellBlaster(at(650.0f, -230.0f));
        spawnShellBlaster(at(650.0f, -140.0f));
        // The trios step 250 right and 120 down, from y 200 to y -160, and so come in as a falling
        // diagonal.
        spawnFighterTrio(*this, at(400.0f, 200.0f));
        spawnFighterTrio(*this, at(650.0f, 80.0f));
        spawnFighterTrio(*this, at(900.0f, -40.0f));
        spawnFighterTrio(*this, at(1150.0f, -160.0f));
    }
    // The wave of frame 1200 with its heights negated, except the large block, which is at 100 and
    // not 120.
    if (f == 1860) {
        spawnLargeBlock(at(400.0f, 100.0f));
        spawnMediumBlock(at(480.0f, 200.0f));
        spawnMediumBlock(at(480.0f, 170.0f));
        spawnShellBlaster(at(650.0f, 230.0f));
        spawnShellBlaster(at(650.0f, 140.0f));
        spawnFighterTrio(*this, at(400.0f, -200.0f));
        spawnFighterTrio(*this, at(650.0f, -80.0f));
        spawnFighterTrio(*this, at(900.0f, 40.0f));
        spawnFighterTrio(*this, at(1150.0f, 160.0f));
    }
    if (f == 2520) {
        // An arc from the bottom, then a rising spray.
        for (int a = -90; a <= 90; a += 15) {
            const float r = static_cast<float>(a) * vek::degToRad;
            // Thirteen fighters. At -90 and 90 degrees they start at x 1100, y -225 and 225; at 0
            // degrees x is 400, so the middle of the arc arrives first.
            spawnFighterStraight(at(1100.0f - 700.0f * std::cos(r), 225.0f * std::sin(r)));
        }
        for (int i = 0; i < 12; ++i) {
            const float s = signedDraw();
            // The spread grows with i: up to 50 from the centre line at x 600, up to 105 at x
            // 1150, for a signed draw within -1 to 1.
            spawnMediumBlock(at(600.0f + 50.0f * static_cast<float>(i), (50.0f + 5.0f * static_cast<float>(i)) * s));
        }
    }
    if (f == 2820)
        for (int y = 100; y >= -100; y -= 100) spawnShellBlaster(at(550.0f, static_cast<float>(y)));
    if (f == 3120) end();
}

void Scene2::progress(int32_t f) {
    if (f % 270 == 0 && f < 2400) {
        // Waves come at frames 0, 270 and so on to 2160, nine in all; waves 3, 5 and 7 fall on
        // frames 540, 1080 and 1620. The bar's height y is kept because the shells of waves 3 and
        // 5 line up behind it.
        ++waveCount_;
        const float y = 300.0f * signedDraw();
        const float s2 = signedDraw();
        spawnLongBlock(at(470.0f + 20.0f * s2, y));
        if (waveCount_ == 3) spawnShellBlaster(at(700.0f, y));
        if (waveCount_ == 5) {
            spawnShellBlaster(at(700.0f, y + 50.0f));
            spawnShellBlaster(at(700.0f, y - 50.0f));
        }
        if (waveCount_ == 7)
            for (int sy = 200; sy >= -100; sy -= 100) spawnShellBlaster(at(700.0f, static_cast<float>(sy)));
    }
    if (f % 70 == 0 && f < 2400) {
        const float s1 = signedDraw(), s2 = signedDraw();
        spawnMediumBlock(at(600.0f + 100.0f * s2, 300.0f * s1));
    }
    if (f == 2700) end();
}

namespace {
// A carrier outside it is taken off by the scene.
const vek::Box kCarrierBox(vek::vector4(-600.0f, -1500.0f, -1500.0f, 1.0f), vek::vector4(1500.0f, 1500.0f, 1500.0f, 1.0f));
} // namespace

void Scene3::progress(int32_t f) {
    // Must come before the slot tests below, which read an empty slot as a carrier that is gone.
    clearDead(carriers_);
    for (LargeCarrier* c : carriers_)
        if (c && !kCarrierBox.isInside(c->getPosition()))
            if (IThreadSpecificMethod* t = c->getThreadSpecificMethod()) t->kill(nullptr, c);
    LargeCarrier** c = carriers_;
    // A copy from before this frame's waves, so the last wave cannot open in the same frame that
    // sets the second of its two flags.
    const int32_t flags = waveFlags_;
    if (f == 0) {
        if (IGame* g = getGame()) g->setCameraRange(0.0f, 100.0f, 0.0f, -100.0f);
        c[0] = spawnLargeCarrier(at(700.0f, -50.0f));
    }
    if (f == 400) c[1] = spawnLargeCarrier(at(800.0f, 260.0f));
    if (f == 800) c[2] = spawnLargeCarrier(at(900.0f, -170.0f));
    // Opens from frame 1201 once carriers 0 and 1 are gone, or at 2400 whatever is left. The flag
    // bit keeps it from opening twice.
    if (f > 1200 && !(waveFlags_ & 1) && ((!c[0] && !c[1]) || f == 2400)) {
        c[3] = spawnLargeCarrier(at(800.0f, 160.0f));
        waveFlags_ |= 1;
    }
    if (f > 1200 && !(waveFlags_ & 2) && ((!c[1] && !c[2]) || f == 3500)) {
        c[4] = spawnLargeCarrier(at(600.0f, -160.0f));
        waveFlags_ |= 2;
    }
    // Waits for both middle waves to be opened and cleared. Each spawn has its own latest frame:
    // at 3100 the first is skipped and the other two come, and after 3600 none do. The bit is set
    // in any case, so the wave is spent.
    if (f > 1200 && (flags & 3) == 3 && !(waveFlags_ & 4) && !c[3] && !c[4]) {
        if (f <= 3000) c[5] = spawnLargeCarrier(at(1100.0f, -250.0f));
        if (f <= 3300) c[6] = spawnLargeCarrier(at(800.0f, 0.0f));
        if (f <= 3600) c[7] = spawnLargeCarrier(at(500.0f, 250.0f));
        waveFlags_ |= 4;
    }
    if (f % 180 == 0 && f < 3600) {
        const float s1 = signedDraw(), s2 = signedDraw();
        spawnMediumBlock(at(1000.0f + 100.0f * s2, 300.0f * s1));
    }
    if (f == 4800) end();
}

} // namespace stage1
} // namespace strivalon
