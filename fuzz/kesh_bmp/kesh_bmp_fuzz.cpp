// The BM picture reader.
#include "fuzz/kesh_texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzPictures("BM", 2, data, size); }
