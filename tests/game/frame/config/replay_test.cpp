/*
 * Builds replay contents byte by byte, compresses them into a temporary directory and opens them
 * with openReplay and readReplayInfo. The data is seven 32-bit header numbers and a session count,
 * then for each session a name length, the name, a word count and the 16-bit words. Good data must
 * come back unchanged, while broken data must end in one fixed error text, without large
 * allocations on the way. The last test skips the header and sends a bare InputStream through save
 * and load.
 */
#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputio.h"
#include "game/frame/input/replay.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace strivalon;

namespace {

// Builds replay bytes field by field.
struct Bytes {
  std::string b;
  // Writes the low byte first, so 105 becomes 69 00 00 00 in hex. The cast to unsigned keeps the
  // shifts well defined for negative values such as a word count of -1.
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // Adds no length of its own. The caller writes it first with i32, which lets a test give a
  // length that doesn't match the name.
  Bytes& str(const std::string& s) {
    b += s;
    return *this;
  }
  Bytes& words(int n, uint16_t w) {
    for (int i = 0; i < n; ++i) {
      b += static_cast<char>(w & 0xFF);
      b += static_cast<char>(w >> 8);
    }
    return *this;
  }
  // The order is version, mode, stage, scene, score, seed and average frame rate, 28 bytes in all.
  Bytes& header(int32_t version = 105) { return i32(version).i32(2).i32(3).i32(1).i32(12345).i32(777).i32(59); }
};

void writeGz(const std::string& path, const std::string& bytes) {
  gzFile gz = gzopen(path.c_str(), "wb");
  gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(gz);
}

// Gives the text of the error, or an empty string when the replay opens. The replay itself is
// dropped.
std::string formatError(const std::string& path) {
  ReplayHeader h;
  try {
    openReplay(path, h);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(Replay, WellFormedReplayGivesHeaderAndSessions) {
  TempWorkDir wd;
  // Two sessions of unequal length, 600 and 2 words, the second with an empty name.
  writeGz("r.dat", Bytes().header().i32(2).i32(3).str("bob").i32(600).words(600, 0x11).i32(0).i32(2).words(2, 0x20).b);
  ReplayHeader h;
  std::shared_ptr<InputClientReplay> c = openReplay("r.dat", h);
  EXPECT_EQ(h.version, 105);
  EXPECT_EQ(h.mode, 2);
  EXPECT_EQ(h.stage, 3);
  EXPECT_EQ(h.scene, 1);
  EXPECT_EQ(h.score, 12345);
  EXPECT_EQ(h.seed, 777);
  EXPECT_EQ(h.averageFps, 59);
  ASSERT_EQ(c->getSessionCount(), 2);
  // Sessions run side by side, so the total is 600 and not the sum of 602.
  EXPECT_EQ(c->getTotalFrames(), 600);
  EXPECT_EQ(c->getSession(0)->name, "bob");
  EXPECT_EQ(c->getSession(1)->name, "");
  EXPECT_EQ(c->getSession(1)->index, 1);
  EXPECT_EQ(c->getSession(2), nullptr);
  EXPECT_EQ(replayPlayTime(c->getTotalFrames()), "0m10s");
  // 7200 + 3660 = 10860 frames, at 60 a second 181 seconds, which is 3m01s.
  EXPECT_EQ(replayPlayTime(3600 * 2 + 61 * 60), "3m01s");

  // A replay's words are played, not appended to.
  ControlMessage m;
  m.code = ControlMessage::InputWord;
  c->postMessage(m);
  EXPECT_EQ(c->getSession(0)->stream->getWords().size(), 600u);

  ReplayInfo info;
  ASSERT_TRUE(readReplayInfo("r.dat", info));
  EXPECT_EQ(info.firstName, "bob");
  EXPECT_EQ(info.firstWords, 600);
  EXPECT_EQ(info.sessionCount, 2);
}

// Each row breaks one thing in an otherwise plausible file, and all of them must give the same
// message. A file that can't be opened has a different one.
TEST(Replay, MalformedReplaysAreRefused) {
  TempWorkDir wd;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"version 104", Bytes().header(104).i32(1).i32(1).str("a").i32(1).words(1, 0).b},
      {"header cut short", Bytes().i32(105).i32(1).b},
      {"no session count", Bytes().header().b},
      {"truncated mid-session", Bytes().header().i32(1).i32(3).str("bob").i32(600).words(300, 1).b},
      {"word count beyond the file", Bytes().header().i32(1).i32(1).str("a").i32(0x7FFFFFFF).words(4, 1).b},
      {"negative word count", Bytes().header().i32(1).i32(1).str("a").i32(-1).b},
      {"name length beyond the record", Bytes().header().i32(1).i32(1 << 30).str("bob").b},
      {"name cut short", Bytes().header().i32(1).i32(10).str("bob").b},
      {"second session missing", Bytes().header().i32(2).i32(1).str("a").i32(1).words(1, 0).b},
  };
  for (const Case& c : cases) {
    writeGz("bad.dat", c.bytes);
    EXPECT_EQ(formatError("bad.dat"), kReplayFormatError) << c.name;
  }
  EXPECT_EQ(formatError("missing.dat"), kReplayOpenError);

  ReplayInfo info;
  // readReplayInfo reports failure by its return value instead of throwing. The indices 0 and 6
  // pick the old version and the huge name length, so they depend on the order of the table.
  writeGz("bad.dat", cases[0].bytes);
  EXPECT_FALSE(readReplayInfo("bad.dat", info));
  writeGz("bad.dat", cases[6].bytes);
  EXPECT_FALSE(readReplayInfo("bad.dat", info));
}

// A session count of INT_MAX followed by 64 MB of zeros (a 65 KB file): refused
// before the sessions are made (the reader once grew to 1.2 GB first).
TEST(Replay, SessionCountBeyondTheDataFailsBeforeAllocating) {
  TempWorkDir wd;
  {
    // Eight zero bytes read as a valid empty session, so the zeros alone would supply about 8
    // million sessions before the data ran out.
    std::string bytes = Bytes().header().i32(0x7FFFFFFF).b;
    bytes.resize(bytes.size() + (64 << 20), '\0');
    writeGz("big.dat", bytes);
  }
  // A child process opens the file, so that its peak memory can be measured apart from the other
  // tests. The 64 MB string was freed at the end of the block above.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // _exit skips destructors, so the child doesn't delete the directory the parent still uses.
  if (pid == 0) _exit(formatError("big.dat") == kReplayFormatError ? 0 : 1);
  int status = 0;
  struct rusage use {};
  ASSERT_EQ(wait4(pid, &status, 0, &use), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(use.ru_maxrss, 256 * 1024) << "kilobytes";
}

TEST(Replay, StreamSaveAndLoadRoundTrip) {
  TempWorkDir wd;
  InputStream a;
  // 0xFFFF and 0x8000 use the high byte and the top bit, which a slip in byte order or sign would
  // change.
  for (uint16_t w : {uint16_t(1), uint16_t(0xFFFF), uint16_t(0x8000)}) a.push(w);
  gzFile gz = gzopen("s.gz", "wb");
  ASSERT_TRUE(a.save(gz));
  gzclose(gz);
  EXPECT_EQ(readFile("s.gz").empty(), false);
  gz = gzopen("s.gz", "rb");
  InputStream b;
  ASSERT_TRUE(b.load(gz));
  gzclose(gz);
  EXPECT_EQ(b.getWords(), a.getWords());
}

}  // namespace
