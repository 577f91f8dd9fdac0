#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "game/frame/config/config.h"

// Settings with vertex buffers switched on.
class BufferConfig : public strivalon::IConfig {
public:
    BufferConfig() { vertexBuffer = true; }
    bool save() override { return false; }
    void load() override {}
    std::mutex& getData() override { return lock; }
};

// The run directory's resource folder, as the asset build wrote it.
inline std::string builtResources() { return std::string(STRIVALON_BINARY_DIR) + "/game/resource/"; }

// Program pairs as the game links them, and the uniforms their users set.
struct ProgramCase {
    const char* vertex;   // null: fragment shader only
    const char* fragment;
    std::vector<const char*> uniforms;
};
inline std::vector<ProgramCase> programCases()
{
    return {
        {nullptr, "bloom.fsh", {"width", "height", "pass"}},
        {nullptr, "glow.fsh", {"width", "height", "pass"}},
        {nullptr, "title_glow.fsh", {"width", "height", "pass"}},
        {"title.vsh", "title.fsh", {"icam", "freq", "basecolor"}},
        {"stage4.vsh", "stage4.fsh", {"icam", "sx", "sy"}},
        {"stage4.vsh", "stage04.fsh", {"icam", "sx", "sy"}},
        {"stage2.vsh", "stage2.fsh", {"icam", "freq", "dir", "mask", "value", "mult_value"}},
        {"simple.vsh", "distortion.fsh", {}},
    };
}
