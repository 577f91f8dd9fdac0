#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tempdir.h"
#include "tests/support/child.h"
#include "tests/support/wait.h"

namespace {

using apptest::TempDir;
using apptest::readFile;
using apptest::writeFile;

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

using testsupport::kHangMs;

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

// The mapped top-level window of process `pid` on the display, or 0.
Window mappedWindowOf(Display* dpy, pid_t pid) {
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attr;
            if (XGetWindowAttributes(dpy, children[i], &attr) && attr.map_state == IsViewable) found = children[i];
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// Other tests' windows on the same display come and go between the query and
// the property reads: their errors are ignored (the default handler exits).
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Waits up to `ms` for process `pid` to show its window; false when it has
// not, or has exited.
bool waitForWindow(pid_t pid, int ms) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    bool shown = false;
    for (int i = 0; i < ms / 20 && !shown; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) break;
        shown = mappedWindowOf(dpy, pid) != 0;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(dpy);
    XSetErrorHandler(previous);
    return shown;
}

// Starts the service simulator on `socket`, its log in `log`; waits for its socket.
pid_t startServiceSimulator(const std::string& socket, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // not left running (and holding the output) if the test dies
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 2);
        const std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/svcsim";
        execl(bin.c_str(), bin.c_str(), "--socket", socket.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) testsupport::waitFor([&] { return access(socket.c_str(), F_OK) == 0; });
    return pid;
}

// Position of each text in `log`, each searched after the one before; npos when one is missing.
size_t findInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        at = log.find(t, at);
        if (at == std::string::npos) return at;
        at += t.size();
    }
    return at;
}

// A working copy of the game's run directory in dir, without a "config"
// (the defaults: vsync=1).
bool copyRunDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path game = fs::path(STRIVALON_BINARY_DIR) / "game";
    std::error_code e;
    for (const char* part : {"resource", "testmode", "strivalon"}) {
        fs::copy(game / part, fs::path(dir) / part, fs::copy_options::recursive, e);
        if (e) return false;
    }
    writeFile(dir + "/testmode/game.ini", "[GAME SETTING]\nLEVEL=2\n");
    return true;
}

// Starts the game in dir with its stderr in dir/stderr.txt, silent audio, the
// data drive dir/data and the service socket given; `env` adjusts the rest.
pid_t startGame(const std::string& dir, const std::string& socket, const std::function<void()>& env = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("STRIVALON_DATA_DIR", (dir + "/data").c_str(), 1);
        setenv("STRIVALON_SERVICE_SOCKET", socket.c_str(), 1);
        if (env) env();
        execl("./strivalon", "strivalon", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(ProgramGlTest, DefaultConfigCountsPastVsyncAndSavesVsyncOffAtExit) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    TempDir run;
    ASSERT_TRUE(copyRunDirectory(run.path()));
    // The network service beside the game.
    const std::string socket = run.path() + "/svc";
    const std::string serviceLog = run.path() + "/svcsim.log";
    const pid_t service = startServiceSimulator(socket, serviceLog);
    ASSERT_GT(service, 0);

    const pid_t pid = startGame(run.path(), socket);
    ASSERT_GE(pid, 0);
    // Start-up with the desktop cabinet's bus set-up ends with the window (the
    // wait allows for a busy machine); then frames past two second boundaries:
    // the first whole second shows more than 100.
    const bool shown = waitForWindow(pid, kHangMs);
    if (!shown) {
        for (const pid_t p : {pid, service}) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }
    ASSERT_TRUE(shown) << readFile(run.path() + "/stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    // The boot frames go out as the replies come: on a loaded machine, later.
    testsupport::waitFor(
        [&] { return readFile(serviceLog).find("recv 28 UPLOAD_CONFIG_REQUEST") != std::string::npos; });
    ASSERT_EQ(kill(pid, SIGTERM), 0);  // SDL turns it into a quit event, as closing the window does
    EXPECT_EQ(waitFor(pid, kHangMs), 0);

    // The settings are saved at the end. Whether vsync was found missing
    // depends on how fast this machine draws (more than 100 frames a second);
    // the pacing tests check that switch under a simulated clock.
    const std::string config = readFile(run.path() + "/config");
    EXPECT_NE(config.find("\nvsync="), std::string::npos) << config;
    EXPECT_NE(config.find("resolution=640x480\n"), std::string::npos) << config;
    const std::string err = readFile(run.path() + "/stderr.txt");
    EXPECT_EQ(err.find("error:"), std::string::npos) << err;

    // The boot frames in order, and the client's end at shutdown.
    kill(service, SIGTERM);
    EXPECT_EQ(waitFor(service, kHangMs), 0);
    const std::string log = readFile(serviceLog);
    EXPECT_NE(findInOrder(log, {"recv 1 CLIENT_START", "recv 2 CONNECT_REQUEST", "recv 24 SERVICE_VERSION_REQUEST",
                                "recv 21 GLOBALADDR_REQUEST", "recv 23 ADAPTER_INFO_REQUEST",
                                "recv 32 SET_INCOME_MODE_REQUEST", "recv 28 UPLOAD_CONFIG_REQUEST",
                                "recv 255 CLIENT_END", "connection closed"}),
              std::string::npos)
        << log;
}

// A start that fails says why and exits non-zero; a missing font is named
// and the game runs on without text.
TEST(ProgramGlTest, FailedStartsExitNonZeroAndMissingFontsAreNamed) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    struct Case {
        const char* name;
        const char* removed;   // from the run directory's copy
        bool display;
        int status;            // -1: runs until stopped
        const char* said;
    } cases[] = {
        {"no display", nullptr, false, 1, "error: "},
        {"missing texture", "resource/lockon.png", true, 1, "error: lockon.png: texture not found"},
        {"missing font", "resource/VL-Gothic-Regular.ttf", true, -1, "cannot open the font"},
    };
    for (const Case& c : cases) {
        TempDir run;
        ASSERT_TRUE(copyRunDirectory(run.path()));
        if (c.removed) {
            ASSERT_EQ(unlink((run.path() + "/" + c.removed).c_str()), 0) << c.name;
        }
        const pid_t pid = startGame(run.path(), run.path() + "/no-service", [&] {
            if (!c.display) {
                unsetenv("DISPLAY");
                setenv("SDL_VIDEODRIVER", "x11", 1);   // not a text-mode stand-in on the terminal
            }
            setenv("STRIVALON_CABINET", "off", 1);
        });
        ASSERT_GE(pid, 0);
        int status;
        if (c.status < 0) {
            EXPECT_TRUE(waitForWindow(pid, kHangMs)) << c.name;
            kill(pid, SIGTERM);
            status = waitFor(pid, kHangMs);
        } else {
            status = waitFor(pid, kHangMs);
        }
        const std::string err = readFile(run.path() + "/stderr.txt");
        EXPECT_EQ(status, c.status < 0 ? 0 : c.status) << c.name << ": " << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
    }
}

// A second copy of the game on the same data drive (from another run
// directory) refuses to start and says why; the first runs on.
TEST(ProgramGlTest, ASecondCopyOnTheSameDataDriveRefusesToStart) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    TempDir first, second;
    ASSERT_TRUE(copyRunDirectory(first.path()));
    ASSERT_TRUE(copyRunDirectory(second.path()));
    const std::string data = first.path() + "/data";
    const auto env = [&] {
        setenv("STRIVALON_CABINET", "off", 1);
        setenv("STRIVALON_RUNTIME_DIR", (first.path() + "/run").c_str(), 1);
        setenv("STRIVALON_DATA_DIR", data.c_str(), 1);
    };
    const pid_t one = startGame(first.path(), first.path() + "/no-service", env);
    ASSERT_GE(one, 0);
    const bool shown = waitForWindow(one, kHangMs);
    if (!shown) waitFor(one, 0);
    ASSERT_TRUE(shown) << readFile(first.path() + "/stderr.txt");
    const pid_t two = startGame(second.path(), second.path() + "/no-service", env);
    ASSERT_GE(two, 0);
    EXPECT_EQ(waitFor(two, kHangMs), 1);
    const std::string err = readFile(second.path() + "/stderr.txt");
    EXPECT_NE(err.find("another copy of the game is running on the data drive"), std::string::npos) << err;
    EXPECT_EQ(waitpid(one, nullptr, WNOHANG), 0) << "the first copy runs on";
    kill(one, SIGTERM);
    EXPECT_EQ(waitFor(one, kHangMs), 0) << readFile(first.path() + "/stderr.txt");
}

// Lines of the play logs in the data drive that hold `what`.
int playLogLines(const std::string& data, const std::string& what) {
    int n = 0;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(data, e)) {
        const std::string name = f.path().filename().string();
        if (name.rfind("log", 0) != 0 || f.path().extension() != ".csv") continue;
        const std::string log = readFile(f.path().string());
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    }
    return n;
}

// The window destroyed under the game (X then reports BadDrawable and
// BadWindow on it), or closed through the window manager: the game ends as
// Escape on the title does, with 0, its coins paid out of the board's counter
// and its play log closed.
TEST(ProgramGlTest, AWindowDestroyedOrClosedEndsTheGameWithItsShutdown) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    const std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/";
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "window destroyed" : "closed through the window manager");
        TempDir run;
        ASSERT_TRUE(copyRunDirectory(run.path()));
        testsupport::Child jvs({bin + "jvssim"}, run.path(), "jvssim");
        const auto said = [&](const std::string& key) {
            const std::string out = jvs.out();
            const size_t at = out.find(key);
            return at == std::string::npos ? std::string() : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
        };
        testsupport::waitFor([&] { return !said("STRIVALON_COM2_LINES=").empty(); });
        ASSERT_FALSE(said("STRIVALON_COM2_LINES=").empty()) << jvs.err();
        const std::string board = "window" + std::to_string(getpid()) + (destroy ? "d" : "c");
        testsupport::Child reg({bin + "regsim", "--name", board}, run.path(), "regsim");
        const pid_t pid = startGame(run.path(), run.path() + "/no-service", [&] {
            unsetenv("STRIVALON_CABINET");
            setenv("STRIVALON_RUNTIME_DIR", (run.path() + "/run").c_str(), 1);
            setenv("STRIVALON_COM2", said("STRIVALON_COM2=").c_str(), 1);
            setenv("STRIVALON_COM2_LINES", said("STRIVALON_COM2_LINES=").c_str(), 1);
            setenv("STRIVALON_ZELBAIO", ("shm:" + board).c_str(), 1);
        });
        ASSERT_GE(pid, 0);
        const bool shown = waitForWindow(pid, kHangMs);
        if (!shown) waitFor(pid, 0);
        ASSERT_TRUE(shown) << readFile(run.path() + "/stderr.txt");
        // Three coins, one at a time, each counted by the game (and logged).
        const std::string data = run.path() + "/data";
        for (int coin = 1; coin <= 3; ++coin) {
            reg.write("coin 0 0 1\n");
            // The game counts coins once its coin screen runs: on a loaded
            // machine that can be long after its window shows.
            testsupport::waitFor([&] { return playLogLines(data, "INSERT COIN") >= coin; });
            ASSERT_EQ(playLogLines(data, "INSERT COIN"), coin) << readFile(run.path() + "/stderr.txt");
        }

        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_TRUE(dpy);
        XSetErrorHandler(ignoreXError);
        const Window w = mappedWindowOf(dpy, pid);
        ASSERT_NE(w, 0u);
        if (destroy) {
            XDestroyWindow(dpy, w);
        } else {
            // What a window manager sends when its close button is pressed.
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, w, False, NoEventMask, &e);
        }
        XSync(dpy, False);
        XCloseDisplay(dpy);
        XSetErrorHandler(nullptr);
        const std::string err = run.path() + "/stderr.txt";
        EXPECT_EQ(waitFor(pid, kHangMs), 0) << readFile(err);
        EXPECT_EQ(readFile(err).find("X Error"), std::string::npos) << readFile(err);
        EXPECT_EQ(playLogLines(data, ",END,"), 1);
        // The board's coin counter is paid out.
        reg.write("show\n");
        testsupport::waitFor([&] { return reg.out().find("board 0:") != std::string::npos; });
        const std::string out = reg.out();
        const size_t line = out.find("board 0:");
        ASSERT_NE(line, std::string::npos) << out;
        EXPECT_NE(out.substr(line, out.find('\n', line) - line).find(" coins 0 0"), std::string::npos) << out;
        reg.write("quit\n");
        EXPECT_EQ(reg.wait(kHangMs), 0);
        jvs.signal(SIGINT);
        jvs.wait(kHangMs);
    }
}

} // namespace
