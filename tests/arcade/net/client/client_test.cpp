/*
 * Runs the client library against a simulated service and checks both ends of the link: the frames
 * the service receives and the numbered callbacks the program gets. Most tests start both sides,
 * wait for callback 28, and then send requests or let the simulator inject replies, withhold them,
 * stop reading or drop the link. Reply data lasts only as long as its callback, so tests copy it
 * in the recorder's inside hook. The opening itself sends two frames, which is why the first
 * request of a test is frame 2. The last test does without a service and checks the failed start.
 */
#include <algorithm>
// The client library against the simulator: opening, delivery, the card gate,
// ring limits, a dropped connection and shutdown.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_protocol.h"
#include "net_fixture.h"
#include "tests/support/wait.h"

namespace {

using nettest::recorder;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Sixteen characters, the length that card requests insist on. The last four differ from the rest,
// so the masked form in the log can be recognised.
const char kCard[] = "0000111122223333";

class ClientTest : public nettest::SimTest {};

TEST_F(ClientTest, OpeningSendsStartThenConnectAndDeliversCertification) {
  std::string serverInfo, certText;
  int certInitResult = 0;
  recorder().inside = [&](int kind) {
    if (kind == 1) serverInfo = OrbsysGetGameServerInfo();
    if (kind == 3) {
      certInitResult = OrbsysGetCertInitResult();
      // The text starts after the first eight bytes of the record.
      certText = reinterpret_cast<const char*>(OrbsysGetCertInitData() + 8);
    }
  };
  startBoth();
  ASSERT_TRUE(recorder().waitFor(3, testsupport::kHangMs));
  // A later reply shows the dispatcher is past the clearing of kind 1.
  sim_->Inject(SCOMMAND_UPLOAD_CONFIG_REPLY, {1, 0, 0, 0});
  ASSERT_TRUE(recorder().waitFor(37, testsupport::kHangMs));
  EXPECT_EQ((std::vector<int>{25, 28, 1, 3, 37}), recorder().snapshot());
  EXPECT_EQ("server=svcsim,mode=test", serverInfo);
  EXPECT_EQ(1, certInitResult);
  EXPECT_EQ("svcsim certification", certText);
  // Records of kind 1 are gone once the callbacks returned.
  EXPECT_EQ(-1, OrbsysGetCertInitResult());
  EXPECT_STREQ("", OrbsysGetGameServerInfo());

  auto frames = sim_->Frames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(1u, frames[0].code);
  // The start frame has a fixed size of 300 bytes: the process id at 0, the program path from 4,
  // the version text at 265, and zeros in the last two bytes.
  ASSERT_EQ(300u, frames[0].payload.size());
  const uint8_t* p = frames[0].payload.data();
  EXPECT_EQ(static_cast<uint32_t>(getpid()), orbsys::getU32(p));
  char exe[512] = {0};
  // readlink adds no terminator, so the buffer is zeroed and its last byte is kept out of reach.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_STREQ(exe, reinterpret_cast<const char*>(p + 4));
  // Compares 16 bytes: the 15 characters of the version and the zero that ends them.
  EXPECT_EQ(0, std::memcmp(p + 265, "2.56 2011/07/19\0", 16));
  EXPECT_EQ(0, p[298]);
  EXPECT_EQ(0, p[299]);
  EXPECT_EQ(2u, frames[1].code);
  EXPECT_TRUE(frames[1].payload.empty());
}

TEST_F(ClientTest, BadFramesNeverReachTheCallbackAndBigRepliesArriveWhole) {
  int bigLength = -1;
  bool bigWhole = false;
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  recorder().clear();
  recorder().inside = [&](int kind) {
    if (kind == 15) {
      const OrbsysDataRef* r = OrbsysGetRankingData();
      bigLength = r->length;
      // The simulator fills the reply with a repeating alphabet. Index 4983 is the last byte, and
      // 4983 % 26 = 17 makes it 'r', so a reply that was cut short or shifted would show.
      bigWhole = r->data[0] == 'a' && r->data[4983] == 'a' + 4983 % 26;
    }
  };
  sim_->SendRaw({});
  sim_->SendSevenBytes();
  sim_->SendLengthMismatch();
  sim_->SendUnknownCode();
  sim_->SendBigReply();
  // A good reply sent last works as a marker: once its callback 37 has come, everything sent
  // before it has been dealt with. The four bad frames together may cause only a single callback,
  // 255.
  sim_->Inject(SCOMMAND_UPLOAD_CONFIG_REPLY, {1, 0, 0, 0});
  ASSERT_TRUE(recorder().waitFor(37, testsupport::kHangMs));
  EXPECT_EQ((std::vector<int>{255, 15, 37}), recorder().snapshot());
  EXPECT_EQ(4984, bigLength);
  EXPECT_TRUE(bigWhole);
  // Outside the callback the ranking record is the empty area again.
  EXPECT_EQ(0, OrbsysGetRankingData()->length);
}

TEST_F(ClientTest, RequestFramesMatchTheirLayouts) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  EXPECT_EQ(1, OrbsysSendGameStatus(0, nullptr));
  EXPECT_EQ(1, OrbsysSendIncomeStatus(kCard, 3, 2, "ab"));
  EXPECT_EQ(1, OrbsysSendIncomeStatus(nullptr, 0, 1, nullptr));
  EXPECT_EQ(1, OrbsysRequestCardSelect(kCard, 259, "x"));
  // Two frames from the opening and the four requests above.
  ASSERT_TRUE(sim_->WaitForFrames(6, testsupport::kHangMs));
  auto f = sim_->Frames();
  EXPECT_EQ(4u, f[2].code);
  EXPECT_EQ((Bytes{0, 0, 0, 0}), f[2].payload);
  EXPECT_EQ(31u, f[3].code);
  Bytes income(kCard, kCard + 16);
  // The card id is followed by the count, the text length including its zero (3 for "ab") and the
  // text. The phase is not in the payload but decides the frame code: 31 for phase 2 here, 30 for
  // phase 1 below.
  Bytes tail = {3, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0};
  income.insert(income.end(), tail.begin(), tail.end());
  EXPECT_EQ(income, f[3].payload);
  EXPECT_EQ(30u, f[4].code);
  // A null card id becomes 16 zero bytes and a null text has length 0, so with the two numbers the
  // payload is 24 zeros.
  EXPECT_EQ(Bytes(24, 0), f[4].payload);
  EXPECT_EQ(9u, f[5].code);
  Bytes select(kCard, kCard + 16);
  // 259 is 0x0103 and travels low byte first, as 03 01 00 00. The length 2 is 'x' with its zero.
  Bytes stail = {0x03, 0x01, 0, 0, 2, 0, 0, 0, 'x', 0};
  select.insert(select.end(), stail.begin(), stail.end());
  EXPECT_EQ(select, f[5].payload);
  // The log shows the card id masked.
  bool masked = false;
  for (const std::string& line : logLines()) {
    EXPECT_EQ(std::string::npos, line.find(kCard)) << line;
    if (line.find("************3333") != std::string::npos) masked = true;
  }
  EXPECT_TRUE(masked);
}

TEST_F(ClientTest, ArgumentChecks) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  struct Case {
    const char* what;
    int result;
  };
  // The calls run while this table is being filled, in the order written; the loop below only
  // compares the results. Each case has one bad argument, and the answer to it is 0.
  const Case cases[] = {
      {"15-character card id", OrbsysSendIncomeStatus("000011112222333", 1, 0, nullptr)},
      {"count 8", OrbsysSendIncomeStatus(kCard, 8, 0, nullptr)},
      {"phase 3", OrbsysSendIncomeStatus(kCard, 1, 3, nullptr)},
      {"game status phase 3", OrbsysSendGameStatus(3, nullptr)},
      {"game status phase -1", OrbsysSendGameStatus(-1, nullptr)},
      {"income mode 2", OrbsysSetIncomeMode(2)},
      {"upload kind 2", OrbsysUploadConfig(2, "abc", 3)},
      {"upload kind 99", OrbsysUploadConfig(99, "abc", 3)},
      {"upload kind -1", OrbsysUploadConfig(-1, "abc", 3)},
      {"upload length 0", OrbsysUploadConfig(0, "abc", 0)},
      {"upload without data", OrbsysUploadConfig(3, nullptr)},
      {"card select with short id", OrbsysRequestCardSelect("0000", 259, "x")},
      {"card insert negative length", OrbsysRequestCardInsert(kCard, -1, "x")},
  };
  for (const Case& c : cases) EXPECT_EQ(0, c.result) << c.what;
  size_t before = sim_->FrameCount();
  EXPECT_EQ(1, OrbsysUploadConfig(1, "abc", 3));
  EXPECT_EQ(1, OrbsysUploadConfig(100, "abc", 3));
  // The form with two arguments takes the length first and then the data, so 3 is the length of
  // "abc" here. It goes out as data kind 0, as the last comparison shows.
  EXPECT_EQ(1, OrbsysUploadConfig(3, "abc"));
  ASSERT_TRUE(sim_->WaitForFrames(before + 3, testsupport::kHangMs));
  auto f = sim_->Frames();
  ASSERT_EQ(before + 3, f.size());  // the refused calls sent nothing
  EXPECT_EQ((Bytes{1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}), f[before].payload);
  EXPECT_EQ((Bytes{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}), f[before + 2].payload);
}

// Only one card request may be open at a time, whatever its type: until the reply arrives, both a
// reissue and another select are turned away with 2.
TEST_F(ClientTest, SecondCardRequestWaitsForTheFirstReply) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  sim_->SetAction(LCOMMAND_CARD_SELECT_REQUEST, svcsim::Action::Withhold);
  EXPECT_EQ(1, OrbsysRequestCardSelect(kCard, 259, "<a/>"));
  EXPECT_EQ(2, OrbsysRequestCardReissue(kCard));
  EXPECT_EQ(2, OrbsysRequestCardSelect(kCard, 261, "<a/>"));
  ASSERT_TRUE(sim_->WaitForFrames(3, testsupport::kHangMs));
  sim_->Release(LCOMMAND_CARD_SELECT_REQUEST);
  // The callback for the withheld reply, 7, is what makes room for the next card request.
  ASSERT_TRUE(recorder().waitFor(7, testsupport::kHangMs));
  EXPECT_EQ(1, OrbsysRequestCardReissue(kCard));
  ASSERT_TRUE(sim_->WaitForFrames(4, testsupport::kHangMs));
  auto f = sim_->Frames();
  // Two opening frames, the first select and the reissue. The calls that returned 2 must not have
  // sent anything.
  ASSERT_EQ(4u, f.size());
  EXPECT_EQ(9u, f[2].code);
  EXPECT_EQ(17u, f[3].code);
}

TEST_F(ClientTest, FullSendRingDropsTheEighthFrameButReportsDone) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  OrbsysClient* c = OrbsysClient::Instance();
  // The service stops taking data, so the socket fills up and frames begin to pile up in the
  // client's send ring.
  sim_->SetReading(false);
  // Large uploads fill the socket until the writer is stuck on one.
  std::vector<char> blob(32768, 'z');
  int pending = 0;
  for (int i = 0; i < 64 && pending == 0; ++i) {
    EXPECT_EQ(1, OrbsysUploadConfig(0, blob.data(), static_cast<int>(blob.size())));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (c->PendingSendFrames() > 0) {
      // A frame may be pending for a moment simply because the writer is busy. Only one that is
      // still there after this pause shows that the writer is stuck.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pending = c->PendingSendFrames();
    }
  }
  ASSERT_GE(pending, 1);
  ASSERT_LT(pending, 7);
  size_t before = sim_->FrameCount();
  // The ring holds seven frames. If one upload is pending, six status frames, A0 to A5, still fit
  // and the next one, "B", is lost.
  int accepted = 7 - pending;
  for (int i = 0; i < accepted; ++i) EXPECT_EQ(1, OrbsysSendGameStatus(0, ("A" + std::to_string(i)).c_str()));
  EXPECT_EQ(7, c->PendingSendFrames());
  EXPECT_EQ(1, OrbsysSendGameStatus(0, "B"));  // dropped, still reported done
  EXPECT_EQ(7, c->PendingSendFrames());
  sim_->SetReading(true);
  std::vector<std::string> statusTexts;
  auto until = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < until) {
    statusTexts.clear();
    for (const auto& f : sim_->Frames())
      if (f.code == 4 && f.payload.size() > 4) statusTexts.push_back(reinterpret_cast<const char*>(&f.payload[4]));
    if (statusTexts.size() >= static_cast<size_t>(accepted)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Leaves time for "B" to turn up in case it was queued after all. The comparison then requires
  // exactly the accepted texts in their order.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<std::string> want;
  for (int i = 0; i < accepted; ++i) want.push_back("A" + std::to_string(i));
  EXPECT_EQ(want, statusTexts);
  EXPECT_GT(sim_->FrameCount(), before);
}

// The first callback is held for 200 ms while 30 replies come in. The reader has to wait for the
// dispatcher instead of dropping what does not fit, so all 30 callbacks must follow once the hold
// ends.
TEST_F(ClientTest, SlowCallbackHoldsTheReaderBackWithoutLosingReplies) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  recorder().clear();
  std::atomic<bool> hold{true};
  recorder().inside = [&](int) {
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const int total = 30;
  for (int i = 0; i < total; ++i) sim_->Inject(SCOMMAND_INCOME_STATUS_REPLY, {uint8_t(i), 0, 0, 0, 0, 0, 0, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  hold = false;
  ASSERT_TRUE(recorder().waitCount(total, testsupport::kHangMs));
  EXPECT_EQ(std::vector<int>(total, 38), recorder().snapshot());
}

TEST_F(ClientTest, ADroppedLinkIsReportedOnceAfterTheRepliesSentBeforeIt) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  std::atomic<int> code{0};
  std::atomic<bool> hold{true};
  recorder().inside = [&](int kind) {
    // Stops the dispatcher inside the first reply's callback until the test has seen the
    // connection close. Without this, both replies could be delivered before the break is noticed,
    // and the order would not be tested.
    if (kind == 4) code = OrbsysGetNetworkErrorCode();
    while (kind == 38 && hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // The callbacks of the opening are already recorded; everything from this position on belongs to
  // the break.
  size_t seen = recorder().snapshot().size();
  // Two replies sent just before the close: the second is still in the ring
  // (the first one's callback holds the dispatcher) when the break is seen.
  size_t sent = sim_->SentCount();
  sim_->Inject(SCOMMAND_INCOME_STATUS_REPLY, {1, 0, 0, 0, 2, 0, 0, 0});
  sim_->Inject(SCOMMAND_INCOME_STATUS_REPLY, {3, 0, 0, 0, 4, 0, 0, 0});
  // One deadline of two seconds serves both waiting loops, the one for the replies to be sent and
  // the one for the link to close.
  auto until = Clock::now() + std::chrono::seconds(2);
  while (sim_->SentCount() < sent + 2 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sim_->DropConnection();
  while (sim_->Connected() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  hold = false;
  ASSERT_TRUE(recorder().waitFor(4, testsupport::kHangMs));
  std::vector<int> kinds = recorder().snapshot();
  // The break is queued behind the replies that came before it and is reported a single time, as
  // callback 4.
  EXPECT_EQ((std::vector<int>{38, 38, 4}), std::vector<int>(kinds.begin() + long(seen), kinds.end()));
  EXPECT_EQ(0x20000009, code.load());
  EXPECT_EQ(0, OrbsysClient::Instance()->Certified());
  // After the break these requests still answer 1, although no frame goes out. The return value
  // therefore does not tell the caller whether the link is up; callback 4 does.
  EXPECT_EQ(1, OrbsysSendGameStatus(1, nullptr));
  EXPECT_EQ(1, OrbsysRequestServiceVersion());
  EXPECT_EQ(1, OrbsysRequestCardSelect(kCard, 259, "x"));
  EXPECT_EQ(1, OrbsysRequestCardSelect(kCard, 259, "x"));  // dropped, so no card request awaits a reply
  // Gives a second report, or a reply to the dropped requests, time to appear before the callbacks
  // are counted again.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(seen + 3, recorder().snapshot().size());
  EXPECT_EQ(1, sim_->Connections());  // the library itself never reopens the pipe
}

TEST_F(ClientTest, MessagesUpToTheFrameLimitPassAndLargerOnesAreRefusedWithTheLinkUp) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  // Far larger than a socket buffer.
  std::vector<uint8_t> settings(300000);
  // The pattern repeats only after 256 bytes, so a piece that is lost, doubled or out of place
  // shows up in the comparison below.
  for (size_t i = 0; i < settings.size(); ++i) settings[i] = uint8_t(i * 13);
  EXPECT_EQ(1, OrbsysUploadConfig(int(settings.size()), settings.data()));
  // The largest data that still fits into one message. One byte more is refused with 0 and
  // callback 255.
  const size_t limit = orbsys::kMaxMessage - orbsys::kHeaderSize - 8;  // frame header, data kind and length
  std::vector<uint8_t> largest(limit, 0x5A), tooLarge(limit + 1, 0x5B);
  EXPECT_EQ(1, OrbsysUploadConfig(int(largest.size()), largest.data()));
  size_t before = recorder().snapshot().size();
  EXPECT_EQ(0, OrbsysUploadConfig(int(tooLarge.size()), tooLarge.data()));
  // Taken without waiting: the callback for the refusal must have come before the call returned.
  std::vector<int> kinds = recorder().snapshot();
  // The refusal is reported at once (upload replies may come in between).
  EXPECT_EQ(1, std::count(kinds.begin() + long(before), kinds.end(), 255));
  // Shows that the refusal did not harm the link. Its reply also comes after both uploads have
  // arrived, so the frames can be compared without a further wait.
  EXPECT_EQ(1, OrbsysRequestServiceVersion());
  ASSERT_TRUE(recorder().waitFor(14, testsupport::kHangMs));
  std::vector<svcsim::Frame> frames = sim_->Frames();
  std::vector<size_t> uploads;
  for (const svcsim::Frame& f : frames)
    if (f.code == LCOMMAND_UPLOAD_CONFIG_REQUEST) uploads.push_back(f.payload.size());
  // The refused upload must be missing from the list. Each payload is 8 bytes longer than its
  // data, for the data kind and the length.
  EXPECT_EQ((std::vector<size_t>{settings.size() + 8, largest.size() + 8}), uploads);
  for (const svcsim::Frame& f : frames)
    if (f.code == LCOMMAND_UPLOAD_CONFIG_REQUEST && f.payload.size() == settings.size() + 8) {
      EXPECT_TRUE(std::equal(settings.begin(), settings.end(), f.payload.begin() + 8));
    }
  EXPECT_TRUE(OrbsysClient::Instance()->Connected());
  EXPECT_EQ(1, sim_->Connections());
}

TEST_F(ClientTest, ShutdownJoinsWhileRepliesAreWithheld) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  sim_->SetAction(LCOMMAND_SERVICE_VERSION_REQUEST, svcsim::Action::Withhold);
  // The service now neither reads nor replies, and 40 requests are issued on top of that.
  // OrbsysEnd still has to be back within half a second, so it must not wait for replies or for a
  // blocked writer.
  sim_->SetReading(false);
  for (int i = 0; i < 40; ++i) OrbsysRequestServiceVersion();
  auto t0 = Clock::now();
  OrbsysEnd();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
  // After the end a request answers -1, unlike the 1 it gives when only the link is down.
  EXPECT_EQ(-1, OrbsysRequestServiceVersion());
  EXPECT_EQ(nullptr, OrbsysGetLibraryVersion());
}

TEST_F(ClientTest, ClosingRequestReachesTheService) {
  startBoth(false);
  ASSERT_TRUE(recorder().waitFor(28, testsupport::kHangMs));
  size_t before = sim_->FrameCount();
  OrbsysEnd();
  ASSERT_TRUE(sim_->WaitForFrames(before + 1, testsupport::kHangMs)) << ::testing::PrintToString(logLines());
  // This 255 is the code of the closing frame the client sends; the callback 255 elsewhere is a
  // system error.
  EXPECT_EQ(255u, sim_->Frames().back().code);
}

TEST(ClientStart, WithoutServiceInitFailsAtOnceWithOneSystemErrorCallback) {
  recorder().clear();
  std::string path = nettest::freshSocketPath();
  std::string text;
  recorder().inside = [&](int kind) {
    // The text has to be fetched inside the callback, because the instance is gone once OrbsysInit
    // has failed.
    if (kind == 255 && OrbsysClient::Instance()) text = OrbsysClient::Instance()->SystemErrorText();
  };
  auto t0 = Clock::now();
  EXPECT_EQ(-1, OrbsysInit(nettest::recordingCallback));
  // The failure must come at once, without waiting for a service to appear.
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(300));
  EXPECT_EQ(std::vector<int>{255}, recorder().snapshot());
  EXPECT_EQ(std::strerror(ENOENT), text);
  EXPECT_EQ(nullptr, OrbsysClient::Instance());
  EXPECT_EQ(-1, OrbsysSendGameStatus(0, nullptr));
  EXPECT_STREQ("----", OrbsysGetNetworkErrorText());
  recorder().clear();
  // A null callback is refused as well, and again no instance is left behind.
  EXPECT_EQ(-1, OrbsysInit(nullptr));
  EXPECT_EQ(nullptr, OrbsysClient::Instance());
  // Removes the directory that was to hold the socket, which is the path up to its last slash.
  // rmdir deletes it only if it is empty.
  rmdir(path.substr(0, path.find_last_of('/')).c_str());
}

}  // namespace
