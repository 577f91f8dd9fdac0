// Layout text -> model -> bytes -> model -> text: the compiler's output
// always binds and dumps back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/ldtc/ldt_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ldt::Layout layout;
    std::string error;
    if (!ldt::parseText(std::string(reinterpret_cast<const char*>(data), size), layout, error)) return 0;
    std::vector<uint8_t> bytes;
    if (!ldt::compile(layout, bytes, error)) return 0;
    ldt::Layout back;
    if (!ldt::decompile(bytes, back, error)) std::abort();
    std::vector<uint8_t> again;
    if (!ldt::compile(back, again, error) || again != bytes) std::abort();
    return 0;
}
