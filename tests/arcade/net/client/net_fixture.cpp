/*
 * Runs the client library against a simulator on a socket path made fresh for each test, and
 * records what its callback reports. SetUp clears the recorder and puts the path in the
 * environment, so it has to come before startBoth, which starts the simulator first and then the
 * client. Callbacks append to one process-wide recorder and wake the tests waiting on it.
 */
#include "net_fixture.h"

#include <cstdlib>
#include <unistd.h>

#include "arcade/net/cp932.h"
#include "arcade/net/orbsys.h"

namespace nettest {

std::string freshSocketPath() {
  char tmpl[] = "/tmp/strivalon-net-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  std::string path = std::string(dir ? dir : "/tmp") + "/orbsys_games";
  setenv("STRIVALON_SERVICE_SOCKET", path.c_str(), 1);
  return path;
}

void Recorder::clear() {
  std::lock_guard<std::mutex> g(lock);
  kinds.clear();
  inside = nullptr;
}

bool Recorder::waitFor(int kind, int timeoutMs) {
  std::unique_lock<std::mutex> g(lock);
  return changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    for (int k : kinds)
      if (k == kind) return true;
    return false;
  });
}

bool Recorder::waitCount(size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> g(lock);
  return changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return kinds.size() >= n; });
}

std::vector<int> Recorder::snapshot() {
  std::lock_guard<std::mutex> g(lock);
  return kinds;
}

Recorder& recorder() {
  static Recorder r;
  return r;
}

int recordingCallback(int, int kind, int) {
  Recorder& r = recorder();
  std::function<void(int)> in;
  {
    std::lock_guard<std::mutex> g(r.lock);
    in = r.inside;
  }
  // Runs on a copy and without the lock, so the hook may use the recorder itself. The kind is
  // recorded afterwards, so a test woken by it finds the hook's work finished.
  if (in) in(kind);
  {
    std::lock_guard<std::mutex> g(r.lock);
    r.kinds.push_back(kind);
  }
  r.changed.notify_all();
  return 1;
}

void SimTest::SetUp() {
  recorder().clear();
  path_ = freshSocketPath();
}

void SimTest::TearDown() {
  OrbsysEnd();
  if (sim_) sim_->Stop();
  sim_.reset();
  recorder().clear();
  // rmdir removes an empty directory only, so the socket file has to go first.
  unlink(path_.c_str());
  std::string dir = path_.substr(0, path_.find_last_of('/'));
  rmdir(dir.c_str());
}

void SimTest::startBoth(bool autoCertify) {
  svcsim::Options o;
  o.socketPath = path_;
  o.autoCertify = autoCertify;
  o.log = [this](const std::string& line) {
    std::lock_guard<std::mutex> g(logLock_);
    log_.push_back(line);
  };
  sim_.reset(new svcsim::Simulator(o));
  ASSERT_EQ(0, sim_->Start());
  ASSERT_EQ(1, OrbsysInit(recordingCallback));
  ASSERT_TRUE(sim_->WaitForClient(2000));
}

std::vector<std::string> SimTest::logLines() {
  std::lock_guard<std::mutex> g(logLock_);
  return log_;
}

std::string cp932(const char* utf8) {
  std::string out;
  orbsys::Utf8ToCp932(utf8, out);
  return out;
}

}  // namespace nettest
