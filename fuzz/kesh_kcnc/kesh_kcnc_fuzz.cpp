// The KCNC unpacker.
#include "fuzz/kesh_unpack_fuzz.h"

// Hands the input to the shared unpack body under "KCNC".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzUnpack("KCNC", data, size); }
