// jvssim: serves a JVS node chain on a pseudo-terminal until interrupted.
//   jvssim [--readers N] [--nodes N]
// Prints the device and its modem-line file, then the packet log. Commands on
// standard input: "card R" presents a made-up card on reader R, "nocard R",
// "error R 0|1", "quit".
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "sim/jvssim/jvs_sim.h"

namespace {
volatile sig_atomic_t gQuit = 0;
void onSignal(int) { gQuit = 1; }
}  // namespace

int main(int argc, char** argv) {
    int readers = 1, plain = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--readers") && i + 1 < argc)
            readers = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--nodes") && i + 1 < argc)
            plain = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--readers N] [--nodes N]\n", argv[0]);
            return 2;
        }
    }
    if (readers < 0 || plain < 0 || readers + plain > 31) {
        std::fprintf(stderr, "jvssim: at most 31 nodes\n");
        return 2;
    }
    std::vector<jvssim::NodeKind> chain(size_t(plain), jvssim::NodeKind::Plain);
    chain.insert(chain.end(), size_t(readers), jvssim::NodeKind::Reader);
    jvssim::JvsSim sim(chain);
    if (!sim.start()) {
        std::perror("jvssim: cannot create the pseudo-terminal");
        return 1;
    }
    // No restart: a signal also ends a write to a full output pipe.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    std::printf("STRIVALON_COM2=%s\nSTRIVALON_COM2_LINES=%s\n", sim.devicePath().c_str(),
                sim.linesPath().c_str());
    std::fflush(stdout);

    std::string pending;
    bool input = true;  // commands until standard input ends
    while (!gQuit) {
        pollfd p{input ? 0 : -1, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            ssize_t got = read(0, buf, sizeof(buf));
            if (got <= 0) {
                input = false;
                continue;
            }
            pending.append(buf, size_t(got));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::istringstream in(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                std::string cmd;
                int r = 0, v = 0;
                in >> cmd >> r >> v;
                if (cmd == "quit") gQuit = 1;
                if (cmd == "card") {
                    uint8_t block[24];  // made-up card data
                    for (int i = 0; i < 24; ++i) block[i] = uint8_t(0x30 + i + r);
                    sim.presentCard(r, block);
                } else if (cmd == "nocard") {
                    sim.removeCard(r);
                } else if (cmd == "error") {
                    sim.setReaderError(r, v != 0);
                }
            }
        }
        std::string text = jvssim::JvsSim::format(sim.takeLog());
        if (!text.empty() && (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
                              std::fflush(stdout) != 0)) {
            if (gQuit) break;
            clearerr(stdout);
        }
    }
    sim.stop();
    return 0;
}
