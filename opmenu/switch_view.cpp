/*
 * Shows which cabinet switches are held, as marks laid out like each controller. Configure turns
 * "ON" keys into a mask per player, Read turns the logical inputs into held words with the same
 * bit order, and Draw combines the two. Read records hidden switches too, since the mask is
 * applied only when drawing.
 */
#include "opmenu/switch_view.h"

#include <algorithm>
#include <cstdio>

#include "opmenu/pages.h"

namespace {
// Logical input (from the player's first) of each switch bit, bit order.
const int kInputOfBit[11] = {10, 2, 3, 0, 1, 4, 5, 6, 7, 8, 9};
// Where each switch's mark goes, from the controller's heading + 16.
const int kOffset[11][2] = {{0, 0},   {32, 32},  {32, 64},  {16, 48},  {48, 48}, {96, 40},
                            {112, 40}, {128, 40}, {96, 72}, {112, 72}, {128, 72}};
}  // namespace

void SwitchView::Configure(const Lookup& get) {
  auto on = [&](const std::string& key) {
    std::string v;
    return get && get(key, v) && v == "ON";
  };
  showService = on("SERVICE");
  showCoin = on("COIN");
  char key[32];
  for (int p = 0; p < 2; ++p) {
    mask[p] = 0;
    std::snprintf(key, sizeof key, "%dP_START", p + 1);
    if (on(key)) mask[p] |= kSwitchStart;
    std::snprintf(key, sizeof key, "%dP_JOYSTICK", p + 1);
    if (on(key)) mask[p] |= kSwitchUp | kSwitchDown | kSwitchLeft | kSwitchRight;
    for (int b = 0; b < 6; ++b) {
      std::snprintf(key, sizeof key, "%dP_BUTTON%d", p + 1, b + 1);
      // Button 1 is 0x20, so b = 5 gives 0x400 for button 6.
      if (on(key)) mask[p] |= kSwitchButton1 << b;
    }
  }
}

void SwitchView::Read(const MenuInputs& in) {
  for (int p = 0; p < 2; ++p) {
    held[p] = 0;
    // Player 2's inputs follow player 1's eleven. Button 1 is bit 5 and input 4, so player 2's is
    // read from 4 + 11 = 15.
    for (int bit = 0; bit < 11; ++bit)
      if (in.held(kInputOfBit[bit] + 11 * p)) held[p] |= 1u << bit;
  }
  serviceHeld = in.held(MenuInputs::Service);
}

void SwitchView::Draw(MenuText* t) const {
  if (!t) return;
  t->SetColor(kMenuWhite);
  t->Draw(240, 32, "   -SWITCH TEST-   ");
  t->Draw(176, 416, "TEST SWITCH TO EXIT");
  if (showService) {
    t->SetColor(serviceHeld ? kMenuSelected : kMenuWhite);
    t->Draw(64, 80, serviceHeld ? "service : o" : "service : x");
  }
  if (showCoin) {
    char line[32];
    std::snprintf(line, sizeof line, "coin(s) : %d", std::clamp(coins, 0, 99));
    t->SetColor(kMenuWhite);
    t->Draw(64, 96, line);
  }
  for (int p = 0; p < 2; ++p) {
    const int x = p == 0 ? 64 : 352, y = 128;
    char head[32];
    std::snprintf(head, sizeof head, "CONTROLLER %d", p + 1);
    t->SetColor(kMenuWhite);
    t->Draw(x, y, head);
    for (int bit = 0; bit < 11; ++bit) {
      if (!(mask[p] & (1u << bit))) continue;
      const bool down = (held[p] & (1u << bit)) != 0;
      const char* mark = bit == 0 ? (down ? "start : o" : "start : x") : (down ? "o" : "x");
      t->SetColor(down ? kMenuSelected : kMenuWhite);
      // Player 2's button 4 is bit 8 with offset (96, 72), so its mark lands at 352 + 16 + 96 =
      // 464 and 128 + 16 + 72 = 216.
      t->Draw(x + 16 + kOffset[bit][0], y + 16 + kOffset[bit][1], mark);
    }
  }
  t->SetColor(kMenuWhite);
}
