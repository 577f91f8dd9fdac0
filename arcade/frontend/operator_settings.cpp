/*
 * Builds the operator settings in layers: built-in defaults, then registry values, then a numbered
 * ini file, then a local override ini, each replacing only what it supplies. A table of rows turns
 * ini text into fields, so both ini files go through the same parsing and range rules. Some rows
 * read fields filled from the registry, so the registry step has to come before the files. The
 * result lives in one shared object that the other functions expose through a pointer, which is
 * null until settings are loaded or set.
 */
#include "arcade/frontend/operator_settings.h"

#include "platform/datadir/atomic_file.h"
#include "platform/datadir/datadir.h"
#include "platform/ini/ini.h"
#include "platform/registry/registry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const char* const kOperatorRegistryKey = "SOFTWARE\\vemka\\Orbitanet";

namespace {

OperatorSettings g_settings;
OperatorSettings* g_pointer = nullptr;

const char* const kSettingsFolder = "d:\\";
const char* const kTemplate = "testmode/game.ini";
// Relative to the working directory and applied last, so its values win over the numbered file.
const char* const kOverride = "./svp_game.ini";

// atol rule: optional blanks and sign, leading digits; 0 when none. Saturates
// instead of overflowing.
int32_t toInt(const std::string& v) {
  // Parsed in 64 bits so the range checks can see the excess: "3000000000" comes back as
  // 2147483647, and "12abc" as 12.
  long long r = std::strtoll(v.c_str(), nullptr, 10);
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(r);
}

float toFloat(const std::string& v) { return static_cast<float>(std::atof(v.c_str())); }

// Resolution 1 gives video setting 2; every other value gives 0.
void setVideoFromResolution(OperatorSettings& s) { s.videoSetting = s.resolution == 1 ? 2 : 0; }

struct Row {
  const char* section;
  const char* key;
  void (*set)(OperatorSettings&, const std::string&);
};

// Rows run in table order for each file, and the row without a setter ends the table. Life values
// are percentages in the file and fractions in memory, so "50" is stored as 0.5. The VideoSetting
// row ignores its text and derives the field from the resolution.
const Row kRows[] = {
    {"GAME SETTING", "Difficulty",
     [](OperatorSettings& s, const std::string& v) {
       int32_t d = toInt(v);
       // An out-of-range value is dropped, not clamped: "7" in the override leaves the difficulty
       // from the earlier file in place.
       if (d >= 0 && d <= 4) s.difficulty = d;
     }},
    {"GAME SETTING", "LifeInit",
     [](OperatorSettings& s, const std::string& v) { s.lifeInit = static_cast<float>(std::atof(v.c_str()) * 0.01); }},
    {"GAME SETTING", "LifeGain",
     [](OperatorSettings& s, const std::string& v) { s.lifeGain = static_cast<float>(std::atof(v.c_str()) * 0.01); }},
    {"SOUND SETTING", "BGMVolume", [](OperatorSettings& s, const std::string& v) { s.bgmVolume = toInt(v); }},
    {"SOUND SETTING", "SEVolume", [](OperatorSettings& s, const std::string& v) { s.seVolume = toInt(v); }},
    {"SOUND SETTING", "DemoPlaySound", [](OperatorSettings& s, const std::string& v) { s.demoPlaySound = v == "1"; }},
    {"CONFIGURATION", "CREDIT", [](OperatorSettings& s, const std::string& v) { s.creditsPerGroup = toInt(v); }},
    {"CONFIGURATION", "COIN",
     [](OperatorSettings& s, const std::string& v) {
       int32_t c = toInt(v);
       // Above 9 the coin count comes from the registry's CoinCredit, or is 1 without one: "10"
       // with CoinCredit 3 gives 3.
       if (c > 9) c = s.hasCoinCredit ? s.coinCredit : 1;
       s.coinsPerGroup = c;
     }},
    {"CONFIGURATION", "VideoSetting", [](OperatorSettings& s, const std::string&) { setVideoFromResolution(s); }},
    {"INPUT SETTING", "HulmKeyboard", [](OperatorSettings& s, const std::string& v) { s.keyboardInput = toInt(v) != 0; }},
    {"INPUT SETTING", "InputType",
     [](OperatorSettings& s, const std::string& v) {
       // The control type indexes a table of 14: anything outside it is type 0.
       int32_t t = toInt(v);
       s.inputType = (t >= 0 && t < 14) ? t : 0;
     }},
    {"CONFIG", "PlayerColor_r", [](OperatorSettings& s, const std::string& v) { s.playerColor[0] = toFloat(v); }},
    {"CONFIG", "PlayerColor_g", [](OperatorSettings& s, const std::string& v) { s.playerColor[1] = toFloat(v); }},
    {"CONFIG", "PlayerColor_b", [](OperatorSettings& s, const std::string& v) { s.playerColor[2] = toFloat(v); }},
    {"CONFIG", "PlayerGlowColor_r", [](OperatorSettings& s, const std::string& v) { s.playerGlowColor[0] = toFloat(v); }},
    {"CONFIG", "PlayerGlowColor_g", [](OperatorSettings& s, const std::string& v) { s.playerGlowColor[1] = toFloat(v); }},
    {"CONFIG", "PlayerGlowColor_b", [](OperatorSettings& s, const std::string& v) { s.playerGlowColor[2] = toFloat(v); }},
    {"CONFIG", "PlayerRotateSpeed", [](OperatorSettings& s, const std::string& v) { s.playerRotateSpeed = toFloat(v); }},
    {"CONFIG", "TurtleCornerColor_r", [](OperatorSettings& s, const std::string& v) { s.turtleCornerColor[0] = toFloat(v); }},
    {"CONFIG", "TurtleCornerColor_g", [](OperatorSettings& s, const std::string& v) { s.turtleCornerColor[1] = toFloat(v); }},
    {"CONFIG", "TurtleCornerColor_b", [](OperatorSettings& s, const std::string& v) { s.turtleCornerColor[2] = toFloat(v); }},
    {"DUMMY CARD", "ID",
     [](OperatorSettings& s, const std::string& v) {
       // Clearing first keeps the tail of a longer ID from an earlier file from surviving behind a
       // shorter one. An ID that fills the array has no terminating zero.
       std::memset(s.dummyCardId, 0, sizeof s.dummyCardId);
       std::memcpy(s.dummyCardId, v.data(), v.size() < sizeof s.dummyCardId ? v.size() : sizeof s.dummyCardId);
       s.hasDummyCardId = true;
     }},
    {nullptr, nullptr, nullptr},
};

void applyFile(OperatorSettings& s, const std::string& file) {
  for (const Row* r = kRows; r->set; ++r) {
    std::string v = ReadIniString(r->section, r->key, file.c_str());
    // A missing key and an empty value look alike here, and both keep what an earlier layer set.
    if (!v.empty()) r->set(s, v);
  }
}

// The first 32-bit word of a value: DWORDs as stored, strings by the atol rule.
uint32_t firstWord(int type, const std::vector<uint8_t>& b) {
  // Going through c_str() ends the text at its first zero byte. A negative number survives the
  // round trip: "-1" becomes 0xFFFFFFFF, and the caller's cast makes it -1 again.
  if (type == 2) return static_cast<uint32_t>(toInt(std::string(b.begin(), b.end()).c_str()));
  uint32_t w = 0;
  // Lowest byte first, so 02 01 00 00 gives 258; absent bytes count as zero.
  for (size_t i = 0; i < 4 && i < b.size(); ++i) w |= static_cast<uint32_t>(b[i]) << (8 * i);
  return w;
}

// Copies the template to `name` (through a temporary file, so a cut-off copy never
// becomes the settings file). An unreadable template gives an empty file.
void copyTemplate(const std::string& name) {
  platform::writeFileAtomic(name, [](FILE* out) {
    bool ok = true;
    if (FILE* in = std::fopen(kTemplate, "rb")) {
      char buf[8192];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) ok = false;
      // fread returns 0 both at the end and on an error, so only ferror can tell a complete copy
      // from a broken one.
      if (std::ferror(in)) ok = false;
      std::fclose(in);
    }
    return ok;
  });
}

}  // namespace

// Tries stem0000, stem0001 and so on, returning 0 with the first file that opens or 1 with the
// first name that does not exist. A file that exists but cannot be opened is passed over for the
// next number. When all 10000 are used up it returns -1 and leaves out untouched.
int FindNumberedFile(const char* stem, const char* folder, const char* extension, std::string& out) {
  char name[1024];
  for (int i = 0; i <= 9999; ++i) {
    if (extension)
      std::snprintf(name, sizeof name, "%s%s%04d.%s", folder, stem, i, extension);
    else
      std::snprintf(name, sizeof name, "%s%s%04d", folder, stem, i);
    std::string path = platform::mapDataPath(name);
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      out = path;
      return 0;
    }
    if (errno == ENOENT) {
      out = path;
      return 1;
    }
  }
  return -1;
}

// Returns 1 for a DWORD, 2 for a string, -1 when the query fails and -10 for other types. The
// buffer is empty after -1 but holds the raw data after -10, so callers must check the code before
// using it.
int ReadRegistryValue(const char* key, const char* name, std::vector<uint8_t>& buffer) {
  platform::registry::Value v;
  buffer.clear();
  if (platform::registry::queryValue(key, name, v) != platform::registry::Ok) return -1;
  buffer = v.data;
  if (v.type == platform::registry::Dword) return 1;
  if (v.type == platform::registry::String) return 2;
  return -10;
}

std::string ReadIniString(const char* section, const char* key, const char* file) {
  return platform::getPrivateProfileString(section, key, "", file, 1024);
}

bool ResetGameResult() {
  // The key is created first because the value needs it; if that fails, the write is not
  // attempted.
  return platform::registry::createKey(kOperatorRegistryKey) &&
         platform::registry::setDword(kOperatorRegistryKey, "GameResult", 0);
}

OperatorSettings* GetOperatorSettings() { return g_pointer; }

void SetOperatorSettings(const OperatorSettings* s) {
  if (!s) {
    g_pointer = nullptr;
    return;
  }
  // The settings are copied, so the caller's object need not outlive this call. Passing null only
  // hides the stored copy.
  g_settings = *s;
  g_pointer = &g_settings;
}

OperatorSettings& LoadOperatorSettings() {
  g_pointer = &g_settings;
  OperatorSettings& s = g_settings;
  // Starting from defaults keeps values of an earlier load from showing through where a key is now
  // absent.
  s = OperatorSettings();

  std::string name;
  int found = FindNumberedFile("game", kSettingsFolder, "ini", name);
  if (found == 1) {
    // The data drive always exists on the cabinet; here it is a directory.
    mkdir(platform::dataDir().c_str(), 0755);
    copyTemplate(name);
  } else if (found < 0) {
    // With no usable numbered name, the template itself is read and nothing is written.
    name = kTemplate;
  }

  std::vector<uint8_t> b;
  int t = ReadRegistryValue(kOperatorRegistryKey, "UserSelectEnable", b);
  if (t == 1 || t == 2) s.userSelectEnable = firstWord(t, b) != 0;
  t = ReadRegistryValue(kOperatorRegistryKey, "CoinCredit", b);
  if (t == 1 || t == 2) {
    s.hasCoinCredit = true;
    s.coinCredit = static_cast<int32_t>(firstWord(t, b));
  }
  t = ReadRegistryValue(kOperatorRegistryKey, "Resolution", b);
  if (t == 1 || t == 2) {
    s.hasResolution = true;
    s.resolution = static_cast<int32_t>(firstWord(t, b));
  }

  // Must follow the registry reads, since the COIN and VideoSetting rows use coinCredit and
  // resolution.
  applyFile(s, name);
  s.settingsFileName = name;
  applyFile(s, kOverride);
  // Repeated here so that the video setting follows the resolution even when neither file has a
  // VideoSetting key.
  setVideoFromResolution(s);
  return s;
}

// Never yields null, so callers can read settings before any load. The reference is to either the
// shared object or the constant defaults, so one obtained before loading does not pick up the
// loaded values.
const OperatorSettings& OperatorSettingsOrDefaults() {
  static const OperatorSettings defaults;
  const OperatorSettings* s = GetOperatorSettings();
  return s ? *s : defaults;
}
