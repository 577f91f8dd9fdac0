/*
 * Runs the operator menu from start to exit. OpMenuMain marks the service link as an operator
 * menu, resets the volume factors, builds the application object and passes it the start-up
 * records that OpMenuFillParams wrote. Scene 0, the test mode, is the one scene CreateScene can
 * give. Shutdown ends with the service instance.
 */
#include "opmenu/jh_main.h"

#include <memory>

#include "arcade/io/cabinet_io_link.h"
#include "arcade/net/orbsys_message_manager.h"
#include "opmenu/sc_testmode.h"

float g_opMenuMasterVolume = 1.0f, g_opMenuBgmVolume = 1.0f, g_opMenuSeVolume = 1.0f;

namespace {
std::string g_exeDirectory;
const int kProgramInstance = 1;
}  // namespace

// Empty until OpMenuMain stores the directory, which it does before the application object is
// built.
const std::string& OpMenuExeDirectory() { return g_exeDirectory; }

VnSceneBase* JHMain::CreateScene(int sceneId) {
  if (sceneId == 0) return new SC_TestMode(sceneId, GetInterface());
  return nullptr;
}

void OpMenuFillParams(VnFrameworkParamType& p, VnKesh2DParamType& k) {
  p.instance = &kProgramInstance;
  p.cursor = nullptr;
  p.icon = 130;
  p.windowTitle = "VnQTestMode";
  p.windowClassName = "VnQTestModeClass";
  p.followUpProgram.clear();
  p.systemIniPath.clear();
  p.noticeTexturePath.clear();
  p.baseResolution = 0;
  p.firstSceneId = 0;
  p.kesh = &k;
  k.lspriteCapacity = 1024;
  k.tlspriteCapacity = 512;
  k.coinSoundPath.clear();
  k.digitTextures.clear();
  k.memoryRate = 44100;
  k.memoryBits = 16;
  k.streamRate = 44100;
  k.streamBits = 16;
  k.streamChannels = 2;
  k.repeatDelay = 12;
  k.repeatPeriod = 3;
  k.flag0 = k.flag1 = false;
}

int OpMenuMain(VnFrameworkBase* (*make)(int noChangeId)) {
  int result = -1;
  // The service connection first: the client library starts at once.
  OrbsysLinkSettings link = OrbsysMessageManager::LinkSettings();
  // One field is changed in the current settings, so the others keep their values; this must
  // precede GetInstance.
  link.operatorMenu = true;
  OrbsysMessageManager::SetLinkSettings(link);
  if (OrbsysMessageManager* m = OrbsysMessageManager::GetInstance()) {
    OrbsysMessageManager::PostInit();
    m->PostStatusRequests();
  }
  g_opMenuMasterVolume = g_opMenuBgmVolume = g_opMenuSeVolume = 1.0f;
  g_exeDirectory = VnExeDirectory();

  std::unique_ptr<VnFrameworkBase> app(make ? make(-2) : new JHMain(-2));
  {
    auto param = std::make_unique<VnFrameworkParamType>();
    auto kesh = std::make_unique<VnKesh2DParamType>();
    OpMenuFillParams(*param, *kesh);
    bool ok = app->Init(*param);
    // Both records are freed before the loop runs, so nothing may use them, or p.kesh, after Init.
    param.reset();
    kesh.reset();
    if (ok) {
      if (app->RunLoop()) result = 0;
      app->Release();
    } else {
      std::fprintf(stderr, "VnQTestMode: the start failed\n");
    }
  }
  // The application is destroyed while the service instance still exists.
  app.reset();
  GetCabinetIOLink().ConsumeCoins();
  OrbsysMessageManager::DeleteInstance();
  return result;
}
