// The message manager against the simulator: boot order, one message in
// flight, maintenance, certification errors, closing, the card unlock hook and
// the service information.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/net/cp932.h"
#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/pxd/card.h"
#include "arcade/net/pxd/ranking.h"
#include "arcade/net/pxd/session.h"
#include "platform/pipe/local_socket.h"
#include "sim/svcsim/simulator.h"
#include "tests/arcade/net/manager/service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sixteen characters, the length the manager accepts for a card id in the server information; the
// last test has 15 and 17 refused.
const char kCard[] = "0123456789ABCDEF";

// Stand-in for the front end's card messages (kind 7 select, kind 9 update).
class TestCardMessage : public OrbsysMessage {
 public:
  TestCardMessage(int kind, int request, std::string name = "") : OrbsysMessage(kind), request_(request), name_(name) {}
  // The payload is built when the manager sends the message, not when it is queued. Fields such as
  // `card_` may therefore still be changed between construction and AddMessage, as unlockHook
  // does.
  int Send(int) override {
    std::string text;
    if (request_ == 402) {
      std::unique_ptr<PXD::SessionController::CSessionController> c(PXD::NewSessionController(kCard, nullptr));
      c->MakeRequest(0, text);
      return OrbsysRequestCardSelect(card_.c_str(), 402, text.c_str());
    }
    std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(kCard, nullptr));
    if (request_ == 771) {
      PXD::Card::CCard* card = PXD::NewCard();
      card->SetPlayerName(name_.c_str());
      c->MakeUpdateRequest(card, text);
      return OrbsysRequestCardUpdate(card_.c_str(), 771, text.data(), static_cast<int>(text.size()));
    }
    c->MakeRequest(text);
    return OrbsysRequestCardSelect(card_.c_str(), request_, text.c_str());
  }
  void OnReply(int kind) override {
    // Request 402 is answered with kind 7 too, but its reply is no card, so the request number is
    // checked as well. A failed message arrives here with kind 4: no data is read then, and
    // `replied` alone tells the test.
    if (kind == 7 && request_ == 259) {
      const OrbsysCardData* d = OrbsysGetCardData();
      std::unique_ptr<PXD::CardController::CCardController> c(PXD::NewCardController(kCard, nullptr));
      std::unique_ptr<PXD::Card::CCard> card(c->ParseCard(reinterpret_cast<const char*>(d->data)));
      if (card) playerName = card->GetPlayerName();
    }
    replied = kind;  // published last: the test reads playerName after seeing it
  }
  std::string card_ = kCard;
  int request_;
  std::string name_;
  std::atomic<int> replied{0};
  std::string playerName;
};

std::atomic<int> g_unlocks{0};
std::string g_unlockCard;

// Adds a message from within the hook, so the manager must be able to accept one while the hook
// runs.
void unlockHook(const char* cardId, int value) {
  g_unlockCard = cardId;
  ++g_unlocks;
  auto m = std::make_shared<TestCardMessage>(7, 402);
  m->card_ = cardId;
  (void)value;
  OrbsysMessageManager::GetInstance()->AddMessage(m);
}

class ManagerTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // The counter is a global and the hook is set through a static call, before the test has an
    // instance, so both are put back here rather than left from an earlier test.
    g_unlocks = 0;
    OrbsysMessageManager::SetCardUnlockHook(nullptr);
  }
  // The boot of the game's main function.
  std::shared_ptr<OrbsysMessageForUploadConfig> boot() {
    // Queues six messages in a fixed order: the init message, the three status requests, the
    // income mode request and the upload. The queue sizes and frame codes expected by the tests
    // below follow from this order.
    mgr_ = OrbsysMessageManager::GetInstance();
    OrbsysMessageManager::PostInit();
    mgr_->PostStatusRequests();
    mgr_->PostIncomeModeRequest();
    auto upload = OrbsysMessageForUploadConfig::Create();
    std::string file = dir_ + "/game0000.ini";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("[GAME SETTING]\nLEVEL=2\n", f);
    std::fclose(f);
    EXPECT_TRUE(upload->ReadFile(file.c_str()));
    // The file is gone before the message is queued, so ReadFile has to keep the contents itself;
    // the boot test looks for them in the upload frame.
    unlink(file.c_str());
    mgr_->AddMessage(upload);
    return upload;
  }
};

TEST_F(ManagerTest, BootSendsOneMessageAtATimeAfterCertification) {
  startSim();
  auto upload = boot();
  ASSERT_TRUE(waitUntil([&] { return upload->IsDone(); }));
  auto f = sim_->Frames();
  // The init message accounts for frames 1 and 2, the status requests for 24, 21 and 23, the
  // income mode request for 32 and the upload for 28.
  ASSERT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23, 32, 28}), codes(*sim_));
  // 269, 270 and 263 went out before the first boot request; then each request
  // arrived only after the reply to the one before.
  EXPECT_EQ(3u, f[2].sentBefore);
  // `sentBefore` is the number of frames the simulator had sent when this one arrived, so it runs
  // 3, 4, 5, 6, 7. A request sent without waiting for the previous reply would repeat its
  // predecessor's number.
  for (size_t i = 3; i < f.size(); ++i) EXPECT_EQ(f[i - 1].sentBefore + 1, f[i].sentBefore) << i;
  // The configuration text starts after 8 payload bytes.
  EXPECT_EQ("[GAME SETTING]\nLEVEL=2\n", std::string(f[6].payload.begin() + 8, f[6].payload.end()));
  EXPECT_EQ(OrbsysMessageManager::kCertified, mgr_->GetState());
  EXPECT_TRUE(mgr_->IsQueueEmpty());
  EXPECT_EQ("svcsim certification", mgr_->GetCertText());

  OrbsysServiceInfo info;
  mgr_->GetServiceInfo(info);
  EXPECT_EQ("1.23 svcsim", info.serviceVersion);
  EXPECT_EQ("2.56 2011/07/19", info.libraryVersion);
  EXPECT_EQ("203.0.113.7", info.globalAddress);
  EXPECT_EQ(svcsim::Simulator::AdapterRecord(), std::vector<uint8_t>(info.adapter, info.adapter + 228));
  EXPECT_EQ(svcsim::Simulator::CertStatusBlock(), std::vector<uint8_t>(info.certStatus, info.certStatus + 120));

  // A regular certification queues the status requests again.
  sim_->InjectCertRegular();
  // Seven boot frames plus three repeated status requests make ten. The queue is checked too
  // because a request reaches the simulator before its reply takes it off the queue.
  ASSERT_TRUE(waitUntil([&] { return sim_->FrameCount() == 10 && mgr_->IsQueueEmpty(); }));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23, 32, 28, 24, 21, 23}), codes(*sim_));
}

TEST_F(ManagerTest, AWithheldReplyStallsTheRest) {
  startSim();
  sim_->SetAction(LCOMMAND_GLOBALADDR_REQUEST, svcsim::Action::Withhold);
  auto upload = boot();
  ASSERT_TRUE(sim_->WaitForFrames(4, kHangMs));
  // That nothing more is sent can only be seen by giving it time; the four expected frames are
  // already in.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21}), codes(*sim_));
  EXPECT_EQ(17, mgr_->GetKindAtHead());
  // A message stays in the queue until its reply comes, so the four are the withheld address
  // request itself, the last status request, the income mode request and the upload.
  EXPECT_EQ(4u, mgr_->QueueSize());
  sim_->Release(LCOMMAND_GLOBALADDR_REQUEST);
  ASSERT_TRUE(waitUntil([&] { return upload->IsDone(); }));
  EXPECT_EQ(7u, sim_->FrameCount());
}

TEST_F(ManagerTest, MaintenanceErrorCompletesTheHeadAndReleasesTheNext) {
  startSim();
  sim_->SetAction(LCOMMAND_SERVICE_VERSION_REQUEST, svcsim::Action::Withhold);
  boot();
  ASSERT_TRUE(sim_->WaitForFrames(3, kHangMs));
  EXPECT_FALSE(mgr_->IsInMaintenance());
  // The version request at the head has no reply yet. The error stands in for it, so the head
  // completes and the address request, code 21, goes out as the fourth frame.
  sim_->InjectNetworkError(0x20000001);
  ASSERT_TRUE(sim_->WaitForFrames(4, kHangMs));
  EXPECT_EQ(21u, sim_->Frames()[3].code);
  EXPECT_TRUE(mgr_->IsInMaintenance());
  EXPECT_FALSE(mgr_->IsOnline());
  // Certification again ends the maintenance.
  sim_->InjectCertRegular();
  ASSERT_TRUE(waitUntil([&] { return !mgr_->IsInMaintenance(); }));
  EXPECT_TRUE(mgr_->IsOnline());
  // An announced maintenance is kept apart from one in progress: this notice brings the minutes,
  // while the network error above set IsInMaintenance.
  sim_->InjectMaintenance(15);
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsMaintenanceAnnounced(); }));
  EXPECT_EQ(15, mgr_->GetMaintenanceMinutes());
}

TEST_F(ManagerTest, CertificationErrorLeavesTheInitMessageAtTheHead) {
  startSim(false);
  boot();
  // Start and connect go out without certification; the requests behind the init message wait for
  // it.
  ASSERT_TRUE(sim_->WaitForFrames(2, kHangMs));
  EXPECT_EQ(OrbsysMessageManager::kConnecting, mgr_->GetState());
  sim_->InjectCertError(0x21000001);
  ASSERT_TRUE(waitUntil([&] { return mgr_->GetState() == OrbsysMessageManager::kFailed; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), codes(*sim_));
  EXPECT_EQ(1, mgr_->GetKindAtHead());
  // All six boot messages are still there, since the failed init message is not taken off the
  // head.
  EXPECT_EQ(6u, mgr_->QueueSize());
  // Nothing would ever send status reports now: they are not queued.
  OrbsysMessageForGameStatus::Create()->PostStart();
  EXPECT_EQ(6u, mgr_->QueueSize());
}

TEST_F(ManagerTest, ClosingDropsNewMessagesAndEmptiesTheQueue) {
  startSim();
  sim_->SetAction(LCOMMAND_SERVICE_VERSION_REQUEST, svcsim::Action::Withhold);
  boot();
  ASSERT_TRUE(sim_->WaitForFrames(3, kHangMs));
  // From here on AddMessage must refuse, although the version request is still waiting for its
  // withheld reply.
  mgr_->SetClosing(true);
  // Replies to the first requests may still pop the queue meanwhile: closing
  // means it never grows.
  size_t queued = mgr_->QueueSize();
  OrbsysMessageForGameStatus::Create()->PostEnd("x");
  EXPECT_LE(mgr_->QueueSize(), queued);
  sim_->Inject(SCOMMAND_NWRECOVER_NOTICE, {});
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsQueueEmpty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Still the three frames from before closing, so the waiting messages were discarded and not
  // sent.
  EXPECT_EQ(3u, sim_->FrameCount());
}

TEST_F(ManagerTest, StatusMessagesWaitTheirTurnWhileTheLinkIsUp) {
  startSim();
  mgr_ = OrbsysMessageManager::GetInstance();
  OrbsysMessageManager::PostInit();
  auto game = OrbsysMessageForGameStatus::Create();
  game->PostStart();
  auto income = OrbsysMessageForIncomeStatus::Create();
  income->SetCardId(kCard);
  income->SetCount(2);
  income->PostContinue("t");
  // Start, connect and the two status messages make four frames. Both messages were posted right
  // after PostInit, without waiting for certification, and still go out in the order they were
  // posted.
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsQueueEmpty() && sim_->FrameCount() == 4; }));
  auto f = sim_->Frames();
  EXPECT_EQ(4u, f[2].code);
  EXPECT_EQ(31u, f[3].code);
  // The card id fills 16 bytes with no terminator, so the count follows at offset 16.
  EXPECT_EQ(std::string(kCard), std::string(f[3].payload.begin(), f[3].payload.begin() + 16));
  EXPECT_EQ(2u, f[3].payload[16]);
}

TEST_F(ManagerTest, CardIdInTheServerInformationPostsTheUnlock) {
  startSim();
  // Set before the boot, because the text travels in the certification notice that the boot
  // brings.
  sim_->SetGameServerInfo(std::string("server=svcsim,card_id=") + kCard);
  OrbsysMessageManager::SetCardUnlockHook(unlockHook);
  auto upload = boot();
  // The hook adds a message of its own, so a finished upload does not yet mean that the unlock has
  // been answered; the empty queue does.
  ASSERT_TRUE(waitUntil([&] { return upload->IsDone() && mgr_->IsQueueEmpty(); }));
  EXPECT_EQ(1, g_unlocks.load());
  EXPECT_EQ(kCard, g_unlockCard);
  EXPECT_EQ(kCard, mgr_->GetCardId());
  bool found = false;
  // The unlock is looked up by its code, 9, so the test does not depend on its place among the
  // boot messages. The id takes the first 16 payload bytes and the request number the word after
  // them.
  for (const auto& f : sim_->Frames())
    if (f.code == 9) {
      found = true;
      EXPECT_EQ(std::string(kCard), std::string(f.payload.begin(), f.payload.begin() + 16));
      EXPECT_EQ(402u, orbsys::getU32(&f.payload[16]));
    }
  EXPECT_TRUE(found);
}

TEST_F(ManagerTest, ShiftJisNameSurvivesTheRoundTrip) {
  startSim();
  svcsim::CardRecord rec;
  // A name that differs from the new one, so an update that had no effect would show in both
  // comparisons below.
  rec.playerName = "OLD";
  sim_->SetCard(kCard, rec);
  mgr_ = OrbsysMessageManager::GetInstance();
  OrbsysMessageManager::PostInit();
  std::string name;
  // The last character of the name belongs to code page 932 but not to the basic JIS set, so a
  // plain Shift JIS conversion would lose it. The message carries the converted bytes, while the
  // simulator's record is compared in UTF-8.
  ASSERT_TRUE(orbsys::Utf8ToCp932("星野ソラ①", name));
  auto update = std::make_shared<TestCardMessage>(9, 771, name);
  auto read = std::make_shared<TestCardMessage>(7, 259);
  // The update is queued first and one message is in flight at a time, so the read is answered
  // after the new name has been stored.
  mgr_->AddMessage(update);
  mgr_->AddMessage(read);
  ASSERT_TRUE(waitUntil([&] { return read->replied.load() == 7; }));
  EXPECT_EQ(9, update->replied.load());
  svcsim::CardRecord stored;
  ASSERT_TRUE(sim_->GetCard(kCard, &stored));
  EXPECT_EQ("星野ソラ①", stored.playerName);
  EXPECT_EQ(name, read->playerName);
}

TEST_F(ManagerTest, WithoutServiceTheInitFailsAndStatusReportsAreNotQueued) {
  mgr_ = OrbsysMessageManager::GetInstance();
  OrbsysMessageManager::PostInit();
  // No simulator was started, so the connection attempt fails inside PostInit and the state can be
  // checked without waiting.
  EXPECT_EQ(OrbsysMessageManager::kFailed, mgr_->GetState());
  EXPECT_EQ(1, mgr_->GetKindAtHead());
  mgr_->PostStatusRequests();
  for (int i = 0; i < 10; ++i) OrbsysMessageForGameStatus::Create()->PostStart();
  // The periodic requests are still queued after the failure, while the ten start reports leave no
  // trace in the count.
  EXPECT_EQ(4u, mgr_->QueueSize());  // init, 14, 17, 20
}

TEST_F(ManagerTest, TeardownWhileRepliesFlow) {
  startSim();
  boot();
  ASSERT_TRUE(sim_->WaitForFrames(3, kHangMs));
  // Thirty notices keep the callback busy, so DeleteInstance meets replies that are still being
  // handled.
  for (int i = 0; i < 30; ++i) sim_->InjectCertRegular();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A teardown that waited out the messages in flight would take their timeout.
  const auto timeout = std::chrono::milliseconds(OrbsysMessageManager::LinkSettings().replyTimeoutMs);
  auto t0 = Clock::now();
  OrbsysMessageManager::DeleteInstance();
  EXPECT_LT(Clock::now() - t0, timeout / 2);
  EXPECT_EQ(nullptr, OrbsysMessageManager::Instance());
  // A callback that comes after the teardown finds no instance; it must still return 1 and touch
  // nothing.
  EXPECT_EQ(1, OrbsysMessageManager::CallbackEntry(0, 2, 0));
}

// A message that sends and reads its reply through the given functions.
class FnMessage : public OrbsysMessage {
 public:
  FnMessage(int kind, std::function<int()> send, std::function<void()> read)
      : OrbsysMessage(kind), send_(std::move(send)), read_(std::move(read)) {}
  int Send(int) override { return send_(); }
  void OnReply(int kind) override {
    // A failure arrives as kind 4 and skips `read_`, so the values the test captured keep their
    // starting values. `replied` is set after the read, which lets the test thread use those
    // values once it sees the reply.
    if (kind == this->kind) read_();
    replied = kind;
  }
  std::atomic<int> replied{0};

 private:
  std::function<int()> send_;
  std::function<void()> read_;
};

// The simulator's card-detail, session and ranking answers, built from its
// fixture records, read back through the data model's readers.
TEST_F(ManagerTest, SimulatorAnswersReadBackThroughTheDataModel) {
  startSim();
  svcsim::CardRecord card;
  card.pcol[0] = 11, card.pcol[1] = 22, card.pcol[2] = 33;
  // Negative and wider than 32 bits (-1099511627776), so a reader that truncates the score or
  // drops its sign gives another number.
  card.scoreBi = -(int64_t(1) << 40);
  card.lastPlayTenpoId = 77;
  sim_->SetCard(kCard, card);
  std::vector<svcsim::RankRecord> ranks(3);
  for (int i = 0; i < 3; ++i) {
    ranks[i].id = i + 1;
    ranks[i].rank = i + 1;
    // Nine thousand million is above 4294967295, the largest 32-bit value, so these scores need 64
    // bits as well. They fall by one per rank, which keeps scores and ranks consistent.
    ranks[i].scoreBi = 9000000000LL - i;
  }
  ranks[0].playerName = "星野ソラ";
  sim_->SetRanking(ranks);
  mgr_ = OrbsysMessageManager::GetInstance();
  OrbsysMessageManager::PostInit();

  int64_t detailScore = 0;
  uint32_t detailPcol3 = 0;
  int32_t detailTenpo = 0;
  auto detail = std::make_shared<FnMessage>(
      7,
      [] {
        std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(
            PXD::NewCardDetailController(kCard, nullptr));
        std::string text;
        c->MakeRequest(text);
        return OrbsysRequestCardSelect(kCard, 261, text.c_str());
      },
      [&] {
        std::unique_ptr<PXD::CardDetailController::CCardDetailController> c(
            PXD::NewCardDetailController(kCard, nullptr));
        std::unique_ptr<PXD::CardDetail::CCardDetail> d(
            c->ParseCardDetail(reinterpret_cast<const char*>(OrbsysGetCardData()->data)));
        if (!d) return;
        detailScore = d->GetScoreBi1();
        // GetPcol counts from 1: 3 reads the record's pcol[2], which is 33.
        detailPcol3 = d->GetPcol(3);
        detailTenpo = d->GetLastPlayTenpoId();
      });
  std::string sessionId;
  int32_t sessionPlayer = 0;
  auto session = std::make_shared<FnMessage>(
      7,
      [] {
        std::unique_ptr<PXD::SessionController::CSessionController> c(PXD::NewSessionController(kCard, nullptr));
        std::string text;
        // The simulator hands the player id 5 back in its reply, where GetPlayerId is checked
        // against it.
        c->MakeRequest(5, text);
        return OrbsysRequestCardSelect(kCard, 401, text.c_str());
      },
      [&] {
        std::unique_ptr<PXD::SessionController::CSessionController> c(PXD::NewSessionController(kCard, nullptr));
        std::unique_ptr<PXD::Session::CSession> s(
            c->ParseSessionReply(reinterpret_cast<const char*>(OrbsysGetCardData()->data)));
        if (!s) return;
        sessionId = s->GetSessionId();
        sessionPlayer = s->GetPlayerId();
      });
  // Starts at -1 so that a reply that failed to parse is not mistaken for an empty ranking.
  int rankCount = -1;
  int64_t topScore = 0;
  std::string topName;
  auto ranking = std::make_shared<FnMessage>(
      15,
      [] {
        std::unique_ptr<PXD::PCol1ScoreRankController::CPCol1ScoreRankController> c(
            PXD::NewPCol1ScoreRankController(nullptr));
        std::string text;
        c->RequestByPcol(0, 10, text);
        return OrbsysRequestRankingData(4144, text.c_str());
      },
      [&] {
        std::unique_ptr<PXD::PCol1ScoreRankController::CPCol1ScoreRankController> c(
            PXD::NewPCol1ScoreRankController(nullptr));
        std::unique_ptr<PXD::PCol1ScoreRanks::CPCol1ScoreRanks> r(
            c->ParseRanks(reinterpret_cast<const char*>(OrbsysGetRankingData()->data)));
        if (!r) return;
        rankCount = r->GetCount();
        topScore = r->GetAt(0)->GetScoreBi1();
        topName = r->GetAt(0)->GetPlayerName();
      });
  mgr_->AddMessage(detail);
  mgr_->AddMessage(session);
  mgr_->AddMessage(ranking);
  // The ranking was queued last and one message is in flight at a time, so its reply means that
  // the two before it are complete.
  ASSERT_TRUE(waitUntil([&] { return ranking->replied.load() == 15; }));
  EXPECT_EQ(7, detail->replied.load());
  EXPECT_EQ(-(int64_t(1) << 40), detailScore);
  EXPECT_EQ(33u, detailPcol3);
  EXPECT_EQ(77, detailTenpo);
  EXPECT_EQ(7, session->replied.load());
  EXPECT_EQ("SIMSESSION0001", sessionId);
  EXPECT_EQ(5, sessionPlayer);
  EXPECT_EQ(3, rankCount);
  EXPECT_EQ(9000000000LL, topScore);
  std::string sjis;
  ASSERT_TRUE(orbsys::Utf8ToCp932("星野ソラ", sjis));
  EXPECT_EQ(sjis, topName);
}

// Boots against the simulator and waits until certified with an empty queue.
#define BOOT_CERTIFIED()                                                                                  \
  do {                                                                                                    \
    mgr_ = OrbsysMessageManager::GetInstance();                                                           \
    OrbsysMessageManager::PostInit();                                                                     \
    ASSERT_TRUE(waitUntil([&] {                                                                           \
      return mgr_->GetState() == OrbsysMessageManager::kCertified && mgr_->IsQueueEmpty();               \
    }));                                                                                                  \
  } while (0)

TEST_F(ManagerTest, ABrokenLinkIsReportedAtOnceAndWhatNeedsTheServiceFails) {
  startSim();
  // This is a macro and not a helper function because ASSERT_TRUE returns from the function it
  // stands in; expanded here, a failed boot ends the test itself.
  BOOT_CERTIFIED();
  sim_->SetAction(LCOMMAND_CARD_SELECT_REQUEST, svcsim::Action::Withhold);
  auto inFlight = std::make_shared<TestCardMessage>(7, 259);
  auto waiting = std::make_shared<TestCardMessage>(7, 259);
  mgr_->AddMessage(inFlight);
  mgr_->AddMessage(waiting);
  mgr_->AddMessage(OrbsysMessage::Create(14));
  // The boot macro posts no status requests, so the card select is the third frame; `waiting` and
  // the status request are still queued behind it.
  ASSERT_TRUE(sim_->WaitForFrames(3, kHangMs));  // start, connect, the card select
  sim_->DropConnection();
  // No tick: the link-down notice itself tells.
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsLinkDown(); }));
  EXPECT_FALSE(mgr_->IsOnline());
  EXPECT_EQ(OrbsysMessageManager::kInitial, mgr_->GetState());
  EXPECT_EQ(4, inFlight->replied.load());  // failed as on a network error
  EXPECT_EQ(4, waiting->replied.load());
  EXPECT_EQ(1u, mgr_->QueueSize());  // the status request waits for the link
  EXPECT_EQ(14, mgr_->GetKindAtHead());
  // While down: a card message fails at once, status reports are dropped, and
  // periodic requests are not queued twice.
  auto late = std::make_shared<TestCardMessage>(7, 259);
  mgr_->AddMessage(late);
  // Checked without waiting: with the link down, the failure is delivered before AddMessage
  // returns.
  EXPECT_EQ(4, late->replied.load());
  OrbsysMessageForGameStatus::Create()->PostStart();
  for (int i = 0; i < 3; ++i) mgr_->PostStatusRequests();
  // Kind 14 was already waiting from before the break, so three calls add 17 and 20 once each, and
  // the dropped start report does not count.
  EXPECT_EQ(3u, mgr_->QueueSize());  // 14, 17, 20
}

TEST_F(ManagerTest, ReconnectionBacksOffUntilTheServiceIsBack) {
  OrbsysLinkSettings s;
  // Without the ticker no time passes by itself; the test moves the manager's clock through Tick,
  // so the delays are exact and nothing has to sleep.
  s.ticker = false;
  s.reconnectFirstMs = 1000;
  s.reconnectMaxMs = 4000;
  OrbsysMessageManager::SetLinkSettings(s);
  startSim();
  BOOT_CERTIFIED();
  sim_->Stop();
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsLinkDown(); }));
  mgr_->PostStatusRequests();
  uint32_t t = 50000;
  // The delay counts from this first tick after the break. With 1000 ms doubling up to 4000, the
  // attempts fall at t + 1000, t + 3000 and t + 7000.
  mgr_->Tick(t);         // the link went down now
  mgr_->Tick(t + 999);   // nothing yet
  mgr_->Tick(t + 1000);  // first attempt: no service
  EXPECT_TRUE(mgr_->IsLinkDown());
  EXPECT_EQ(OrbsysMessageManager::kFailed, mgr_->GetState());
  mgr_->Tick(t + 2999);
  mgr_->Tick(t + 3000);  // second attempt, 2 s later
  mgr_->Tick(t + 6999);  // the third is due 4 s later (the longest back-off)
  // Started just before the third attempt is due, so that an attempt made too early would succeed
  // and be noticed.
  startSim();
  mgr_->Tick(t + 6999);
  EXPECT_TRUE(mgr_->IsLinkDown());  // not tried: it would have connected
  mgr_->Tick(t + 7000);
  EXPECT_FALSE(mgr_->IsLinkDown());
  ASSERT_TRUE(waitUntil([&] { return sim_->Connections() == 1; }));
  // Certified again; the requests that waited go out one by one.
  ASSERT_TRUE(waitUntil([&] { return mgr_->GetState() == OrbsysMessageManager::kCertified && mgr_->IsQueueEmpty(); }));
  EXPECT_TRUE(mgr_->IsOnline());
  // The new connection starts over with 1 and 2, and the three status requests queued while the
  // link was down follow once each.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23}), codes(*sim_));
  // Certification reset the back-off to the first delay.
  sim_->DropConnection();
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsLinkDown(); }));
  t = 90000;
  mgr_->Tick(t);
  // Without the reset the next attempt would wait the longest delay, 4000 ms, and this tick would
  // change nothing.
  mgr_->Tick(t + 1000);
  EXPECT_FALSE(mgr_->IsLinkDown());
  EXPECT_TRUE(waitUntil([&] { return sim_->Connections() == 2; }));
}

// A reply above the size cap, or a size field of 0xFFFFFFFF, breaks the link:
// the message waiting for it fails as on a network error, the link comes back
// and the next request gets its reply.
TEST_F(ManagerTest, AnOversizedReplyBreaksTheLinkAndTheNextRequestIsAnswered) {
  struct Case {
    const char* name;
    uint32_t size;       // the size field sent
    size_t bytesAfter;   // bytes that follow it
  } cases[] = {
      {"one byte over the cap", uint32_t(orbsys::kMaxMessage + 1), orbsys::kMaxMessage + 1},
      {"size field 0xFFFFFFFF", 0xFFFFFFFFu, 64},
  };
  startSim();
  BOOT_CERTIFIED();
  uint32_t t = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->SetAction(LCOMMAND_CARD_SELECT_REQUEST, svcsim::Action::Withhold);
    auto pending = std::make_shared<TestCardMessage>(7, 259);
    // The simulator's frame count runs on through both cases, so the wait is relative to the count
    // before this message.
    const size_t before = sim_->FrameCount();
    mgr_->AddMessage(pending);
    ASSERT_TRUE(sim_->WaitForFrames(before + 1, kHangMs));
    // Four bytes for the size field, then the message bytes. 0x41 is mere filling.
    std::vector<uint8_t> bytes(4 + c.bytesAfter, 0x41);
    orbsys::putU32(bytes.data(), c.size);
    // The code of the awaited reply goes into the message's first word, so it is the size, not an
    // unknown code, that gets the message refused.
    if (c.bytesAfter >= orbsys::kHeaderSize) orbsys::putU32(bytes.data() + 4, SCOMMAND_CARD_SELECT_REPLY);
    sim_->SendStreamBytes(bytes);
    ASSERT_TRUE(waitUntil([&] { return pending->replied.load() != 0; }));
    EXPECT_EQ(4, pending->replied.load());
    // The pending message has already been told of the failure at this point, and by then the link
    // must be marked down as well.
    EXPECT_TRUE(mgr_->IsLinkDown());
    // The first tick after the break starts the delay and the second, 1000 ms later, makes the
    // attempt. `t` then moves on so that the next case ticks at later times.
    mgr_->Tick(t);
    mgr_->Tick(t + 1000);
    t += 10000;
    ASSERT_TRUE(waitUntil([&] { return mgr_->GetState() == OrbsysMessageManager::kCertified; }));
    sim_->SetAction(LCOMMAND_CARD_SELECT_REQUEST, svcsim::Action::Answer);
    auto next = std::make_shared<TestCardMessage>(7, 259);
    // The test stores no card under this id, so the name read back is the one the simulator
    // supplies by itself.
    next->card_ = "0000111122223333";
    mgr_->AddMessage(next);
    ASSERT_TRUE(waitUntil([&] { return next->replied.load() != 0; }));
    EXPECT_EQ(7, next->replied.load());
    EXPECT_EQ("SVCSIM", next->playerName);
  }
}

TEST_F(ManagerTest, AMessageWithoutReplyFailsAfterTheTimeOutAndTheNextGoesOut) {
  OrbsysLinkSettings s;
  s.ticker = false;
  s.replyTimeoutMs = 5000;
  OrbsysMessageManager::SetLinkSettings(s);
  startSim();
  BOOT_CERTIFIED();
  sim_->SetAction(LCOMMAND_CARD_SELECT_REQUEST, svcsim::Action::Withhold);
  auto first = std::make_shared<TestCardMessage>(7, 259);
  auto second = std::make_shared<TestCardMessage>(7, 259);
  mgr_->AddMessage(first);
  mgr_->AddMessage(second);
  ASSERT_TRUE(sim_->WaitForFrames(3, kHangMs));
  // A reply too short for its kind is dropped: the head still waits.
  sim_->Inject(SCOMMAND_CARD_SELECT_REPLY, {1, 0, 0, 0});
  // Certification notices meanwhile queue the status requests once, not per notice.
  for (int i = 0; i < 3; ++i) sim_->InjectCertRegular();
  sim_->InjectMaintenance(7);  // handled after all of the above
  ASSERT_TRUE(waitUntil([&] { return mgr_->GetMaintenanceMinutes() == 7; }));
  EXPECT_EQ(5u, mgr_->QueueSize());  // both cards, 14, 17, 20
  // The first tick starts the wait for the reply, so the time-out of 5000 falls at 6000: the tick
  // at 5999 must leave the message alone.
  mgr_->Tick(1000);
  mgr_->Tick(5999);
  EXPECT_EQ(0, first->replied.load());
  mgr_->Tick(6000);
  EXPECT_EQ(4, first->replied.load());
  // The next card request goes out (the library no longer counts one outstanding).
  ASSERT_TRUE(sim_->WaitForFrames(4, kHangMs));
  EXPECT_EQ(9u, sim_->Frames()[3].code);
  EXPECT_EQ(4u, mgr_->QueueSize());  // the second (in flight), 14, 17, 20
  // A reply that does not come in time fails its own message and leaves the link up.
  EXPECT_TRUE(mgr_->IsOnline());
}

TEST_F(ManagerTest, TheQueueIsBounded) {
  OrbsysLinkSettings s;
  s.ticker = false;
  s.queueLimit = 4;
  OrbsysMessageManager::SetLinkSettings(s);
  startSim(false);  // never certified: everything waits behind the init message
  mgr_ = OrbsysMessageManager::GetInstance();
  OrbsysMessageManager::PostInit();
  std::vector<std::shared_ptr<TestCardMessage>> cards;
  for (int i = 0; i < 5; ++i) {
    cards.push_back(std::make_shared<TestCardMessage>(7, 259));
    mgr_->AddMessage(cards.back());
  }
  // The init message takes one of the four places, so three cards fit. The other two are refused
  // with kind 4 inside AddMessage, which is why their state can be checked at once.
  EXPECT_EQ(4u, mgr_->QueueSize());
  EXPECT_EQ(0, cards[2].get()->replied.load());
  EXPECT_EQ(4, cards[3]->replied.load());
  EXPECT_EQ(4, cards[4]->replied.load());
}

// A peer that certifies and closes at once, many times over: starting the
// library outside the manager's lock, no start can deadlock.
TEST_F(ManagerTest, StartAgainstAPeerThatClosesAtOnceNeverDeadlocks) {
  // A bare listener takes the simulator's place, because the peer has to hang up right after its
  // first message.
  int l = platform::pipe::listenAt(path_);
  ASSERT_GE(l, 0);
  std::atomic<bool> done{false};
  std::thread peer([&] {
    while (!done) {
      int c = platform::pipe::acceptPeer(l, 20);
      if (c < 0) continue;
      platform::pipe::MessageWriter w(orbsys::kMaxMessage);
      std::vector<uint8_t> cert = svcsim::Simulator::CertStatusBlock();
      // 120 status bytes, 1032 more and a four-byte text length of zero make 1156, the smallest
      // certification notice that decodes.
      cert.resize(120 + 1032 + 4);
      std::vector<uint8_t> frame(8);
      orbsys::putU32(frame.data(), SCOMMAND_CERT_INIT_NOTICE);
      orbsys::putU32(frame.data() + 4, uint32_t(cert.size()));
      frame.insert(frame.end(), cert.begin(), cert.end());
      w.send(c, frame.data(), frame.size());
      close(c);
    }
  });
  std::atomic<int> rounds{0};
  std::thread watchdog([&] {
    // 300 waits of 100 ms give the test about 30 seconds. A deadlocked main thread could not be
    // joined or stopped, so the process is aborted and the round is printed.
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "deadlocked after %d rounds\n", rounds.load());
      std::abort();
    }
  });
  for (int i = 0; i < 30; ++i) {
    mgr_ = OrbsysMessageManager::GetInstance();
    OrbsysMessageManager::PostInit();
    mgr_->PostStatusRequests();
    int state = mgr_->GetState();
    // The peer may close before, during or after the start, so each of these states is a
    // legitimate result. What the loop checks is that every round comes to an end.
    EXPECT_TRUE(state == OrbsysMessageManager::kFailed || state == OrbsysMessageManager::kConnecting ||
                state == OrbsysMessageManager::kCertified || state == OrbsysMessageManager::kInitial)
        << state;
    OrbsysMessageManager::DeleteInstance();
    ++rounds;
  }
  // Both threads loop until this is set, so it has to come before the joins; the listener is
  // closed after them because the peer thread still uses it.
  done = true;
  peer.join();
  watchdog.join();
  close(l);
  unlink(path_.c_str());
}

TEST_F(ManagerTest, ServerInformationCardIdAndMaintenanceMinutesAreBounded) {
  startSim();
  OrbsysMessageManager::SetCardUnlockHook(unlockHook);
  // The ids are empty, far too long, one character short, 16 characters with a space among them,
  // and one character too long. None of them may reach the hook.
  for (std::string id : {std::string(""), std::string(120, 'A'), std::string("0123456789ABCDE"),
                         std::string("0123456789ABCD F"), std::string("0123456789ABCDEF0")}) {
    sim_->SetGameServerInfo("server=svcsim,card_id=" + id);
    BOOT_CERTIFIED();
    EXPECT_EQ(0, g_unlocks.load()) << "'" << id << "'";
    EXPECT_EQ("", mgr_->GetCardId());
    // The text comes with the certification, so each id needs a new instance and a new boot.
    OrbsysMessageManager::DeleteInstance();
  }
  BOOT_CERTIFIED();
  struct Case {
    const char* text;
    // Larger numbers are cut to 9999, and text that is no number, is negative or is empty counts
    // as 0.
    int minutes;
  } cases[] = {{"15", 15}, {"9999999999999999", 9999}, {"10000", 9999}, {"abc", 0}, {"-5", 0}, {"", 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> p = {1, 0, 0, 0};
    std::string t(c.text);
    // The text area is 16 bytes. The sixteen nines fill it without a terminator, so the reader has
    // to stop at the area's end.
    t.resize(16, '\0');
    p.insert(p.end(), t.begin(), t.end());
    // Neighbouring cases expect the same value, 9999 twice and then 0 three times; going through 3
    // in between shows that each result comes from its own notice.
    sim_->InjectMaintenance(3);  // a known value first
    ASSERT_TRUE(waitUntil([&] { return mgr_->GetMaintenanceMinutes() == 3; }));
    sim_->Inject(SCOMMAND_SOON_MAINTENANCE_NOTICE, p);
    EXPECT_TRUE(waitUntil([&] { return mgr_->GetMaintenanceMinutes() == c.minutes; })) << c.text;
  }
}

}  // namespace
