// replaytool: looks into and makes replay files.
//   replaytool info FILE          header, sessions and play time
//   replaytool dump FILE          the input words of every session
//   replaytool write SCRIPT OUT   a replay from a text script ("-" reads stdin)
//
// The script's words: tools/replaytool/script.h.
#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"
#include "tools/replaytool/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace strivalon;

namespace {

// Inspects replay files and makes them from text scripts. info and dump share loadReplay and
// printHeader and then walk the sessions of the opened client, while write hands the script to
// replayscript::parse and the result to replayscript::write. Each command returns the process exit
// code: 0 for done, 1 for a file or script that failed, and 2 from here for a wrong command line.
int usage() {
  std::fprintf(stderr,
               "usage: replaytool info FILE\n"
               "       replaytool dump FILE\n"
               "       replaytool write SCRIPT OUT\n");
  return 2;
}

// Turns an exception from openReplay into a message and exit code 1, so callers can pass a nonzero
// result straight on. h and client are for use only after a 0.
int loadReplay(const std::string& path, ReplayHeader& h, std::shared_ptr<InputClientReplay>& client) {
  try {
    client = openReplay(path, h);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "replaytool: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  return 0;
}

// The session count is asked of the client; the other values come from the header.
void printHeader(const ReplayHeader& h, InputClientReplay& c) {
  std::printf("version %d\n", h.version);
  std::printf("mode %d (%s)\n", h.mode, replayModeName(h.mode));
  std::printf("stage %d (%s)\n", h.stage, replayStageName(h.stage));
  std::printf("scene %d\n", h.scene);
  std::printf("score %d\n", h.score);
  std::printf("seed %d\n", h.seed);
  std::printf("average fps %d\n", h.averageFps);
  std::printf("sessions %d\n", c.getSessionCount());
}

int info(const std::string& path) {
  ReplayHeader h;
  std::shared_ptr<InputClientReplay> c;
  if (int rc = loadReplay(path, h, c)) return rc;
  printHeader(h, *c);
  for (int32_t i = 0; i < c->getSessionCount(); ++i) {
    IInputClient::Session* s = c->getSession(i);
    // A session holds one word per frame, so its word count also serves as its play time.
    int32_t n = static_cast<int32_t>(s->stream->getWords().size());
    std::printf("session %d \"%s\" %d words %s\n", i, s->name.c_str(), n, replayPlayTime(n).c_str());
  }
  std::printf("length %s\n", replayPlayTime(c->getTotalFrames()).c_str());
  return 0;
}

int dump(const std::string& path) {
  ReplayHeader h;
  std::shared_ptr<InputClientReplay> c;
  if (int rc = loadReplay(path, h, c)) return rc;
  printHeader(h, *c);
  for (int32_t i = 0; i < c->getSessionCount(); ++i) {
    IInputClient::Session* s = c->getSession(i);
    std::printf("session %d \"%s\"\n", i, s->name.c_str());
    const std::vector<uint16_t>& w = s->stream->getWords();
    // The index restarts at 0 in each session. A word 0x0011 is shown as "up+b0".
    for (size_t f = 0; f < w.size(); ++f) std::printf("%6zu 0x%04x %s\n", f, w[f], replayscript::wordNames(w[f]).c_str());
  }
  return 0;
}

int write(const std::string& scriptPath, const std::string& out) {
  std::ifstream file;
  // Standard input unless a path is given. file is declared outside the branch because in may
  // point to it until parsing ends.
  std::istream* in = &std::cin;
  if (scriptPath != "-") {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "replaytool: cannot read %s\n", scriptPath.c_str());
      return 1;
    }
    in = &file;
  }
  replayscript::Script script;
  std::string error;
  // With steering off, "aim" counts as a bad word, since a replay file stores only finished input
  // words. The output is not touched until the whole script has parsed.
  if (!replayscript::parse(*in, scriptPath, false, script, error)) {
    std::fprintf(stderr, "replaytool: %s\n", error.c_str());
    return 1;
  }
  if (!replayscript::write(out, script.header, script.sessions)) {
    std::fprintf(stderr, "replaytool: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  // Argument counts must match exactly, so a surplus argument ends in the usage text too.
  if (cmd == "info" && argc == 3) return info(argv[2]);
  if (cmd == "dump" && argc == 3) return dump(argv[2]);
  if (cmd == "write" && argc == 4) return write(argv[2], argv[3]);
  return usage();
}
