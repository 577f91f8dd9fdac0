// The simulator program run as a child process with a script.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "arcade/net/orbsys.h"
#include "sim/svcsim/simulator.h"

namespace {

std::mutex g_lock;
std::vector<int> g_kinds;
std::string g_minutes;

int callback(int, int kind, int) {
  std::lock_guard<std::mutex> g(g_lock);
  g_kinds.push_back(kind);
  if (kind == 19) g_minutes = OrbsysGetMaintenanceMinutes();
  return 1;
}

TEST(SvcsimProgram, RunsItsScriptAndKeepsSecretsOutOfItsLog) {
  char tmpl[] = "/tmp/strivalon-svcsim-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string sock = dir + "/svc", script = dir + "/script", log = dir + "/log";
  std::ofstream(script) << "# test\nat 150 inject 260 5\nat 200 bad7\nat 250 inject 257 0x20000001\nat 400 drop\n";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/svcsim";
    execl(bin.c_str(), bin.c_str(), "--socket", sock.c_str(), "--script", script.c_str(), (char*)nullptr);
    _exit(127);
  }
  struct stat st;
  for (int i = 0; i < 200 && stat(sock.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  setenv("STRIVALON_SERVICE_SOCKET", sock.c_str(), 1);
  ASSERT_EQ(1, OrbsysInit(callback));
  EXPECT_EQ(1, OrbsysRequestCardSelect("0000111122223333", 259, "<root><data/></root>"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  {
    std::lock_guard<std::mutex> g(g_lock);
    // The last 4 is the link-down notice of the drop.
    EXPECT_EQ((std::vector<int>{25, 28, 1, 3, 7, 19, 4, 4}), g_kinds);
    EXPECT_EQ("5", g_minutes);
  }
  OrbsysEnd();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, text.find("recv 9 CARD_SELECT_REQUEST"));
  EXPECT_NE(std::string::npos, text.find("************3333"));
  EXPECT_EQ(std::string::npos, text.find("0000111122223333"));
  EXPECT_EQ(std::string::npos, text.find("TICKET"));
  EXPECT_NE(std::string::npos, text.find("connection closed"));
  unlink(script.c_str());
  unlink(log.c_str());
  rmdir(dir.c_str());
}

TEST(SvcsimScript, BadLinesAreReported) {
  svcsim::Options o;
  o.log = [](const std::string&) {};
  svcsim::Simulator sim(o);
  std::string error;
  EXPECT_TRUE(sim.LoadScript("withhold 24\ndelay 21 100\nat 5 inject 264\nserver-info card_id=X\n", &error));
  const char* bad[] = {"frobnicate", "withhold", "delay 21", "at 5 inject 300", "at x drop", "at 5 explode"};
  for (const char* line : bad) EXPECT_FALSE(sim.LoadScript(line, &error)) << line;
  EXPECT_EQ("line 1: unknown action 'explode'", error);
}

}  // namespace
