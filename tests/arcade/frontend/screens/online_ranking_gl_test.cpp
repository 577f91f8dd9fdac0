// An online board on the built layout: start, in, 300 frames held at
// "SCENE_READY", then on to "SCENE_END".
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>

#include "arcade/frontend/screens/scene_ranking_online.h"
#include "tests/support/gl/gl_context.h"

namespace {

TEST(OnlineRankingGl, BoardHoldsAtReadyThenReachesItsEnd) {
  std::string why;
  if (!openGLWindow(why)) GTEST_SKIP() << why;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // Relative resource paths are resolved from the built game directory; the old directory is put
  // back at the end.
  ASSERT_EQ(chdir((std::string(STRIVALON_BINARY_DIR) + "/game").c_str()), 0);
  {
    // The inner block ends the board's life before the directory changes back.
    std::vector<OnlineRankingEntry> e(3);
    for (int i = 0; i < 3; ++i) e[i].rank = i + 1, e[i].score = 100 - i, e[i].name = "AAA", e[i].shop = "SHOP";
    SceneRankingOnline board(e, 3);
    board.Start();
    int frames = 0, held = 0;
    // The limit of 2000 turns a board that never ends into a failed check instead of an endless
    // loop.
    for (; frames < 2000 && !board.IsAtEnd(); ++frames) {
      board.Update();
      if (board.HoldFrames() > 0) ++held;
      board.AdvancePlayer();
      board.Draw();
    }
    EXPECT_LT(frames, 2000) << "never reached SCENE_END";
    // With a hold of 300 frames this asks for at least 299 held, and the next line for 399 in all.
    EXPECT_GE(held, SceneRankingOnline::kHoldFrames - 1);
    EXPECT_GE(frames, 100 + SceneRankingOnline::kHoldFrames - 1);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
