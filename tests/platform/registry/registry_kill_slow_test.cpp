/*
 * Checks that a registry key file survives writers being killed in the middle of a rewrite. The
 * test fills one key with strings and a version number, then hands the kill harness a function
 * that writes a version and one that reads it back, the latter returning -1 for an incomplete set.
 */
#include "platform/datadir/datadir.h"
#include "platform/registry/registry.h"

#include "tests/support/kill_rounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace reg = platform::registry;

namespace {

// A key rewritten by writers killed at random moments always holds the old or
// the new whole set of values.
TEST(RegistryKill, ValuesAreAlwaysWhole) {
  char tmpl[] = "/tmp/registry_kill_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  platform::setDataDir(dir);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(reg::setString("Game", "Value" + std::to_string(i), "text of value"));
  auto write = [&](int v) { reg::setDword("Game", "Version", static_cast<uint32_t>(v)); };
  write(0);
  auto version = [&]() -> int {
    std::ifstream in(reg::keyFile("Game"), std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    // One line per value: 100 strings plus Version make 101, so a truncated file is caught even
    // where the values queried below are present.
    if (lines != 101) return -1;
    reg::Value v;
    if (reg::queryValue("Game", "Value99", v) != reg::Ok || reg::queryValue("Game", "Version", v) != reg::Ok ||
        v.data.size() != 4)
      return -1;
    return static_cast<int>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24));
  };
  const int last = killrounds::run(dir + "/registry", {"game", "game.part"}, write, version);
  write(last + 1);
  EXPECT_EQ(version(), last + 1);
  // A killed writer may leave game.part behind; after a completed write only the key file itself
  // may remain.
  EXPECT_EQ(killrounds::entries(dir + "/registry"), std::vector<std::string>{"game"});
  platform::setDataDir("");
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
