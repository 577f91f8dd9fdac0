#pragma once
// Launchers on the bench: a layer turned about z and moved off the origin (so
// every launch placement goes through its matrices), and object lookups.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/layer.h"
#include "game/objects/motion.h"
#include "tests/game/enemies/bench.h"

namespace test {

struct LaunchBench : Bench {
    strivalon::RotLayer* layer = nullptr;

    // Created first, so the layer is synced (and its inverse current) before its children.
    LaunchBench() {
        layer = new strivalon::RotLayer;
        layer->setPosition(vek::vector4(120, -40, 0, 1));
        layer->setRotate(30.0f);
        // Held by the bench too, so it outlives the children of one case.
        layer->retain();
    }

    // The living objects of class T, in creation order.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        for (strivalon::GameObject* o : game.getObjects())
            if (T* t = dynamic_cast<T*>(o))
                if (!o->isDead()) out.push_back(t);
        return out;
    }
    template <class T>
    size_t count() {
        return all<T>().size();
    }
    // The frames (1-based, counted from now) on which the number of T grew.
    template <class T>
    std::vector<int> growthFrames(int frames) {
        std::vector<int> out;
        size_t n = count<T>();
        for (int f = 1; f <= frames; ++f) {
            run(1);
            const size_t m = count<T>();
            if (m > n) out.push_back(f);
            n = m;
        }
        return out;
    }
    // The layer's rotation applied to a direction in its space.
    vek::vector4 toWorld(const vek::vector4& d) {
        return strivalon::transformDirection(layer->getMatrix(), vek::vector4(d.x, d.y, d.z, 0));
    }
};

inline ::testing::AssertionResult near(const vek::vector4& a, const vek::vector4& b, float eps) {
    const vek::vector4 d = a - b;
    if (std::fabs(d.x) <= eps && std::fabs(d.y) <= eps && std::fabs(d.z) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

} // namespace test
