// A few minutes of a cabinet's life: the soak driver runs the real game on the
// simulated peers with faults and power cuts, and every check holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace
