#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempdir.h"

namespace {

using apptest::TempDir;
using apptest::readFile;

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Exit status of pid within `ms`, or -1 (then it is killed).
int waitFor(pid_t pid, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(ProgramGlTest, DefaultConfigCountsPastVsyncAndSavesVsyncOffAtExit) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    TempDir run;
    const std::string gameDir = std::string(STRIVALON_BINARY_DIR) + "/game";
    // A working copy of the run directory without a "config" (the defaults: vsync=1).
    const std::string copy = "cp -r '" + gameDir + "/resource' '" + gameDir + "/testmode' '" + gameDir +
                             "/strivalon' '" + run.path() + "/'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string data = run.path() + "/data";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(run.path().c_str()) != 0) _exit(126);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("STRIVALON_DATA_DIR", data.c_str(), 1);
        execl("./strivalon", "strivalon", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Two seconds of frames: the first whole second shows more than 100.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(kill(pid, SIGTERM), 0);  // SDL turns it into a quit event, as closing the window does
    EXPECT_EQ(waitFor(pid, 10000), 0);

    const std::string config = readFile(run.path() + "/config");
    EXPECT_NE(config.find("\nvsync=0\n"), std::string::npos) << config;
    EXPECT_NE(config.find("resolution=640x480\n"), std::string::npos) << config;
    const std::string err = readFile(run.path() + "/stderr.txt");
    EXPECT_EQ(err.find("error:"), std::string::npos) << err;
}

} // namespace
