#include "kesh/data/ini.h"

#include "temp_dir.h"

#include <unistd.h>

namespace {

// Runs in its temporary directory: the template "game.ini" is looked up there.
class KIniTest : public TempDirTest {
protected:
  void SetUp() override {
    TempDirTest::SetUp();
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old.c_str()), 0);
    TempDirTest::TearDown();
  }
  std::string old;
};

TEST_F(KIniTest, MissingFileStartsAsTheTemplate) {
  const std::string tmpl = "[CONFIGURATION]\r\nCREDIT=3\r\n";
  write("game.ini", tmpl);
  KIniCtrl ini;
  ASSERT_TRUE(ini.Open(dir.c_str(), "sys.ini"));
  EXPECT_EQ(read("sys.ini"), tmpl);
  ASSERT_TRUE(ini.LoadInt("CONFIGURATION", "CREDIT", -1));
  int v = 0;
  ASSERT_TRUE(ini.GetInt(v, "CONFIGURATION", "CREDIT"));
  EXPECT_EQ(v, 3);

  // without a template the new file stays empty and the open fails
  std::remove((dir + "game.ini").c_str());
  EXPECT_FALSE(ini.Open(dir.c_str(), "other.ini"));
  EXPECT_EQ(read("other.ini"), "");
  EXPECT_FALSE(ini.LoadInt("CONFIGURATION", "CREDIT", -1));  // no path
  EXPECT_FALSE(ini.Open(dir.c_str(), nullptr));
}

TEST_F(KIniTest, CacheRules) {
  const std::string text = "[Sound]\nBGM=70\nName=" + std::string(1500, 'n') + "\nText=abc\n";
  write("sys.ini", text);
  KIniCtrl ini;
  ASSERT_TRUE(ini.Open(nullptr, (dir + "sys.ini").c_str()));
  int v = 0;
  std::string s;
  EXPECT_FALSE(ini.GetInt(v, "Sound", "BGM"));  // in the file, but never loaded
  ASSERT_TRUE(ini.LoadInt("Sound", "BGM", -1));
  EXPECT_FALSE(ini.LoadInt("Sound", "BGM", 5));  // second load fails, first value stays
  ASSERT_TRUE(ini.GetInt(v, "Sound", "BGM"));
  EXPECT_EQ(v, 70);
  // the file matches without regard to case, the cache does not
  ASSERT_TRUE(ini.LoadInt("sound", "bgm", -1));
  EXPECT_FALSE(ini.GetInt(v, "SOUND", "BGM"));
  ASSERT_TRUE(ini.GetInt(v, "sound", "bgm"));
  EXPECT_EQ(v, 70);

  ASSERT_TRUE(ini.LoadString("Sound", "Name", ""));
  ASSERT_TRUE(ini.GetString(s, "Sound", "Name"));
  EXPECT_EQ(s, std::string(1023, 'n'));
  ASSERT_TRUE(ini.LoadInt("Sound", "Missing", -1));
  ASSERT_TRUE(ini.GetInt(v, "Sound", "Missing"));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(ini.LoadString("Sound", "Text", ""));
  ASSERT_TRUE(ini.GetInt(v, "Sound", "Text"));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(ini.GetString(s, "Other", "BGM"));
  EXPECT_FALSE(ini.LoadString("Sound", nullptr, ""));

  ASSERT_TRUE(ini.Clear());
  EXPECT_FALSE(ini.GetInt(v, "Sound", "BGM"));
  EXPECT_EQ(read("sys.ini"), text);  // never written
}

}  // namespace
