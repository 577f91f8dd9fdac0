// The simulated service behind the real client and manager, certified, with
// time-outs driven by hand (Tick); card ids of the requests as they arrived.
#pragma once
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/frontend/card_message.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "sim/svcsim/simulator.h"
#include "tests/support/wait.h"

namespace nettest {

using Clock = std::chrono::steady_clock;
constexpr char kCard[] = "0123456789ABCDEF";

inline bool waitUntil(const std::function<bool()>& pred) { return testsupport::waitFor(pred); }

// Card-select request numbers and the other card, status and ranking requests, in arrival order.
inline std::vector<std::string> cardRequests(svcsim::Simulator& s) {
  // Walks every frame since the simulator started, not just those after base_; codes not listed
  // here are skipped.
  std::vector<std::string> out;
  for (const auto& f : s.Frames()) {
    // The number is read low byte first: bytes 5 and 1 give 5 | 1 << 8 = 261. The size test comes
    // first so that a short payload is never indexed; such a frame adds nothing to the list.
    if (f.code == LCOMMAND_CARD_SELECT_REQUEST && f.payload.size() >= 20)
      out.push_back(std::to_string(f.payload[16] | f.payload[17] << 8));
    else if (f.code == LCOMMAND_CARD_INSERT_REQUEST) out.push_back("insert");
    else if (f.code == LCOMMAND_CARD_UPDATE_REQUEST && f.payload.size() >= 28)
      out.push_back("update" + std::to_string(f.payload[24] | f.payload[25] << 8));
    else if (f.code == LCOMMAND_CARD_REISSUE_TEST_REQUEST) out.push_back("reissue-test");
    else if (f.code == LCOMMAND_CARD_REISSUE_REQUEST) out.push_back("reissue");
    else if (f.code == LCOMMAND_INCOME_END_REQUEST) out.push_back("income-end");
    else if (f.code == LCOMMAND_GAME_END_REQUEST) out.push_back("game-end");
    else if (f.code == LCOMMAND_RANKING_DATA_REQUEST) out.push_back("ranking");
  }
  return out;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/strivalon-netsvc-XXXXXX";
    // mkdtemp fills in the X's in the local array and returns that same array, so dir_ must hold a
    // copy.
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/orbsys_games";
    // The environment and the link settings are in place before GetInstance, and the simulator is
    // started before it too, so the manager finds its peer listening.
    setenv("STRIVALON_SERVICE_SOCKET", path_.c_str(), 1);
    setenv("STRIVALON_DATA_DIR", dir_.c_str(), 1);
    OrbsysLinkSettings s;
    s.ticker = false;
    OrbsysMessageManager::SetLinkSettings(s);
    OrbsysCardMessage::InstallUnlockHook();
    svcsim::Options o;
    o.socketPath = path_;
    o.log = [](const std::string&) {};
    sim_.reset(new svcsim::Simulator(o));
    ASSERT_EQ(0, sim_->Start());
    mgr_ = OrbsysMessageManager::GetInstance();
    OrbsysMessageManager::PostInit();
    // Waiting for an empty queue as well as certification keeps start-up requests from still being
    // queued when the test body begins. base_ then marks how many frames start-up took.
    ASSERT_TRUE(waitUntil([&] { return mgr_->GetState() == OrbsysMessageManager::kCertified && mgr_->IsQueueEmpty(); }));
    base_ = sim_->FrameCount();
  }
  void TearDown() override {
    // The manager goes while its service still runs; the settings and hook are reset afterwards so
    // that the next test starts from defaults.
    OrbsysMessageManager::DeleteInstance();
    OrbsysMessageManager::SetLinkSettings(OrbsysLinkSettings());
    OrbsysMessageManager::SetCardUnlockHook(nullptr);
    // gtest runs TearDown even when an assertion in SetUp failed, so the simulator may not have
    // been created.
    if (sim_) sim_->Stop();
    sim_.reset();
    // rmdir removes only an empty directory, so the socket file has to go first.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  // A refused script fails the test with the simulator's message; the result also lets the caller
  // stop early.
  bool script(const std::string& text) {
    std::string error;
    bool ok = sim_->LoadScript(text, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  std::vector<std::string> requests() { return cardRequests(*sim_); }

  std::string dir_, path_;
  std::unique_ptr<svcsim::Simulator> sim_;
  OrbsysMessageManager* mgr_ = nullptr;
  size_t base_ = 0;
};

}  // namespace nettest
