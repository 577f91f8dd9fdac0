// jvssim: serves a JVS node chain on a pseudo-terminal until interrupted.
// Prints the device and its modem-line file, then the packet log (see kUsage).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "sim/common/command_line.h"
#include "sim/jvssim/jvs_sim.h"

namespace {
// Builds a node chain and a list of faults from the command line, starts the simulator on them,
// then loops between reading text commands and printing what was logged. The simulator answers the
// line on its own threads, so the loop only changes its state through its methods and drains its
// log. Faults are queued before the device path is printed, so a program that waits for the path
// meets them from its first reply. A signal or the quit command sets gQuit, which ends the loop
// and leads to the stop.
volatile sig_atomic_t gQuit = 0;
void onSignal(int) { gQuit = 1; }
}  // namespace

const char kUsage[] =
    "usage: jvssim [--readers N] [--nodes N] [--fault KIND[:COUNT[:ADDRESS]]]...\n"
    "  --readers N   card-reader nodes at the end of the chain (1)\n"
    "  --nodes N     plain I/O nodes before them (0)\n"
    "  --fault ...   the next COUNT (1) replies of the node at ADDRESS (any) get\n"
    "                the fault KIND: checksum, status3, silence, address, status2,\n"
    "                babble (noise that never forms a packet, from then on)\n"
    "commands on standard input: card R, nocard R, error R 0|1, refuse R 0|1,\n"
    "  fault KIND [COUNT [ADDRESS]], clear, quit\n";

struct FaultOption {
    jvssim::Fault fault;
    int count = 1;
    int address = -1;
};

// KIND[:COUNT[:ADDRESS]]
bool parseFaultOption(const std::string& text, FaultOption& out) {
    std::string parts[3];
    size_t n = 0, start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        // Tested before the store, so a fourth part is refused instead of written past the array:
        // "silence:2:1" fills all three, "silence:2:1:0" fails here.
        if (n == 3) return false;
        parts[n++] = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (!jvssim::parseFault(parts[0], out.fault)) return false;
    char* end = nullptr;
    if (n > 1) {
        // Base 0 also takes hex and octal, so "0x10" is 16 and "010" is 8. An empty part leaves
        // *end at the terminator just as a good number does, hence its own test.
        out.count = int(std::strtol(parts[1].c_str(), &end, 0));
        if (parts[1].empty() || *end || out.count < 1) return false;
    }
    if (n > 2) {
        out.address = int(std::strtol(parts[2].c_str(), &end, 0));
        if (parts[2].empty() || *end || out.address < 0 || out.address > 0xFF) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    int readers = 1, plain = 0;
    std::vector<FaultOption> faults;
    for (int i = 1; i < argc; ++i) {
        if (simcli::isHelp(argv[i])) {
            simcli::usage(kUsage, true);
        } else if (!std::strcmp(argv[i], "--readers")) {
            readers = int(simcli::number(argc, argv, i, kUsage, 0, 31));
        } else if (!std::strcmp(argv[i], "--nodes")) {
            plain = int(simcli::number(argc, argv, i, kUsage, 0, 31));
        } else if (!std::strcmp(argv[i], "--fault")) {
            FaultOption f;
            const char* v = simcli::value(argc, argv, i, kUsage);
            if (!parseFaultOption(v, f)) {
                std::fprintf(stderr, "jvssim: bad fault '%s'\n", v);
                simcli::usage(kUsage, false);
            }
            faults.push_back(f);
        } else {
            simcli::unknown(argv, i, kUsage);
        }
    }
    // Each option alone may be 31, so the sum needs its own check: 20 and 20 are refused.
    if (readers + plain > 31) {
        std::fprintf(stderr, "jvssim: at most 31 nodes\n");
        return 2;
    }
    std::vector<jvssim::NodeKind> chain(size_t(plain), jvssim::NodeKind::Plain);
    // Readers are numbered among themselves: with two plain nodes and one reader, the third node
    // of the chain is still reader 0.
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
    // A vanished reader of the output then shows as a failed write, and the nodes go on answering.
    signal(SIGPIPE, SIG_IGN);
    for (const FaultOption& f : faults) sim.injectFault(f.fault, f.count, f.address);
    std::printf("STRIVALON_COM2=%s\nSTRIVALON_COM2_LINES=%s\n", sim.devicePath().c_str(),
                sim.linesPath().c_str());
    std::fflush(stdout);

    std::string pending;
    bool input = true;  // commands until standard input ends
    while (!gQuit) {
        // poll skips a negative descriptor, so after the end of input this is a plain 50 ms wait
        // between looks at the log.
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
            // One read may bring several commands or part of one; an unfinished line stays in
            // pending for the next read.
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::istringstream in(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                std::string cmd;
                in >> cmd;
                if (cmd == "fault") {
                    std::string kind;
                    FaultOption f;
                    in >> kind;
                    // A failed read can leave 0 in the field, so the defaults are set again:
                    // "fault silence 5" means five replies of any node.
                    if (!(in >> f.count)) f.count = 1;
                    else if (!(in >> f.address)) f.address = -1;
                    if (jvssim::parseFault(kind, f.fault) && f.count > 0) sim.injectFault(f.fault, f.count, f.address);
                    continue;
                }
                // Missing numbers count as 0, so a bare "card" is reader 0 and "error 1" switches
                // reader 1's error off.
                int r = 0, v = 0;
                in >> r >> v;
                if (cmd == "quit") gQuit = 1;
                if (cmd == "clear") sim.clearFaults();
                if (cmd == "refuse") sim.setRefuseData(r, v != 0);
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
        // Taking the log empties it, so an entry is printed at most once; if the write fails, it
        // is not tried again.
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
