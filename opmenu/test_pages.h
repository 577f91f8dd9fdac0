// The cabinet-test pages of the top menu ("MONITOR TEST", "SWITCH TEST",
// "SOUND SETTING") and the sound-test banks named by [System] BgmTest/SETest.
#pragma once
#include <string>

#include "opmenu/pages.h"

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
};
