// The data clears remove exactly their files inside the data directory:
// sentinels beside it, behind links and in refused patterns stay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "opmenu/data_clear.h"

namespace {

class DataClearTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/opmenu-clear-XXXXXX";
    root = mkdtemp(tmpl);
    data = root + "/data";
    outside = root + "/outside";
    for (const std::string& d : {data, data + "/ranking", data + "/ranking/sub", data + "/logs", outside,
                                 outside + "/ranking", root + "/program"})
      mkdir(d.c_str(), 0755);
    for (const std::string& f :
         {data + "/game0000.ini", data + "/ranking/r0.dat", data + "/ranking/R1.DAT", data + "/ranking/.hidden",
          data + "/ranking/sub/deep.dat", data + "/logs/a.log", outside + "/keep.txt", outside + "/ranking/r9.dat",
          root + "/program/VnQTestModeOrbitaR"})
      std::ofstream(f) << "x";
    // Links inside the data directory that lead out of it.
    EXPECT_EQ(0, symlink((outside + "/keep.txt").c_str(), (data + "/ranking/link.dat").c_str()));
    EXPECT_EQ(0, symlink(outside.c_str(), (data + "/outlink").c_str()));
    EXPECT_EQ(0, symlink((outside + "/ranking").c_str(), (data + "/ranklink").c_str()));
  }
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
  }
  void expectOutsideIntact() {
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_TRUE(exists(outside + "/ranking/r9.dat"));
    EXPECT_TRUE(exists(root + "/program/VnQTestModeOrbitaR"));
  }
  std::string root, data, outside;
};

TEST_F(DataClearTest, RemoveTakesTheMatchingRegularFilesOfOneFolder) {
  EXPECT_EQ(3, RemoveDataFiles("d:/ranking/*", data));  // r0.dat, R1.DAT, .hidden
  EXPECT_FALSE(exists(data + "/ranking/r0.dat"));
  EXPECT_FALSE(exists(data + "/ranking/R1.DAT"));
  EXPECT_TRUE(exists(data + "/ranking/sub/deep.dat"));  // folders are not entered
  EXPECT_TRUE(exists(data + "/ranking/link.dat"));      // links are left
  EXPECT_TRUE(exists(data + "/game0000.ini"));
  expectOutsideIntact();
  std::ofstream(data + "/ranking/r2.dat") << "x";
  std::ofstream(data + "/ranking/r2.txt") << "x";
  EXPECT_EQ(1, RemoveDataFiles("D:\\ranking\\r?.DAT", data));  // case as the platform does
  EXPECT_TRUE(exists(data + "/ranking/r2.txt"));
  EXPECT_EQ(0, RemoveDataFiles("d:/nothing/*", data));
  // a trailing separator names a folder, never the file of that name
  std::ofstream(data + "/ranking/notes.txt") << "x";
  for (const char* p : {"d:/ranking/notes.txt/", "d:\\ranking\\notes.txt\\", "d:/ranking/*/"})
    EXPECT_EQ(0, RemoveDataFiles(p, data)) << p;
  EXPECT_TRUE(exists(data + "/ranking/notes.txt"));
  EXPECT_TRUE(exists(data + "/ranking/r2.txt"));
}

TEST_F(DataClearTest, RemoveRefusesPatternsThatLeaveTheDataDirectory) {
  for (const std::string& p : {std::string("/tmp/*"), outside + "/*", std::string("c:/ranking/*"),
                               std::string("ranking/*"), std::string("d:/../outside/*"),
                               std::string("d:/ranking/../../outside/*"), std::string("d:/*/r0.dat"),
                               std::string("d:/"), std::string("")}) {
    std::string why;
    EXPECT_EQ(-1, RemoveDataFiles(p, data, &why)) << p;
    EXPECT_FALSE(why.empty()) << p;
  }
  // Through a link to a folder outside: not followed.
  EXPECT_EQ(0, RemoveDataFiles("d:/ranklink/*", data));
  EXPECT_EQ(0, RemoveDataFiles("d:/outlink/*", data));
  EXPECT_TRUE(exists(data + "/ranking/r0.dat"));
  expectOutsideIntact();
}

TEST_F(DataClearTest, DriveClearEmptiesTheDataDirectoryOnly) {
  // the ini, ranking (4 entries, sub with 1, sub, itself), logs (1, itself), two links
  EXPECT_EQ(12, ClearDataDirectory(data, root + "/program"));
  EXPECT_TRUE(exists(data));
  EXPECT_FALSE(exists(data + "/ranking"));
  EXPECT_FALSE(exists(data + "/outlink"));  // the link itself goes, not what it leads to
  expectOutsideIntact();
  EXPECT_EQ(0, ClearDataDirectory(data, root + "/program"));
}

TEST_F(DataClearTest, DriveClearRefusesDirectoriesItMustNotEmpty) {
  std::string why;
  EXPECT_EQ(-1, ClearDataDirectory("", root + "/program", &why));
  EXPECT_EQ(-1, ClearDataDirectory("/", root + "/program", &why));
  EXPECT_EQ(-1, ClearDataDirectory(root, root + "/program", &why));  // holds the program
  EXPECT_EQ(-1, ClearDataDirectory(root + "/program", root + "/program", &why));
  EXPECT_EQ(-1, ClearDataDirectory(root + "/missing", root + "/program", &why));
  EXPECT_TRUE(exists(data + "/game0000.ini"));
  expectOutsideIntact();
}

}  // namespace
