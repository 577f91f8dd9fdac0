// cabsim: stands in for the cabinet's platform service.
//   cabsim [--value MS] [--coin-credit N] [--resolution N] [--user-select N]
// Prints each event byte from the game and the game result when it changes.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/cabsim/cab_sim.h"
#include "sim/common/command_line.h"

namespace {
// The handler does nothing but set this flag, an operation that signal context permits; the main
// loop looks at it on each round.
volatile sig_atomic_t gQuit = 0;
void onSignal(int) { gQuit = 1; }

const char* eventName(uint8_t b) {
    switch (b) {
    case 0: return "play start";
    case 4: return "continue";
    case 8: return "play end";
    case 12: return "test mode";
    case 14: return "game result";
    default: return "unknown";
    }
}
}  // namespace

const char kUsage[] =
    "usage: cabsim [--value MS] [--coin-credit N] [--resolution N] [--user-select N]\n"
    "  --value MS        the shared value the game reads (none by default)\n"
    "  --coin-credit N   registry value CoinCredit (1)\n"
    "  --resolution N    registry value Resolution (0)\n"
    "  --user-select N   registry value UserSelectEnable (0)\n";

int main(int argc, char** argv) {
    // The option parser accepts only 0 and up, so a value still at -1 means that --value was not
    // given.
    long value = -1, coinCredit = 1, resolution = 0, userSelect = 0;
    // Largest int32_t, so the casts further down keep the numbers unchanged.
    const long kMax = 0x7FFFFFFF;
    for (int i = 1; i < argc; ++i) {
        if (simcli::isHelp(argv[i])) simcli::usage(kUsage, true);
        else if (!std::strcmp(argv[i], "--value")) value = simcli::number(argc, argv, i, kUsage, 0, kMax);
        else if (!std::strcmp(argv[i], "--coin-credit")) coinCredit = simcli::number(argc, argv, i, kUsage, 0, kMax);
        else if (!std::strcmp(argv[i], "--resolution")) resolution = simcli::number(argc, argv, i, kUsage, 0, kMax);
        else if (!std::strcmp(argv[i], "--user-select")) userSelect = simcli::number(argc, argv, i, kUsage, 0, kMax);
        else simcli::unknown(argv, i, kUsage);
    }
    // Done before the simulator starts, so the values are in place once "listening" is printed.
    if (!cabsim::CabSim::seedRegistry(uint32_t(coinCredit), uint32_t(resolution), uint32_t(userSelect))) {
        std::fprintf(stderr, "cabsim: cannot write the registry values\n");
        return 1;
    }
    cabsim::CabSim sim;
    if (!sim.start()) {
        std::fprintf(stderr, "cabsim: cannot listen\n");
        return 1;
    }
    // Without --value this stores -1 with the valid flag cleared.
    sim.setSharedValue(value >= 0, int32_t(value));
    struct sigaction sa {};
    sa.sa_handler = onSignal;  // no restart: a signal also ends a blocked write
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a closed pipe then returns an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    std::printf("cabsim: listening\n");
    std::fflush(stdout);
    // Number of events already printed. The list keeps growing and is fetched whole: with 3
    // printed and 5 received, entries 3 and 4 are printed next.
    size_t shown = 0;
    uint32_t lastResult = 0;
    // A result left from an earlier run becomes the baseline and is not printed. If none can be
    // read, the first one to appear is printed, even a 0.
    bool haveResult = cabsim::CabSim::gameResult(lastResult);
    // Outside the range of a byte, so the first round prints the present state.
    int pending = -1;
    while (!gQuit) {
        usleep(20000);
        std::vector<uint8_t> got = sim.received();
        for (; shown < got.size(); ++shown)
            std::printf("event %u (%s)\n", got[shown], eventName(got[shown]));
        int p = sim.pendingByte();
        if (p != pending) {
            std::printf("reports pending: %d\n", p);
            pending = p;
        }
        uint32_t r;
        if (cabsim::CabSim::gameResult(r) && (!haveResult || r != lastResult)) {
            std::printf("GameResult = %u\n", r);
            lastResult = r;
            haveResult = true;
        }
        // Flushed on each round, so output sent to a file or pipe appears without waiting for a
        // full buffer.
        std::fflush(stdout);
    }
    sim.stop();
    return 0;
}
