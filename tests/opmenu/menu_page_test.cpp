// A menu page operated by inputs: the cursor, the entries' actions and
// questions, and the items' editing rules (level bar steps, select, credit
// and the continue that follows it), without a device.
#include <gtest/gtest.h>

#include <cstring>

#include "opmenu/pages.h"

namespace {

// The inputs of one frame: every listed id pressed and repeated.
class Frame {
public:
  Frame(std::initializer_list<int> ids = {}) {
    for (int i = 0; i < kVnInputCount; ++i) in.state[i] = &states[i];
    for (int id : ids) states[id].held = states[id].pressed = states[id].repeat = 1;
  }
  MenuInputs in;

private:
  KdxICustomInfoType states[kVnInputCount];
};

enum { L = MenuInputs::Left, R = MenuInputs::Right, U = MenuInputs::Up, D = MenuInputs::Down,
       B1 = MenuInputs::Button1, B2 = MenuInputs::Button2 };

class MenuPageTest : public ::testing::Test {
protected:
  void build(const std::string& text, const std::string& section) {
    ASSERT_TRUE(desc.LoadText(text));
    page.Init(nullptr, &textOut);
    ASSERT_TRUE(page.CreateMenu(desc, section));
  }
  void press(std::initializer_list<int> ids) {
    Frame f(ids);
    page.UpdateWith(f.in, desc);
  }
  MenuKey& key(const char* section, const char* name) { return *desc.FindKey(section, name); }
  // Moves the cursor to the entry of `name`.
  void select(const char* name) {
    for (size_t i = 0; i < page.entries.size(); ++i)
      if (page.entries[i].key && page.entries[i].key->name == name) page.cursor = static_cast<int>(i);
  }
  MenuDescription desc;
  MenuText textOut;
  MenuBase page;
};

TEST_F(MenuPageTest, CursorWrapsAndEntriesActOnButtonOne) {
  build("[P]\nLink=OTHER PAGE\nF=FACTORY SETTING\nH=REMOVE,d:/ranking/*\nC=COIN_CLEAR\n", "P");
  ASSERT_EQ(5u, page.entries.size());
  EXPECT_EQ(kEntryExit, page.entries.back().type);
  press({U});
  EXPECT_EQ(4, page.cursor);
  press({D});
  EXPECT_EQ(0, page.cursor);
  press({B1});
  EXPECT_EQ(PageBase::OpenTarget, page.action);
  EXPECT_EQ("OTHER PAGE", page.target);
  struct Q {
    int cursor;
    const char* message;
  } questions[] = {{1, "設定を初期化しますか？"}, {2, "ハイスコアをクリアしますか？"}, {3, "COIN CLEAR"}};
  for (const Q& q : questions) {
    page.action = 0;
    page.cursor = q.cursor;
    press({B1});
    EXPECT_EQ(PageBase::AskMessage, page.action);
    EXPECT_EQ(q.message, page.message);
  }
  page.action = 0;
  page.cursor = 4;
  press({B1});
  EXPECT_EQ(PageBase::Back, page.action);
  // A busy page takes no input.
  page.busy = 1;
  press({D});
  EXPECT_EQ(4, page.cursor);
}

TEST_F(MenuPageTest, FactorySettingRestoresEveryDefaultOnYesOnly) {
  build("[P]\nDifficulty=SELECT,4,1,A,B,C,D\nF=FACTORY SETTING\n[Q]\nV=LEVEL_BAR,L,R,0,10,5\n", "P");
  MenuBase other;
  other.Init(nullptr, &textOut);
  ASSERT_TRUE(other.CreateMenu(desc, "Q"));
  key("P", "Difficulty").current = 3;
  key("Q", "V").current = 9;
  select("F");
  page.answerReady = true;
  page.answer = false;
  press({});
  EXPECT_EQ(3, key("P", "Difficulty").current);
  EXPECT_FALSE(page.answerReady);
  page.answerReady = page.answer = true;
  press({D});  // the answer frame does nothing else
  EXPECT_EQ(1, page.cursor);
  EXPECT_EQ(1, key("P", "Difficulty").current);
  EXPECT_EQ(5, key("Q", "V").current);
}

TEST_F(MenuPageTest, LevelBarStepsByATenthOfItsRangeOrOne) {
  build("[P]\nBig=LEVEL_BAR,L,R,0,100,95\nSmall=LEVEL_BAR,L,R,0,5,0\nOver=LEVEL_BAR,L,R,0,10,15\n", "P");
  MenuKey& big = key("P", "Big");
  EXPECT_EQ(95, big.current);
  press({R});
  EXPECT_EQ(96, big.current);
  press({B1});
  EXPECT_EQ(100, big.current);  // up to max
  press({R});
  EXPECT_EQ(100, big.current);
  press({B2});
  EXPECT_EQ(90, big.current);
  press({L});
  EXPECT_EQ(89, big.current);
  select("Small");
  press({B1});
  EXPECT_EQ(1, key("P", "Small").current);  // range / 10 = 0: steps of 1
  press({B2});
  press({B2});
  EXPECT_EQ(0, key("P", "Small").current);
  // a default above the maximum stays until the operator lowers it
  select("Over");
  MenuKey& over = key("P", "Over");
  EXPECT_EQ(15, over.current);
  EXPECT_EQ(15, over.def);
  press({R});
  press({B1});
  EXPECT_EQ(15, over.current);
  press({L});
  EXPECT_EQ(14, over.current);
}

TEST_F(MenuPageTest, LevelBarsAtTheEndsOfTheIntegersStayInThem) {
  build("[P]\nLow=LEVEL_BAR,L,R,-2147483648,-2147483548,-2147483648\nHigh=LEVEL_BAR,L,R,2147483547,2147483647,2147483647\n",
        "P");
  MenuKey& low = key("P", "Low");
  low.current = -2147483647;
  press({B2});
  EXPECT_EQ(-2147483647 - 1, low.current);
  select("High");
  MenuKey& high = key("P", "High");
  high.current = 2147483646;
  press({B1});
  EXPECT_EQ(2147483647, high.current);
  // Stored values far off their bars draw at the bars' ends.
  low.current = 2147483647;
  high.current = -2147483647 - 1;
  std::vector<MenuTextCall> calls;
  textOut.record = &calls;
  page.Draw();
  EXPECT_FALSE(calls.empty());
}

TEST_F(MenuPageTest, SelectCyclesAndABrokenSelectDoesNothing) {
  build("[P]\nS=SELECT,3,0,A,B,C\nBad=SELECT,3,0,A\n", "P");
  press({L});
  EXPECT_EQ(2, key("P", "S").current);
  press({R});
  EXPECT_EQ(0, key("P", "S").current);
  press({B1});
  EXPECT_EQ(1, key("P", "S").current);
  press({B2});
  EXPECT_EQ(0, key("P", "S").current);
  EXPECT_EQ(1u, page.errors.size());
  select("Bad");
  press({R});
  press({L});
  EXPECT_EQ(0, key("P", "Bad").current);
  page.Draw();  // draws "ERR", no crash
}

TEST_F(MenuPageTest, ContinueFollowsTheCreditSetting) {
  build("[P]\nCredit=COIN\nContinue=COIN\n", "P");
  MenuKey& credit = key("P", "Credit");
  MenuKey& cont = key("P", "Continue");
  EXPECT_EQ(10, credit.current);
  EXPECT_EQ(0, cont.current);
  press({R});
  EXPECT_EQ(0, credit.current);  // 10 goes to 0
  press({L});
  EXPECT_EQ(10, credit.current);
  EXPECT_EQ("Orbitanet標準設定", CreditItem::Text(10));
  EXPECT_EQ("FREE PLAY", CreditItem::Text(0));
  EXPECT_EQ("2Coin(s) 1Credit(s)", CreditItem::Text(2));
  credit.current = 3;
  select("Continue");
  std::vector<int> seen{cont.current};
  for (int i = 0; i < 3; ++i) {
    press({R});
    seen.push_back(cont.current);
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), seen);
  press({L});
  EXPECT_EQ(2, cont.current);
  // Lowering the credit setting re-checks the continue on the same frame.
  select("Credit");
  press({L});
  EXPECT_EQ(2, credit.current);
  EXPECT_EQ(0, cont.current);
  // A stored 2 under credit 1 shows until the entry is touched, then becomes 0.
  credit.current = 1;
  cont.current = 2;
  EXPECT_EQ("2Coin(s) 1Credit(s)", ContinueItem::Text(cont.current));
  select("Continue");
  press({});
  EXPECT_EQ(0, cont.current);
  EXPECT_EQ("SAME AS CREDIT", ContinueItem::Text(0));
}

TEST_F(MenuPageTest, AContinueWithoutCreditStaysAtSameAsCredit) {
  build("[P]\nContinue=COIN\nCredit=COIN\n", "P");
  press({R});
  press({R});
  EXPECT_EQ(0, key("P", "Continue").current);
}

TEST_F(MenuPageTest, RightGoesToTheOtherColumnOfATwoColumnPage) {
  std::string text = "[P]\nD=SELECT,3,0,A,B,C\n";
  for (int i = 1; i < 10; ++i) text += "K" + std::to_string(i) + "=PAGE" + std::to_string(i) + "\n";
  build(text, "P");
  ASSERT_EQ(11u, page.entries.size());  // 0..8 left, 9 and EXIT right
  struct Case {
    int from, to;
  };
  for (Case c : {Case{1, 10}, Case{10, 1}, Case{9, 0}, Case{5, 10}, Case{8, 10}}) {
    page.cursor = c.from;
    press({R});
    EXPECT_EQ(c.to, page.cursor) << "from " << c.from;
  }
  page.cursor = 0;  // an entry with a value keeps right for it
  press({R});
  EXPECT_EQ(0, page.cursor);
  EXPECT_EQ(1, key("P", "D").current);
  // one column: right on a link does nothing
  build("[Q]\nA=PAGE1\nB=PAGE2\n", "Q");
  page.cursor = 1;
  press({R});
  EXPECT_EQ(1, page.cursor);
}

TEST_F(MenuPageTest, EntriesAreDrawnInOneOrTwoColumns) {
  std::string text = "[P]\n";
  for (int i = 0; i < 10; ++i) text += "K" + std::to_string(i) + "=PAGE" + std::to_string(i) + "\n";
  build(text, "P");
  std::vector<MenuTextCall> calls;
  textOut.record = &calls;
  page.cursor = 1;
  page.Draw();
  auto find = [&](const std::string& s) {
    for (const MenuTextCall& c : calls)
      if (c.text == s) return c;
    return MenuTextCall{-1, -1, "", 0};
  };
  EXPECT_EQ(240, find("-").x);
  EXPECT_EQ(32, find("P").y);
  MenuTextCall e0 = find("PAGE0"), e1 = find("PAGE1"), e8 = find("PAGE8"), e9 = find("PAGE9"), ex = find("EXIT");
  EXPECT_EQ(64, e0.x);
  EXPECT_EQ(96, e0.y);
  EXPECT_EQ(kMenuWhite, e0.color);
  EXPECT_EQ(112, e1.y);
  EXPECT_EQ(kMenuSelected, e1.color);
  MenuTextCall star = find("*");
  EXPECT_EQ(56, star.x);
  EXPECT_EQ(112, star.y);
  EXPECT_EQ(kMenuSelected, star.color);
  EXPECT_EQ(64, e8.x);
  EXPECT_EQ(224, e8.y);
  EXPECT_EQ(320, e9.x);
  EXPECT_EQ(96, e9.y);
  EXPECT_EQ(320, ex.x);
  EXPECT_EQ(112, ex.y);
  EXPECT_EQ(kMenuWhite, textOut.Color());
}

TEST(MenuItemTextTest, CardIdAndNetworkFieldsAreBounded) {
  const uint8_t id[16] = {'0', '1', '2', '3', 'A', 'B', 'C', 'D', 5, 0, 'x', 'y', '9', '8', '7', '6'};
  EXPECT_EQ("0123 ABCD 00xy 9876", ReadRFIDItem::IdText(id));
  // Bytes are the cabinet's Shift-JIS: one-byte kana show as kana (the desk's
  // made-up card is all kana), a byte that is no character alone shows as "0";
  // the text is always valid UTF-8.
  const uint8_t kana[16] = {0xA8, 0xA9, 0xAA, 0xAB, 0xB1, 0xDF, 0xA1, 'Z', 0x80, 0xA0, 0x82, 0xFF, 0x7F, 0xE0, 'a', 0xFD};
  EXPECT_EQ("ｨｩｪｫ ｱﾟ｡Z 0000 00a0", ReadRFIDItem::IdText(kana));
  // Fields filled to their last byte, with no NUL anywhere.
  uint8_t adapter[228], cert[120];
  std::memset(adapter, 'A', sizeof adapter);
  std::memset(cert, 'C', sizeof cert);
  std::vector<std::string> l = NetworkInfoLines(adapter, cert, "1.0", "2.0");
  ASSERT_EQ(15u, l.size());
  EXPECT_EQ("[情報]", l[0]);
  EXPECT_EQ("DHCP Enabled = Yes", l[1]);
  EXPECT_EQ("DHCP    = " + std::string(32, 'A'), l[2]);
  EXPECT_EQ("MAC     = " + std::string(32, 'A'), l[6]);
  EXPECT_EQ("店舗名    = " + std::string(31, 'C'), l[9]);
  EXPECT_EQ("店舗住所  = " + std::string(33, 'C'), l[10]);
  EXPECT_EQ("チケット  = " + std::string(33, '*'), l[11]);  // masked
  EXPECT_EQ("都道府県名= " + std::string(19, 'C'), l[12]);
  EXPECT_EQ("ORBSYS Library Version = 2.0", l[14]);

  // The service's texts are Shift-JIS: shown in the menu's UTF-8; a field cut
  // inside a character shows the whole characters before it.
  std::memset(cert, 0, sizeof cert);
  const uint8_t shop[] = {0x93, 0x8C, 0x8B, 0x9E, 0x93, 0x58};                // 東京店
  const uint8_t address[] = {'1', '-', '2', 0x93, 0x8C, 0x93};                 // 1-2東 + a lone lead byte
  const uint8_t pref[] = {0x93, 0x8C, 0x8B, 0x9E, 0x93, 0x73, 0xB1};          // 東京都ｱ
  std::memcpy(cert + 4, shop, sizeof shop);
  std::memcpy(cert + 35, address, sizeof address);
  std::memcpy(cert + 101, pref, sizeof pref);
  l = NetworkInfoLines(adapter, cert, "1.0", "2.0");
  ASSERT_EQ(15u, l.size());
  EXPECT_EQ("店舗名    = 東京店", l[9]);
  EXPECT_EQ("店舗住所  = 1-2東", l[10]);
  EXPECT_EQ("都道府県名= 東京都ｱ", l[12]);
}

}  // namespace
