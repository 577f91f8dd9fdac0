// A few minutes of a cabinet's life: the soak driver runs the real game on the
// simulated peers with faults and power cuts, and every check holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string runAndRead(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = pclose(p);
    return out;
}

TEST(SoakTest, AShortLifeOfTheCabinetKeepsEveryCheck) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X display";
    char work[] = "/tmp/soak-test-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    // Three minutes of game time with a menu walk, a power cut and peer
    // faults; the wall-time cap keeps a slow machine within the test's time.
    const std::string cmd = std::string(STRIVALON_BINARY_DIR) +
                            "/bin/soak --minutes 3 --seed 7 --wall-limit 1500 --work " + work + " 2>&1";
    int status = 0;
    const std::string out = runAndRead(cmd, status);
    EXPECT_EQ(status, 0) << out;
    for (const char* check : {"check no hang: ok", "check coins conserved: ok", "check stored files whole: ok",
                              "check memory and descriptors flat: ok", "check I/O back after errors: ok",
                              "check no sanitizer report: ok",
                              "check no crash: ok"})
        EXPECT_NE(out.find(check), std::string::npos) << check << "\n" << out;
    EXPECT_NE(out.find("1 power cuts"), std::string::npos) << out;
    // The coins bought a play: the board's buttons steer the cabinet's menus.
    EXPECT_EQ(out.find(" 0 plays"), std::string::npos) << out;
    if (!HasFailure()) std::system((std::string("rm -rf ") + work).c_str());
}

// A node that never answers: the bus never comes back, and the check says so.
// The game's own pacing: it polls for a minute, well past the bound.
TEST(SoakTest, ABusThatNeverComesBackFailsTheIOCheck) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X display";
    char work[] = "/tmp/soak-test-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin", peers = std::string(work) + "/peers";
    ASSERT_EQ(::mkdir(peers.c_str(), 0755), 0);
    for (const char* tool : {"regsim", "svcsim", "cabsim"})
        ASSERT_EQ(::symlink((bin + "/" + tool).c_str(), (peers + "/" + tool).c_str()), 0);
    {
        std::ofstream f(peers + "/jvssim");
        f << "#!/bin/sh\nexec " << bin << "/jvssim \"$@\" --fault silence:1000000000\n";
    }
    ASSERT_EQ(::chmod((peers + "/jvssim").c_str(), 0755), 0);
    const std::string cmd = bin + "/soak --minutes 1 --paced --seed 7 --no-faults --no-kills --io-seconds 20 --wall-limit 300 --bin " +
                            peers + " --work " + work + "/soak 2>&1";
    int status = 0;
    const std::string out = runAndRead(cmd, status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("check I/O back after errors: FAILED"), std::string::npos) << out;
    EXPECT_NE(out.find("had no I/O READY"), std::string::npos) << out;
    if (!HasFailure()) std::system((std::string("rm -rf ") + work).c_str());
}

} // namespace
