// The test-mode scene (scene 0).
#pragma once
#include "opmenu/jh_main.h"

class SC_TestMode : public VnQTestModeSceneBase {
public:
  SC_TestMode(int sceneId, VnInterfaceBaseType* itf) : VnQTestModeSceneBase(sceneId, itf) {}
  bool Init() override;
  void Exit() override {}
  void Update(VnChangeSceneParam<int>& change) override;
  void Draw() override;

private:
  int frame_ = 0;
};
