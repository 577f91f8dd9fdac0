// svcsim: network-service simulator.
//
//   svcsim [--socket PATH] [--script FILE] [--no-certify]
//
// Without --socket the path is the one the client library uses
// ($STRIVALON_SERVICE_SOCKET, else the per-user runtime directory).
// Script lines (# starts a comment):
//   answer CODE | withhold CODE | delay CODE MS     how requests of CODE are answered
//   no-certify | certify-delay MS                   the certification notice after connect
//   server-info TEXT                                game-server information (key=value,...)
//   card ID NAME [unregistered] [in-use] [result N] [level L] [score S]
//                                                   a card the service knows ("-": no name;
//                                                   id "*": every card not named otherwise)
//   at MS inject 257|258 [ERROR] | 260 [MINUTES] | 263 | 264 | 271
//   at MS bad7 | badlen | unknown | big | drop | release CODE
//   hold CODE                                       the "at" lines wait for a request of CODE
// Times count from each client's connection.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/pipe/local_socket.h"
#include "sim/common/command_line.h"
#include "sim/svcsim/simulator.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

const char kUsage[] =
    "usage: svcsim [--socket PATH] [--script FILE] [--no-certify]\n"
    "  --socket PATH   where to listen (default: the client library's socket)\n"
    "  --script FILE   answers and timed events (see the comment in main.cpp)\n"
    "  --no-certify    no certification notice after a connect\n";

int main(int argc, char** argv) {
  svcsim::Options opt;
  opt.socketPath = platform::pipe::socketPath("STRIVALON_SERVICE_SOCKET", "orbsys_games");
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (simcli::isHelp(argv[i])) {
      simcli::usage(kUsage, true);
    } else if (a == "--socket") {
      opt.socketPath = simcli::value(argc, argv, i, kUsage);
    } else if (a == "--script") {
      std::ifstream f(simcli::value(argc, argv, i, kUsage));
      if (!f) {
        std::fprintf(stderr, "svcsim: cannot read %s\n", argv[i]);
        return 2;
      }
      std::ostringstream s;
      s << f.rdbuf();
      script = s.str();
    } else if (a == "--no-certify") {
      opt.autoCertify = false;
    } else {
      simcli::unknown(argv, i, kUsage);
    }
  }
  svcsim::Simulator sim(opt);
  std::string error;
  if (!script.empty() && !sim.LoadScript(script, &error)) {
    std::fprintf(stderr, "svcsim: script %s\n", error.c_str());
    return 2;
  }
  // Caught from before the socket shows: a stop sent once it is there ends cleanly.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  int r = sim.Start();
  if (r != 0) {
    std::fprintf(stderr, "svcsim: cannot listen on %s: %s\n", opt.socketPath.c_str(), std::strerror(-r));
    return 1;
  }
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sim.Stop();
  return 0;
}
