// The settings file as the menu reads and writes it, and the game reading
// what the menu wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "arcade/frontend/operator_settings.h"
#include "opmenu/menu_description.h"
#include "opmenu/pages.h"
#include "opmenu/settings_file.h"
#include "platform/datadir/datadir.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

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
  ASSERT_TRUE(WriteSettingsFile(desc, path));
  EXPECT_EQ(
      "; operator's file\r\n[GAME SETTING]\r\nDifficulty=0\r\nLifeInit=100\r\nLifeGain=20\r\n"
      "[CONFIGURATION]\r\nCREDIT=0\r\nCOIN=0\r\nVideoSetting=1\r\nCONTINUE=0\r\n[CONFIG]\r\nPlayerColor_r=0.5\r\n",
      readFile(path));
  // A stored value off its bar is kept as it is.
  writeFile(path, "[GAME SETTING]\nLifeInit=900\n");
  ASSERT_TRUE(ReadSettingsFile(desc, path));
  EXPECT_EQ(900, cur("GAME SETTING", "LifeInit"));
}

TEST_F(SettingsFileTest, AFailedWriteIsReportedAndLeavesTheFileAlone) {
  const std::string path = data + "/ro/game0000.ini";
  mkdir((data + "/ro").c_str(), 0755);
  writeFile(path, "[GAME SETTING]\nDifficulty=2\n");
  chmod((data + "/ro").c_str(), 0555);
  if (access((data + "/ro").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  EXPECT_FALSE(WriteSettingsFile(desc, path));
  EXPECT_EQ("[GAME SETTING]\nDifficulty=2\n", readFile(path));
  chmod((data + "/ro").c_str(), 0755);
}

TEST_F(SettingsFileTest, ChangedAndChangedBackIsNoChange) {
  MenuDescription loaded = desc;
  EXPECT_FALSE(DescriptionsDiffer(desc, loaded));
  cur("GAME SETTING", "Difficulty") = 2;
  EXPECT_TRUE(DescriptionsDiffer(desc, loaded));
  cur("GAME SETTING", "Difficulty") = 1;
  EXPECT_FALSE(DescriptionsDiffer(desc, loaded));
}

// The game reads what the menu saved: two coins a credit.
TEST_F(SettingsFileTest, TheGameReadsTheSavedSettings) {
  MenuDescription shipped;
  ASSERT_TRUE(shipped.Load(STRIVALON_SOURCE_DIR "/opmenu/testMode.ini"));
  std::vector<std::unique_ptr<MenuBase>> built;
  for (const MenuKey& k : shipped.FindSection("TopMenu")->keys) {
    if (!shipped.FindSection(k.value) || k.value == "SWITCH TEST") continue;
    built.emplace_back(new MenuBase);
    built.back()->Init(nullptr, nullptr);
    ASSERT_TRUE(built.back()->CreateMenu(shipped, k.value));
  }
  shipped.FindKey("CONFIGURATION", "Credit")->current = 2;
  shipped.FindKey("GAME SETTING", "Difficulty")->current = 3;
  shipped.FindKey("GAME SETTING", "LifeInit")->current = 150;
  shipped.FindKey("SOUND SETTING", "BGMVolume")->current = 40;
  shipped.FindKey("SOUND SETTING", "DemoPlaySound")->current = 0;
  shipped.FindKey("INPUT SETTING", "InputType")->current = 13;
  shipped.FindKey("INPUT SETTING", "HulmKeyboard")->current = 1;
  ASSERT_TRUE(WriteSettingsFile(shipped, SettingsFilePath()));

  char saved[1024];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(dir.c_str()));  // no "./svp_game.ini" here
  const OperatorSettings& s = LoadOperatorSettings();
  ASSERT_EQ(0, chdir(saved));
  EXPECT_EQ(SettingsFilePath(), s.settingsFileName);
  EXPECT_EQ(1, s.creditsPerGroup);
  EXPECT_EQ(2, s.coinsPerGroup);
  EXPECT_EQ(3, s.difficulty);
  EXPECT_FLOAT_EQ(1.5f, s.lifeInit);
  EXPECT_EQ(40, s.bgmVolume);
  EXPECT_FALSE(s.demoPlaySound);
  EXPECT_EQ(13, s.inputType);
  EXPECT_TRUE(s.keyboardInput);
}

}  // namespace
