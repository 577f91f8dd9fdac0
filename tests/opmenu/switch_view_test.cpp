// Which switches the switch test shows: keys whose value is exactly "ON";
// and which inputs make each player's held word.
#include "opmenu/switch_view.h"

#include <gtest/gtest.h>

#include <map>

#include "opmenu/pages.h"

namespace {

TEST(SwitchView, OnlyKeysExactlyOnAreShownAndInputsMakeTheHeldWords) {
  std::map<std::string, std::string> section = {
      {"SERVICE", "ON"},    {"COIN", "on"},        {"1P_START", "ON"},    {"1P_JOYSTICK", "ON"},
      {"1P_BUTTON1", "ON"}, {"1P_BUTTON6", "ON"},  {"1P_BUTTON3", "OFF"}, {"1P_BUTTON4", "ON "},
      {"2P_START", "OFF"},  {"2P_BUTTON2", "ON"}};
  SwitchView view;
  view.Configure([&](const std::string& k, std::string& v) {
    auto it = section.find(k);
    if (it == section.end()) return false;
    v = it->second;
    return true;
  });
  EXPECT_TRUE(view.showService);
  EXPECT_FALSE(view.showCoin);
  EXPECT_EQ(0x43Fu, view.mask[0]);  // start, joystick, buttons 1 and 6
  EXPECT_EQ(0x40u, view.mask[1]);   // button 2

  KdxICustomInfoType on, off;
  on.held = 1;
  MenuInputs in = MenuInputs::Of(nullptr);
  for (int id : {10, 0, 4, 9, 13, 21, 22}) in.state[id] = &on;  // 9 and 20: button 6, never bound
  view.Read(in);
  EXPECT_EQ(kSwitchStart | kSwitchLeft | kSwitchButton1 | 0x400u, view.held[0]);
  EXPECT_EQ(kSwitchUp | kSwitchStart, view.held[1]);
  EXPECT_TRUE(view.serviceHeld);
  for (auto& s : in.state) s = &off;
  view.Read(in);
  EXPECT_EQ(0u, view.held[0] | view.held[1]);
  EXPECT_FALSE(view.serviceHeld);
}

}  // namespace
