// Attract-demo data: the input is the file "demo00.dat". Every command index
// reads inside the data or gives the end record.
#include "arcade/frontend/demo_data.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetDemoData(data, size);
    const size_t held = DemoData().size();
    if (held != 0 && held != size) std::abort();
    const int records = held >= 32 ? static_cast<int>((held - 32) / 8) : 0;
    for (int i = -1; i <= records + 1; ++i) {
        const DemoCommand c = GetDemoCommand(i);
        if ((i < 0 || i >= records) && (c.command != -1 || c.value != 0)) std::abort();
    }
    FreeDemoData();
    if (!DemoData().empty()) std::abort();
    return 0;
}
