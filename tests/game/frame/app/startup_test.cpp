/*
 * Checks the start and end of the arcade services against a simulated service on a local socket,
 * then the helpers that install an updated program and wait for a running updater. The first test
 * is one long sequence: it boots with the service, without it, and with an unreadable settings
 * file, and then shuts down. Its stages share one simulator, whose frame list only grows, so each
 * stage checks the codes from its own starting index. The other tests use real files and real
 * child processes in temporary directories.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arcade/frontend/operator_settings.h"
#include "arcade/io/desktop_cabinet.h"
#include "arcade/net/orbsys_protocol.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/app/startup.h"
#include "platform/datadir/datadir.h"
#include "sim/svcsim/simulator.h"
#include "tempdir.h"
#include "tests/support/wait.h"

namespace {

using apptest::TempDir;
using apptest::readFile;
using apptest::writeFile;

template <typename F>
bool waitUntil(F pred) { return testsupport::waitFor(pred); }

// Request codes the simulator received, from frame `from` on.
std::vector<uint32_t> codesFrom(svcsim::Simulator& sim, size_t from) {
    std::vector<uint32_t> codes;
    // One copy of the list is taken, so the size and the elements agree even if more frames arrive
    // during the loop.
    const std::vector<svcsim::Frame> frames = sim.Frames();
    for (size_t i = from; i < frames.size(); ++i) codes.push_back(frames[i].code);
    return codes;
}

// Login and connect, then the boot requests of kinds 14, 17, 20 and 39.
const std::vector<uint32_t> kBootCodes = {LCOMMAND_CLIENT_START, LCOMMAND_CONNECT_REQUEST,
                                          LCOMMAND_SERVICE_VERSION_REQUEST, LCOMMAND_GLOBALADDR_REQUEST,
                                          LCOMMAND_ADAPTER_INFO_REQUEST, LCOMMAND_SET_INCOME_MODE_REQUEST};

// Frame indices carry over between the stages: 0 to 6 are the first boot, 7 is its client end, 8
// to 13 are the boot without an upload, and 14 is the last client end. A request added to the boot
// shifts the later numbers.
TEST(StartupTest, StartOrderBootAgainstTheServiceCabinetFailureAndShutdownOrder) {
    TempDir work;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    platform::setDataDir(work.path() + "/data");
    // The template the first settings file is copied from.
    ASSERT_EQ(mkdir((work.path() + "/testmode").c_str(), 0700), 0);
    writeFile(work.path() + "/testmode/game.ini", "[GAME SETTING]\nLEVEL=2\n");
    const std::string socket = work.path() + "/svc";
    setenv("STRIVALON_SERVICE_SOCKET", socket.c_str(), 1);
    svcsim::Options options;
    options.socketPath = socket;
    options.log = [](const std::string&) {};
    svcsim::Simulator sim(options);
    ASSERT_EQ(sim.Start(), 0);
    // No board and the desktop cabinet switched off: the cabinet I/O cannot open.
    setenv("STRIVALON_CABINET", "off", 1);
    // Emptied here so that the check after the boot sees only calls made by startUp() and
    // bootArcadeServices().
    standin::clearStandinCalls();

    strivalon::startUp();
    ASSERT_NE(GetOperatorSettings(), nullptr);
    const std::string settingsFile = GetOperatorSettings()->settingsFileName;
    ASSERT_FALSE(settingsFile.empty());
    strivalon::bootArcadeServices();

    EXPECT_TRUE(standin::standinCalls().empty());
    EXPECT_NE(GetLogSystem(), nullptr);
    EXPECT_NE(GetCreditState(), nullptr);
    EXPECT_NE(GetArcadeSystem(), nullptr);
    EXPECT_NE(GetArcadeInput(), nullptr);
    EXPECT_NE(GetTestModeLauncher(), nullptr);
    // The failed cabinet I/O is gone; the game runs without it.
    EXPECT_EQ(GetOrbIO(), nullptr);
    EXPECT_EQ(GetCabinetIOLink().io, nullptr);
    EXPECT_EQ(DesktopCabinet::Instance(), nullptr);

    // The service sees the login, the boot requests and the settings upload, in
    // this order and one at a time.
    OrbsysMessageManager* manager = OrbsysMessageManager::Instance();
    ASSERT_NE(manager, nullptr);
    // Both conditions are needed: the count shows that the requests arrived, the empty queue that
    // the manager has finished with them.
    ASSERT_TRUE(waitUntil([&] { return sim.FrameCount() >= 7 && manager->IsQueueEmpty(); }));
    std::vector<uint32_t> boot = kBootCodes;
    boot.push_back(LCOMMAND_UPLOAD_CONFIG_REQUEST);
    EXPECT_EQ(codesFrom(sim, 0), boot);
    const std::vector<svcsim::Frame> frames = sim.Frames();
    ASSERT_EQ(frames.size(), 7u);
    // Compares each frame from the fourth on with the one before it. A rise of exactly one means
    // one message went back between two requests; requests sent in a burst would show equal
    // counts.
    for (size_t i = 3; i < frames.size(); ++i) EXPECT_EQ(frames[i].sentBefore, frames[i - 1].sentBefore + 1) << i;
    // Guards the four-byte read of the process id below.
    ASSERT_GE(frames[0].payload.size(), 4u);
    EXPECT_EQ(orbsys::getU32(frames[0].payload.data()), static_cast<uint32_t>(getpid()));
    // The upload carries data kind 0, the length and the whole settings file.
    const std::string settings = readFile(settingsFile);
    ASSERT_EQ(settings, "[GAME SETTING]\nLEVEL=2\n");
    // The settings text is 23 bytes, so the payload is 31: the kind at 0, the length at 4 and the
    // text from 8.
    ASSERT_EQ(frames[6].payload.size(), 8 + settings.size());
    EXPECT_EQ(orbsys::getU32(frames[6].payload.data()), 0u);
    EXPECT_EQ(orbsys::getU32(frames[6].payload.data() + 4), settings.size());
    EXPECT_EQ(std::string(frames[6].payload.begin() + 8, frames[6].payload.end()), settings);
    EXPECT_EQ(manager->GetState(), OrbsysMessageManager::kCertified);

    // Without the service the start fails fast and keeps its messages; the
    // game goes on without it.
    OrbsysMessageManager::DeleteInstance();
    EXPECT_EQ(OrbsysMessageManager::Instance(), nullptr);
    // Waiting for the client end here makes the later count of 8 frames stable: 7 from the boot
    // and this one.
    ASSERT_TRUE(waitUntil([&] { return codesFrom(sim, 7) == std::vector<uint32_t>{LCOMMAND_CLIENT_END}; }));
    // Nothing listens at this path, so the connection attempt has to fail.
    setenv("STRIVALON_SERVICE_SOCKET", (work.path() + "/no-service").c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    strivalon::bootArcadeServices();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    manager = OrbsysMessageManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetState(), OrbsysMessageManager::kFailed);
    EXPECT_EQ(manager->GetKindAtHead(), 1);
    // Six messages stand for the seven frames of a full boot, because init covers both the login
    // and the connect.
    EXPECT_EQ(manager->QueueSize(), 6u);  // init, 14, 17, 20, 39, 37
    EXPECT_EQ(sim.FrameCount(), 8u);

    // A settings file that cannot be read is not uploaded.
    OrbsysMessageManager::DeleteInstance();
    setenv("STRIVALON_SERVICE_SOCKET", socket.c_str(), 1);
    GetOperatorSettings()->settingsFileName = work.path() + "/missing.ini";
    standin::clearStandinCalls();
    strivalon::bootArcadeServices();
    manager = OrbsysMessageManager::Instance();
    ASSERT_NE(manager, nullptr);
    // 8 earlier frames and 6 boot requests make 14; an upload would add a seventh request and fail
    // the comparison below.
    ASSERT_TRUE(waitUntil([&] { return sim.FrameCount() >= 14 && manager->IsQueueEmpty(); }));
    EXPECT_EQ(codesFrom(sim, 8), kBootCodes);
    EXPECT_EQ(GetCabinetIOLink().io, nullptr);

    // The end deletes the connected manager: the service sees the client end.
    standin::clearStandinCalls();
    // There is no cabinet I/O at this point, so this also shows that consuming coins copes with a
    // null io.
    GetCabinetIOLink().ConsumeCoins();
    ShutdownArcadeServices();
    EXPECT_EQ(OrbsysMessageManager::Instance(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return codesFrom(sim, 14) == std::vector<uint32_t>{LCOMMAND_CLIENT_END}; }));
    // The simulator sees the connection drop before it is stopped.
    EXPECT_TRUE(waitUntil([&] { return !sim.Connected(); }));
    strivalon::shutDown();
    strivalon::shutDown();  // once only
    EXPECT_TRUE(DemoData().empty());
    EXPECT_EQ(GetTestModeLauncher(), nullptr);
    EXPECT_EQ(GetArcadeInput(), nullptr);
    EXPECT_EQ(GetArcadeSystem(), nullptr);
    EXPECT_EQ(GetCreditState(), nullptr);
    EXPECT_EQ(GetLogSystem(), nullptr);

    sim.Stop();
    // The environment, the data directory and the working directory belong to the process, so they
    // are put back for the tests that follow.
    unsetenv("STRIVALON_SERVICE_SOCKET");
    unsetenv("STRIVALON_CABINET");
    platform::setDataDir("");
    ASSERT_EQ(chdir(old), 0);
}

// Each case prepares a fresh directory, calls replaceFromTmp() and compares the program's content
// before and after. The update is installed only from a regular file that neither the group nor
// others may write, and only where the old program is absent or a regular file.
TEST(StartupTest, ReplacesOnlyTrustedRegularFiles) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture. An ASSERT inside
        // one leaves that lambda only, and the loop goes on.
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
             // chmod() is not subject to the umask, so the group write bit in 0664 is certain to
             // be set.
             chmod((d + "/updater.exe.tmp").c_str(), 0664);
         }, false},
        {"update writable by others", [](const std::string& d) {
             writeFile(d + "/updater.exe.tmp", "new");
             // 0606 gives others the write bit and the group nothing, which tests that bit by
             // itself.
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
        // Where the program is a link, this reads the link's target, so the comparison below also
        // notices a write through the link.
        const std::string before = readFile(dir.path() + "/updater.exe");
        EXPECT_EQ(strivalon::replaceFromTmp(dir.path(), "updater.exe"), c.replaced) << c.what;
        const std::string after = readFile(dir.path() + "/updater.exe");
        if (c.replaced) {
            EXPECT_EQ(after, "new") << c.what;
            // A successful replacement leaves no update file behind, so the next start has nothing
            // to install.
            EXPECT_NE(access((dir.path() + "/updater.exe.tmp").c_str(), F_OK), 0) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
        }
    }
}

// Runs /bin/sleep under another name.
pid_t startNamed(const std::string& dir, const std::string& name, const char* seconds) {
    // The name comes from a symlink to the program, made once per directory and reused. Returns -1
    // if the link or the fork fails; otherwise the caller has to kill and reap the child.
    const std::string path = dir + "/" + name;
    if (access(path.c_str(), F_OK) != 0 && symlink("/bin/sleep", path.c_str()) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), seconds, static_cast<char*>(nullptr));
        // _exit() ends a child whose exec failed without running the exit handlers inherited from
        // the test process.
        _exit(127);
    }
    return pid;
}

// Seen within the hang budget.
bool seen(const std::string& name) {
    // Polling is needed because a new child still runs as the test program until its exec
    // succeeds.
    return testsupport::waitFor([&] { return strivalon::isProcessRunning(name); });
}

TEST(StartupTest, FindsProcessesByNameIgnoringCaseAndWaitsForThem) {
    TempDir dir;
    EXPECT_FALSE(strivalon::isProcessRunning("no-such-program.exe"));
    // Names of this test's own, so that other programs on the machine do not count.
    const std::string tag = std::to_string(getpid());
    for (const std::string& name : {"UPDATER-" + tag + ".EXE", "Strivalon_Config-" + tag + ".exe"}) {
        const pid_t pid = startNamed(dir.path(), name, "30");
        // Must stop the test on failure: kill() with -1 would signal every process this user may
        // signal.
        ASSERT_GT(pid, 0);
        std::string lower = name;
        // The cast to unsigned char keeps the argument in the range tolower() accepts.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(seen(lower)) << name;
        kill(pid, SIGKILL);
        // A killed child stays in the process table until it is reaped, so the wait comes before
        // the check that it is gone.
        waitpid(pid, nullptr, 0);
        EXPECT_FALSE(strivalon::isProcessRunning(lower)) << name;
    }

    // The start waits while the updater runs; the updater ends when this
    // test ends it (one that ended by itself could go before it was seen).
    const pid_t pid = startNamed(dir.path(), "updater.exe", "30");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(seen("updater.exe"));
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        // The delay gives the main thread time to enter waitForUpdater() while the child still
        // runs.
        usleep(300 * 1000);
        // Set before the kill. In the other order the wait could return and read false although
        // the updater had ended.
        ended = true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    });
    strivalon::waitForUpdater();
    // It came back only once the updater had ended.
    EXPECT_TRUE(ended.load());
    // The check above is an EXPECT, so the join is reached even when it fails; destroying a
    // joinable thread would terminate the program.
    ender.join();
}

} // namespace
