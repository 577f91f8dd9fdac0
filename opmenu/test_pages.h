// The cabinet-test pages of the top menu ("MONITOR TEST", "SWITCH TEST",
// "SOUND SETTING") and the sound-test banks named by [System] BgmTest/SETest.
#pragma once
#include <memory>
#include <string>

#include "opmenu/monitor_pictures.h"
#include "opmenu/pages.h"
#include "opmenu/sound_test_bank.h"
#include "opmenu/switch_view.h"

// Three test pictures, stepped by button 1; the test switch leaves.
class MonitorTest : public PageBase {
public:
  ~MonitorTest() override { Release(); }
  bool Init(JhInterface2D* itf, MenuText* text) override;
  void Release() override { pictures.Release(); }
  void Update(JhInterface2D* itf, MenuDescription&) override { UpdateWith(MenuInputs::Of(itf)); }
  void UpdateWith(const MenuInputs& in);
  void Draw() override;
  bool CreateMenu(MenuDescription&, const std::string&) override { return true; }
  std::string GetName() const override { return "MONITOR TEST"; }

  int picture = MonitorPictures::Grid;
  MonitorPictures pictures;
};

// Every shown switch of both players, live; holding the test switch leaves.
class SwitchTest : public PageBase {
public:
  bool Init(JhInterface2D* itf, MenuText* text) override;
  void Release() override {}
  void Update(JhInterface2D* itf, MenuDescription&) override { UpdateWith(MenuInputs::Of(itf)); }
  void UpdateWith(const MenuInputs& in);
  void Draw() override { view.Draw(text); }
  // Keys of the section whose value is exactly "ON" show their switches.
  bool CreateMenu(MenuDescription& desc, const std::string& section) override;
  std::string GetName() const override { return "SWITCH TEST"; }

  SwitchView view;
};

// The sound settings page: entering plays the test music, volume changes play
// the test effect, leaving stops both.
class SoundTest : public MenuBase {
public:
  void OnEnter() override;
  void OnLeave() override;
  void ApplyVolumes(JhInterface2D* itf, bool changed) override;
  // The entries, then what failed to load.
  void Draw() override;

  SoundTestBank* bgm = nullptr;  // either may be absent
  SoundTestBank* se = nullptr;
};

class CabinetTests {
public:
  ~CabinetTests() { Release(); }
  // Before the pages: the banks of [System] (none when the keys are absent).
  void LoadBanks(JhInterface2D* itf, MenuDescription& desc);
  // The page for a top-menu value naming a cabinet test, made, initialised and
  // built from its section; null for any other value (then a menu page is made).
  // `failed` is set when the page exists but its section could not be built.
  PageBase* CreatePage(const std::string& name, JhInterface2D* itf, MenuText* text, MenuDescription& desc,
                       bool& failed);
  void Release();

  std::unique_ptr<SoundTestBank> bgm, se;
};
