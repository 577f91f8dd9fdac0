// The simulator program run as a child process with a script.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/net/orbsys.h"
#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_protocol.h"
#include "platform/pipe/local_socket.h"
#include "sim/svcsim/simulator.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace {

std::mutex g_lock;
std::vector<int> g_kinds;
std::string g_minutes;
bool g_linkDown = false;

int callback(int, int kind, int) {
  std::lock_guard<std::mutex> g(g_lock);
  g_kinds.push_back(kind);
  if (kind == 19) g_minutes = OrbsysGetMaintenanceMinutes();
  if (kind == 4 && OrbsysGetNetworkErrorCode() == OrbsysClient::kLinkDownError) g_linkDown = true;
  return 1;
}

// The kinds of `all` that are among `keep`, in their order.
std::vector<int> only(const std::vector<int>& all, std::initializer_list<int> keep) {
  std::vector<int> out;
  for (int k : all)
    if (std::find(keep.begin(), keep.end(), k) != keep.end()) out.push_back(k);
  return out;
}

TEST(SvcsimProgram, RunsItsScriptAndKeepsSecretsOutOfItsLog) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_kinds.clear();
    g_minutes.clear();
    g_linkDown = false;
  }
  char tmpl[] = "/tmp/strivalon-svcsim-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  const std::string sock = dir + "/svc", script = dir + "/script";
  // The script's times wait for the card request, so a client held up past
  // the drop still gets its replies first.
  testsupport::writeFile(script, "# test\nhold 9\nat 150 inject 260 5\nat 200 bad7\nat 250 inject 257 0x20000001\nat 400 drop\n");
  // Killed and reaped on every way out of the test.
  testsupport::Child sim({std::string(STRIVALON_BINARY_DIR) + "/bin/svcsim", "--socket", sock, "--script", script},
                         dir, "svcsim");
  ASSERT_GT(sim.pid(), 0);
  struct stat st;
  ASSERT_TRUE(testsupport::waitFor([&] { return stat(sock.c_str(), &st) == 0 || !sim.running(); }));
  ASSERT_TRUE(sim.running()) << sim.err();
  setenv("STRIVALON_SERVICE_SOCKET", sock.c_str(), 1);
  ASSERT_EQ(1, OrbsysInit(callback));
  EXPECT_EQ(1, OrbsysRequestCardSelect("0000111122223333", 259, "<root><data/></root>"));
  // Up to the link-down notice of the drop, the last thing the script gives.
  EXPECT_TRUE(testsupport::waitFor([] {
    std::lock_guard<std::mutex> g(g_lock);
    return g_linkDown;
  }));
  OrbsysEnd();
  sim.signal(SIGTERM);
  EXPECT_EQ(0, sim.wait(testsupport::kHangBudget.count() * 1000));
  const std::string text = sim.err();
  {
    std::lock_guard<std::mutex> g(g_lock);
    // The replies follow the requests, the scripted notices their times; the
    // last 4 is the link-down notice of the drop.
    EXPECT_EQ((std::vector<int>{25, 28, 1, 3, 7}), only(g_kinds, {25, 28, 1, 3, 7})) << text;
    EXPECT_EQ((std::vector<int>{19, 4, 4}), only(g_kinds, {19, 4})) << text;
    EXPECT_EQ(8u, g_kinds.size());
    EXPECT_EQ(4, g_kinds.empty() ? 0 : g_kinds.back());
    EXPECT_EQ("5", g_minutes);
  }
  EXPECT_NE(std::string::npos, text.find("recv 9 CARD_SELECT_REQUEST")) << text;
  EXPECT_NE(std::string::npos, text.find("************3333"));
  EXPECT_EQ(std::string::npos, text.find("0000111122223333"));
  EXPECT_EQ(std::string::npos, text.find("TICKET"));
  EXPECT_NE(std::string::npos, text.find("connection closed")) << text;
  for (const char* f : {"/script", "/svcsim.out", "/svcsim.err"}) unlink((dir + f).c_str());
  rmdir(dir.c_str());
}

TEST(SvcsimScript, BadLinesAreReported) {
  svcsim::Options o;
  o.log = [](const std::string&) {};
  svcsim::Simulator sim(o);
  std::string error;
  EXPECT_TRUE(sim.LoadScript("withhold 24\ndelay 21 100\nat 5 inject 264\nserver-info card_id=X\n", &error));
  const char* bad[] = {"frobnicate", "withhold", "delay 21", "hold", "hold x", "at 5 inject 300", "at x drop", "at 5 explode"};
  for (const char* line : bad) EXPECT_FALSE(sim.LoadScript(line, &error)) << line;
  EXPECT_EQ("line 1: unknown action 'explode'", error);
}

// The codes of the frames that come until the connection ends; `end` says
// how it ended (0: closed by the simulator).
std::vector<uint32_t> codesUntilEnd(int fd, platform::pipe::MessageReader& in, long& end) {
  std::vector<uint32_t> codes;
  std::vector<uint8_t> msg;
  end = -EAGAIN;
  EXPECT_TRUE(testsupport::waitFor([&] {
    while ((end = in.receive(fd, msg)) > 0)
      if (msg.size() >= 4) codes.push_back(orbsys::getU32(msg.data()));
    return end != -EAGAIN;
  }));
  return codes;
}

TEST(SvcsimScript, ANoticeDueWithADropGoesOutBeforeIt) {
  char tmpl[] = "/tmp/strivalon-svcsim-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  svcsim::Options o;
  o.socketPath = std::string(tmpl) + "/svc";
  o.log = [](const std::string&) {};
  svcsim::Simulator sim(o);
  std::string error;
  // Both fall due in the same pass, as they do for a simulator running late.
  ASSERT_TRUE(sim.LoadScript("at 20 inject 257\nat 20 drop\n", &error)) << error;
  ASSERT_EQ(0, sim.Start());
  int fd = platform::pipe::connectTo(o.socketPath, 0);
  ASSERT_GE(fd, 0);
  platform::pipe::MessageReader in(orbsys::kMaxMessage);
  long n = -EAGAIN;
  const std::vector<uint32_t> codes = codesUntilEnd(fd, in, n);
  EXPECT_EQ(0, n);  // closed by the drop
  EXPECT_EQ(std::vector<uint32_t>{257}, codes);
  close(fd);
  sim.Stop();
  rmdir(tmpl);
}

// A held script waits for its request: a client late to send it finds the
// connection as it was, then gets the notice and the drop after its request.
TEST(SvcsimScript, AHeldScriptWaitsForItsRequest) {
  char tmpl[] = "/tmp/strivalon-svcsim-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  svcsim::Options o;
  o.socketPath = std::string(tmpl) + "/svc";
  o.log = [](const std::string&) {};
  o.autoCertify = false;
  svcsim::Simulator sim(o);
  std::string error;
  ASSERT_TRUE(sim.LoadScript("hold 77\nat 0 inject 257\nat 0 drop\n", &error)) << error;
  ASSERT_EQ(0, sim.Start());
  int fd = platform::pipe::connectTo(o.socketPath, 0);
  ASSERT_GE(fd, 0);
  platform::pipe::MessageReader in(orbsys::kMaxMessage);
  std::vector<uint8_t> msg;
  usleep(100000);  // the events' time long past
  EXPECT_EQ(-EAGAIN, in.receive(fd, msg));
  platform::pipe::MessageWriter out(orbsys::kMaxMessage);
  const std::vector<uint8_t> request = orbsys::makeFrame(77, nullptr, 0);
  ASSERT_EQ(0, out.send(fd, request.data(), request.size()));
  ASSERT_TRUE(testsupport::waitFor([&] { return !out.busy() || out.flush(fd) != -EAGAIN; }));
  long n = -EAGAIN;
  const std::vector<uint32_t> codes = codesUntilEnd(fd, in, n);
  EXPECT_EQ(0, n);
  EXPECT_EQ(std::vector<uint32_t>{257}, codes);
  close(fd);
  sim.Stop();
  rmdir(tmpl);
}

}  // namespace
