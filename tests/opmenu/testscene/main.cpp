// opmenu_testscene N: the operator-menu program whose scene asks for -1 on its
// N-th update. Prints "frame <steady ms>" for every frame of the scene phase.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "opmenu/jh_main.h"

namespace {
int g_updates = 60;

class CountScene : public VnSceneBase {
public:
  CountScene(int id, VnInterfaceBaseType* itf) : VnSceneBase(id, itf) {}
  bool Init() override { return true; }
  void Exit() override { std::printf("exit\n"); }
  void Update(VnChangeSceneParam<int>& change) override {
    // The counter is raised before the comparison, so it runs from 1: with a limit of 3, updates 1
    // and 2 leave the parameter untouched and update 3 sets -1.
    if (++n_ == g_updates) change.nextScene = -1;
  }
  void Draw() override {}
  void AfterUpdate(int state) override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch()).count();
    std::printf("frame %lld %d\n", static_cast<long long>(ms), state);
    // Stdout going to a pipe is normally block-buffered, so without the flush a reader would get
    // the frame lines late and in bunches.
    std::fflush(stdout);
    VnSceneBase::AfterUpdate(state);
  }

private:
  int n_ = 0;
};

class CountMain : public VnFrameworkBase {
public:
  explicit CountMain(int noChange) : VnFrameworkBase(noChange) {}
  // Scene 0 is the one scene that exists here; a request for another id yields nullptr.
  VnSceneBase* CreateScene(int id) override { return id == 0 ? new CountScene(id, GetInterface()) : nullptr; }
};

VnFrameworkBase* make(int noChange) { return new CountMain(noChange); }
}  // namespace

int main(int argc, char** argv) {
  // Must run before OpMenuMain, since the scene compares its count with this value.
  if (argc > 1) g_updates = std::atoi(argv[1]);
  return OpMenuMain(&make) == 0 ? 0 : 1;
}
