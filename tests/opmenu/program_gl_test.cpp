// The operator-menu program run as the game runs it: it waits for the cabinet
// I/O without a window, one copy runs at a time, a scene asking for -1 fades
// out and ends the program with 0, its frames come at 60 a second, and the
// network service sees the boot requests only after certification; the
// game's launch starts it. (One program: only one menu window at a time.)
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include "arcade/frontend/testmode_launch.h"
#include "arcade/net/orbsys_protocol.h"
#include "x_windows.h"
#include "sim/svcsim/simulator.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;
// Waits that only catch hangs: a loaded machine may take long to start a program.
constexpr int kHang = 60000;

using testsupport::readFile;
template <typename F>
bool waitUntil(F pred, int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

using Child = testsupport::Child;

// Times of the frames a test-scene program printed.
std::vector<long long> frameTimes(const std::string& out) {
  std::vector<long long> t;
  std::istringstream in(out);
  std::string word;
  long long ms;
  int state;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    if (l >> word >> ms >> state && word == "frame") t.push_back(ms);
  }
  return t;
}

std::string valueOf(const std::string& out, const std::string& key) {
  size_t at = out.find(key);
  if (at == std::string::npos) return "";
  size_t end = out.find('\n', at);
  return out.substr(at + key.size(), end - at - key.size());
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    char tmpl[] = "/tmp/strivalon-opmenu-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("STRIVALON_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    setenv("STRIVALON_DATA_DIR", (dir_ + "/data").c_str(), 1);
    setenv("STRIVALON_SERVICE_SOCKET", (dir_ + "/orbsys_games").c_str(), 1);
    mkdir((dir_ + "/data").c_str(), 0700);
    unsetenv("STRIVALON_ZELBAIO");
    unsetenv("STRIVALON_COM2");
    unsetenv("STRIVALON_CABINET");
  }
  void TearDown() override {
    if (dir_.empty()) return;
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  static std::string menu() { return STRIVALON_BINARY_DIR "/game/testmode/VnQTestModeOrbitaR"; }
  static std::string scene() { return STRIVALON_BINARY_DIR "/tests/opmenu_testscene"; }
  static std::string bin(const char* name) { return std::string(STRIVALON_BINARY_DIR "/bin/") + name; }
  std::string dir_;
};

TEST_F(ProgramTest, WithoutCabinetIOThereIsNoWindowUntilTheBoardIsUp) {
  Child jvs({bin("jvssim")}, dir_, "jvssim");
  ASSERT_TRUE(waitUntil([&] { return jvs.out().find("STRIVALON_COM2_LINES=") != std::string::npos; }, kHang));
  setenv("STRIVALON_COM2", valueOf(jvs.out(), "STRIVALON_COM2=").c_str(), 1);
  setenv("STRIVALON_COM2_LINES", valueOf(jvs.out(), "STRIVALON_COM2_LINES=").c_str(), 1);
  const std::string board = "opmenu" + std::to_string(getpid());
  setenv("STRIVALON_ZELBAIO", ("shm:" + board).c_str(), 1);

  Child m({menu()}, dir_, "menu");
  ASSERT_TRUE(waitUntil([&] { return m.err().find("waiting for the cabinet I/O") != std::string::npos; }, kHang));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(m.running());
  EXPECT_FALSE(windowShown("VnQTestMode", m.pid()));

  Child reg({bin("regsim"), "--name", board}, dir_, "regsim");
  EXPECT_TRUE(waitUntil([&] { return windowShown("VnQTestMode", m.pid()); }, kHang)) << m.err();
  // An interrupt closes the window; the program ends normally.
  m.signal(SIGTERM);
  EXPECT_EQ(0, m.wait(kHang)) << m.err();
  reg.write("quit\n");
  EXPECT_EQ(0, reg.wait(kHang));
  jvs.signal(SIGINT);
  jvs.wait(kHang);
  unsetenv("STRIVALON_COM2");
  unsetenv("STRIVALON_COM2_LINES");
  unsetenv("STRIVALON_ZELBAIO");
}

TEST_F(ProgramTest, ASceneAskingForMinusOneEndsTheProgramWithZeroAtSixtyFramesASecond) {
  // 1 + 32 fade-in frames, 360 updates, 32 fade-out frames: about 7 s.
  Child p({scene(), "360"}, dir_, "scene");
  ASSERT_EQ(0, p.wait(kHang)) << p.err();
  const std::string out = p.out();
  EXPECT_NE(std::string::npos, out.find("exit")) << out;
  std::vector<long long> t = frameTimes(out);
  ASSERT_EQ(32u + 360 + 32 + 1, t.size());
  // Never faster than 60 a second. A busy machine holds frames up, so the
  // pace itself is checked under a simulated clock (the device's deadlines);
  // here its best second shows it is not a half-rate one.
  size_t n = 0;
  for (long long x : t) n += x - t.front() < 5000;
  EXPECT_LE(n, 305u);
  size_t best = 0;
  for (size_t i = 0, j = 0; i < t.size(); ++i) {
    while (t[i] - t[j] >= 1000) ++j;
    best = std::max(best, i - j + 1);
  }
  EXPECT_GE(best, 45u);
}

TEST_F(ProgramTest, ASecondCopyWaitsForTheFirstToEnd) {
  // Long enough that the second starts while the first runs, also on a loaded machine.
  Child a({scene(), "300"}, dir_, "a");
  ASSERT_TRUE(waitUntil([&] { return !frameTimes(a.out()).empty(); }, kHang)) << a.err();
  Child b({scene(), "10"}, dir_, "b");
  ASSERT_TRUE(waitUntil([&] { return b.err().find("another copy is running") != std::string::npos; }, kHang));
  EXPECT_TRUE(frameTimes(b.out()).empty());
  ASSERT_EQ(0, a.wait(kHang)) << a.err();
  ASSERT_EQ(0, b.wait(kHang)) << b.err();
  std::vector<long long> ta = frameTimes(a.out()), tb = frameTimes(b.out());
  ASSERT_FALSE(ta.empty());
  ASSERT_FALSE(tb.empty());
  EXPECT_GT(tb.front(), ta.back());
}

TEST_F(ProgramTest, TheServiceSeesTheBootRequestsOnlyAfterCertification) {
  svcsim::Options o;
  o.socketPath = dir_ + "/orbsys_games";
  o.autoCertify = false;
  o.log = [](const std::string&) {};
  svcsim::Simulator sim(o);
  ASSERT_EQ(0, sim.Start());
  Child p({scene(), "150"}, dir_, "boot");
  ASSERT_TRUE(sim.WaitForFrames(2, kHang));
  ASSERT_TRUE(waitUntil([&] { return !frameTimes(p.out()).empty(); }, kHang)) << p.err();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto codes = [&] {
    std::vector<uint32_t> c;
    for (const auto& f : sim.Frames()) c.push_back(f.code);
    return c;
  };
  EXPECT_EQ((std::vector<uint32_t>{LCOMMAND_CLIENT_START, LCOMMAND_CONNECT_REQUEST}), codes());
  sim.InjectCertInit();
  ASSERT_TRUE(sim.WaitForFrames(5, kHang));
  EXPECT_EQ((std::vector<uint32_t>{LCOMMAND_CLIENT_START, LCOMMAND_CONNECT_REQUEST, LCOMMAND_SERVICE_VERSION_REQUEST,
                                   LCOMMAND_GLOBALADDR_REQUEST, LCOMMAND_ADAPTER_INFO_REQUEST}),
            codes());
  EXPECT_EQ(0, p.wait(kHang)) << p.err();
  sim.Stop();
}

// Our child running `name`, or 0.
pid_t childNamed(const std::string& name) {
  DIR* d = opendir("/proc");
  if (!d) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(d)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = line.substr(open + 1, close - open - 1);
    int ppid = std::atoi(line.c_str() + close + 4);
    if (ppid == getpid() && name.compare(0, comm.size(), comm) == 0) found = pid;
  }
  closedir(d);
  return found;
}

// The game's test-mode launch finds the program in "testmode/", starts it
// and returns when it has ended.
TEST_F(ProgramTest, TheGamesLaunchStartsTheMenuAndWaitsForIt) {
  char saved[1024];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(STRIVALON_BINARY_DIR "/game"));

  bool shown = false;
  std::thread closer([&] {
    // Once its window is up, the operator ends the menu (an interrupt closes it).
    // Only our child's window counts: other tests' menus share the display.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHang);
    pid_t pid = 0;
    while (std::chrono::steady_clock::now() < until && !(pid = childNamed("VnQTestModeOrbitaR")))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (pid && std::chrono::steady_clock::now() < until && !(shown = windowShown("VnQTestMode", pid)))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pid) kill(pid, SIGTERM);
  });
  TestModeLauncher launcher;
  EXPECT_TRUE(launcher.Launch());
  closer.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(0, chdir(saved));
}

}  // namespace
