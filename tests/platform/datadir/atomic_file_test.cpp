#include "platform/datadir/atomic_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int entries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

// A write that fails half way keeps the old file whole and leaves no temporary;
// a complete one replaces it.
TEST(AtomicFile, OldFileSurvivesAFailedWriteAndIsReplacedByAGoodOne) {
  char tmpl[] = "/tmp/atomic_file_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, path = dir + "/f";
  ASSERT_TRUE(platform::writeFileAtomic(path, [](FILE* f) { return std::fputs("old\n", f) >= 0; }));

  EXPECT_FALSE(platform::writeFileAtomic(path, [](FILE* f) {
    std::fputs("half", f);
    return false;
  }));
  EXPECT_EQ(readAll(path), "old\n");
  EXPECT_EQ(entries(dir), 1);

  EXPECT_FALSE(platform::writeFileAtomic(dir + "/missing/f", [](FILE*) { return true; }));

  ASSERT_TRUE(platform::writeFileAtomic(path, [](FILE* f) { return std::fputs("new\n", f) >= 0; }));
  EXPECT_EQ(readAll(path), "new\n");
  EXPECT_EQ(entries(dir), 1);

  unlink(path.c_str());
  rmdir(dir.c_str());
}

// A temporary that a killed writer left behind is taken over by the next write,
// so killed writes never pile up temporaries.
TEST(AtomicFile, StaleTemporaryIsReused) {
  char tmpl[] = "/tmp/atomic_file_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, path = dir + "/f";
  std::ofstream(path + ".part") << "torn half of an older write";
  ASSERT_TRUE(platform::writeFileAtomic(path, [](FILE* f) { return std::fputs("new\n", f) >= 0; }));
  EXPECT_EQ(readAll(path), "new\n");
  EXPECT_EQ(entries(dir), 1);
  {
    platform::AtomicUpdate u(path);  // locked, then dropped without a commit
    EXPECT_TRUE(u.locked());
  }
  EXPECT_EQ(entries(dir), 1);
  unlink(path.c_str());
  rmdir(dir.c_str());
}
