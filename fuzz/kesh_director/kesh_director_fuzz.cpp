// Director data loading.
#include "kesh/data/director.h"

#include <cstdint>

// Loads each input into a newly initialised controller, which is destroyed on return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KDmdCtrl ctrl;
  ctrl.Init();
  ctrl.LoadData(1, "f", data, size);
  return 0;
}
