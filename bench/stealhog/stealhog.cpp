// A load for the benchmarks: takes each of a range of processors away in
// bursts at random moments, as a host's steal does. Run as root the bursts
// are real-time (nothing on that processor runs during one), else at the
// default priority.
//
//   stealhog FIRST LAST BURST_US GAP_US SECONDS
//
// Each processor FIRST..LAST is taken for BURST_US at a time, the gaps
// between bursts random with a mean of GAP_US (a share of about
// BURST_US / (BURST_US + GAP_US)).
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

long nowNanos() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

bool parse(const char* s, long lo, long hi, long& v) {
    char* end = nullptr;
    v = std::strtol(s, &end, 10);
    return end != s && *end == 0 && v >= lo && v <= hi;
}

} // namespace

int main(int argc, char** argv) {
    long first, last, burst, gap, seconds;
    if (argc != 6 || !parse(argv[1], 0, CPU_SETSIZE - 1, first) || !parse(argv[2], first, CPU_SETSIZE - 1, last) ||
        !parse(argv[3], 1, 1000000, burst) || !parse(argv[4], 1, 10000000, gap) ||
        !parse(argv[5], 1, 86400, seconds)) {
        std::fprintf(stderr, "usage: stealhog FIRST LAST BURST_US GAP_US SECONDS\n");
        return 2;
    }
    const long end = nowNanos() + seconds * 1000000000L;
    std::vector<std::thread> threads;
    for (long cpu = first; cpu <= last; ++cpu)
        threads.emplace_back([=] {
            cpu_set_t m;
            CPU_ZERO(&m);
            CPU_SET(static_cast<int>(cpu), &m);
            pthread_setaffinity_np(pthread_self(), sizeof m, &m);
            sched_param p{};
            p.sched_priority = 1;
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
            std::mt19937_64 random(static_cast<uint64_t>(cpu) * 7919);
            std::exponential_distribution<double> gaps(1.0 / (gap * 1000.0));
            while (nowNanos() < end) {
                const long g = static_cast<long>(gaps(random));
                const timespec s{g / 1000000000L, g % 1000000000L};
                nanosleep(&s, nullptr);
                const long t0 = nowNanos();
                while (nowNanos() - t0 < burst * 1000) {
                }
            }
        });
    for (std::thread& t : threads) t.join();
    return 0;
}
