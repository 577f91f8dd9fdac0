#include "opmenu/test_pages.h"

// The cabinet-test pages are not built yet: "SOUND SETTING" is a plain menu
// page, the monitor and switch tests are left out of the top menu.
void CabinetTests::LoadBanks(JhInterface2D*, MenuDescription&) {}

PageBase* CabinetTests::CreatePage(const std::string&, JhInterface2D*, MenuText*, MenuDescription&, bool& failed) {
  failed = false;
  return nullptr;
}

void CabinetTests::Release() {}
