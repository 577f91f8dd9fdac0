// ldtc: compiles our layout text into a ".ldt" file.
//
//   ldtc IN.txt OUT.ldt
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/datadir/atomic_file.h"
#include "tools/ldtc/ldt_source.h"

// Takes the text through parse and compile in memory and opens the output only once the bytes are
// ready, so bad input leaves an existing OUT.ldt alone. Exits 2 for a wrong argument count and 1
// for any later failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ldtc IN.txt OUT.ldt\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ldtc: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ldt::Layout layout;
    std::string error;
    std::vector<uint8_t> bytes;
    // The || stops at the first failure: compile only sees a layout that parsed, and error holds
    // that step's message.
    if (!ldt::parseText(text, layout, error) || !ldt::compile(layout, bytes, error)) {
        std::fprintf(stderr, "ldtc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!platform::writeFileAtomic(argv[2], [&](FILE* f) {
            return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        })) {
        std::fprintf(stderr, "ldtc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
