// Shared test scaffolding: a simulator on a private socket and a recording callback.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/svcsim/simulator.h"

namespace nettest {

// Unique socket path in a fresh temporary directory; set as the client's setting.
std::string freshSocketPath();

// Records every callback; `inside` runs within the callback (records valid).
struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> kinds;
  std::function<void(int kind)> inside;

  void clear();
  bool waitFor(int kind, int timeoutMs);
  bool waitCount(size_t n, int timeoutMs);
  std::vector<int> snapshot();
};

Recorder& recorder();
int recordingCallback(int certified, int kind, int reserved);

// Simulator + client for one test; quiet log kept in memory.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the simulator (options tweaked by `configure`) and the client.
  void startBoth(bool autoCertify = true);
  std::vector<std::string> logLines();

  std::string path_;
  std::unique_ptr<svcsim::Simulator> sim_;
  std::mutex logLock_;
  std::vector<std::string> log_;
};

std::string cp932(const char* utf8);

}  // namespace nettest
