// The settings file as the menu reads and writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "opmenu/menu_description.h"
#include "opmenu/pages.h"
#include "opmenu/settings_file.h"
#include "platform/datadir/datadir.h"
#include "tests/support/files.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Loads a small menu description, lets its pages set the default values, then reads and writes
// settings files in a temporary data directory and compares values and exact file text. The
// description's keys are the shared state: the pages fill them, ReadSettingsFile overrides them,
// and WriteSettingsFile saves them. The pages must therefore be created before a file is read, or
// there would be no defaults to fall back on.
const char kMenu[] =
    "[System]\nProgramName=X\n"
    "[TopMenu]\nA=GAME SETTING\nB=CONFIGURATION\n"
    "[GAME SETTING]\nDifficulty=SELECT,4,1,LIGHT,NORMAL,HEAVY,EXCESS\nLifeInit=LEVEL_BAR,LOW,HIGH,50,200,100\n"
    "FACTORY=FACTORY SETTING\n"
    "[CONFIGURATION]\nCredit=COIN\nContinue=COIN\n";

class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/opmenu-settings-XXXXXX";
    dir = mkdtemp(tmpl);
    data = dir + "/data";
    mkdir(data.c_str(), 0755);
    // Must precede any use of SettingsFilePath, which builds its path from this directory.
    platform::setDataDir(data);
    ASSERT_TRUE(desc.LoadText(kMenu));
    // The pages give the keys their defaults.
    for (const char* s : {"GAME SETTING", "CONFIGURATION"}) {
      pages.emplace_back(new MenuBase);
      pages.back()->Init(nullptr, nullptr);
      ASSERT_TRUE(pages.back()->CreateMenu(desc, s));
    }
  }
  void TearDown() override {
    platform::setDataDir("");
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // Returns a reference, so tests can set a value as well as read it; the section and key must
  // exist in kMenu.
  int& cur(const char* s, const char* k) { return desc.FindKey(s, k)->current; }
  std::string dir, data;
  MenuDescription desc;
  std::vector<std::unique_ptr<MenuBase>> pages;
};

TEST_F(SettingsFileTest, TheFileIsOnTheDataDrive) { EXPECT_EQ(data + "/game0000.ini", SettingsFilePath()); }

TEST_F(SettingsFileTest, MissingFileKeepsTheDefaultsAndTheFirstSaveMakesIt) {
  const std::string path = SettingsFilePath();
  EXPECT_FALSE(ReadSettingsFile(desc, path));
  EXPECT_EQ(1, cur("GAME SETTING", "Difficulty"));
  EXPECT_EQ(100, cur("GAME SETTING", "LifeInit"));
  EXPECT_EQ(10, cur("CONFIGURATION", "Credit"));
  EXPECT_EQ(0, cur("CONFIGURATION", "Continue"));
  cur("CONFIGURATION", "Credit") = 4;
  cur("CONFIGURATION", "Continue") = 2;
  // Only sections with stored values are written: System, TopMenu and the FACTORY entry leave no
  // trace. The one Credit value becomes two lines, so setting 4 is saved as CREDIT=1 and COIN=4.
  ASSERT_TRUE(WriteSettingsFile(desc, path));
  EXPECT_EQ(
      "[GAME SETTING]\r\nDifficulty=1\r\nLifeInit=100\r\n\r\n[CONFIGURATION]\r\nCREDIT=1\r\nCOIN=4\r\nCONTINUE=2\r\n",
      readFile(path));
}

TEST_F(SettingsFileTest, ValuesReplaceTheDefaultsAndOtherLinesStay) {
  const std::string path = SettingsFilePath();
  writeFile(path,
            "; operator's file\n[GAME SETTING]\nDifficulty=3\nLifeInit=-255\nLifeGain=20\n"
            "[CONFIGURATION]\nCREDIT=2\nCOIN=3\nVideoSetting=1\n[CONFIG]\nPlayerColor_r=0.5\n");
  ASSERT_TRUE(ReadSettingsFile(desc, path));
  EXPECT_EQ(3, cur("GAME SETTING", "Difficulty"));
  EXPECT_EQ(100, cur("GAME SETTING", "LifeInit"));     // -255 reads as missing
  EXPECT_EQ(1, cur("CONFIGURATION", "Credit"));        // 2/3 is no pair: setting 1
  EXPECT_EQ(0, cur("CONFIGURATION", "Continue"));      // missing: 0
  cur("GAME SETTING", "Difficulty") = 0;
  cur("CONFIGURATION", "Credit") = 0;
  // Known keys are rewritten in place, and the missing CONTINUE is added at the end of its own
  // section, before [CONFIG]. Unknown keys and the comment survive, but every line ending becomes
  // CRLF.
  ASSERT_TRUE(WriteSettingsFile(desc, path));
  EXPECT_EQ(
      "; operator's file\r\n[GAME SETTING]\r\nDifficulty=0\r\nLifeInit=100\r\nLifeGain=20\r\n"
      "[CONFIGURATION]\r\nCREDIT=0\r\nCOIN=0\r\nVideoSetting=1\r\nCONTINUE=0\r\n[CONFIG]\r\nPlayerColor_r=0.5\r\n",
      readFile(path));
  // A stored value off its bar is kept as it is.
  writeFile(path, "[GAME SETTING]\nLifeInit=900\n");
  // 900 is far above the bar's maximum of 200, yet reading does not clamp it.
  ASSERT_TRUE(ReadSettingsFile(desc, path));
  EXPECT_EQ(900, cur("GAME SETTING", "LifeInit"));
}

TEST_F(SettingsFileTest, AFailedWriteIsReported) {
  // A name taken by a folder cannot be replaced, even by root.
  const std::string path = data + "/taken";
  mkdir(path.c_str(), 0755);
  EXPECT_FALSE(WriteSettingsFile(desc, path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The writer does not create a missing parent folder; it returns false.
  EXPECT_FALSE(WriteSettingsFile(desc, data + "/missing/game0000.ini"));
}

TEST_F(SettingsFileTest, ChangedAndChangedBackIsNoChange) {
  // The copy is a snapshot of the values, and the comparison is by value, not by a record of
  // edits: Difficulty going 1, 2, 1 ends up equal again.
  MenuDescription loaded = desc;
  EXPECT_FALSE(DescriptionsDiffer(desc, loaded));
  cur("GAME SETTING", "Difficulty") = 2;
  EXPECT_TRUE(DescriptionsDiffer(desc, loaded));
  cur("GAME SETTING", "Difficulty") = 1;
  EXPECT_FALSE(DescriptionsDiffer(desc, loaded));
}

}  // namespace
