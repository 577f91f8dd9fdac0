/*
 * Hands the machine to a separate operator-menu program when the test switch is on.
 * CheckTestSwitch calls Launch, which finds the program, reports test mode, runs the hooks, shuts
 * the services down and blocks until the menu ends; the process then exits. Hooks must be set
 * before that to have any effect.
 */
#include "arcade/frontend/testmode_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/io/cabinet_service_link.h"

extern char** environ;

namespace {
TestModeLauncher* g_launcher = nullptr;
std::mutex g_hookLock;
std::function<void()> g_pauseSound, g_hideWindow;
} // namespace

void TestModeLauncher::Create() {
    if (!g_launcher) g_launcher = new TestModeLauncher();
}

void TestModeLauncher::Destroy() {
    delete g_launcher;
    g_launcher = nullptr;
}

TestModeLauncher* GetTestModeLauncher() { return g_launcher; }

void TestModeLauncher::SetHooks(std::function<void()> pauseSound, std::function<void()> hideWindow) {
    std::lock_guard<std::mutex> l(g_hookLock);
    g_pauseSound = std::move(pauseSound);
    g_hideWindow = std::move(hideWindow);
}

int RunHidden(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so rc rather than errno goes to strerror.
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        std::fprintf(stderr, "test mode: cannot start %s: %s\n", path.c_str(), std::strerror(rc));
        return -1;
    }
    return pid;
}

int WaitForProcess(int pid) {
    // Covers a failed RunHidden too: waitpid would take -1 as any child.
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal only interrupts the wait, so it is tried again.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TestModeLauncher::Launch() {
    char cwd[1025];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const std::string dir = std::string(cwd) + "/" + directory;
    const std::string path = dir + "/" + program;
    struct stat st;
    // Checked before anything is touched, so the game can carry on after false.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
        if (!reported_) std::fprintf(stderr, "test mode: the operator menu %s is missing\n", path.c_str());
        reported_ = true;
        return false;
    }

    ArcadeSystem* sys = GetArcadeSystem();
    CabinetServiceLink* svc = sys ? sys->serviceLink.get() : nullptr;
    if (svc) {
        ++svc->openTestModeRequests;
        svc->WriteEventByte(CABSVC_TEST_MODE);
        svc->UpdatePendingState();
        svc->gameResult = 0;
    }
    // The path already holds the old working directory, so changing folder does not break it.
    if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "test mode: cannot enter %s\n", dir.c_str());
    {
        // The hooks run with the lock held and must not call SetHooks themselves.
        std::lock_guard<std::mutex> l(g_hookLock);
        if (g_pauseSound) g_pauseSound();
        if (g_hideWindow) g_hideWindow();
    }
    ShutdownArcadeServices();
    WaitForProcess(RunHidden(path));
    if (svc) svc->SendGameResult();
    return true;
}

int ExitStatusAfterMenu() {
    const char* v = std::getenv("STRIVALON_MENU_EXIT_STATUS");
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // The whole text must be a number in range: "12x" and "256" both give 0.
    return *end == '\0' && n >= 0 && n <= 255 ? static_cast<int>(n) : 0;
}

void TestModeLauncher::CheckTestSwitch() {
    const ArcadeInput* in = GetArcadeInput();
    if (!in || !in->testSwitch) {
        // Releasing the switch lets the next press report a missing program again.
        reported_ = false;
        return;
    }
    if (Launch()) std::exit(ExitStatusAfterMenu());
}
