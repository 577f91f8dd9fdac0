// Coins into credits, and the display's glyphs, modes, blink and quads.
#include "kesh/graphics/coin.h"

#include "digits.h"
#include "fake_device.h"
#include "kesh/graphics/vertex.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace d3d9;

namespace {

// Each row gives creditSetting credits for coinSetting coins. With {2, 3, 0} the first two coins
// only raise the remainder to 1 and 2, and the third turns it into 2 credits and remainder 0. With
// {3, 1, 7} the first coin would make 10, so it stops at 9, and the next coin leaves both numbers
// alone.
TEST(CoinCreditTest, CoinsBecomeCreditsCappedAtNine) {
  struct Step {
    int credits, remainder;
  };
  struct Case {
    int creditSetting, coinSetting, startCredits;
    std::vector<Step> afterEachCoin;
  } cases[] = {
      {1, 2, 0, {{0, 1}, {1, 0}, {1, 1}, {2, 0}}},
      {3, 1, 7, {{9, 0}, {9, 0}}},
      {1, 1, 8, {{9, 0}, {9, 0}}},
      {2, 3, 0, {{0, 1}, {0, 2}, {2, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.creditSetting << " for " << k.coinSetting);
    KCoinCreditCtrl c(k.creditSetting, k.coinSetting);
    ASSERT_TRUE(c.Reset());
    EXPECT_FALSE(c.IsFreePlay());
    c.SetCredits(k.startCredits);
    for (const Step& s : k.afterEachCoin) {
      c.Update(true);
      EXPECT_TRUE(c.GetCoinPulse());
      EXPECT_TRUE(c.IsChanged());
      EXPECT_EQ(c.GetCredits(), s.credits);
      EXPECT_EQ(c.GetRemainder(), s.remainder);
      // An update without a coin ends the pulse but must keep the credits.
      c.Update(false);
      EXPECT_FALSE(c.GetCoinPulse());
      EXPECT_EQ(c.GetCredits(), s.credits);
    }
  }
  // A zero on either side of the setting means free play: both rates read 0, Reset leaves one
  // credit, and a coin neither adds to it nor pulses.
  for (auto settings : {std::pair<int, int>{0, 1}, {1, 0}}) {
    KCoinCreditCtrl f(settings.first, settings.second);
    EXPECT_TRUE(f.IsFreePlay());
    EXPECT_EQ(f.GetCoinsPerUnit(), 0);
    EXPECT_EQ(f.GetCreditsPerUnit(), 0);
    f.Reset();
    EXPECT_EQ(f.GetCredits(), 1);
    f.Update(true);
    EXPECT_EQ(f.GetCredits(), 1);
    EXPECT_FALSE(f.GetCoinPulse());
  }
}

class CoinDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(g.Create({&window, 0, 0, false}));
    ASSERT_TRUE(g.ChangeScreenMode(true));
    ASSERT_TRUE(textures.Create(g.GetDevice()));
    Bytes d = makeDigitTexture();
    ASSERT_TRUE(textures.LoadTexture({0, "_VORN_SYS_CREDIT_0", d.data(), d.size()}));
    digits = textures.Find("_VORN_SYS_CREDIT_0");
    // The clock reads the fixture's now on each call, so a test moves time just by assigning to
    // it.
    display.SetClock([this] { return now; });
  }
  // The display keeps following c after Create, so c must live as long as the test goes on
  // updating the display. In the layout, (10, 20) is the top left of the first line and (320, 400)
  // the centre of the second.
  bool create(KCoinCreditCtrl& c) {
    KdxgCoinCreditParam p;
    p.graphics = &g;
    p.credits = &c;
    p.coinSound = "_VORN_SYS_CREDIT_";
    p.layouts = {{digits, 10, 20, 320, 400}};
    return display.Create(p);
  }
  // Frames drawn, by the texture each draw used.
  std::vector<int> drawnFrames() {
    std::vector<int> out;
    for (const FakeDraw& d : fake.device()->draws)
      for (int k = 0; k < 29; ++k)
        if (d.texture == digits->GetD3DTexture(k)) out.push_back(k);
    // Clearing the record makes each call report only the draws since the one before.
    fake.device()->draws.clear();
    return out;
  }
  // Quads lie four vertices apiece in the newest buffer, so corner 3 of quad 1 is vertex 7. Corner
  // 0 is the top left and corner 3 the bottom right.
  KdxgTLVertex vertex(size_t quad, int corner) {
    KdxgTLVertex v;
    std::memcpy(&v, fake.device()->vertexBuffers.back()->bytes.data() + (quad * 4 + size_t(corner)) * sizeof(KdxgTLVertex), sizeof v);
    return v;
  }

  // Declared first so that the fake factory is in place before g exists and is taken out only
  // after display, textures and g are destroyed.
  FakeInstall fake;
  Window window{"test", 640, 480};
  KdxGraphics g;
  KdxgTextureCtrl textures;
  KdxgTexture* digits = nullptr;
  KdxgCoinCreditCtrl display;
  uint32_t now = 1000;
};

TEST_F(CoinDisplayTest, OneCoinShowsTheRemainderThenTheSecondACredit) {
  KCoinCreditCtrl c(1, 2);
  c.Reset();
  ASSERT_TRUE(create(c));
  ASSERT_EQ(display.GetLine(0).size(), 7u);
  display.Update();
  EXPECT_EQ(display.GetMode(), KdxgCoinCreditCtrl::InsertCoin);
  ASSERT_TRUE(display.DrawAll());
  // Between the labels 13, 10, 11 and 12 stand the credits, the remainder and the coins needed per
  // unit: here 0, 0 and 2.
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 0, 10, 0, 11, 2, 12}));
  EXPECT_EQ(fake.device()->fvf, 0x1C4u);
  EXPECT_EQ(fake.device()->ss[std::make_pair(0u, uint32_t(SS::AddressU))], uint32_t(AddressBorder));

  c.Update(true);
  display.Update();
  EXPECT_EQ(display.GetMode(), KdxgCoinCreditCtrl::CoinsInserted);
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 0, 10, 1, 11, 2, 12}));
  // the second line, when switched on, shows what this mode allows: 26, coins still needed, 27
  display.SetDrawSecond(true);
  display.DrawAll();
  // One of two coins is in, so one is still needed; this line's digits start at frame 15, which
  // makes it frame 16.
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 0, 10, 1, 11, 2, 12, 26, 16, 27}));
  display.SetDrawSecond(false);

  c.Update(true);
  display.Update();
  EXPECT_EQ(display.GetMode(), KdxgCoinCreditCtrl::Credits);
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 1, 10, 0, 11, 2, 12}));

  // the quads: first line left to right from (10, 20), each glyph its frame's size
  EXPECT_EQ(fake.device()->vertexBuffers.back()->bytes.size(), (7u + 5u) * 128u);
  // Each glyph starts where the one before ends: labels are 16 wide and digits 8, so 10 + 16 = 26,
  // 26 + 8 = 34, and so on.
  const float xs[] = {10, 26, 34, 50, 58, 74, 82};
  for (size_t q = 0; q < 7; ++q) EXPECT_FLOAT_EQ(vertex(q, 0).x, xs[q]) << q;
  EXPECT_FLOAT_EQ(vertex(0, 3).x, 26);
  EXPECT_FLOAT_EQ(vertex(0, 3).y, 36);
  EXPECT_FLOAT_EQ(vertex(0, 3).u, 1.0f);  // 16 wide in a 16-wide texture
  EXPECT_FLOAT_EQ(vertex(1, 3).u, 1.0f);
  EXPECT_EQ(vertex(0, 0).diffuse, 0xFFFFFFFFu);
  // second line: 25 and 28 centred on (320, 400); 26, 15, 27 one centred row of 40
  EXPECT_FLOAT_EQ(vertex(7, 0).x, 312);
  // A lone 16x16 glyph is centred by taking off half its size: 320 - 8 = 312 and 400 - 8 = 392.
  EXPECT_FLOAT_EQ(vertex(7, 0).y, 392);
  // The row is 16 + 8 + 16 = 40 wide, so it starts at 320 - 20 = 300 and goes on at 316 and 324.
  EXPECT_FLOAT_EQ(vertex(8, 0).x, 300);
  EXPECT_FLOAT_EQ(vertex(9, 0).x, 316);
  EXPECT_FLOAT_EQ(vertex(10, 0).x, 324);
  EXPECT_FLOAT_EQ(vertex(11, 0).x, 312);
}

TEST_F(CoinDisplayTest, NumbersAreCappedAtNineAndSettingsChooseTheGlyphs) {
  KCoinCreditCtrl c(3, 12);
  c.Reset();
  ASSERT_TRUE(create(c));
  display.Update();
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 0, 10, 0, 11, 9, 12}));  // 12 coins a unit shown as 9
  c.SetCredits(5);
  display.Update();
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 5, 10, 0, 11, 9, 12}));

  KCoinCreditCtrl one(1, 1);
  one.Reset();
  ASSERT_TRUE(create(one));
  // At one coin a credit there is no remainder to show, so only a label and the credit digit are
  // left.
  EXPECT_EQ(display.GetLine(0).size(), 2u);
  for (int i = 0; i < 12; ++i) one.Update(true);
  display.Update();
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{13, 9}));

  KCoinCreditCtrl free(0, 1);
  free.Reset();
  ASSERT_TRUE(create(free));
  display.SetDrawSecond(true);
  display.Update();
  // Free play holds one credit, so it lands in the Credits mode, but with its own glyphs: 14 on
  // the first line and 28 on the second.
  EXPECT_EQ(display.GetMode(), KdxgCoinCreditCtrl::Credits);
  display.DrawAll();
  EXPECT_EQ(drawnFrames(), (std::vector<int>{14, 28}));

  // A device that refuses the vertex buffer must make Create fail.
  fake.config.refuseVertexBuffers = true;
  EXPECT_FALSE(create(one));
}

TEST_F(CoinDisplayTest, FirstLineBlinks1200Of1500MsWithoutCredits) {
  KCoinCreditCtrl c(1, 2);
  c.Reset();
  ASSERT_TRUE(create(c));
  display.SetBlinkFirst(true);
  display.SetBlinkSecond(true);
  // The period starts at 1000, so 2200 is exactly 1200 ms in and still shown, while 2201 is
  // hidden. At 2501 the restart happens but that update still hides; the next period therefore
  // shows up to 2501 + 1200 = 3701.
  struct At {
    uint32_t ms;
    bool shown;
  } timeline[] = {{1000, true}, {2200, true}, {2201, false}, {2500, false},
                  {2501, false},  // more than 1500 ms: the period starts again from here
                  {2502, true},  {3701, true}, {3702, false}, {4002, false}, {4003, true}};
  for (const At& a : timeline) {
    now = a.ms;
    display.Update();
    EXPECT_EQ(display.IsFirstShown(), a.shown) << a.ms;
    EXPECT_EQ(display.IsSecondShown(), a.shown) << a.ms;
  }
  // The last restart was at 4002, so 1201 ms later falls just inside the hidden part.
  now = 4002 + 1201;  // hidden: nothing drawn
  display.Update();
  ASSERT_FALSE(display.IsFirstShown());
  EXPECT_TRUE(display.DrawAll());
  EXPECT_TRUE(drawnFrames().empty());
  // with a credit the first line stays
  c.Update(true);
  c.Update(true);
  // The loop covers 3000 ms, two full periods, in steps shorter than the 300 ms gap, so a blink
  // could not slip between two checks.
  for (uint32_t t = 6000; t < 9000; t += 100) {
    now = t;
    display.Update();
    EXPECT_TRUE(display.IsFirstShown()) << t;
  }
}

}  // namespace
