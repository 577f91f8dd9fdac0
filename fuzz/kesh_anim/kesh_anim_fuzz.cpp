// Animation bank loading, then a few frames of every sequence played.
#include "kesh/data/anim.h"

#include <cstdint>

// Loads the input as bank "f", then plays up to 16 sequences in three states for 40 updates each;
// the players are gone before the group that holds their bank is released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KAniCtrl ctrl;
  ctrl.Init();
  if (!ctrl.LoadBank({1, "f", data, size})) return 0;
  KAniBankCtrlType* b = ctrl.Find("f");
  for (size_t s = 0; s < b->banks.size() && s < 16; ++s)
    for (int state : {KAniPlayerCtrl::Forward, KAniPlayerCtrl::Backward, KAniPlayerCtrl::Rewind}) {
      KAniPlayerCtrl p;
      p.Set("f", b, static_cast<int>(s), state);
      for (int i = 0; i < 40; ++i) p.Update();
    }
  ctrl.ReleaseGroup(1);
  return 0;
}
