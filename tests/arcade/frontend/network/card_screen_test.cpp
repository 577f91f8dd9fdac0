// The card screen's flows on a stand-in layout (frames advance one an
// update, labels at the authored frames) against the simulated service.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/card_message.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/screens/scene_card.h"
#include "arcade/io/cabinet_io_link.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "sim/svcsim/simulator.h"
#include "tests/arcade/frontend/network/service_fixture.h"

namespace {

using namespace nettest;

const int kFrames[CardLayout::kLabelCount] = {
    0,   20,  80,  100, 120, 140, 200, 220, 240, 260, 320, 340, 360, 380, 440, 460,
    480, 500, 560, 580, 600, 620, 680, 700, 720, 740, 760, 780, 800, 820, 840, 860,
    880, 900, 920, 940, 960, 990, 1000, 1020, 1080, 1100, 1120, 1140, 1200, 1220};

// Labels match on the exact frame only, so Advance() moves a single step and passes through each
// of them. It stops at 1230, beyond the last label at 1220. A hold freezes the frame until
// Hold(false) or Start(); Jump() moves the frame but leaves the hold as it is.
class FakeLayout : public CardLayout {
 public:
  bool Ready() override { return true; }
  void Start() override { playing = true, frame = 0, held = false; }
  void Release() override { playing = false; }
  bool At(int label) const override { return playing && frame == kFrames[label]; }
  void Jump(int label) override { frame = kFrames[label]; }
  void Hold(bool on) override { held = on; }
  void Advance() {
    if (playing && !held && frame < 1230) ++frame;
  }
  bool playing = false, held = false;
  int frame = 0;
};

// The layout pointers don't own anything: the screen holds both layouts, so they are valid only
// while that screen lives.
struct Desk {
  FakeLayout* main = nullptr;
  FakeLayout* selector = nullptr;
  std::vector<uint32_t> reads;
  RFIDCallback* listener = nullptr;
  bool start = false;
  uint32_t buttons = 0;
};

class CardScreenTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A fatal failure in the base SetUp() returns from that function only, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    LoadOperatorSettings().difficulty = 2;
    ArcadeSystem::Create();
    SetUpScreenAgain();
  }
  // A new screen on new stand-ins, with no card.
  void SetUpScreenAgain() {
    // The old screen goes first because it owns the layouts that desk_ still points to. The card
    // record belongs to ArcadeSystem and outlives the screen, so it is reset separately;
    // ArcadeSystem must therefore already exist.
    screen_.reset();
    desk_ = Desk();
    card().Reset();
    auto main = std::make_unique<FakeLayout>();
    auto sel = std::make_unique<FakeLayout>();
    desk_.main = main.get();
    desk_.selector = sel.get();
    CardScreenPorts p;
    // The lambdas capture the fixture and look up desk_ when called, so a test can change a field
    // between two updates and the screen sees it.
    p.setListener = [this](RFIDCallback* l) { desk_.listener = l; };
    p.removeListener = [this](RFIDCallback*) { desk_.listener = nullptr; };
    p.startRead = [this](uint32_t ms) {
      desk_.reads.push_back(ms);
      return true;
    };
    p.startDown = [this] { return desk_.start; };
    p.menuButtons = [this] {
      uint32_t b = desk_.buttons;
      desk_.buttons = 0;  // one frame's press
      return b;
    };
    p.advance = [this] {
      desk_.main->Advance();
      desk_.selector->Advance();
    };
    screen_.reset(new SceneCard(std::move(main), std::move(sel), p));
  }
  void TearDown() override {
    screen_.reset();
    ArcadeSystem::Destroy();
    ServiceTest::TearDown();
  }
  // Updates until the state is `state` (false after maxFrames). While a
  // request is out the replies are awaited before the next update.
  bool runTo(int state, int maxFrames = 5000) {
    // The state is tested before each update, so a call made in the wanted state returns at once
    // without running a frame. To reach the same state a second time, a test must first run to
    // another one.
    for (int i = 0; i < maxFrames; ++i) {
      if (screen_->State() == state) return true;
      // Frames run much faster than real replies arrive. Without this pause, of at most five
      // seconds per update, the screen could count through its reply limit while an answer is
      // still on its way.
      if (wait_ && (screen_->State() == 9 || screen_->State() == 16)) {
        auto until = Clock::now() + std::chrono::seconds(5);
        while (!mgr_->IsQueueEmpty() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      screen_->Update();
    }
    return screen_->State() == state;
  }
  // `id` must have at least 16 readable bytes, as exactly 16 are copied with no terminator. The
  // results are set before OnReadResult(), which delivers the block. A failed ASSERT here leaves
  // only this helper, and the test body carries on.
  void presentCard(const char* id, int serial = 1, int idResult = 1) {
    ASSERT_TRUE(runTo(4));
    uint8_t block[16];
    std::memcpy(block, id, 16);
    screen_->SetReadResults(serial, idResult);
    screen_->OnReadResult(nullptr, block, block);
  }
  // Waits for the selector to take input, then presses.
  void answer(bool yes) {
    for (int i = 0; i < 400 && !(desk_.selector->held); ++i) screen_->Update();
    ASSERT_TRUE(desk_.selector->held);
    // Yes takes two presses, 0x04 and then 0x10, with a wait between them until the selector holds
    // again. No is 0x10 alone.
    if (yes) {
      desk_.buttons = 0x04;
      screen_->Update();
      for (int i = 0; i < 400 && !desk_.selector->held; ++i) screen_->Update();
    }
    desk_.buttons = 0x10;
    screen_->Update();
  }
  PlayCardRecord& card() { return GetArcadeSystem()->card; }

  Desk desk_;
  std::unique_ptr<SceneCard> screen_;
  bool wait_ = true;
};

TEST_F(CardScreenTest, RegisteredCardIsUsedAndKeepsItsName) {
  std::string e;
  ASSERT_TRUE(sim_->LoadScript("card 0123456789ABCDEF ACE level 2 score 777\n", &e)) << e;
  presentCard(kCard);
  EXPECT_EQ((std::vector<uint32_t>{10000}), desk_.reads);
  ASSERT_TRUE(runTo(11));
  EXPECT_EQ(5, screen_->Message());  // use this card?
  EXPECT_EQ("ACE", card().name);
  EXPECT_EQ(777, card().bestScore);
  ASSERT_NE(nullptr, screen_->NameRow());
  EXPECT_STREQ("ACE", screen_->NameRow()->name);
  answer(true);
  // Passing through state 9 proves that the next state 11 is a new question; runTo(11) alone could
  // match the one just answered.
  ASSERT_TRUE(runTo(9));
  ASSERT_TRUE(runTo(11));
  EXPECT_EQ(24, screen_->Message());  // change the name?
  // More than 1700 frames, over 28 seconds at 60 a second, must be left for the second question.
  EXPECT_GT(screen_->Timer().framesLeft, 1700);
  answer(false);
  ASSERT_TRUE(runTo(21));
  EXPECT_FALSE(screen_->IsBusy());
  EXPECT_TRUE(card().valid);
  EXPECT_EQ("ACE", card().name);
  // Session request 401 follows the yes. Keeping the name sends no update771.
  EXPECT_EQ((std::vector<std::string>{"reissue-test", "259", "261", "401"}), cardRequests(*sim_));
}

TEST_F(CardScreenTest, DecliningWithSecondsLeftReadsAgainForThem) {
  std::string e;
  ASSERT_TRUE(sim_->LoadScript("card 0123456789ABCDEF ACE\n", &e)) << e;
  presentCard(kCard);
  ASSERT_TRUE(runTo(11));
  // 270 frames are 4.5 seconds. The remainder is cut to 4 whole seconds, giving a second read of
  // 4000 ms; the extra 30 frames leave room for updates made inside answer().
  screen_->Timer().framesLeft = 4 * 60 + 30;
  answer(false);
  ASSERT_TRUE(runTo(4));
  EXPECT_EQ(4, screen_->ReadSeconds());
  EXPECT_EQ((std::vector<uint32_t>{10000, 4000}), desk_.reads);
  EXPECT_FALSE(card().valid);
}

TEST_F(CardScreenTest, UnregisteredCardIsRegisteredFromA) {
  presentCard(kCard);
  ASSERT_TRUE(runTo(13));
  EXPECT_EQ(7, screen_->Message());  // regist
  answer(true);
  ASSERT_TRUE(runTo(15));
  ASSERT_NE(nullptr, screen_->NameEntry());
  EXPECT_EQ("A", screen_->NameEntry()->GetName());
  EXPECT_EQ(14, screen_->Message());  // register the name
  // Run the entry out: the timer ends it with the name as it stands.
  screen_->Timer().framesLeft = 0;
  ASSERT_TRUE(runTo(21));
  // The new card is inserted before its session starts, and the name goes out last, in update771.
  EXPECT_EQ((std::vector<std::string>{"reissue-test", "259", "261", "insert", "401", "update771"}),
            cardRequests(*sim_));
  svcsim::CardRecord stored;
  ASSERT_TRUE(sim_->GetCard(kCard, &stored));
  EXPECT_EQ("A", stored.playerName);
  EXPECT_EQ("A", card().name);
  EXPECT_TRUE(card().valid);
}

TEST_F(CardScreenTest, RefusalsAndErrorsEndInOneMessage) {
  struct Case {
    const char* script;
    int message;
    bool keepsCard;
  } cases[] = {
      {"card 0123456789ABCDEF ACE in-use\n", 13, false},
      {"card 0123456789ABCDEF ACE result 32\n", 11, true},
      {"card 0123456789ABCDEF ACE result 77\n", 0, false},
  };
  for (const Case& c : cases) {
    SetUpScreenAgain();
    std::string e;
    ASSERT_TRUE(sim_->LoadScript(c.script, &e)) << e;
    presentCard(kCard);
    // Only the in-use card gets as far as the question, since its refusal comes with the session
    // request. The two error results already stop the screen at its first request.
    if (std::strstr(c.script, "in-use")) {
      ASSERT_TRUE(runTo(11));
      answer(true);
    }
    ASSERT_TRUE(runTo(17)) << c.script;
    EXPECT_EQ(c.message, screen_->Message()) << c.script;
    EXPECT_EQ(c.keepsCard, card().valid) << c.script;
    ASSERT_TRUE(runTo(21));
  }
  auto r = cardRequests(*sim_);
  // The log runs on across the cases: four requests from the first, then a lone reissue-test from
  // each of the others.
  EXPECT_EQ((std::vector<std::string>{"reissue-test", "259", "261", "401", "reissue-test", "reissue-test"}), r);
}

TEST_F(CardScreenTest, SilentServiceEndsTheScreenWithANetworkError) {
  std::string e;
  ASSERT_TRUE(sim_->LoadScript("withhold 16\n", &e)) << e;
  // With waiting on, runTo() would spend up to five real seconds on each update in state 9,
  // because the withheld replies keep the queue from emptying.
  wait_ = false;
  presentCard(kCard);
  ASSERT_TRUE(runTo(9));
  // The limit is counted in updates, so this runs without real waiting; ten extra updates cover
  // the change to state 17.
  ASSERT_TRUE(runTo(17, SceneCard::kReplyWaitFrames + 10));
  EXPECT_EQ(10, screen_->Message());
  ASSERT_TRUE(runTo(21));
}

TEST_F(CardScreenTest, ReadEndsWithoutACard) {
  // Start pressed during the read.
  ASSERT_TRUE(runTo(4));
  desk_.start = true;
  // A single update with start down is enough to drop the listener, so no later card can reach the
  // screen.
  screen_->Update();
  desk_.start = false;
  EXPECT_EQ(nullptr, desk_.listener);
  ASSERT_TRUE(runTo(21));
  EXPECT_EQ(-1, screen_->Message());
  // A time-out is silent; a failed read says so.
  SetUpScreenAgain();
  presentCard(kCard, -4, -4);
  ASSERT_TRUE(runTo(21));
  EXPECT_EQ(-1, screen_->Message());
  SetUpScreenAgain();
  presentCard(kCard, 1, -3);
  ASSERT_TRUE(runTo(17));
  EXPECT_EQ(25, screen_->Message());
  ASSERT_TRUE(runTo(21));
  // None of the three endings sends a request, even though presentCard() supplied an id in the
  // last two.
  EXPECT_TRUE(cardRequests(*sim_).empty());
}

}  // namespace
