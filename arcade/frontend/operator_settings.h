// The operator's settings: one process-wide record, filled once at start-up from
// built-in defaults, three registry values, the game settings file on the data
// drive and the override file "./svp_game.ini".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OperatorSettings {
  int32_t difficulty = 1;        // 0 LIGHT .. 4
  int32_t bgmVolume = 100;       // percent
  int32_t seVolume = 100;        // percent
  bool demoPlaySound = true;
  bool keyboardInput = false;
  int32_t creditsPerGroup = 1;
  int32_t coinsPerGroup = 1;
  int32_t videoSetting = 0;      // 1 800x600, 2 1280x720, 0 other
  float lifeInit = 1.0f;
  float lifeGain = 0.15f;
  float playerColor[4] = {1, 0, 0, 1};
  float playerGlowColor[4] = {0, 0, 0, 1};
  float playerRotateSpeed = 6.0f;
  float turtleCornerColor[4] = {1, 0, 0, 1};
  int32_t course = 1;            // 0 practice, otherwise normal
  int32_t inputType = 0;         // control type 0..13
  bool userSelectEnable = false;
  bool hasCoinCredit = false;
  int32_t coinCredit = 1;
  bool hasResolution = false;
  int32_t resolution = 0;        // 1 selects the wide mode
  bool hasDummyCardId = false;
  char dummyCardId[16] = {};     // not terminated
  std::string settingsFileName;  // the settings file that was read
};

// Registry key of the cabinet platform's values.
extern const char* const kOperatorRegistryKey;  // "SOFTWARE\\vemka\\Orbitanet"

// Fills the record (defaults, registry, settings file, "./svp_game.ini") and returns it.
OperatorSettings& LoadOperatorSettings();

// The record; null before LoadOperatorSettings.
OperatorSettings* GetOperatorSettings();
// Puts a copy of `s` in place of the record without reading anything (null:
// no record, as before loading); for headless tools.
void SetOperatorSettings(const OperatorSettings* s);
// The record, or the built-in defaults before it is loaded.
const OperatorSettings& OperatorSettingsOrDefaults();

// Looks for folder + stem + four-digit number (+ "." + extension when not null),
// numbers 0..9999: 0 with the first name that opens for reading, 1 with the first
// that does not exist, -1 when every number fails otherwise. `out` gets the name
// (data-drive folders mapped to the data directory).
int FindNumberedFile(const char* stem, const char* folder, const char* extension, std::string& out);

// Reads a value of the registry key: 1 for a DWORD, 2 for a string, -1 when the key
// or value does not exist, -10 for any other value. `buffer` gets the value's bytes.
int ReadRegistryValue(const char* key, const char* name, std::vector<uint8_t>& buffer);

// The private-profile string of the key, default "", at most 1,023 characters.
std::string ReadIniString(const char* section, const char* key, const char* file);

// Writes the DWORD value "GameResult" = 0 under the registry key; true on success.
bool ResetGameResult();
