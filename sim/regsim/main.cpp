// regsim: owns the I/O board's register file in shared memory.
//   regsim [--name NAME]      (game side: STRIVALON_ZELBAIO=shm:NAME, default "shm")
// Commands on standard input:
//   coin B S [N]      add N coins (1) to board B slot S
//   input B HEX       set input word 0 of board B (a switch that comes on is
//                     seen by the next read even when it went off before)
//   board B 0|1       board B goes away or comes up
//   fault B S 0|1     coin-slot condition
//   show              print output word 0 and the coin counts
//   quit
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/shm_registers.h"
#include "platform/zelbaio/zelbaio.h"
#include "sim/common/command_line.h"

namespace {
volatile sig_atomic_t gQuit = 0;
void onSignal(int) { gQuit = 1; }
}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: regsim [--name NAME]\n"
        "  --name NAME   shared register file (letters, digits, '-', '_'); the game\n"
        "                finds it with STRIVALON_ZELBAIO=shm:NAME\n"
        "commands on standard input: coin B S [N], input B HEX, board B 0|1,\n"
        "  fault B S 0|1, show, quit\n";
    std::string name = zelbaio::DefaultSharedName();
    for (int i = 1; i < argc; ++i) {
        if (simcli::isHelp(argv[i])) simcli::usage(kUsage, true);
        else if (!std::strcmp(argv[i], "--name")) name = simcli::value(argc, argv, i, kUsage);
        else simcli::unknown(argv, i, kUsage);
    }
    if (!zelbaio::ValidSharedName(name)) {
        std::fprintf(stderr, "regsim: bad name \"%s\"\n", name.c_str());
        simcli::usage(kUsage, false);
    }
    zelbaio::RegisterFile regs;
    regs.setBoardStatus(0, true);
    zelbaio::ShmRegisterServer server;
    if (!server.start(name, &regs)) {
        std::fprintf(stderr, "regsim: cannot create shared register file \"%s\"\n", name.c_str());
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;  // no restart: a signal also ends a blocked write
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    std::printf("STRIVALON_ZELBAIO=shm:%s\n", name.c_str());
    std::fflush(stdout);
    std::string pending;
    bool input = true;  // commands until standard input ends
    while (!gQuit) {
        pollfd p{input ? 0 : -1, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t got = read(0, buf, sizeof(buf));
        if (got <= 0) {
            input = false;
            continue;
        }
        pending.append(buf, size_t(got));
        size_t nl;
        bool quit = false;
        while (!quit && (nl = pending.find('\n')) != std::string::npos) {
            std::istringstream in(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            std::string cmd;
            in >> cmd;
            int b = 0, s = 0, n = 1;
            if (cmd == "quit") {
                quit = true;
            } else if (cmd == "coin") {
                in >> b >> s;
                if (!(in >> n)) n = 1;
                regs.addCoins(b & 1, s & 1, n);
            } else if (cmd == "input") {
                std::string hex;
                in >> b >> hex;
                regs.latchInputWord(b & 1, 0, uint32_t(std::strtoul(hex.c_str(), nullptr, 16)));
            } else if (cmd == "board") {
                in >> b >> n;
                regs.setBoardStatus(b & 1, n != 0);
            } else if (cmd == "fault") {
                in >> b >> s >> n;
                regs.setCoinCondition(b & 1, s & 1, n != 0);
            } else if (cmd == "show") {
                for (int board = 0; board < 2; ++board)
                    std::printf("board %d: output %08X coins %d %d\n", board,
                                regs.outputWord(board, 0), regs.coinCount(board, 0),
                                regs.coinCount(board, 1));
            }
        }
        std::fflush(stdout);
        if (quit) break;
    }
    server.stop();
    return 0;
}
