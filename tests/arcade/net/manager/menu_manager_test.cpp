// The operator menu's variant of the message manager against the simulator:
// the boot requests wait for certification, a reconnect sends disconnect then
// connect and its init message completes only on the connect reply, and the
// menu's form of the settings upload refuses the reserved data kinds.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "sim/svcsim/simulator.h"
#include "tests/arcade/net/manager/service_fixture.h"

namespace {

class MenuManagerTest : public ServiceFixture {
 protected:
  MenuManagerTest() : ServiceFixture(true) {}
  // The start of the menu's main function.
  void boot() {
    mgr_ = OrbsysMessageManager::GetInstance();
    OrbsysMessageManager::PostInit();
    mgr_->PostStatusRequests();
  }
  std::vector<uint32_t> codes() { return ::codes(*sim_); }
};

TEST_F(MenuManagerTest, BootRequestsGoOutOnlyAfterCertification) {
  startSim(false);
  boot();
  ASSERT_TRUE(sim_->WaitForFrames(2, kHangMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), codes());
  EXPECT_EQ(OrbsysMessageManager::kConnecting, mgr_->GetState());
  EXPECT_EQ(4u, mgr_->QueueSize());

  sim_->InjectCertInit();
  ASSERT_TRUE(waitUntil([&] { return sim_->FrameCount() == 5 && mgr_->IsQueueEmpty(); }));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23}), codes());
  EXPECT_EQ(OrbsysMessageManager::kCertified, mgr_->GetState());
  // No card unlock and no card id in the menu.
  EXPECT_EQ("", mgr_->GetCardId());
}

TEST_F(MenuManagerTest, ReconnectWaitsForTheConnectReply) {
  startSim(true);
  boot();
  ASSERT_TRUE(waitUntil([&] { return sim_->FrameCount() == 5 && mgr_->IsQueueEmpty(); }));

  // The connect reply is held back; certification alone does not complete the restart.
  sim_->SetAction(LCOMMAND_CONNECT_REQUEST, svcsim::Action::Withhold);
  mgr_->Reconnect();
  EXPECT_EQ(28, mgr_->GetKindAtHead());
  ASSERT_TRUE(sim_->WaitForFrames(7, kHangMs));
  ASSERT_TRUE(waitUntil([&] { return mgr_->GetState() == OrbsysMessageManager::kCertified; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23, 3, 2}), codes());
  EXPECT_EQ(28, mgr_->GetKindAtHead());
  EXPECT_EQ(4u, mgr_->QueueSize());

  sim_->Release(LCOMMAND_CONNECT_REQUEST);
  ASSERT_TRUE(waitUntil([&] { return sim_->FrameCount() == 10 && mgr_->IsQueueEmpty(); }));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 24, 21, 23, 3, 2, 24, 21, 23}), codes());
}

TEST_F(MenuManagerTest, ARestartWithoutAnyReplyFailsAfterTheTimeOut) {
  startSim(false);
  boot();
  ASSERT_TRUE(sim_->WaitForFrames(2, kHangMs));
  sim_->InjectCertInit();
  ASSERT_TRUE(waitUntil([&] { return sim_->FrameCount() == 5 && mgr_->IsQueueEmpty(); }));
  // Neither the connect reply nor a certification comes.
  sim_->SetAction(LCOMMAND_CONNECT_REQUEST, svcsim::Action::Withhold);
  mgr_->Reconnect();
  ASSERT_TRUE(sim_->WaitForFrames(7, kHangMs));
  EXPECT_EQ(OrbsysMessageManager::kConnecting, mgr_->GetState());
  const uint32_t t0 = 1000000, timeout = OrbsysMessageManager::LinkSettings().replyTimeoutMs;
  mgr_->Tick(t0);
  mgr_->Tick(t0 + timeout - 1);
  EXPECT_EQ(28, mgr_->GetKindAtHead());
  mgr_->Tick(t0 + timeout);
  // The restart failed; the status requests behind it go out.
  EXPECT_EQ(OrbsysMessageManager::kFailed, mgr_->GetState());
  ASSERT_TRUE(sim_->WaitForFrames(8, kHangMs));
  EXPECT_EQ(LCOMMAND_SERVICE_VERSION_REQUEST, sim_->Frames()[7].code);
}

TEST_F(MenuManagerTest, ReconnectWithoutTheLibraryFailsAtOnce) {
  mgr_ = OrbsysMessageManager::GetInstance();
  mgr_->Reconnect();
  EXPECT_EQ(OrbsysMessageManager::kFailed, mgr_->GetState());
  EXPECT_EQ(28, mgr_->GetKindAtHead());
}

TEST_F(MenuManagerTest, UploadConfigRefusesTheReservedDataKinds) {
  const char data[] = "[GAME SETTING]\n";
  EXPECT_EQ(-1, OrbsysUploadConfig(1, data, 4));  // no client yet
  startSim(true);
  boot();
  ASSERT_TRUE(waitUntil([&] { return mgr_->IsQueueEmpty(); }));
  struct Case {
    int kind;
    const void* data;
    int length;
    int result;
  } cases[] = {
      {2, data, 4, 0}, {99, data, 4, 0}, {-1, data, 4, 0}, {0, nullptr, 4, 0}, {0, data, 0, 0},
      {1, data, 4, 1}, {100, data, 4, 1}, {0, data, 4, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, OrbsysUploadConfig(c.kind, c.data, c.length)) << c.kind;
  // Only the accepted ones reached the service.
  ASSERT_TRUE(sim_->WaitForFrames(8, kHangMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(8u, sim_->FrameCount());
}

}  // namespace
