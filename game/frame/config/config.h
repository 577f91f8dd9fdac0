// The game's settings ("config", or "target_config" on the cabinet) and the
// cleared-modes flags ("flag").
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace strivalon {

class IConfig {
public:
  virtual ~IConfig() = default;
  // Writes "config"; false when it cannot be written.
  virtual bool save() = 0;
  // Reads "target_config" or "config", then the fix-ups and the operator overrides.
  virtual void load() = 0;
  // The settings lock.
  virtual std::mutex& getData() = 0;

  std::string scoreName = "nullpo";
  uint16_t port = 10040;
  int32_t width = 640;
  int32_t height = 480;
  int32_t thread = 1;
  bool fullscreen = false;
  bool vsync = true;
  bool simplebg = false;
  bool shader = false;
  bool vertexBuffer = false;
  bool noblur = false;
  bool showFps = true;
  bool showObj = true;
  bool update = true;
  bool fps30 = false;
  bool exlight = true;
  bool npotTextures = true;
  float bloom = 1.0f;
  bool soundAvailable = false;
  bool bgmOff = false;
  bool seOff = false;
  int32_t bgmVolume = 96;
  int32_t seVolume = 96;
  // SDL key codes: buttons 0-5, then up, down, right, left.
  int32_t keys[10] = {122, 120, 118, 99, 97, 115, 273, 274, 275, 276};
  // Joystick button numbers of buttons 0-5 (and one more).
  int32_t pads[7] = {0, 1, 2, 3, 4, 5, 10};
  int32_t controller = 0;
  int32_t daxis1 = 5;  // 5 and above: none
  int32_t daxis2 = 5;
  int32_t threshold1 = 15000;
  int32_t threshold2 = 15000;
  bool hat = false;
  std::string lastServer = "127.0.0.1";
  uint16_t lastPort = 10040;

protected:
  std::mutex lock;
};

class Config : public IConfig {
public:
  Config();
  bool save() override;
  void load() override;
  std::mutex& getData() override { return lock; }
  // At most 12 bytes (whole characters), commas become full stops.
  static std::string fixScoreName(const std::string& name);
};

// True when the last load read "target_config" (the process runs on the cabinet).
bool isArcadeTarget();

// Cuts a score name to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string cutAtCharacter(const std::string& s, size_t maxBytes);

}  // namespace strivalon
