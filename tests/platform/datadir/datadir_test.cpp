/*
 * Checks how paths on the D: drive are mapped into the data directory and where that directory
 * comes from. Other paths pass through unchanged.
 */
#include "platform/datadir/datadir.h"

#include <gtest/gtest.h>

TEST(DataDir, EverySpellingOfTheDriveMapsToTheDataDirectory) {
  platform::setDataDir("/tmp/ddrive");
  struct Case { const char* in; const char* out; } cases[] = {
      {"d:/ranking/x.bin", "/tmp/ddrive/ranking/x.bin"},
      {"d:\\ranking\\x.bin", "/tmp/ddrive/ranking/x.bin"},
      {"D:/log", "/tmp/ddrive/log"},
      {"d:log.csv", "/tmp/ddrive/log.csv"},
      {"d:", "/tmp/ddrive"},
      {"d:/", "/tmp/ddrive"},
      {"resource/a.png", "resource/a.png"},
      {"c:/x", "c:/x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::mapDataPath(c.in), c.out) << c.in;
  // Clears the process-wide override, so the environment variable can decide the directory in the
  // test that follows.
  platform::setDataDir("");
}

TEST(DataDir, DefaultFollowsEnvironment) {
  setenv("STRIVALON_DATA_DIR", "/tmp/elsewhere", 1);
  EXPECT_EQ(platform::dataDir(), "/tmp/elsewhere");
  unsetenv("STRIVALON_DATA_DIR");
  EXPECT_NE(platform::dataDir().find("/data"), std::string::npos);
}
