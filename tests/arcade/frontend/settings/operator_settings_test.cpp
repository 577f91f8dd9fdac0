/*
 * Checks how operator settings are gathered from an ini file, an override file and registry values
 * into one record, and how missing or unusable values fall back. The fixture gives each test a
 * fresh working directory, with the ini template inside it and an empty data directory below it. A
 * test writes its files and registry values first and then calls LoadOperatorSettings, because the
 * record shows what was there at the time of the load. The last tests cover the reset of the game
 * result and the search for numbered files, which use the same data directory.
 */
#include "arcade/frontend/operator_settings.h"

#include "platform/datadir/datadir.h"
#include "platform/registry/registry.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kTemplateSource = std::string(STRIVALON_SOURCE_DIR) + "/assets/ini/game.ini";

// A working directory with "testmode/game.ini" and an empty data drive.
class OperatorSettingsTest : public ::testing::Test {
protected:
  // The template must lie at "testmode/game.ini" relative to the working directory, so the folder
  // is filled before chdir. The data directory is pointed into the same temporary folder, which
  // keeps the settings file of one test out of the next.
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/opsettings_test_XXXXXX";
    dir = mkdtemp(tmpl);
    data = dir + "/data";
    mkdir(data.c_str(), 0755);
    mkdir((dir + "/testmode").c_str(), 0755);
    writeFile(dir + "/testmode/game.ini", readFile(kTemplateSource));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    platform::setDataDir(data);
  }
  // The process leaves the folder before deleting it, so the next test doesn't start in a
  // directory that is gone.
  void TearDown() override {
    platform::setDataDir("");
    ASSERT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + dir).c_str());
  }
  std::string settingsFile() const { return data + "/game0000.ini"; }
  std::string dir, data;
};

TEST_F(OperatorSettingsTest, MissingSettingsFileIsCreatedFromTheTemplate) {
  OperatorSettings& s = LoadOperatorSettings();
  // The load hands back the shared record itself and not a copy: both addresses must be equal.
  EXPECT_EQ(GetOperatorSettings(), &s);
  EXPECT_EQ(readFile(settingsFile()), readFile(kTemplateSource));
  EXPECT_EQ(s.settingsFileName, settingsFile());
  // The template holds the defaults.
  EXPECT_EQ(s.difficulty, 1);
  EXPECT_EQ(s.bgmVolume, 100);
  EXPECT_TRUE(s.demoPlaySound);
  EXPECT_EQ(s.coinsPerGroup, 1);
  EXPECT_FLOAT_EQ(s.lifeInit, 1.0f);
  EXPECT_FLOAT_EQ(s.lifeGain, 0.15f);
  EXPECT_FLOAT_EQ(s.playerRotateSpeed, 6.0f);
  EXPECT_FALSE(s.hasDummyCardId);

  // Present now: used as it is, never overwritten.
  writeFile(settingsFile(), "[SOUND SETTING]\nBGMVolume=40\n");
  EXPECT_EQ(LoadOperatorSettings().bgmVolume, 40);
  EXPECT_EQ(readFile(settingsFile()), "[SOUND SETTING]\nBGMVolume=40\n");
}

// Each key is given a value other than its default where possible, so a key that was not read
// shows up as a wrong value.
TEST_F(OperatorSettingsTest, EverySectionRegistryAndOverrideMakeTheRecord) {
  writeFile(settingsFile(),
            "[GAME SETTING]\nDifficulty=3\nLifeInit=50\nLifeGain=20\n"
            "[SOUND SETTING]\nBGMVolume=70\nSEVolume=60\nDemoPlaySound=0\n"
            "[CONFIGURATION]\nCREDIT=2\nCOIN=12\nVideoSetting=1\n"
            "[INPUT SETTING]\nHulmKeyboard=1\nInputType=13\n"
            "[CONFIG]\nPlayerColor_r=0.5\nPlayerColor_g=0.25\nPlayerColor_b=1\n"
            "PlayerGlowColor_r=0.1\nPlayerGlowColor_g=0.2\nPlayerGlowColor_b=0.3\nPlayerRotateSpeed=4.5\n"
            "TurtleCornerColor_r=0\nTurtleCornerColor_g=1\nTurtleCornerColor_b=0\n"
            "[DUMMY CARD]\nID=0123456789ABCDEFGHIJ\n");
  // The override is found by its relative name in the working directory, while the settings file
  // lies in the data directory. One key has a value and one is empty, to show that only the former
  // replaces what the file said.
  writeFile("svp_game.ini", "[SOUND SETTING]\nSEVolume=10\nBGMVolume=\n");
  ASSERT_TRUE(platform::registry::setDword(kOperatorRegistryKey, "CoinCredit", 3));
  ASSERT_TRUE(platform::registry::setDword(kOperatorRegistryKey, "Resolution", 1));
  ASSERT_TRUE(platform::registry::setDword(kOperatorRegistryKey, "UserSelectEnable", 1));

  const OperatorSettings& s = LoadOperatorSettings();
  EXPECT_EQ(s.difficulty, 3);
  // The file holds life values in percent: 50 becomes 0.5 and 20 becomes 0.2.
  EXPECT_FLOAT_EQ(s.lifeInit, 0.5f);
  EXPECT_FLOAT_EQ(s.lifeGain, 0.2f);
  EXPECT_EQ(s.bgmVolume, 70);  // "BGMVolume=" in the override keeps the file's value
  EXPECT_EQ(s.seVolume, 10);   // the override wins
  EXPECT_FALSE(s.demoPlaySound);
  EXPECT_EQ(s.creditsPerGroup, 2);
  EXPECT_EQ(s.coinsPerGroup, 3);  // above 9: the registry's CoinCredit
  EXPECT_EQ(s.videoSetting, 2);   // registry Resolution 1
  EXPECT_TRUE(s.keyboardInput);
  EXPECT_EQ(s.inputType, 13);
  // The ini has only r, g and b for each colour; the fourth component is expected to be 1.
  const float color[4] = {0.5f, 0.25f, 1.0f, 1.0f}, glow[4] = {0.1f, 0.2f, 0.3f, 1.0f}, corner[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(s.playerColor[i], color[i]);
    EXPECT_FLOAT_EQ(s.playerGlowColor[i], glow[i]);
    EXPECT_FLOAT_EQ(s.turtleCornerColor[i], corner[i]);
  }
  EXPECT_FLOAT_EQ(s.playerRotateSpeed, 4.5f);
  EXPECT_TRUE(s.userSelectEnable);
  EXPECT_TRUE(s.hasCoinCredit);
  EXPECT_EQ(s.coinCredit, 3);
  EXPECT_TRUE(s.hasResolution);
  EXPECT_EQ(s.resolution, 1);
  EXPECT_TRUE(s.hasDummyCardId);
  // The ID written above has 20 characters, of which the first 16 are compared. The explicit
  // length keeps the comparison from relying on a terminating zero.
  EXPECT_EQ(std::string(s.dummyCardId, 16), "0123456789ABCDEF");
  EXPECT_EQ(s.course, 1);
}

// One row of the table below: what to store before a load, and what must hold for the record after
// it.
struct Case {
  const char* name;
  const char* ini;                       // settings file
  std::function<void()> registry;        // registry values to set first
  std::function<bool(const OperatorSettings&)> check;
};

TEST_F(OperatorSettingsTest, SingleValuesKeepOrFallBackByTheirRules) {
  // Returns a function that stores the value later, since the loop clears the registry before each
  // case. The captures are copies because the parameters are gone by the time it runs.
  auto dword = [](const char* n, uint32_t v) {
    return [=] { platform::registry::setDword(kOperatorRegistryKey, n, v); };
  };
  auto str = [](const char* n, const char* v) {
    return [=] { platform::registry::setString(kOperatorRegistryKey, n, v); };
  };
  auto none = [] {};
  // The rows sit on both sides of the limits. COIN keeps 0 and 9, while 12 gives way to CoinCredit
  // or, without it, to 1. InputType 14 falls to 0, although 13 is kept in the test above. An
  // out-of-range Difficulty of 7 leaves the default 1, but the text "abc" counts as the number 0.
  const Case cases[] = {
      {"COIN 12 with CoinCredit 3", "[CONFIGURATION]\nCOIN=12\n", dword("CoinCredit", 3),
       [](const OperatorSettings& s) { return s.coinsPerGroup == 3; }},
      {"COIN 12 without CoinCredit", "[CONFIGURATION]\nCOIN=12\n", none,
       [](const OperatorSettings& s) { return s.coinsPerGroup == 1 && !s.hasCoinCredit; }},
      {"COIN 9 stays", "[CONFIGURATION]\nCOIN=9\n", none, [](const OperatorSettings& s) { return s.coinsPerGroup == 9; }},
      {"COIN 0 stays", "[CONFIGURATION]\nCOIN=0\n", none, [](const OperatorSettings& s) { return s.coinsPerGroup == 0; }},
      {"Difficulty 7 keeps 1", "[GAME SETTING]\nDifficulty=7\n", none,
       [](const OperatorSettings& s) { return s.difficulty == 1; }},
      {"Difficulty abc is 0", "[GAME SETTING]\nDifficulty=abc\n", none,
       [](const OperatorSettings& s) { return s.difficulty == 0; }},
      {"LifeInit 100, LifeGain 15", "[GAME SETTING]\nLifeInit=100\nLifeGain=15\n", none,
       [](const OperatorSettings& s) { return s.lifeInit == 1.0f && s.lifeGain == 0.15f; }},
      {"DemoPlaySound yes", "[SOUND SETTING]\nDemoPlaySound=yes\n", none,
       [](const OperatorSettings& s) { return !s.demoPlaySound; }},
      {"DemoPlaySound 1", "[SOUND SETTING]\nDemoPlaySound=1\n", none,
       [](const OperatorSettings& s) { return s.demoPlaySound; }},
      {"InputType 14", "[INPUT SETTING]\nInputType=14\n", none, [](const OperatorSettings& s) { return s.inputType == 0; }},
      {"InputType negative", "[INPUT SETTING]\nInputType=-2\n", none,
       [](const OperatorSettings& s) { return s.inputType == 0; }},
      {"VideoSetting 1 without Resolution", "[CONFIGURATION]\nVideoSetting=1\n", none,
       [](const OperatorSettings& s) { return s.videoSetting == 0 && !s.hasResolution; }},
      {"Resolution 1 whatever the file says", "[CONFIGURATION]\nVideoSetting=0\n", dword("Resolution", 1),
       [](const OperatorSettings& s) { return s.videoSetting == 2; }},
      {"Resolution 2 is not wide", "", dword("Resolution", 2),
       [](const OperatorSettings& s) { return s.videoSetting == 0 && s.resolution == 2; }},
      {"string registry values by their number", "", str("UserSelectEnable", "0"),
       [](const OperatorSettings& s) { return !s.userSelectEnable; }},
      {"string CoinCredit", "[CONFIGURATION]\nCOIN=15\n", str("CoinCredit", "4"),
       [](const OperatorSettings& s) { return s.coinsPerGroup == 4; }},
      {"empty key keeps the default", "[SOUND SETTING]\nBGMVolume=\n", none,
       [](const OperatorSettings& s) { return s.bgmVolume == 100; }},
      {"short dummy card id", "[DUMMY CARD]\nID=12\n", none,
       [](const OperatorSettings& s) { return s.hasDummyCardId && std::string(s.dummyCardId, 16) == std::string("12\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16); }},
  };
  for (const Case& c : cases) {
    // Registry values live below the data directory and would outlast their case: the CoinCredit
    // of 3 from the first row would spoil the second, which expects none. With -f a folder that
    // does not exist yet is no error.
    std::system(("rm -rf " + data + "/registry").c_str());
    // Even an empty text makes the file present, so the template is not copied over it.
    writeFile(settingsFile(), c.ini);
    c.registry();
    EXPECT_TRUE(c.check(LoadOperatorSettings())) << c.name;
  }
}

TEST_F(OperatorSettingsTest, WithoutTemplateTheDefaultsStay) {
  // The relative name works because SetUp has changed into the test's folder.
  ASSERT_EQ(std::remove("testmode/game.ini"), 0);
  const OperatorSettings& s = LoadOperatorSettings();
  EXPECT_EQ(readFile(settingsFile()), "");  // created empty, as the template could not be read
  EXPECT_EQ(s.difficulty, 1);
  EXPECT_EQ(s.bgmVolume, 100);
  EXPECT_EQ(s.coinsPerGroup, 1);
}

TEST_F(OperatorSettingsTest, ResetGameResultWritesZero) {
  ASSERT_TRUE(ResetGameResult());
  std::vector<uint8_t> b;
  // The call answers 1 for the value just written and -1 for a name that was never stored. The
  // zero is held as four bytes, the size of a dword.
  EXPECT_EQ(ReadRegistryValue(kOperatorRegistryKey, "GameResult", b), 1);
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(ReadRegistryValue(kOperatorRegistryKey, "Nothing", b), -1);
}

// The result tells the two cases apart, 1 for a free number and 0 for a file already there, while
// the path is the same in both. The "d:/" prefix is replaced by the data directory, and the number
// is appended with four digits.
TEST_F(OperatorSettingsTest, FindNumberedFileTakesTheFirstFreeOrPresentNumber) {
  std::string out;
  EXPECT_EQ(FindNumberedFile("sv_x", "d:/", nullptr, out), 1);
  EXPECT_EQ(out, data + "/sv_x0000");
  writeFile(data + "/sv_x0000", "x");
  EXPECT_EQ(FindNumberedFile("sv_x", "d:/", nullptr, out), 0);
  EXPECT_EQ(out, data + "/sv_x0000");
}

}  // namespace
