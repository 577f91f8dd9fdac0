// The switch test's view with the desktop cabinet: held switches show "o" in
// 0x8080FF, the others "x" in white; only the switches the section turns ON
// are shown.
#include "opmenu/switch_view.h"

#include <map>

#include "kesh/graphics/text_texture.h"
#include "opmenu/pages.h"
#include "tests/System/Base/interface_fixture.h"

namespace {

// Checks SwitchView by the pixels it leaves in a text texture, with no need to read the screen.
// Keys fed to the desktop cabinet reach the devices during frames(); draw() then reads them into
// view_ and draws the view into text_, and count() looks for one of the two text colours in a
// cell. The view must be configured from a section before the first draw, since that decides which
// switches appear.
class SwitchViewGLTest : public Kesh2DInterfaceTest {
protected:
  void SetUp() override {
    Kesh2DInterfaceTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, and the window
    // and device used below may then not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    KdxgFontTextCreateParam p;
    p.window = &window_->DeviceWindow();
    p.device = itf_->GetDevice();
    p.width = 1024;
    p.height = 512;
    p.fontHeight = 16;
    p.charExtra = 2;
    p.reserved = 2;
    p.faceName = "Courier";
    ASSERT_TRUE(text_.Create(p));
    text_.SetOutlineWidths(0, 0, 0, 2);
    // Its red, 0x20, is below the 0x80 that count() asks for, so outline pixels are never counted.
    text_.SetOutlineColor(0x202020);
  }
  void TearDown() override {
    text_.Release();
    Kesh2DInterfaceTest::TearDown();
  }
  // Bright pixels of the text colour (white or 0x8080FF, smoothed over
  // black) in a w x 16 cell at (x, y); marks are 16 pixels apart.
  int count(int x, int y, uint32_t color, int w = 14) {
    const bool held = color == kMenuSelected;
    int n = 0;
    for (int j = y; j < y + 16; ++j)
      for (int i = x; i < x + w; ++i) {
        const uint32_t p = text_.GetBits()[j * text_.GetWidth() + i];
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        // Both text colours have equal green and blue, so any other mix is passed over.
        if (r < 0x80 || g != b) continue;
        // Smoothing scales a colour but keeps its ratios, so green is compared with red. The held
        // colour has 128 to 255, about 0.5, and must lie between 0.4 and 0.6; white has 1.0 and
        // must exceed 0.9. A half-bright held pixel of 128 and 64 still counts as held: 640 is
        // between 512 and 768.
        n += held ? (g * 10 < r * 6 && g * 10 > r * 4) : g * 10 > r * 9;
      }
    return n;
  }
  void draw() {
    view_.Read(MenuInputs::Of(itf_.get()));
    // Without the clear, marks from the previous draw would stay and be counted again.
    ASSERT_TRUE(text_.Clear());
    MenuText menuText(&text_);
    view_.Draw(&menuText);
  }
  KdxgFontTextTexture text_;
  SwitchView view_;
};

TEST_F(SwitchViewGLTest, HeldSwitchesShowOInTheHeldColourOthersX) {
  std::map<std::string, std::string> section = {
      {"SERVICE", "ON"},     {"COIN", "ON"},        {"1P_START", "ON"},    {"1P_JOYSTICK", "ON"},
      {"1P_BUTTON1", "ON"},  {"1P_BUTTON2", "ON"},  {"1P_BUTTON3", "OFF"}, {"1P_BUTTON4", "on"},
      {"2P_START", "OFF"},   {"2P_JOYSTICK", "OFF"}};
  view_.Configure([&](const std::string& k, std::string& v) {
    auto it = section.find(k);
    if (it == section.end()) return false;
    v = it->second;
    return true;
  });
  EXPECT_TRUE(view_.showService);
  EXPECT_TRUE(view_.showCoin);
  // One bit for start, four for the joystick's directions and two for the buttons make seven.
  // Button 3 is "OFF" and button 4 a lower-case "on", so neither adds a bit.
  EXPECT_EQ(0x7Fu, view_.mask[0]);  // start, joystick, buttons 1 and 2: exactly "ON" only
  EXPECT_EQ(0u, view_.mask[1]);

  const int X = 64 + 16, Y = 128 + 16;
  // Offsets from (X, Y), the start mark: up, for example, is at (80 + 32, 144 + 32) = (112, 176).
  struct Cell {
    int dx, dy;
  } start{0, 0}, up{32, 32}, left{16, 48}, b1{96, 40}, b2{112, 40}, b3{128, 40};
  for (int sym : {SDLK_1, SDLK_z, SDLK_UP, SDLK_9}) key(sym, true);
  frames();
  draw();
  EXPECT_EQ(kSwitchStart | kSwitchUp | kSwitchButton1, view_.held[0]);
  EXPECT_TRUE(view_.serviceHeld);
  for (Cell c : {start, up, b1}) {
    EXPECT_GT(count(X + c.dx, Y + c.dy, kMenuSelected), 3) << c.dx << "," << c.dy;
    EXPECT_EQ(0, count(X + c.dx, Y + c.dy, kMenuWhite)) << c.dx << "," << c.dy;
  }
  for (Cell c : {left, b2}) {
    EXPECT_GT(count(X + c.dx, Y + c.dy, kMenuWhite), 3) << c.dx << "," << c.dy;
    EXPECT_EQ(0, count(X + c.dx, Y + c.dy, kMenuSelected)) << c.dx << "," << c.dy;
  }
  // Button 3 is not in the mask, so its cell must hold neither colour.
  EXPECT_EQ(0, count(X + b3.dx, Y + b3.dy, kMenuWhite) + count(X + b3.dx, Y + b3.dy, kMenuSelected));
  EXPECT_GT(count(64, 80, kMenuSelected, 100), 3);  // "service : o"
  EXPECT_GT(count(64, 96, kMenuWhite, 100), 3);  // "coin(s) : 0"
  EXPECT_EQ(0, count(352 + 16, Y, kMenuWhite, 160));  // player 2 shows no switch

  // The same cells are drawn again after the release, which shows that no held state or old mark
  // survives.
  for (int sym : {SDLK_1, SDLK_z, SDLK_UP, SDLK_9}) key(sym, false);
  frames();
  draw();
  EXPECT_EQ(0u, view_.held[0]);
  EXPECT_FALSE(view_.serviceHeld);
  for (Cell c : {start, up, b1, left, b2}) EXPECT_EQ(0, count(X + c.dx, Y + c.dy, kMenuSelected)) << c.dx;
  EXPECT_EQ(0, count(64, 80, kMenuSelected, 100));
  EXPECT_GT(count(64, 80, kMenuWhite, 100), 3);
}

}  // namespace
