// What the menu saves is what the game uses at its next start: its settings
// loader reads the keys, and two coins give one credit after "2Coin(s)
// 1Credit(s)" was saved. (No pages here: the game's front end and the menu's
// cabinet glue do not link into one program.)
#include <gtest/gtest.h>

#include <unistd.h>

#include "arcade/frontend/operator_settings.h"
#include "opmenu/menu_description.h"
#include "opmenu/settings_file.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"

namespace {

// The menu's save from the shipped description, then the game's next start
// (its settings loader and its coin counting on a fake cabinet).
class MenuToGameTest : public FrontEndTest {
protected:
  void save(int credit) {
    ASSERT_TRUE(shipped.Load(STRIVALON_SOURCE_DIR "/opmenu/testMode.ini"));
    shipped.FindKey("CONFIGURATION", "Credit")->current = credit;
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
    settings = &LoadOperatorSettings();
    ASSERT_EQ(0, chdir(saved));
  }
  MenuDescription shipped;
};

TEST_F(MenuToGameTest, TheGameReadsTheSavedSettings) {
  save(2);
  const OperatorSettings& s = *settings;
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

TEST_F(MenuToGameTest, TwoCoinsGiveOneCreditAfterSaving2Coins1Credit) {
  save(2);
  frame();
  ++io.coinCounter;
  frame();
  EXPECT_EQ(0, GetCreditState()->GetCredits());
  ++io.coinCounter;
  frame();
  EXPECT_EQ(1, GetCreditState()->GetCredits());
}

TEST_F(MenuToGameTest, FreePlaySavedIsFreePlayInTheGame) {
  save(0);
  EXPECT_TRUE(IsFreePlay());
  EXPECT_EQ(-1, GetCreditState()->GetCredits());
}

}  // namespace
