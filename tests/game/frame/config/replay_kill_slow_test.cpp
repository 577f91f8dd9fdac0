#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"

#include "testdir.h"
#include "tests/support/kill_rounds.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

using namespace strivalon;

namespace {

const std::string kTool = std::string(STRIVALON_BINARY_DIR) + "/bin/replaytool";

// One "replaytool write" of a replay whose seed is v (the script comes on stdin).
void writeReplay(int v) {
  int p[2];
  if (pipe(p) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[0], 0);
    close(p[0]);
    close(p[1]);
    execl(kTool.c_str(), "replaytool", "write", "-", "r.rep", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(p[0]);
  const std::string script = "seed " + std::to_string(v) + "\nsession a\nright+b0*40000\nsession b\nnone*20000\n";
  ssize_t n = ::write(p[1], script.data(), script.size());
  (void)n;
  close(p[1]);
  int status = 0;
  waitpid(pid, &status, 0);
}

// True when the whole gzip stream reads without an error.
bool wholeGzip(const char* path) {
  gzFile gz = gzopen(path, "rb");
  if (!gz) return false;
  char buf[65536];
  while (gzread(gz, buf, sizeof buf) > 0) {
  }
  int err = Z_OK;
  gzerror(gz, &err);
  gzclose(gz);
  return err == Z_OK;
}

// A replay written by a tool killed at random moments is always a whole replay.
TEST(ReplayKill, ReplayFileIsAlwaysWhole) {
  TempWorkDir wd;
  writeReplay(0);
  auto version = []() -> int {
    ReplayHeader h;
    try {
      std::shared_ptr<InputClientReplay> c = openReplay("r.rep", h);
      if (c->getSessionCount() != 2 || c->getSession(0)->stream->getWords().size() != 40000 ||
          c->getSession(1)->stream->getWords().size() != 20000)
        return -1;
    } catch (const std::runtime_error&) {
      return -1;
    }
    return wholeGzip("r.rep") ? h.seed : -1;
  };
  ASSERT_EQ(version(), 0);
  killrounds::Options o;
  o.rounds = 200;
  o.maxDelayMicros = 8000;
  const int last = killrounds::run(wd.path(), {"r.rep", "r.rep.part"}, writeReplay, version, o);
  writeReplay(last + 1);
  EXPECT_EQ(version(), last + 1);
  EXPECT_EQ(killrounds::entries(wd.path()), std::vector<std::string>{"r.rep"});
}

}  // namespace
