// The game's exit(0) paths: shutDown runs from atexit and must find what it
// cleans up still alive. Meant to be run under AddressSanitizer as well,
// where a use of a destroyed static fails the child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/frame/app/startup.h"
#include "game/frame/sound/xactsound.h"
#include "platform/datadir/datadir.h"
#include "tempdir.h"

namespace {

using apptest::TempDir;
using apptest::readFile;
using apptest::writeFile;

// Runs body in a child with its stderr in a file; the child's exit status.
template <typename F>
int inChild(const std::string& errFile, F body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 2);
        alarm(60);   // a hang in the exit handlers fails rather than blocks
        body();
        _exit(99);   // the body exits itself
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// startUp, the sound engine, with or without the arcade services and the
// desktop cabinet, then exit(0).
TEST(ExitPath, ExitZeroAfterTheStartSteps) {
    for (bool services : {false, true}) {
        SCOPED_TRACE(services ? "with the arcade services" : "start-up and sound");
        TempDir work;
        ASSERT_EQ(mkdir((work.path() + "/testmode").c_str(), 0700), 0);
        writeFile(work.path() + "/testmode/game.ini", "[GAME SETTING]\nLEVEL=2\n");
        writeFile(work.path() + "/alsoft.ini", "[general]\ndrivers = null\n");
        const std::string err = work.path() + "/stderr.txt";
        const int status = inChild(err, [&] {
            if (chdir(work.path().c_str()) != 0) _exit(98);
            setenv("ALSOFT_CONF", (work.path() + "/alsoft.ini").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            if (services) {
                setenv("STRIVALON_SERVICE_SOCKET", (work.path() + "/no-service").c_str(), 1);
                setenv("STRIVALON_RUNTIME_DIR", (work.path() + "/run").c_str(), 1);
                unsetenv("STRIVALON_CABINET");
            } else {
                setenv("STRIVALON_CABINET", "off", 1);
            }
            platform::setDataDir(work.path() + "/data");
            strivalon::startUp();
            c_XactSound::instance().setSoundDirectory(std::string(STRIVALON_BINARY_DIR) + "/game/resource/arcade/sound/");
            strivalon::startSoundEngine();
            if (services) strivalon::bootArcadeServices();
            std::exit(0);
        });
        EXPECT_EQ(status, 0) << readFile(err);
        EXPECT_EQ(readFile(err).find("Sanitizer"), std::string::npos) << readFile(err);
    }
}

} // namespace
