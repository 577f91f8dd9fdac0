// A desk session with the desktop cabinet: two coins and a start take a
// credit; the test switch hands over to the operator menu (a stub here), and
// when it ends the game ends with 0 and the cabinet service has its reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <SDL.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arcade/io/desktop_cabinet.h"
#include "game/frame/app/app.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/app/startup.h"
#include "game/frame/screens/panels.h"
#include "sim/cabsim/cab_sim.h"
#include "tempdir.h"
#include "tests/support/gl/sdl_events.h"
#include "tests/support/wait.h"

namespace {

using testsupport::pushKey;

// Runs frames until `done` holds; false when that hangs.
template <typename F>
bool framesUntil(strivalon::App* app, F done) {
    app->update();
    return testsupport::waitFor(done, [app] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app->update();
    });
}

void press(strivalon::App* app, SDLKey key) {
    pushKey(key, true);
    for (int i = 0; i < 6; ++i) app->update();
    pushKey(key, false);
    for (int i = 0; i < 6; ++i) app->update();
}

// The game's side, in a child: exit codes above 0 name the step that failed.
[[noreturn]] void runGame() {
    strivalon::startUp();
    if (!GetCabinetIOLink().Open()) _exit(10);
    strivalon::App* app = strivalon::createApp(0, nullptr);
    IOrbIO* io = GetCabinetIOLink().io;
    if (!io || !framesUntil(app, [&] { return io->GetStatus() == 1; })) _exit(11);
    press(app, SDLK_5);
    press(app, SDLK_5);
    if (!framesUntil(app, [] { return GetCreditState()->GetCredits() == 2; })) _exit(12);
    // With credits in, the logo ends at its "SUCCESS" frame and the title follows.
    if (!framesUntil(app, [] { return strivalon::TitlePanel::current() != nullptr; })) _exit(15);
    press(app, SDLK_1);
    if (!framesUntil(app, [] { return GetCreditState()->GetCredits() == 1 && GetArcadeSystem()->playing; }))
        _exit(13);
    pushKey(SDLK_F2, true);
    framesUntil(app, [] { return false; });   // the launch ends the process
    _exit(14);
}

TEST(TestModeLaunchGl, CoinsStartAndTestSwitchEndInTheOperatorMenu) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    apptest::TempDir dir;
    for (const char* v : {"STRIVALON_CABINET", "STRIVALON_ZELBAIO", "STRIVALON_COM2"}) unsetenv(v);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("STRIVALON_RUNTIME_DIR", dir.path().c_str(), 1);
    setenv("STRIVALON_IPC_NS", ("tm" + std::to_string(getpid())).c_str(), 1);
    setenv("STRIVALON_DATA_DIR", (dir.path() + "/data").c_str(), 1);
    std::filesystem::create_directories(dir.path() + "/data");
    std::filesystem::create_directories(dir.path() + "/testmode");
    const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
    ASSERT_EQ(symlink(resource.c_str(), (dir.path() + "/resource").c_str()), 0);
    apptest::writeFile(dir.path() + "/config", "vsync=0\n");
    const std::string stub = dir.path() + "/testmode/VnQTestModeOrbitaR";
    apptest::writeFile(stub, "#!/bin/sh\necho ran > menu-ran.txt\n");
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    ASSERT_TRUE(cabsim::CabSim::seedRegistry(1, 0, 0));

    // The game forks before the service's thread starts (a threaded process
    // must not fork), and waits for it on a pipe.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(8);
        close(go[0]);
        if (chdir(dir.path().c_str()) != 0) _exit(9);
        runGame();
    }
    ASSERT_GT(pid, 0);
    close(go[0]);
    cabsim::CabSim sim;
    const bool started = sim.start();
    if (started) {
        EXPECT_EQ(write(go[1], "g", 1), 1);
    }
    close(go[1]);   // without the service the child ends at once
    if (!started) {
        waitpid(pid, nullptr, 0);
        FAIL() << "the cabinet service did not start";
    }
    int status = 0;
    if (!testsupport::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
    EXPECT_EQ(apptest::readFile(dir.path() + "/testmode/menu-ran.txt"), "ran\n");
    ASSERT_TRUE(sim.waitFor(3));
    EXPECT_EQ(sim.received(), (std::vector<uint8_t>{0, 12, 14}));
    uint32_t result = 99;
    EXPECT_TRUE(cabsim::CabSim::gameResult(result));
    EXPECT_EQ(result, 0u);
    sim.stop();
    cabsim::CabSim::removeObjects();
}

} // namespace
