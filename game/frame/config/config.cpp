/*
 * Reads and writes the settings as "name=value" lines. load() opens the first of two files that
 * exists, passes it line by line to parseLine, fits the score name and then lets operator
 * settings, when present, override the size and the volumes. save() writes the same names, so a
 * setting must be spelled alike in both places. The order of the lines does not matter, and of two
 * valid lines for one setting the later counts. Which file was found is kept for the whole process
 * in g_arcadeTarget.
 */
#include "game/frame/config/config.h"

#include "arcade/frontend/operator_settings.h"
#include "arcade/net/cp932.h"
#include "platform/datadir/atomic_file.h"
#include "vek/scheduler.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace strivalon {

namespace {

// Worker threads: 1 to 8.
int32_t clampThreads(int n) { return n < 1 ? 1 : (n > 8 ? 8 : n); }

bool g_arcadeTarget = false;

const char* const kConfigFile = "config";
const char* const kTargetConfigFile = "target_config";

// One line of at most 255 characters; the rest of a longer line is dropped and a
// CR before the line feed is not kept. False at the end of the file.
bool readLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  // Tells an empty line from the end of the file: a lone line feed gives true with empty text, and
  // so does not stop load().
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < 255) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// Operator volume in percent to the game's 0..128 scale, with the single-precision
// factor computed in double and truncated (100 gives 127).
int32_t scaleVolume(int32_t percent) {
  // 1.28f lies slightly below 1.28, so 50 percent gives 63.9999986 and is cut to 63, not 64.
  double v = static_cast<double>(percent) * static_cast<double>(1.28f);
  // Converting a double outside the integer's range is undefined, so both ends are capped first.
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Tries one pattern after another and returns at the first match; an unknown line changes nothing.
// The literal text must match from the line's start up to the "=", so "bgm=%d" does not take
// "bgm_volume=64".
void parseLine(IConfig& c, const char* s) {
  int a = 0, b = 0;
  float f = 0;
  char text[256];
  // Both numbers are needed: "resolution=800" converts only one, and the size stays as it was.
  if (std::sscanf(s, "resolution=%dx%d", &a, &b) == 2) {
    c.width = a;
    c.height = b;
    return;
  }
  // Each row ties a line pattern to a member. A new yes/no setting needs a row here and a line in
  // save().
  struct Flag {
    const char* pattern;
    bool IConfig::*field;
  };
  static const Flag flags[] = {
      {"fullscreen=%d", &IConfig::fullscreen}, {"vsync=%d", &IConfig::vsync},
      {"exlight=%d", &IConfig::exlight},       {"shader=%d", &IConfig::shader},
      {"vertex_buffer=%d", &IConfig::vertexBuffer}, {"simplebg=%d", &IConfig::simplebg},
      {"noblur=%d", &IConfig::noblur},         {"30fps=%d", &IConfig::fps30},
      {"show_fps=%d", &IConfig::showFps},      {"show_obj=%d", &IConfig::showObj},
      {"update=%d", &IConfig::update},         {"hat=%d", &IConfig::hat},
  };
  for (const Flag& fl : flags) {
    if (std::sscanf(s, fl.pattern, &a) == 1) {
      c.*fl.field = a != 0;
      return;
    }
  }
  struct Int {
    const char* pattern;
    int32_t IConfig::*field;
  };
  static const Int ints[] = {
      {"bgm_volume=%d", &IConfig::bgmVolume}, {"se_volume=%d", &IConfig::seVolume},
      {"controller=%d", &IConfig::controller}, {"daxis1=%d", &IConfig::daxis1},
      {"daxis2=%d", &IConfig::daxis2},         {"threshold1=%d", &IConfig::threshold1},
      {"threshold2=%d", &IConfig::threshold2},
  };
  for (const Int& in : ints) {
    if (std::sscanf(s, in.pattern, &a) == 1) {
      c.*in.field = a;
      return;
    }
  }
  if (std::sscanf(s, "bloom=%f", &f) == 1) {
    c.bloom = f;
    return;
  }
  // An empty value converts nothing, so the field keeps what it had. The buffer fits the longest
  // value, as readLine passes on at most 255 characters.
  if (std::sscanf(s, "scorename=%255[^\n]", text) == 1) {
    c.scoreName = text;
    return;
  }
  if (std::sscanf(s, "last_server=%255[^\n]", text) == 1) {
    c.lastServer = text;
    return;
  }
  if (std::sscanf(s, "thread=%d", &a) == 1) {
    c.thread = clampThreads(a);
    return;
  }
  if (std::sscanf(s, "port=%d", &a) == 1) {
    c.port = static_cast<uint16_t>(a);
    return;
  }
  if (std::sscanf(s, "last_port=%d", &a) == 1) {
    c.lastPort = static_cast<uint16_t>(a);
    return;
  }
  if (std::sscanf(s, "bgm=%d", &a) == 1) {
    // The file says whether music is on, the field whether it is off; save() turns it back.
    c.bgmOff = a == 0;
    return;
  }
  if (std::sscanf(s, "se=%d", &a) == 1) {
    c.seOff = a == 0;
    return;
  }
  char pattern[16];
  for (int i = 0; i < 10; ++i) {
    // The doubled percent sign survives as one: for i = 3 the pattern is "key3=%d".
    std::snprintf(pattern, sizeof pattern, "key%d=%%d", i);
    if (std::sscanf(s, pattern, &a) == 1) {
      c.keys[i] = a;
      return;
    }
  }
  for (int i = 0; i < 7; ++i) {
    std::snprintf(pattern, sizeof pattern, "pad%d=%%d", i);
    if (std::sscanf(s, pattern, &a) == 1) {
      c.pads[i] = a;
      return;
    }
  }
}

}  // namespace

bool isArcadeTarget() { return g_arcadeTarget; }

std::string cutAtCharacter(const std::string& s, size_t maxBytes) {
  return s.substr(0, orbsys::Utf8CutLength(s.data(), s.size(), maxBytes));
}

// Without a file: one worker per processor, at most 8.
Config::Config() { thread = clampThreads(vek::processorCount()); }

// A text value as its line can hold it: the reader takes a CR at the end of a
// line for part of the line end.
static std::string lineValue(std::string s) {
  while (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// Writes "config" even when the values came from "target_config". After a load with operator
// settings, the overridden size and volumes are what gets written.
bool Config::save() {
  // Replace the old file only once the new one is complete on disk.
  return platform::writeFileAtomic(kConfigFile, [&](FILE* f) {
    std::fprintf(f, "resolution=%dx%d\n", width, height);
    std::fprintf(f, "fullscreen=%d\n", fullscreen ? 1 : 0);
    std::fprintf(f, "vsync=%d\n", vsync ? 1 : 0);
    std::fprintf(f, "exlight=%d\n", exlight ? 1 : 0);
    std::fprintf(f, "shader=%d\n", shader ? 1 : 0);
    std::fprintf(f, "vertex_buffer=%d\n", vertexBuffer ? 1 : 0);
    std::fprintf(f, "simplebg=%d\n", simplebg ? 1 : 0);
    std::fprintf(f, "noblur=%d\n", noblur ? 1 : 0);
    std::fprintf(f, "30fps=%d\n", fps30 ? 1 : 0);
    std::fprintf(f, "bloom=%f\n", static_cast<double>(bloom));
    std::fprintf(f, "scorename=%s\n", lineValue(scoreName).c_str());
    std::fprintf(f, "show_fps=%d\n", showFps ? 1 : 0);
    std::fprintf(f, "show_obj=%d\n", showObj ? 1 : 0);
    std::fprintf(f, "update=%d\n", update ? 1 : 0);
    std::fprintf(f, "thread=%d\n", thread);
    std::fprintf(f, "port=%d\n", port);
    std::fprintf(f, "bgm=%d\n", bgmOff ? 0 : 1);
    std::fprintf(f, "se=%d\n", seOff ? 0 : 1);
    std::fprintf(f, "bgm_volume=%d\n", bgmVolume);
    std::fprintf(f, "se_volume=%d\n", seVolume);
    for (int i = 0; i < 10; ++i) std::fprintf(f, "key%d=%d\n", i, keys[i]);
    for (int i = 0; i < 7; ++i) std::fprintf(f, "pad%d=%d\n", i, pads[i]);
    std::fprintf(f, "controller=%d\n", controller);
    std::fprintf(f, "daxis1=%d\n", daxis1);
    std::fprintf(f, "daxis2=%d\n", daxis2);
    std::fprintf(f, "threshold1=%d\n", threshold1);
    std::fprintf(f, "threshold2=%d\n", threshold2);
    std::fprintf(f, "hat=%d\n", hat ? 1 : 0);
    std::fprintf(f, "last_server=%s\n", lineValue(lastServer).c_str());
    std::fprintf(f, "last_port=%d\n", lastPort);
    return true;
  });
}

std::string Config::fixScoreName(const std::string& name) {
  // The limit counts bytes, not characters. Replacing commas byte by byte is fine in UTF-8, where
  // no multi-byte character contains an ASCII byte.
  std::string s = cutAtCharacter(name, 12);
  for (char& ch : s)
    if (ch == ',') ch = '.';
  return s;
}

void Config::load() {
  FILE* f = std::fopen(kTargetConfigFile, "rb");
  // The mere presence of the file decides, whatever it contains, and each load decides anew.
  g_arcadeTarget = f != nullptr;
  if (!f) f = std::fopen(kConfigFile, "rb");
  // With neither file the object keeps its values, and the operator settings are not consulted.
  if (!f) return;

  std::string line;
  while (readLine(f, line)) parseLine(*this, line.c_str());

  scoreName = fixScoreName(scoreName);
  std::fclose(f);

  if (const OperatorSettings* op = GetOperatorSettings()) {
    bgmVolume = scaleVolume(op->bgmVolume);
    seVolume = scaleVolume(op->seVolume);
    // Any value but 1 or 2 means 640x480, so a resolution from the file does not survive here.
    switch (op->videoSetting) {
      case 1: width = 800; height = 600; break;
      case 2: width = 1280; height = 720; break;
      default: width = 640; height = 480; break;
    }
  }
}

}  // namespace strivalon
