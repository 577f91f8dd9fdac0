/*
 * Runs the launcher against a shell script in place of the operator menu. The script is looked up
 * below the current directory, so each test first moves into its private folder. Checked are the
 * folder and arguments the menu gets, the hooks, the service link's request count and stored
 * result, and the exit status of the game afterwards.
 */
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "arcade/io/cabinet_service_link.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"

namespace {

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Goes back to the starting directory when the test body ends, which is before TearDown removes
// the folder the test moved into.
struct CwdGuard {
    char saved[1024];
    CwdGuard() { EXPECT_TRUE(getcwd(saved, sizeof saved)); }
    ~CwdGuard() { EXPECT_EQ(chdir(saved), 0); }
};

// A shell script standing in for the operator menu in dir/testmode.
void writeMenuStub(const std::string& dir, const std::string& script) {
    std::filesystem::create_directories(dir + "/testmode");
    const std::string stub = dir + "/testmode/VnQTestModeOrbitaR";
    std::ofstream(stub) << "#!/bin/sh\n" << script;
    // The temporary stream above is closed at the end of its statement, so the script is complete
    // before it is made executable.
    chmod(stub.c_str(), 0755);
}

} // namespace

TEST_F(FrontEndTest, LaunchRunsTheMenuFromItsFolderAndReportsTheResult) {
    CwdGuard cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The script notes its folder and argument count. Its exit status 3 does not make Launch fail.
    writeMenuStub(dir, "pwd > ran.txt\necho \"$#\" >> ran.txt\nexit 3\n");
    int paused = 0, hidden = 0;
    TestModeLauncher::SetHooks([&] { ++paused; }, [&] { ++hidden; });

    CabinetServiceLink& svc = *GetArcadeSystem()->serviceLink;
    // A value other than 0 is stored first, so that the reset can be seen at the end.
    ASSERT_TRUE(svc.WriteGameResult(5));
    TestModeLauncher launcher;
    EXPECT_TRUE(launcher.Launch());
    // The hooks refer to local counters and must not outlive them.
    TestModeLauncher::SetHooks(nullptr, nullptr);
    EXPECT_EQ(slurp(dir + "/testmode/ran.txt"), dir + "/testmode\n0\n") << "run in its folder with no arguments";
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(svc.openTestModeRequests, 1);
    std::vector<uint8_t> value;
    ASSERT_EQ(ReadRegistryValue(kOperatorRegistryKey, "GameResult", value), 1);
    ASSERT_EQ(value.size(), 4u);
    EXPECT_EQ(value[0] | value[1] | value[2] | value[3], 0) << "GameResult reset";
}

TEST_F(FrontEndTest, MissingMenuIsReportedOnceAndTheGameCarriesOn) {
    CwdGuard cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    TestModeLauncher launcher;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(launcher.Launch());
    EXPECT_FALSE(launcher.Launch());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("operator menu"), std::string::npos);
    // The first and last finds are at the same place, so two failed launches with one launcher
    // wrote the message once.
    EXPECT_EQ(err.find("operator menu"), err.rfind("operator menu")) << "once a press";
    EXPECT_EQ(GetArcadeSystem()->serviceLink->openTestModeRequests, 0);
    char now[1024];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), dir);
}

// After the menu the game ends: with 0, or with the status that ./run asks for
// so that it can start the game again.
TEST_F(FrontEndTest, AfterTheMenuTheGameEndsWithTheStatusAskedFor) {
    CwdGuard cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    writeMenuStub(dir, "exit 3\n");
    GetArcadeInput()->testSwitch = true;
    // Only a whole number that fits an exit status is taken. Trailing letters, 256 and -1 fall
    // back to 0, as does an unset variable.
    const struct {
        const char* value;
        int status;
    } cases[] = {{nullptr, 0}, {"75", 75}, {"0", 0}, {"7x", 0}, {"256", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("STRIVALON_MENU_EXIT_STATUS", c.value, 1);
        else
            unsetenv("STRIVALON_MENU_EXIT_STATUS");
        TestModeLauncher launcher;
        // The check runs in a child process, which is the one that exits. The test goes on with
        // testSwitch still set for the next case.
        EXPECT_EXIT(launcher.CheckTestSwitch(), testing::ExitedWithCode(c.status), "");
    }
    unsetenv("STRIVALON_MENU_EXIT_STATUS");
}
