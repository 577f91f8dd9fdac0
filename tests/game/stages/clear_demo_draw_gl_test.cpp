// The ending's strip on screen: six screens stacked downward from the strip
// offset, in the 640 x 480 picture with y growing downward.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>

#include "game/stages/clear_demo/scenes.h"
#include "tests/game/stages/play_fixture.h"
#include "tests/support/gl/gl_context.h"
#include "tests/support/gl/grab.h"

using namespace strivalon;

namespace {

class EndingDrawTest : public stagestest::PlayFixture {};

TEST_F(EndingDrawTest, TheStripComesUpFromTheBottom) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    courseStageFactory() = nullptr;
    start();
    clear_demo::Scene1::readButtons = nullptr;
    clear_demo::Scene1::rankingState = nullptr;
    clear_demo::Scene1* s = new clear_demo::Scene1();
    // Without the ending pictures loaded each screen is a plain white quad.
    for (int i = 0; i < 240; ++i) frame();
    ASSERT_EQ(s->getStripOffset(), 240.0f);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s->draw();
    EXPECT_EQ(takeGLError(), 0u);
    const vek::Bitmap b = grabBackBuffer();
    EXPECT_EQ(b(320, 200).r, 0) << "above the strip";
    EXPECT_EQ(b(320, 300).r, 255) << "the first screen";
    EXPECT_EQ(b(5, 470).r, 255);
    // Both matrices are back.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

} // namespace
