// A message manager against an in-process service simulator on a private
// socket; time is the test's own (Tick is called by hand).
#pragma once
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/net/orbsys_message_manager.h"
#include "sim/svcsim/simulator.h"
#include "tests/support/wait.h"

using testsupport::kHangMs;

template <typename F>
bool waitUntil(F pred) { return testsupport::waitFor(pred); }

inline std::vector<uint32_t> codes(svcsim::Simulator& s) {
  std::vector<uint32_t> c;
  for (const auto& f : s.Frames()) c.push_back(f.code);
  return c;
}

// A derived test picks the menu or normal variant through the constructor flag. SetUp installs the
// socket path and link settings before the test body first calls GetInstance; the simulator starts
// only when a test calls startSim.
class ServiceFixture : public ::testing::Test {
 protected:
  explicit ServiceFixture(bool operatorMenu = false) : operatorMenu_(operatorMenu) {}
  void SetUp() override {
    char tmpl[] = "/tmp/strivalon-mgr-XXXXXX";
    // mkdtemp overwrites the X's in place, so the template has to be a writable array, not a
    // string literal.
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/orbsys_games";
    setenv("STRIVALON_SERVICE_SOCKET", path_.c_str(), 1);
    OrbsysLinkSettings s;
    s.ticker = false;
    s.operatorMenu = operatorMenu_;
    OrbsysMessageManager::SetLinkSettings(s);
  }
  void TearDown() override {
    // The manager goes first, while the simulator it talks to still runs; default settings then
    // replace this test's.
    OrbsysMessageManager::DeleteInstance();
    OrbsysMessageManager::SetLinkSettings(OrbsysLinkSettings());
    if (sim_) sim_->Stop();
    sim_.reset();
    // rmdir removes only an empty directory, so the socket file has to go first.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  void startSim(bool autoCertify = true) {
    svcsim::Options o;
    o.socketPath = path_;
    o.autoCertify = autoCertify;
    o.log = [](const std::string&) {};
    sim_.reset(new svcsim::Simulator(o));
    ASSERT_EQ(0, sim_->Start());
  }

  bool operatorMenu_;
  std::string dir_, path_;
  std::unique_ptr<svcsim::Simulator> sim_;
  OrbsysMessageManager* mgr_ = nullptr;
};
