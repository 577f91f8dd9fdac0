#pragma once
// The run options of a named scene.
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

} // namespace simruntest
