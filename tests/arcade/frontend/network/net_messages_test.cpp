// Card and ranking messages against the simulated service through the real
// client and manager: each card path, the error mapping, the end-of-play
// order, the online board fetch and a silent service.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/card_message.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/ranking_message.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "sim/svcsim/simulator.h"
#include "tests/arcade/frontend/network/service_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace nettest;

// Posts messages and compares their final results, the simulator's stored records and the order of
// the requests it logged. Most tests need only the fixture's manager and simulator; those on play
// end and the board cache also create an ArcadeSystem and destroy it at the end. Results arrive
// asynchronously, so finalResult() polls until a message leaves kWaiting. If that wait gives up,
// kWaiting itself is returned and the caller's comparison fails. The silent-service test instead
// moves the manager's clock by hand through Tick().
int finalResult(const OrbsysCardMessagePtr& m) {
  waitUntil([&] { return m->GetResult() != OrbsysCardMessage::kWaiting; });
  return m->GetResult();
}

// The play status source is a plain function without arguments, so the values it reports have to
// sit at file scope. Tests fill this before the play ends.
PlayStatus g_play;
PlayStatus playStatus() { return g_play; }
// A constant time makes the last stored score word predictable.
int64_t fixedTime() { return 1700000000; }

class NetMessagesTest : public ServiceTest {};

TEST_F(NetMessagesTest, RegisteredCardReadsNameAndBestScoresAndGetsASession) {
  script("card 0123456789ABCDEF ACE level 2 score 54321\n");
  auto test = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostReissueTest(test, kCard);
  EXPECT_EQ(OrbsysCardMessage::kNoReissue, finalResult(test));

  auto card = OrbsysCardMessage::Create();
  auto detail = OrbsysCardMessage::Create();
  // Both requests are posted before either is awaited, so two messages are pending together; the
  // log must still show 259 ahead of 261.
  OrbsysCardMessage::PostCard(card, kCard, 0);
  OrbsysCardMessage::PostCardDetail(detail, kCard, 0);
  EXPECT_EQ(1, finalResult(card));
  EXPECT_EQ(1, finalResult(detail));
  EXPECT_EQ("ACE", card->GetText());
  // The ranks are indexed by level: the script's score for level 2 is found at index 2.
  EXPECT_EQ(54321, detail->GetScoreRanks()[2]);

  auto session = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostSessionStart(session, kCard, 0);
  EXPECT_EQ(OrbsysCardMessage::kSessionGranted, finalResult(session));

  auto name = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostUpdate(name, kCard, "BOB");
  EXPECT_EQ(1, finalResult(name));
  svcsim::CardRecord stored;
  ASSERT_TRUE(sim_->GetCard(kCard, &stored));
  EXPECT_EQ("BOB", stored.playerName);
  EXPECT_EQ((std::vector<std::string>{"reissue-test", "259", "261", "401", "update771"}), requests());
}

TEST_F(NetMessagesTest, UnregisteredCardIsInsertedThenGetsASession) {
  // No script is loaded, so the simulator doesn't know the card. Only after the insert is a
  // session granted for it.
  auto card = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostCard(card, kCard, 0);
  EXPECT_EQ(OrbsysCardMessage::kNotRegistered, finalResult(card));
  auto insert = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostInsert(insert, kCard, 0);
  EXPECT_EQ(1, finalResult(insert));
  auto session = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostSessionStart(session, kCard, 0);
  EXPECT_EQ(OrbsysCardMessage::kSessionGranted, finalResult(session));
  EXPECT_EQ((std::vector<std::string>{"259", "insert", "401"}), requests());
}

TEST_F(NetMessagesTest, RefusalsAndErrorsMapToTheirResults) {
  struct Case {
    const char* card;
    int expected;
  } cases[] = {
      {"card 0123456789ABCDEF ACE in-use\n", OrbsysCardMessage::kSessionRefused},
      {"card 0123456789ABCDEF ACE result 32\n", OrbsysCardMessage::kServerError},
      {"card 0123456789ABCDEF ACE result 9\n", OrbsysCardMessage::kNetworkError},
      {"card 0123456789ABCDEF ACE result 99\n", OrbsysCardMessage::kNotAvailable},
  };
  for (const Case& c : cases) {
    // Each script redefines the same card, so the next session request meets the new behaviour.
    script(c.card);
    auto session = OrbsysCardMessage::Create();
    OrbsysCardMessage::PostSessionStart(session, kCard, 0);
    EXPECT_EQ(c.expected, finalResult(session)) << c.card;
  }
  EXPECT_EQ(OrbsysCardMessage::kNetworkError, OrbsysCardMessage::MapError(31));
  // The whole value counts, not its low part: 9 alone gives kNetworkError above, but 0x20000009
  // gives kServerError. Likewise 31 and 32 are neighbours that fall on different sides.
  EXPECT_EQ(OrbsysCardMessage::kServerError, OrbsysCardMessage::MapError(0x20000009));
}

// Returns an empty string if the file can't be opened, the same as for an empty file, so a caller
// that needs the script has to check for it. The bytes are read unchanged in blocks of up to 512.
std::string shippedScript(const char* name) {
  std::string path = std::string(STRIVALON_SOURCE_DIR "/sim/svcsim/scripts/") + name;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  if (!f) return text;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

TEST_F(NetMessagesTest, ShippedScriptsGiveTheirPaths) {
  // A card id of its own each: the simulator keeps what it learnt of a card.
  struct Case {
    const char* script;
    const char* card;
    int request;
    int result;
  } cases[] = {
      {"unregistered.txt", "AAAAAAAAAAAAAAA1", 259, OrbsysCardMessage::kNotRegistered},
      {"certified.txt", "AAAAAAAAAAAAAAA2", 259, 1},
      {"certified.txt", "AAAAAAAAAAAAAAA3", 401, OrbsysCardMessage::kSessionGranted},
      {"server-error.txt", "AAAAAAAAAAAAAAA4", 259, OrbsysCardMessage::kServerError},
      {"card-in-use.txt", "AAAAAAAAAAAAAAA5", 401, OrbsysCardMessage::kSessionRefused},
  };
  for (const Case& c : cases) {
    std::string text = shippedScript(c.script);
    ASSERT_FALSE(text.empty()) << c.script;
    script(text);
    auto m = OrbsysCardMessage::Create();
    // Just two kinds of request occur in the table: 259 goes through PostCard(), and anything else
    // is sent as a session start.
    if (c.request == 259)
      OrbsysCardMessage::PostCard(m, c.card, 0);
    else
      OrbsysCardMessage::PostSessionStart(m, c.card, 0);
    EXPECT_EQ(c.result, finalResult(m)) << c.script;
  }
}

TEST_F(NetMessagesTest, SilentServiceTimesOutAsANetworkError) {
  script(shippedScript("silent.txt"));
  auto card = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostCard(card, kCard, 0);
  // The request must have reached the simulator before the clock moves, so that the time-out is
  // for a missing reply and not an unsent message.
  ASSERT_TRUE(sim_->WaitForFrames(base_ + 1, testsupport::kHangMs));
  EXPECT_EQ(OrbsysCardMessage::kWaiting, card->GetResult());
  // The first Tick() gives the manager a starting time of 0, and the second lands one millisecond
  // past the reply limit. The result changes within that call, so it is read without polling, and
  // the message must also have left the queue.
  mgr_->Tick(0);
  mgr_->Tick(OrbsysMessageManager::LinkSettings().replyTimeoutMs + 1);
  EXPECT_EQ(OrbsysCardMessage::kNetworkError, card->GetResult());
  EXPECT_TRUE(mgr_->IsQueueEmpty());
}

TEST_F(NetMessagesTest, PlayEndSubmitsThenUnlocksThenEndsIncomeAndGame) {
  script("card 0123456789ABCDEF ACE level 1 score 100\n");
  OperatorSettings& s = LoadOperatorSettings();
  s.course = 1;
  s.difficulty = 1;
  s.inputType = 3;
  ArcadeSystem::Create();
  ArcadeSystem* sys = GetArcadeSystem();
  // The card's best is 100 on level 1, the same level as the difficulty set above, so the play's
  // 1234.7 beats it and is submitted.
  sys->card.valid = true;
  sys->card.cardIdText = kCard;
  sys->card.bestLevel = 1;
  sys->card.bestScore = 100;
  g_play.stage = 4;
  g_play.score = 1234.7;
  g_play.continues = 2;
  SetPlayStatusSource(&playStatus);
  SetRankingTimeSource(&fixedTime);
  sys->NotifyGameEnd("stg=4");
  EXPECT_EQ(1, sys->rankingState);
  // Four logged requests show that the service received everything; the empty queue shows that the
  // client has finished with the messages. Only then can sys->Update() pick up the result and move
  // rankingState from 1 to 2.
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsQueueEmpty() && requests().size() == 4; }));
  EXPECT_EQ((std::vector<std::string>{"update772", "402", "income-end", "game-end"}), requests());
  svcsim::CardRecord stored;
  ASSERT_TRUE(sim_->GetCard(kCard, &stored));
  EXPECT_EQ(1u, stored.pcol[0]);
  // This field holds 3, the inputType set above, and not the play's score, which is in scoreUi.
  EXPECT_EQ(3, stored.score);
  // The first word is 1234 * 10 + 2: the score without its fraction, followed by the continues.
  // Stage 4, continues 2, a zero and the fixed time come after it.
  EXPECT_EQ((std::vector<uint32_t>{12342, 4, 2, 0, 1700000000}),
            std::vector<uint32_t>(stored.scoreUi, stored.scoreUi + 5));
  sys->Update();
  EXPECT_EQ(2, sys->rankingState);

  // Practice course, or a lower score on the same level: nothing is sent.
  const size_t before = requests().size();
  s.course = 0;
  SubmitRanking();
  // The course is set back so that the second call is turned down for its score alone: 99999 is
  // above what the play made.
  s.course = 1;
  sys->card.bestScore = 99999;
  SubmitRanking();
  EXPECT_EQ(nullptr, sys->rankingMessage);
  EXPECT_EQ(before, requests().size());
  // Both sources are set globally and would otherwise stay in place for later tests.
  SetPlayStatusSource(nullptr);
  SetRankingTimeSource(nullptr);
  ArcadeSystem::Destroy();
}

TEST_F(NetMessagesTest, CacheFetchesOneBoardAMinuteAndNotDuringAPlay) {
  std::vector<svcsim::RankRecord> rows(3);
  for (int i = 0; i < 3; ++i) {
    rows[i].rank2 = i + 1;
    rows[i].playerName = "P" + std::to_string(i);
    rows[i].tenpoName = "SHOP";
    rows[i].pref = "PREF";
    rows[i].scoreUi1 = 9000 - i;
  }
  sim_->SetRanking(rows);
  ArcadeSystem::Create();
  OnlineRankingCache cache;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) cache.Update();
  };
  GetArcadeSystem()->playing = true;
  // 3661 updates are more than a minute at 60 a second, so a fetch is due but held back by the
  // play. Once playing is false, a single update sends it.
  frames(61 * 60 + 1);
  EXPECT_EQ(0u, cardRequests(*sim_).size());
  GetArcadeSystem()->playing = false;
  frames(1);
  ASSERT_TRUE(sim_->WaitForFrames(base_ + 1, testsupport::kHangMs));
  ASSERT_EQ(1u, cardRequests(*sim_).size());
  ASSERT_TRUE(waitUntil([&] {
    // The cache takes in the reply during Update(), so the poll has to keep calling it. These
    // calls also count as frames towards the next board.
    cache.Update();
    return cache.IsValid(0);
  }));
  EXPECT_EQ(1, cache.NextIndex());
  auto e = cache.Entries(0);
  ASSERT_EQ(3u, e.size());
  // Each row's rank2, playerName, scoreUi1 and tenpoName come back as rank, name, score and shop.
  EXPECT_EQ(1, e[0].rank);
  EXPECT_EQ("P0", e[0].name);
  EXPECT_EQ(9000, e[0].score);
  EXPECT_EQ("SHOP", e[2].shop);
  // The next board waits its minute.
  frames(59 * 60);
  EXPECT_EQ(1u, cardRequests(*sim_).size());
  EXPECT_TRUE(mgr_->IsQueueEmpty());
  ArcadeSystem::Destroy();
}

}  // namespace
