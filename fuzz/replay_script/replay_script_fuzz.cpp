// Replay scripts: whatever parses, with or without steering, gives one aim
// flag a word with steering and none without, and the same words either way
// when it holds no "aim".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/replaytool/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    replayscript::Script steered, plain;
    std::string error;
    std::istringstream a(text), b(text);
    const bool okSteered = replayscript::parse(a, "fuzz", true, steered, error);
    const bool okPlain = replayscript::parse(b, "fuzz", false, plain, error);
    if (okPlain && !okSteered) std::abort();
    if (!okSteered) return 0;
    bool aimed = false;
    for (const replayscript::Session& s : steered.sessions) {
        if (s.aim.size() != s.words.size()) std::abort();
        for (bool x : s.aim) aimed = aimed || x;
        if (s.name.size() > 255) std::abort();
    }
    if (okPlain) {
        if (aimed || plain.sessions.size() != steered.sessions.size()) std::abort();
        for (size_t i = 0; i < plain.sessions.size(); ++i)
            if (!plain.sessions[i].aim.empty() || plain.sessions[i].words != steered.sessions[i].words) std::abort();
    }
    return 0;
}
