/*
 * Saves numbered versions of the two settings files over and over while killrounds::run() kills
 * the writer, and checks that what is on disk is one complete version. Each test supplies a writer
 * that spreads the number over the file and a reader that returns it, or -1 for a torn or mixed
 * file. A last save after the kills must succeed and leave no part file.
 */
#include "game/frame/config/clearflag.h"
#include "game/frame/config/config.h"

#include "testdir.h"
#include "tests/support/kill_rounds.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace strivalon;

namespace {

// The settings file "config", saved by a game killed at random moments, is
// always a whole version.
TEST(ConfigKill, ConfigFileIsAlwaysWhole) {
  TempWorkDir wd;
  Config c;
  c.lastServer = std::string(200, 's');
  auto write = [&](int v) {
    c.width = v;
    c.lastPort = static_cast<uint16_t>(v);
    c.save();
  };
  // Gives the reader a whole file before the first kill.
  write(0);
  auto version = [&]() -> int {
    const std::string text = readFile("config");
    Config d;
    d.load();
    // The port line is the last one saved, so finding it at the very end rules out a truncated
    // file. The width comes from the first line, so equal numbers show that both ends belong to
    // one save.
    const std::string tail = "last_port=" + std::to_string(d.lastPort) + "\n";
    if (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return -1;
    return d.width == d.lastPort && d.lastServer == c.lastServer ? d.width : -1;
  };
  const int last = killrounds::run(wd.path(), {"config", "config.part"}, write, version);
  write(last + 1);
  EXPECT_EQ(version(), last + 1);
  EXPECT_EQ(killrounds::entries(wd.path()), std::vector<std::string>{"config"});
}

// The clear flags file "flag" is always a whole gzip of five words.
TEST(ConfigKill, ClearFlagsFileIsAlwaysWhole) {
  TempWorkDir wd;
  auto write = [](int v) {
    ClearFlag f;
    for (int m = 0; m < 5; ++m) *f.getFlag(m) = static_cast<uint32_t>(v);
    f.save();
  };
  write(0);
  auto version = []() -> int {
    gzFile gz = gzopen("flag", "rb");
    if (!gz) return -1;
    // Larger than the 20 bytes expected, so surplus data shows up in the count.
    unsigned char b[32];
    int n = gzread(gz, b, sizeof b);
    int err = Z_OK;
    gzerror(gz, &err);
    gzclose(gz);
    if (n != 20 || err != Z_OK) return -1;
    uint32_t w[5];
    for (int i = 0; i < 5; ++i) w[i] = b[i * 4] | (b[i * 4 + 1] << 8) | (b[i * 4 + 2] << 16) | (static_cast<uint32_t>(b[i * 4 + 3]) << 24);
    for (int i = 1; i < 5; ++i)
      if (w[i] != w[0]) return -1;
    return static_cast<int>(w[0]);
  };
  const int last = killrounds::run(wd.path(), {"flag", "flag.part"}, write, version);
  write(last + 1);
  EXPECT_EQ(version(), last + 1);
  EXPECT_EQ(killrounds::entries(wd.path()), std::vector<std::string>{"flag"});
}

}  // namespace
