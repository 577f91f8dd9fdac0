/*
 * Draws one of each gimmick into a single picture and checks that chosen pieces leave lit pixels
 * where they should be. The objects are placed apart on the play plane, run for a few frames so
 * that their pieces exist, and then drawn with a camera set further back. The picture is saved for
 * viewing, and each piece's centre is projected to the screen with the same view to find the
 * pixels to test.
 */
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <vector>

#include "game/enemies/gears.h"
#include "game/enemies/gimmicks.h"
#include "game/enemies/hatches.h"
#include "game/enemies/press.h"
#include "game/enemies/wheel.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/scrollstate.h"
#include "tests/game/enemies/bench.h"
#include "tests/game/enemies/picture.h"
#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"

using namespace strivalon;

namespace {

// The w of 1 makes this a point, which matrices move as well as turn.
vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0, 1); }

// Every gimmick with its pieces in "gimmicks.png", seen from further back
// (about 1550 by 1160 units of the play plane).
TEST(GimmicksGL, EachIsDrawnWithItsPieces) {
    std::string why;
    // The context has to exist before any drawing, so a failure here ends the test with the reason
    // that openGLWindow filled in.
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    setScroll(0.0f, 0.0f, 0.0f);
    // This view is stored in the shared view state and used twice: it is loaded for drawing and
    // read again when centres are projected. Changing it between the two would make the checks
    // look in the wrong places.
    vek::viewState().modelview =
        vek::lookAtMatrix(vek::vector4(0, 0, 1400, 1), vek::vector4(0, 0, 0, 1), vek::vector3(0, 1, 0));
    test::startPicture();

    SmallGear* small = new SmallGear;
    small->setPosition(at(-650, 450));
    LaserGear* laser = new LaserGear(0);
    laser->setPosition(at(-450, 450));
    LargeGear* large = new LargeGear;
    large->setPosition(at(-100, 350));
    Press* press = new Press(0, true, false, true);
    press->place(at(250, 560));
    Door* door = new Door(10000);
    // The long delay keeps the leaves shut for the few frames run here.
    door->place(at(450, 500));
    PressTypeB* gate = new PressTypeB(30);
    gate->place(at(620, 250));
    Exband* fence = new Exband;
    fence->place(at(-700, 50));
    // Without an offset of zero the fence would drift by one unit a frame.
    fence->setOffset(vek::vector4(0, 0, 0, 1));
    Wheel* wheel = new Wheel;
    wheel->start = at(-550, -250);
    Filter* filter = new Filter;
    filter->setPosition(at(200, -300));
    bench.run(5);

    for (GameObject* o : bench.game.getObjects()) {
        // Both matrices are loaded afresh for each object, so nothing that one draw() leaves in
        // them can shift the next.
        vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
        vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
        o->draw();
    }
    const vek::Bitmap b = test::grabPicture();
    EXPECT_TRUE(b.save("gimmicks.png"));
    FilterObj* row = filter->getRow(1);
    // The row is dereferenced while the list below is built, so a missing row must end the test
    // here.
    ASSERT_NE(row, nullptr);
    GameObject* shown[] = {small,
                           laser->getAmp(0),
                           large->getTooth(1),
                           press->getPlate(3),
                           door->getLeaf(0),
                           door->getLeaf(1),
                           gate->getSub(0)->getGaugeBar(),
                           gate->getSub(1)->getGear(),
                           gate->getBlock(0),
                           fence->getBlock(0),
                           fence->getBlock(1),
                           wheel->getPiece(0),
                           wheel->getBlock(3),
                           wheel->getHatch(2),
                           row->getPlate(),
                           row->getBlock(2),
                           row->getGear()};
    for (size_t i = 0; i < sizeof shown / sizeof shown[0]; ++i) {
        ASSERT_NE(shown[i], nullptr) << i;
        // The cast is unchecked, so whatever is added to the list has to be a Solid.
        const vek::vector2 s = projectToScreen(static_cast<Solid*>(shown[i])->getCenter());
        EXPECT_GT(test::litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 3), 10) << i;
    }
    takeGLError();
}

} // namespace
