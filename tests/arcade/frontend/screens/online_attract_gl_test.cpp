// The attract ranking with online boards: the pair (0, 3) plays after the
// local ranking, each to its end, then the title; the next cycle shows (1, 4).
#include "arcade/frontend/ranking_message.h"
#include "arcade/frontend/screens/scene_ranking.h"
#include "arcade/frontend/screens/scene_ranking_online.h"
#include "game/frame/screens/fade.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

class OnlineAttractTest : public ScreensTest {};

TEST_F(OnlineAttractTest, BoardsOfThePairPlayAfterTheLocalRanking) {
  // The cache is one shared object, so it is reset here and again at the end to keep these rows
  // out of other tests.
  OnlineRankingCache* cache = OnlineRankingCache::Instance();
  cache->Reset();
  std::vector<OnlineRankingEntry> rows(3);
  for (int i = 0; i < 3; ++i) rows[i].rank = i + 1, rows[i].score = 5000 - i, rows[i].name = "ACE", rows[i].shop = "SHOP";
  // All six boards get rows, so both pairs have something to show in the two cycles.
  for (int b = 0; b < 6; ++b) cache->Fill(b, rows);

  ASSERT_NE(TitlePanel::current(), nullptr);
  RankingEntry attract;
  attract.level = 1;
  createFadeToRankingWindow(TitlePanel::current(), attract);
  // The ranking comes up only after the fade, so current() is tested for null before Mode() is
  // asked.
  ASSERT_TRUE(framesUntil([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
  SceneRanking* rk = SceneRanking::current();
  ASSERT_EQ(2u, rk->BoardCount());
  // The rows drop to (92, 640), the last row first, row j 4 x (9 - j) frames late.
  ASSERT_TRUE(framesUntil([&] { return rk->State() == 6; }, 1200));
  ASSERT_EQ(10u, rk->Rows().size());
  std::vector<float> placed;
  for (const auto& r : rk->Rows()) placed.push_back(r.y);
  // -1 marks a row that has not moved yet; only the first change from its placed height is
  // recorded.
  std::vector<int> firstMove(10, -1);
  int frames = 0;
  ASSERT_TRUE(framesUntil([&] {
    ++frames;
    for (size_t j = 0; j < 10; ++j)
      if (firstMove[j] < 0 && rk->Rows()[j].y != placed[j]) firstMove[j] = frames;
    return rk->State() != 6;
  }, 200));
  for (int j = 0; j < 10; ++j) {
    SCOPED_TRACE(j);
    // Row 9 moves at count 1, row 8 at 5, and so on up to row 0 at 37.
    EXPECT_EQ(1 + 4 * (9 - j), firstMove[j]);
    EXPECT_EQ(92.0f, rk->Rows()[j].x);
    EXPECT_EQ(640.0f, rk->Rows()[j].y);
  }
  ASSERT_TRUE(framesUntil([&] { return rk->State() == 7; }, 1200));
  ASSERT_NE(nullptr, rk->CurrentBoard());
  EXPECT_EQ(0, rk->CurrentBoard()->Board());
  // A frame without a current board counts as not there yet.
  ASSERT_TRUE(framesUntil([&] { return rk->CurrentBoard() && rk->CurrentBoard()->Board() == 3; }, 1200));
  // Waiting for the hold makes the screenshot show the board at rest.
  ASSERT_TRUE(framesUntil([&] { return rk->CurrentBoard()->HoldFrames() > 0; }, 400)) << "held at ready";
  screenshot("online_board");
  // The title has to be back first, because the next fade is created from TitlePanel::current().
  ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 1500));

  createFadeToRankingWindow(TitlePanel::current(), attract);
  ASSERT_TRUE(framesUntil([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
  // The second cycle has its own ranking screen, so the pointer is fetched again.
  rk = SceneRanking::current();
  ASSERT_EQ(2u, rk->BoardCount());
  ASSERT_TRUE(framesUntil([&] { return rk->State() == 7; }, 1200));
  EXPECT_EQ(1, rk->CurrentBoard()->Board());
  cache->Reset();
}

}  // namespace
}  // namespace screenstest
