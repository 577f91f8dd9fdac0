#pragma once
// Long runs at the thread counts the game is set to in practice: the state
// after each frame must be the same bit for bit at each count as at one
// thread. Each scene's runs are a test program of their own, so that ctest
// runs them side by side.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tools/simrun/scene.h"

namespace test {

// The first count is the reference (1).
inline void expectSameHashesAtThreadCounts(const char* name, int frames, std::initializer_list<int> threads) {
    SCOPED_TRACE(name);
    const simrun::NamedScene* scene = simrun::findScene(name);
    ASSERT_NE(scene, nullptr);
    std::vector<uint64_t> first;
    for (int count : threads) {
        SCOPED_TRACE(count);
        simrun::RunOptions o;
        o.threads = count;
        o.frames = frames;
        o.spawn = scene->spawn;
        o.sceneOptions = scene->options;
        std::vector<uint64_t> hashes;
        hashes.reserve(static_cast<size_t>(frames));
        simrun::run(o, [&](uint32_t, size_t, float, uint64_t h) { hashes.push_back(h); });
        ASSERT_EQ(hashes.size(), static_cast<size_t>(frames));
        if (first.empty()) {
            first = hashes;
            continue;
        }
        for (size_t f = 0; f < hashes.size(); ++f) ASSERT_EQ(hashes[f], first[f]) << "frame " << f + 1;
    }
}

} // namespace test
