// The fragments' off-screen test per call: the full test against the
// cached one, over points like a heavy frame's, under the game's view.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/objects/screentest.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

// Each round times one whole pass over ps and divides by the number of points, so the clock reads
// are spread over many calls. The result is the median round, which a few interrupted passes
// hardly move; it needs at least one round and one point.
template <class F>
double nsPerCall(const std::vector<vek::vector4>& ps, int rounds, F&& test, int& outside) {
    std::vector<double> v;
    for (int r = 0; r < rounds; ++r) {
        int n = 0;
        const auto t0 = std::chrono::steady_clock::now();
        // Summing the results keeps the calls from being optimised away as unused.
        for (const vek::vector4& p : ps) n += test(p);
        const auto t1 = std::chrono::steady_clock::now();
        v.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(ps.size()));
        outside = n;
    }
    std::sort(v.begin(), v.end());
    // With 200 rounds this is index 100, the upper of the two middle values.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    vek::ViewState& s = vek::viewState();
    // Eye and target differ only in z, so points at z -100 to 99 lie 600 to 401 units ahead,
    // between the near and far planes.
    s.modelview = vek::lookAtMatrix(vek::vector4(40, -20, 500, 1), vek::vector4(40, -20, 0, 1), vek::vector3(0, 1, 0));
    s.projection = vek::perspectiveMatrix(60.0, 4.0 / 3.0, 1.0, 10000.0);
    std::vector<vek::vector4> ps;
    // A fixed seed repeats the same points from run to run.
    srand(1);
    for (size_t k = 0; k < count; ++k)
        ps.push_back(vek::vector4(rand() % 1600 - 800.0f + 0.25f, rand() % 1200 - 600.0f + 0.5f, rand() % 200 - 100.0f, 1));
    const vek::vector4 margins(300.0f, 300.0f, -300.0f, -300.0f);
    ScreenTest cached(margins);
    int a = 0, b = 0;
    const double full = nsPerCall(ps, rounds, [&](const vek::vector4& p) { return isOutsideScreen(margins, p); }, a);
    const double once = nsPerCall(ps, rounds, [&](const vek::vector4& p) { return cached.isOutside(p); }, b);
    std::printf("%zu points, %d rounds: isOutsideScreen %.2f ns, ScreenTest %.2f ns per call (outside %d / %d)\n",
                count, rounds, full, once, a, b);
    // The exit status also reports whether both tests counted equally many points outside.
    return a == b ? 0 : 1;
}
