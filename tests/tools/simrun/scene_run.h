#pragma once
// The run options of a named scene, and its per-frame lines from a simrun
// process of its own.
#include <cstdio>
#include <string>

#include "tools/simrun/scene.h"

namespace simruntest {

inline simrun::RunOptions sceneRun(const char* name, int threads, int frames) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames;
    const simrun::NamedScene* scene = simrun::findScene(name);
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    return o;
}

// What a command prints, with a line "exit status not 0" after it when it fails.
inline std::string commandOutput(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (pclose(p) != 0) out += "\nexit status not 0";
    }
    return out;
}

// The per-frame lines of a simrun of its own: a boss's counters live for the
// whole program, so a repeat is compared between fresh processes.
inline std::string simrunLines(const char* scene, int threads, int frames) {
    return commandOutput(std::string(STRIVALON_BINARY_DIR) + "/bin/simrun --scene " + scene + " --frames " +
                         std::to_string(frames) + " --threads " + std::to_string(threads));
}

} // namespace simruntest
