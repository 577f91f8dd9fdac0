#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arcade/frontend/operator_settings.h"
#include "game/frame/standin_arcade.h"
#include "game/frame/startup.h"
#include "platform/datadir/datadir.h"
#include "tempdir.h"

namespace {

using apptest::TempDir;
using apptest::readFile;
using apptest::writeFile;

// The calls recorded from `first` on.
std::vector<std::string> callsFrom(const std::vector<std::string>& calls, const std::string& first) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == first) return std::vector<std::string>(calls.begin() + static_cast<long>(i), calls.end());
    return {};
}

TEST(StartupTest, RecordsStartOrderBootRequestsCabinetFailureAndShutdownOrder) {
    TempDir work;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    platform::setDataDir(work.path() + "/data");
    standin::clearStandinCalls();

    strivalon::startUp();
    ASSERT_NE(GetOperatorSettings(), nullptr);
    EXPECT_FALSE(GetOperatorSettings()->settingsFileName.empty());
    strivalon::bootArcadeServices();

    const std::vector<std::string> expected = {
        "LogSystem::LogSystem",
        "LoadDemoData",
        "CreditState::Create",
        "ArcadeSystem::Create",
        "CreateArcadeInput",
        "TestModeLauncher::Create",
        "CreateOrbIO(COM2,0)",
        "OrbsysMessageManager::GetInstance",
        "OrbsysMessageManager::PostInit",
        "OrbsysMessageManager::AddMessage(1)",
        "OrbsysMessageManager::PostStatusRequests",
        "OrbsysMessageManager::AddMessage(14)",
        "OrbsysMessageManager::AddMessage(17)",
        "OrbsysMessageManager::AddMessage(20)",
        "OrbsysMessageManager::PostIncomeModeRequest",
        "OrbsysMessageManager::AddMessage(39)",
        "OrbsysMessageForUploadConfig::Create",
        "OrbsysMessageForUploadConfig::ReadFile",
        "OrbsysMessageManager::AddMessage(37)",
        "IOrbIO::Open",
        "IOrbIO::Release",
        "IOrbIO::Close",
    };
    EXPECT_EQ(standin::standinCalls(), expected);
    ASSERT_NE(OrbsysMessageManager::Instance(), nullptr);
    EXPECT_EQ(OrbsysMessageManager::Instance()->QueuedKinds(), (std::vector<int>{1, 14, 17, 20, 39, 37}));
    // The failed cabinet I/O is gone; the game runs without it.
    EXPECT_EQ(GetOrbIO(), nullptr);
    EXPECT_EQ(GetCabinetIOLink().io, nullptr);

    // A settings file that cannot be read is not uploaded.
    OrbsysMessageManager::DeleteInstance();
    GetOperatorSettings()->settingsFileName = work.path() + "/missing.ini";
    standin::clearStandinCalls();
    strivalon::bootArcadeServices();
    EXPECT_EQ(OrbsysMessageManager::Instance()->QueuedKinds(), (std::vector<int>{1, 14, 17, 20, 39}));
    const std::vector<std::string> again = standin::standinCalls();
    EXPECT_EQ(std::count(again.begin(), again.end(), "IOrbIO::Open"), 0);

    standin::clearStandinCalls();
    GetCabinetIOLink().ConsumeCoins();
    ShutdownArcadeServices();
    strivalon::shutDown();
    strivalon::shutDown();  // once only
    const std::vector<std::string> end = {
        "CabinetIOLink::ConsumeCoins",
        "ShutdownArcadeServices",
        "OrbsysMessageManager::DeleteInstance",
        "TestModeLauncher::Destroy",
        "DestroyArcadeInput",
        "ArcadeSystem::Destroy",
        "CreditState::Destroy",
        "FreeDemoData",
        "LogSystem::~LogSystem",
    };
    EXPECT_EQ(callsFrom(standin::standinCalls(), "CabinetIOLink::ConsumeCoins"), end);
    EXPECT_EQ(OrbsysMessageManager::Instance(), nullptr);

    platform::setDataDir("");
    ASSERT_EQ(chdir(old), 0);
}

TEST(StartupTest, ReplacesOnlyTrustedRegularFiles) {
    struct Case {
        const char* what;
        void (*setup)(const std::string& dir);
        bool replaced;
    };
    const Case cases[] = {
        {"both regular", [](const std::string& d) {
             writeFile(d + "/updater.exe", "old");
             writeFile(d + "/updater.exe.tmp", "new");
         }, true},
        {"no old program", [](const std::string& d) { writeFile(d + "/updater.exe.tmp", "new"); }, true},
        {"no update", [](const std::string& d) { writeFile(d + "/updater.exe", "old"); }, false},
        {"update is a directory", [](const std::string& d) {
             writeFile(d + "/updater.exe", "old");
             mkdir((d + "/updater.exe.tmp").c_str(), 0700);
         }, false},
        {"update is a link", [](const std::string& d) {
             writeFile(d + "/updater.exe", "old");
             writeFile(d + "/elsewhere", "new");
             ASSERT_EQ(symlink((d + "/elsewhere").c_str(), (d + "/updater.exe.tmp").c_str()), 0);
         }, false},
        {"update writable by the group", [](const std::string& d) {
             writeFile(d + "/updater.exe", "old");
             writeFile(d + "/updater.exe.tmp", "new");
             chmod((d + "/updater.exe.tmp").c_str(), 0664);
         }, false},
        {"update writable by others", [](const std::string& d) {
             writeFile(d + "/updater.exe.tmp", "new");
             chmod((d + "/updater.exe.tmp").c_str(), 0606);
         }, false},
        {"old program is a link", [](const std::string& d) {
             writeFile(d + "/target", "old");
             ASSERT_EQ(symlink((d + "/target").c_str(), (d + "/updater.exe").c_str()), 0);
             writeFile(d + "/updater.exe.tmp", "new");
         }, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.setup(dir.path());
        const std::string before = readFile(dir.path() + "/updater.exe");
        EXPECT_EQ(strivalon::replaceFromTmp(dir.path(), "updater.exe"), c.replaced) << c.what;
        const std::string after = readFile(dir.path() + "/updater.exe");
        if (c.replaced) {
            EXPECT_EQ(after, "new") << c.what;
            EXPECT_NE(access((dir.path() + "/updater.exe.tmp").c_str(), F_OK), 0) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
        }
    }
}

// Runs /bin/sleep under another name.
pid_t startNamed(const std::string& dir, const std::string& name, const char* seconds) {
    const std::string path = dir + "/" + name;
    if (access(path.c_str(), F_OK) != 0 && symlink("/bin/sleep", path.c_str()) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), seconds, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool seenWithin(const std::string& name, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (strivalon::isProcessRunning(name)) return true;
        usleep(10 * 1000);
    }
    return false;
}

TEST(StartupTest, FindsProcessesByNameIgnoringCaseAndWaitsForThem) {
    TempDir dir;
    EXPECT_FALSE(strivalon::isProcessRunning("no-such-program.exe"));
    for (const char* name : {"UPDATER.EXE", "Strivalon_Config.exe"}) {
        const pid_t pid = startNamed(dir.path(), name, "30");
        ASSERT_GT(pid, 0);
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(seenWithin(lower, 2000)) << name;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        EXPECT_FALSE(strivalon::isProcessRunning(lower)) << name;
    }

    // The start waits while the updater runs.
    const pid_t pid = startNamed(dir.path(), "updater.exe", "0.6");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(seenWithin("updater.exe", 2000));
    const auto t0 = std::chrono::steady_clock::now();
    strivalon::waitForUpdater();
    const auto waited = std::chrono::steady_clock::now() - t0;
    waitpid(pid, nullptr, 0);
    EXPECT_GT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 200);
}

} // namespace
