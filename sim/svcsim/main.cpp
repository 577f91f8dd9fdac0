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
//   at MS inject 257|258 [ERROR] | 260 [MINUTES] | 263 | 264 | 271
//   at MS bad7 | badlen | unknown | big | drop | release CODE
// Times count from each client's connection.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/pipe/local_socket.h"
#include "sim/svcsim/simulator.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  svcsim::Options opt;
  opt.socketPath = platform::pipe::socketPath("STRIVALON_SERVICE_SOCKET", "orbsys_games");
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--socket" && i + 1 < argc) {
      opt.socketPath = argv[++i];
    } else if (a == "--script" && i + 1 < argc) {
      std::ifstream f(argv[++i]);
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
      std::fprintf(stderr, "usage: svcsim [--socket PATH] [--script FILE] [--no-certify]\n");
      return 2;
    }
  }
  svcsim::Simulator sim(opt);
  std::string error;
  if (!script.empty() && !sim.LoadScript(script, &error)) {
    std::fprintf(stderr, "svcsim: script %s\n", error.c_str());
    return 2;
  }
  int r = sim.Start();
  if (r != 0) {
    std::fprintf(stderr, "svcsim: cannot listen on %s: %s\n", opt.socketPath.c_str(), std::strerror(-r));
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sim.Stop();
  return 0;
}
