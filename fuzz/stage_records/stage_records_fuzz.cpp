// A type code and a source record -> element and dump.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "game/stages/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (size < 1) return 0;
    const int32_t code = static_cast<int8_t>(data[0]);
    std::string error;
    std::unique_ptr<StageResElemBase> e(makeStageResElem(code, data + 1, size - 1, error));
    // What is made is one of the table's kinds.
    if (e && (e->kind < 1 || e->kind > 16 || e->kind == 2)) __builtin_trap();
    if (!e && error.empty()) __builtin_trap();
    dumpStageRecord(code, data + 1, size - 1, static_cast<int>(size % 9), error);
    return 0;
}
