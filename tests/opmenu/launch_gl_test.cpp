// The game's test-mode launch finds the operator-menu program in
// "testmode/", starts it and returns when it has ended.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "arcade/frontend/testmode_launch.h"
#include "x_windows.h"

namespace {

// Our child running `name`, or 0.
pid_t childNamed(const std::string& name) {
  DIR* d = opendir("/proc");
  if (!d) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(d)) {
    // Entries that are not processes, such as "self", convert to 0 and are skipped.
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name sits in parentheses and may contain some itself, hence the first '(' and
    // the last ')'.
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = line.substr(open + 1, close - open - 1);
    // After the ')' come a space, the one-letter state and a space, so the parent's pid starts 4
    // characters on.
    int ppid = std::atoi(line.c_str() + close + 4);
    // The kernel keeps 15 characters of the name, here "VnQTestModeOrbi", so it is compared as a
    // prefix of the full one.
    if (ppid == getpid() && name.compare(0, comm.size(), comm) == 0) found = pid;
  }
  closedir(d);
  return found;
}

TEST(LaunchTest, TheGamesLaunchStartsTheMenuAndWaitsForIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/strivalon-launch-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // The child inherits these variables, which keep its files in the temporary directory.
  setenv("STRIVALON_RUNTIME_DIR", (dir + "/run").c_str(), 1);
  setenv("STRIVALON_DATA_DIR", dir.c_str(), 1);
  setenv("STRIVALON_SERVICE_SOCKET", (dir + "/orbsys_games").c_str(), 1);
  unsetenv("STRIVALON_ZELBAIO");
  unsetenv("STRIVALON_COM2");
  unsetenv("STRIVALON_CABINET");
  char saved[1024];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(STRIVALON_BINARY_DIR "/game"));

  // Written by the thread and read only after join(), so it needs no lock.
  bool shown = false;
  std::thread closer([&] {
    // Once its window is up, the operator ends the menu (an interrupt closes it).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t pid = 0;
    while (std::chrono::steady_clock::now() < until && !(shown = windowShown("VnQTestMode")))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (std::chrono::steady_clock::now() < until && !(pid = childNamed("VnQTestModeOrbitaR")))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A pid of 0 would signal the test's own process group.
    if (pid) kill(pid, SIGTERM);
  });
  TestModeLauncher launcher;
  // Blocks until the menu ends, which is why another thread has to end it.
  EXPECT_TRUE(launcher.Launch());
  closer.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(0, chdir(saved));
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(0, std::system(cmd.c_str()));
}

}  // namespace
