// The online board's element hook and rows, without drawing.
#include <gtest/gtest.h>

#include "arcade/frontend/font/jf_font.h"
#include "arcade/frontend/screens/scene_ranking_online.h"

namespace {

// Names run "ABC", "ABD", "ABE" with scores falling from 1000 by one, so each row is
// distinguishable. The 80-character shop is longer than a row keeps.
std::vector<OnlineRankingEntry> threeEntries() {
  std::vector<OnlineRankingEntry> e(3);
  for (int i = 0; i < 3; ++i) {
    e[i].rank = i + 1;
    e[i].score = 1000 - i;
    e[i].name = "AB" + std::string(1, char('C' + i));
    e[i].pref = "PREF";
    e[i].shop = std::string(80, 'S');
  }
  return e;
}

// For board 4 a row element yields its trailing number, 009 giving 9. The board's own title,
// "header" and a null name yield -1; the other boards' titles and a row name without a number
// yield -2.
TEST(OnlineBoard, ElementHookDrawsRowsAndOnlyItsOwnTitle) {
  SceneRankingOnlineJlimpl impl(4);
  struct Case {
    const char* name;
    int action;
  } cases[] = {
      {"NO_TEX_SCORE_000", 0}, {"NO_TEX_SCORE_009", 9}, {"NO_TEX_SCORE_x", -2},
      {"Rank_tenpo_syuu", -1}, {"Rank_zenkoku", -2},    {"Rank_tenpo", -2},
      {"Rank_tenpo_getu", -2}, {"header", -1},          {nullptr, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.action, impl.ElementAction(c.name)) << (c.name ? c.name : "null");
}

TEST(OnlineBoard, RowsCarryTheEntriesAndShopBoardsLeaveOutTheName) {
  for (int board : {1, 4}) {
    SceneRankingOnline b(threeEntries(), board);
    ASSERT_NE(nullptr, b.Impl());
    ASSERT_EQ(3u, b.Impl()->rows.size());
    const JfRankRow& top = *b.Impl()->rows[0];
    EXPECT_EQ(1, top.color);
    EXPECT_EQ(0, b.Impl()->rows[1]->color);
    // Board 1 expects false and board 4 true; the name itself is still filled in either way, so
    // only the flag tells them apart.
    EXPECT_EQ(board >= 3, top.noName);
    EXPECT_EQ("ABC", top.name);
    EXPECT_EQ(1000, top.score);
    // The 80-character shop is cut to 63.
    EXPECT_EQ(63u, top.text3.size());
    EXPECT_EQ("PREF", top.text2);
    // No instance yet: at its end; stopped boards stop.
    EXPECT_TRUE(b.IsAtEnd());
    b.Stop();
    EXPECT_TRUE(b.Stopped());
  }
}

}  // namespace
