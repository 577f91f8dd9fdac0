// replaytool: looks into and makes replay files.
//   replaytool info FILE          header, sessions and play time
//   replaytool dump FILE          the input words of every session
//   replaytool write SCRIPT OUT   a replay from a text script ("-" reads stdin)
//
// Script: '#' starts a comment; header lines "version N", "mode N", "stage N",
// "scene N", "score N", "seed N", "fps N" (defaults 105, 1, 0, 1, 0, 0, 60);
// "session NAME" starts a session; every other token is a word, optionally
// repeated: "0x10", "right+b0*30", "none*600". Word names: up down left right
// b0..b11 none.
#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputio.h"
#include "game/frame/input/replay.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace strivalon;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: replaytool info FILE\n"
               "       replaytool dump FILE\n"
               "       replaytool write SCRIPT OUT\n");
  return 2;
}

std::string wordNames(uint16_t w) {
  static const char* const dirs[] = {"up", "down", "left", "right"};
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (!(w & (1u << i))) continue;
    if (!s.empty()) s += '+';
    s += i < 4 ? std::string(dirs[i]) : "b" + std::to_string(i - 4);
  }
  return s.empty() ? "none" : s;
}

bool parseNumber(const std::string& t, long long& out) {
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(t.c_str(), &end, 0);
  return *end == '\0';
}

bool parseWord(const std::string& t, uint16_t& out) {
  long long n;
  if (parseNumber(t, n)) {
    if (n < 0 || n > 0xFFFF) return false;
    out = static_cast<uint16_t>(n);
    return true;
  }
  out = 0;
  std::stringstream ss(t);
  std::string part;
  while (std::getline(ss, part, '+')) {
    if (part == "up") out |= kInputUp;
    else if (part == "down") out |= kInputDown;
    else if (part == "left") out |= kInputLeft;
    else if (part == "right") out |= kInputRight;
    else if (part == "none") {}
    else if (part.size() >= 2 && part[0] == 'b' && parseNumber(part.substr(1), n) && n >= 0 && n < 12)
      out |= inputButton(static_cast<int>(n));
    else
      return false;
  }
  return true;
}

struct Session {
  std::string name;
  std::vector<uint16_t> words;
};

int loadReplay(const std::string& path, ReplayHeader& h, std::shared_ptr<InputClientReplay>& client) {
  try {
    client = openReplay(path, h);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "replaytool: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  return 0;
}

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
    for (size_t f = 0; f < w.size(); ++f) std::printf("%6zu 0x%04x %s\n", f, w[f], wordNames(w[f]).c_str());
  }
  return 0;
}

bool writeAll(gzFile gz, const ReplayHeader& h, const std::vector<Session>& sessions) {
  const int32_t fields[] = {h.version, h.mode, h.stage, h.scene, h.score, h.seed, h.averageFps,
                            static_cast<int32_t>(sessions.size())};
  for (int32_t v : fields)
    if (!writeInt32(gz, v)) return false;
  for (const Session& s : sessions) {
    if (!writeInt32(gz, static_cast<int32_t>(s.name.size()))) return false;
    if (!s.name.empty() && gzwrite(gz, s.name.data(), static_cast<unsigned>(s.name.size())) != static_cast<int>(s.name.size()))
      return false;
    InputStream stream;
    for (uint16_t w : s.words) stream.push(w);
    if (!stream.save(gz)) return false;
  }
  return true;
}

int write(const std::string& scriptPath, const std::string& out) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (scriptPath != "-") {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "replaytool: cannot read %s\n", scriptPath.c_str());
      return 1;
    }
    in = &file;
  }
  ReplayHeader h;
  h.version = kReplayVersion;
  h.mode = 1;
  h.scene = 1;
  h.averageFps = 60;
  std::vector<Session> sessions;
  std::string line;
  int lineNo = 0;
  while (std::getline(*in, line)) {
    ++lineNo;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::stringstream ss(line);
    std::string tok;
    if (!(ss >> tok)) continue;
    auto fail = [&](const std::string& what) {
      std::fprintf(stderr, "replaytool: %s:%d: %s\n", scriptPath.c_str(), lineNo, what.c_str());
      return 1;
    };
    struct Field {
      const char* key;
      int32_t* value;
    } fields[] = {{"version", &h.version}, {"mode", &h.mode},   {"stage", &h.stage}, {"scene", &h.scene},
                  {"score", &h.score},     {"seed", &h.seed},   {"fps", &h.averageFps}};
    bool isField = false;
    for (const Field& f : fields) {
      if (tok != f.key) continue;
      std::string v;
      long long n;
      if (!(ss >> v) || !parseNumber(v, n)) return fail(std::string("bad number for ") + f.key);
      *f.value = static_cast<int32_t>(n);
      isField = true;
    }
    if (isField) continue;
    if (tok == "session") {
      Session s;
      std::getline(ss >> std::ws, s.name);
      while (!s.name.empty() && (s.name.back() == ' ' || s.name.back() == '\r')) s.name.pop_back();
      if (static_cast<int32_t>(s.name.size()) > kReplayMaxName) return fail("session name too long");
      sessions.push_back(s);
      continue;
    }
    do {
      if (sessions.empty()) return fail("words before the first session");
      long long repeat = 1;
      size_t star = tok.find('*');
      if (star != std::string::npos) {
        if (!parseNumber(tok.substr(star + 1), repeat) || repeat < 0 || repeat > 100000000)
          return fail("bad repeat count in " + tok);
        tok.resize(star);
      }
      uint16_t w;
      if (!parseWord(tok, w)) return fail("bad word " + tok);
      sessions.back().words.insert(sessions.back().words.end(), static_cast<size_t>(repeat), w);
    } while (ss >> tok);
  }
  if (!writeGzFileAtomic(out, [&](gzFile gz) { return writeAll(gz, h, sessions); })) {
    std::fprintf(stderr, "replaytool: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "info" && argc == 3) return info(argv[2]);
  if (cmd == "dump" && argc == 3) return dump(argv[2]);
  if (cmd == "write" && argc == 4) return write(argv[2], argv[3]);
  return usage();
}
