// The switch test's view: which switches of each player are shown, which are
// held now, and their "o"/"x" marks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class MenuText;
struct MenuInputs;

enum : uint32_t {
  kSwitchStart = 0x1,
  kSwitchUp = 0x2,
  kSwitchDown = 0x4,
  kSwitchLeft = 0x8,
  kSwitchRight = 0x10,
  kSwitchButton1 = 0x20,  // buttons 1 to 6: 0x20 to 0x400
};

class SwitchView {
public:
  // The value of a key of the page's section; false when there is none.
  using Lookup = std::function<bool(const std::string& key, std::string& value)>;

  // Which lines and switches are shown: keys whose value is exactly "ON".
  void Configure(const Lookup& get);
  // The held words of both players and the service switch, from the logical
  // inputs (0-10 player 1, 11-21 player 2, 22 service).
  void Read(const MenuInputs& in);
  void Draw(MenuText* text) const;

  uint32_t mask[2] = {0, 0}, held[2] = {0, 0};
  bool showService = false, serviceHeld = false, showCoin = false;
  int coins = 0;
};
