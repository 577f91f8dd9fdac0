// The card screen on the built layout: without a reader the read ends as not
// connected, "card_error" shows and the screen ends; every frame draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/screens/scene_card.h"
#include "arcade/io/cabinet_io_link.h"
#include "tests/support/gl/gl_context.h"

namespace {

TEST(CardScreenGl, WithoutReaderShowsCardErrorAndEnds) {
  std::string why;
  if (!openGLWindow(why)) GTEST_SKIP() << why;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir((std::string(STRIVALON_BINARY_DIR) + "/game").c_str()), 0);
  // No cabinet I/O for the time of the test.
  IOrbIO* const io = GetCabinetIOLink().io;
  GetCabinetIOLink().io = nullptr;
  ArcadeSystem::Create();
  {
    SceneCard card;
    bool shown = false;
    int frames = 0;
    for (; frames < 3000 && card.IsBusy(); ++frames) {
      card.Update();
      if (card.Message() == 25) shown = true;
      card.Draw();
    }
    EXPECT_FALSE(card.IsBusy()) << "state " << card.State();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(GetArcadeSystem()->card.valid);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
  ArcadeSystem::Destroy();
  GetCabinetIOLink().io = io;
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
