/*
 * Has writers of one INI file killed and checks that readers still find a complete file. Wholeness
 * is judged by the line count and the final CRLF, and a version number inside the file tells which
 * write produced it.
 */
#include "platform/ini/ini.h"

#include "tests/support/kill_rounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts CRLF pairs, so a last line cut before its ending is not counted: "a\r\nb" gives 1.
size_t lineCount(const std::string& s) {
  size_t n = 0;
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2)) ++n;
  return n;
}

// A settings file rewritten by writers killed at random moments is always the
// old or the new whole file.
TEST(IniKill, SettingsFileIsAlwaysWhole) {
  char tmpl[] = "/tmp/ini_kill_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/game.ini";
  for (int i = 0; i < 150; ++i)
    ASSERT_TRUE(platform::writePrivateProfileString("FILLER", ("Key" + std::to_string(i)).c_str(), "some value",
                                                    file.c_str()));
  auto write = [&](int v) { platform::writePrivateProfileString("S", "Version", std::to_string(v).c_str(), file.c_str()); };
  write(0);
  const size_t lines = lineCount(readAll(file));
  // Returns -1 for a torn file as well as for a missing version, so neither can pass for a written
  // number, which starts at 0.
  auto version = [&]() -> int {
    const std::string text = readAll(file);
    if (lineCount(text) != lines || text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return -1;
    return static_cast<int>(platform::getPrivateProfileInt("S", "Version", -1, file.c_str()));
  };
  const int last = killrounds::run(dir, {"game.ini", "game.ini.part"}, write, version);
  // One undisturbed write after the kills must still succeed and leave no ".part" file behind.
  write(last + 1);
  EXPECT_EQ(version(), last + 1);
  EXPECT_EQ(killrounds::entries(dir), std::vector<std::string>{"game.ini"});
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
