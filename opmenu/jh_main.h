// The operator-menu program: its application class, its only scene and the
// start and shutdown order of the program.
#pragma once
#include <string>

#include "System/Base/vn_framework.h"
#include "System/Base/vn_interface_kesh2d.h"

typedef VnSceneBase VnQTestModeSceneBase;
typedef VnInterfaceKesh2DType JhInterface2D;

class JHMain : public VnFrameworkBase {
public:
  explicit JHMain(int noChangeId) : VnFrameworkBase(noChangeId) {}
  // Scene 0 is the test mode; every other id gives none.
  VnSceneBase* CreateScene(int sceneId) override;
};

// Process-wide values of the program: its directory ("testMode.ini" beside
// it) and the three volume factors.
const std::string& OpMenuExeDirectory();
extern float g_opMenuMasterVolume, g_opMenuBgmVolume, g_opMenuSeVolume;

// The start-up records with the program's values.
void OpMenuFillParams(VnFrameworkParamType& param, VnKesh2DParamType& kesh);

// The program's main function: the service connection, the framework's start,
// loop and release, the coin counter, the service's end. 0 when the loop ended
// normally, -1 otherwise. `make` builds the application object (JHMain when none).
int OpMenuMain(VnFrameworkBase* (*make)(int noChangeId) = nullptr);
