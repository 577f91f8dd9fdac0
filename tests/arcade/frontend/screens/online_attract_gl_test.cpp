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
  OnlineRankingCache* cache = OnlineRankingCache::Instance();
  cache->Reset();
  std::vector<OnlineRankingEntry> rows(3);
  for (int i = 0; i < 3; ++i) rows[i].rank = i + 1, rows[i].score = 5000 - i, rows[i].name = "ACE", rows[i].shop = "SHOP";
  for (int b = 0; b < 6; ++b) cache->Fill(b, rows);

  ASSERT_NE(TitlePanel::current(), nullptr);
  RankingEntry attract;
  attract.level = 1;
  createFadeToRankingWindow(TitlePanel::current(), attract);
  ASSERT_TRUE(framesUntil([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
  SceneRanking* rk = SceneRanking::current();
  ASSERT_EQ(2u, rk->BoardCount());
  ASSERT_TRUE(framesUntil([&] { return rk->State() == 7; }, 1200));
  ASSERT_NE(nullptr, rk->CurrentBoard());
  EXPECT_EQ(0, rk->CurrentBoard()->Board());
  ASSERT_TRUE(framesUntil([&] { return rk->CurrentBoard() && rk->CurrentBoard()->Board() == 3; }, 1200));
  ASSERT_TRUE(framesUntil([&] { return rk->CurrentBoard()->HoldFrames() > 0; }, 400)) << "held at ready";
  screenshot("online_board");
  ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 1500));

  createFadeToRankingWindow(TitlePanel::current(), attract);
  ASSERT_TRUE(framesUntil([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
  rk = SceneRanking::current();
  ASSERT_EQ(2u, rk->BoardCount());
  ASSERT_TRUE(framesUntil([&] { return rk->State() == 7; }, 1200));
  EXPECT_EQ(1, rk->CurrentBoard()->Board());
  cache->Reset();
}

}  // namespace
}  // namespace screenstest
