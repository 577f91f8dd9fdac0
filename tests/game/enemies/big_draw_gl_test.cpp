/*
 * Draws four big enemies into one picture, saves it, and checks that light falls where chosen
 * parts of them should be. The bench's camera serves both for drawing and for finding those places
 * on the screen, so the two must use the same matrices.
 */
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <vector>

#include "game/enemies/armor.h"
#include "game/enemies/heavy.h"
#include "game/enemies/weak.h"
#include "game/frame/draw/camera.h"
#include "tests/game/enemies/bench.h"
#include "tests/game/enemies/picture.h"
#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"

using namespace strivalon;

namespace {

// The big enemies with all their pieces in "big_enemies.png".
TEST(BigEnemiesGL, EachIsDrawnWithItsPieces) {
    std::string why;
    // Without a display the test fails here; it is not skipped.
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    test::startPicture();

    bench.addPlayer(vek::vector4(0, -400, 0, 1));
    Turtle* t = new Turtle(RefPtr<IControler>());
    t->setPosition(vek::vector4(-150, 80, 0, 1));
    HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Laser(false)));
    // It comes 400 along its heading in its first 180 frames.
    h->setPosition(vek::vector4(570, 120, 0, 1));
    // After its 400 units it is near (170, 124), above the WeakIterator and clear of the two
    // enemies on the left.
    h->setDirection(vek::vector4(-1, 0.01f, 0));
    FloatingTurret* f = new FloatingTurret(RefPtr<IControler>());
    f->setPosition(vek::vector4(-150, -150, 0, 1));
    WeakIterator* w = new WeakIterator(RefPtr<IControler>());
    w->setPosition(vek::vector4(170, -110, 0, 1));
    // Forts have begun to draw their aim lines; the amplifiers glow.
    bench.run(200);
    for (GameObject* o : bench.game.getObjects()) {
        // Loaded again for each object, so that matrix changes made by one draw cannot shift the
        // next.
        vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
        vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
        o->draw();
    }
    const vek::Bitmap b = test::grabPicture();
    EXPECT_TRUE(b.save("big_enemies.png"));
    GameObject* shown[] = {t->getPiece(0), t->getPiece(13), t->getCore(), h, h->getArm(1), f->getHead(),
                           f->getRingPiece(0), w, w->getGuard(2)};
    for (size_t i = 0; i < sizeof shown / sizeof shown[0]; ++i) {
        ASSERT_NE(shown[i], nullptr) << i;
        // The cast is unchecked: whatever is added to the list must be a Solid.
        const vek::vector2 s = projectToScreen(static_cast<Solid*>(shown[i])->getCenter());
        EXPECT_GT(test::litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 4), 10) << i;
    }
    takeGLError();
}

} // namespace
