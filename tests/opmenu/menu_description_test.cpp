// The menu description: the file's lines as keys, the kind of each entry,
// the converters with their fallbacks, and our shipped "testMode.ini"
// checked against the rules the pages and the settings file rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "opmenu/menu_description.h"

namespace {

// A failed load is reported but does not stop the test, since a function that returns a value
// cannot use ASSERT. Without an error list the messages are dropped.
MenuDescription parse(const std::string& text, std::vector<std::string>* errors = nullptr) {
  MenuDescription d;
  EXPECT_TRUE(d.LoadText(text, errors)) << text;
  return d;
}

// Builds a key directly, so the converters and the classifier are tested apart from the file
// parser.
MenuKey key(const std::string& name, const std::string& value) {
  MenuKey k;
  k.name = name;
  k.value = value;
  return k;
}

TEST(MenuDescriptionTest, LinesBecomeKeysInFileOrder) {
  std::vector<std::string> errors;
  MenuDescription d = parse(
      "[A]\nfirst=  one two\nsecond=;comment\nthird\nfourth=x=y\n[B]\n; only a comment\n[A B]\nk=\tv\n", &errors);
  ASSERT_EQ(3u, d.sections.size());
  EXPECT_EQ("A", d.sections[0].name);
  EXPECT_EQ("B", d.sections[1].name);
  EXPECT_EQ("A B", d.sections[2].name);
  const auto& a = d.sections[0].keys;
  // "third" has no '=' and still counts as a key, with an empty value. Blanks after '=' are
  // dropped while those inside "one two" stay.
  ASSERT_EQ(4u, a.size());
  EXPECT_EQ("first", a[0].name);
  EXPECT_EQ("one two", a[0].value);
  EXPECT_EQ("", a[1].value);  // a value beginning with ';' is empty
  EXPECT_EQ("third", a[2].name);
  EXPECT_EQ("", a[2].value);
  EXPECT_EQ("x", a[3].value);  // up to the next '='
  EXPECT_TRUE(d.sections[1].keys.empty());
  EXPECT_EQ("v", d.FindKey("A B", "k")->value);
  EXPECT_EQ(nullptr, d.FindKey("a", "first"));  // exact names
  EXPECT_EQ(nullptr, d.FindSection("C"));
  EXPECT_TRUE(errors.empty());
}

TEST(MenuDescriptionTest, FilesThatCannotBeMenusFailAndLongFieldsAreCut) {
  MenuDescription d;
  EXPECT_FALSE(d.Load("/nonexistent/testMode.ini"));
  EXPECT_FALSE(d.LoadText(""));
  EXPECT_FALSE(d.LoadText("no sections at all\n"));
  // A section's listing that does not fit 1024 bytes fails the whole load.
  std::string big = "[TopMenu]\nA=B\n[Big]\n";
  // Sixty lines of 22 or 23 characters make 1370, well past the limit.
  for (int i = 0; i < 60; ++i) big += "key" + std::to_string(i) + "=value value value\n";
  EXPECT_FALSE(d.LoadText(big));
  // Nothing is kept from a failed load, not even [TopMenu], which would have fitted by itself.
  EXPECT_TRUE(d.sections.empty());
  std::string names;
  // The list of section names is bounded too: these 80 names come to 1350 characters and fail the
  // load.
  for (int i = 0; i < 80; ++i) names += "[section number " + std::to_string(i) + "]\n";
  EXPECT_FALSE(d.LoadText(names));

  std::vector<std::string> errors;
  const std::string longName(80, 'n'), longValue(90, 'v');
  // Names of 70 and 80 characters and a value of 90 are each cut to 63. The load still succeeds,
  // with one message for each cut, which makes three.
  MenuDescription c = parse("[" + std::string(70, 's') + "]\n" + longName + "=" + longValue + "\n", &errors);
  ASSERT_EQ(1u, c.sections.size());
  EXPECT_EQ(63u, c.sections[0].name.size());
  EXPECT_EQ(std::string(63, 'n'), c.sections[0].keys[0].name);
  EXPECT_EQ(std::string(63, 'v'), c.sections[0].keys[0].value);
  ASSERT_EQ(3u, errors.size());
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with "ERROR:".
  EXPECT_EQ(0u, errors[0].rfind("ERROR:", 0));
}

// The first match decides, so the order of the tests matters. Command words in the value beat the
// key's name: Credit with a SELECT value is a select. The name in turn beats FACTORY SETTING, so
// Continue with that value stays a continue entry. Words match anywhere in the text, as MyCredit
// shows, and whatever matches nothing is a page link, even with an empty value.
TEST(MenuDescriptionTest, KindsFollowTheTestOrder) {
  struct Case {
    const char* name;
    const char* value;
    MenuEntryType type;
  } cases[] = {
      {"Vol", "LEVEL_BAR,A,B,0,10,5", kEntryLevelBar},
      {"Credit", "SELECT,2,0,A,B", kEntrySelect},  // value tests come first
      {"X", "LEVEL_BAR SELECT", kEntryLevelBar},
      {"X", "COIN_CLEAR", kEntryCoinClear},
      {"X", "HISCORE_CLEAR", kEntryHiscoreClear},
      {"X", "REMOVE,d:/ranking/*", kEntryRemove},
      {"X", "DRIVE_D_CLEAR", kEntryClearDir},
      {"X", "NETWORK_SETTING_UPDATE", kEntryNetwork},
      {"X", "READ_RFID", kEntryReadRfid},
      {"MyCredit", "COIN", kEntryCredit},
      {"Continue", "COIN", kEntryContinue},
      {"CreditContinue", "", kEntryCredit},
      {"credit", "COIN", kEntryPageLink},  // key names are case-sensitive
      {"F", "FACTORY SETTING", kEntryFactory},
      {"Continue", "FACTORY SETTING", kEntryContinue},
      {"X", "MODE SELECT", kEntrySelect},  // why no page may be named so
      {"X", "GAME SETTING", kEntryPageLink},
      {"X", "", kEntryPageLink},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, ClassifyKey(key(c.name, c.value))) << c.name << "=" << c.value;
}

TEST(MenuDescriptionTest, ConvertersParseOrFallBack) {
  // Blanks around each token are trimmed and the empty token between the two commas is dropped.
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), SplitMenuValue(" A,, B\t,C "));

  LevelBarValue bar;
  MenuConvertError err;
  // After the word LEVEL_BAR come the left and right captions, the minimum, the maximum and the
  // default.
  ASSERT_TRUE(ConvertLevelBarKey(key("V", "LEVEL_BAR,MINIMUM1,MAX,0,5,3"), bar, &err));
  EXPECT_EQ("MINIMUM", bar.left);  // 7 characters
  EXPECT_EQ("MAX", bar.right);
  EXPECT_EQ(0, bar.min);
  EXPECT_EQ(5, bar.max);
  EXPECT_EQ(3, bar.def);
  // a default off the bar is kept as written
  for (int def : {15, -3}) {
    // Conversion succeeds with 15 or -3 on a bar from 0 to 10, so a caller cannot take def to lie
    // between min and max.
    ASSERT_TRUE(ConvertLevelBarKey(key("V", "LEVEL_BAR,A,B,0,10," + std::to_string(def)), bar, &err));
    EXPECT_EQ(def, bar.def);
  }
  // Too few tokens, and bounds with no range (divided by), give the fallback.
  for (const char* v : {"LEVEL_BAR,A,B,0,10", "LEVEL_BAR,A,B,5,5,5", "LEVEL_BAR,A,B,9,1,5",
                        "LEVEL_BAR,A,B,-2000000000,2000000000,0"}) {
    // The same bar is reused after good conversions, so these checks also show that a failure
    // overwrites every field. The fallback 0 to 100 has a range that can be divided by. The last
    // case fails because its range, 4000000000, does not fit a 32-bit int.
    EXPECT_FALSE(ConvertLevelBarKey(key("V", v), bar, &err)) << v;
    EXPECT_EQ("ERR", bar.left);
    EXPECT_EQ("ERR", bar.right);
    EXPECT_EQ(0, bar.min);
    EXPECT_EQ(100, bar.max);
    EXPECT_EQ(0, bar.def);
    // The debug line ends with a newline and the caption does not.
    EXPECT_EQ("ERROR:ConvertLevelBarKey\n", err.debugLine);
    EXPECT_EQ("ERROR:LEVEL BAR", err.caption);
  }

  SelectValue sel;
  // The count comes first, then the default as an index from 0, then the options; 1 therefore
  // means NORMAL.
  ASSERT_TRUE(ConvertSelectKey(key("D", "SELECT,4,1,LIGHT,NORMAL,HEAVY,EXCESS"), sel, &err));
  EXPECT_EQ(4, sel.count);
  EXPECT_EQ(1, sel.def);
  EXPECT_EQ("EXCESS", sel.options[3]);
  // Unlike the level bar, a select replaces a bad default: 7 with two options becomes 0, and the
  // conversion still succeeds.
  ASSERT_TRUE(ConvertSelectKey(key("D", "SELECT,2,7,A,B"), sel, &err));
  EXPECT_EQ(0, sel.def);  // a default that names no option
  // A missing default, fewer options than the count promises, a zero count and a negative one are
  // all refused, leaving an empty list.
  for (const char* v : {"SELECT,2", "SELECT,3,0,A,B", "SELECT,0,0", "SELECT,-1,0,A"}) {
    EXPECT_FALSE(ConvertSelectKey(key("D", v), sel, &err)) << v;
    EXPECT_EQ(0, sel.count);
    EXPECT_TRUE(sel.options.empty());
    EXPECT_EQ("ERROR:SELECT", err.caption);
  }

  RemoveValue rm;
  ASSERT_TRUE(ConvertRemoveKey(key("H", "REMOVE,d:/ranking/*"), rm, &err));
  EXPECT_EQ("d:/ranking/*", rm.pattern);
  EXPECT_FALSE(ConvertRemoveKey(key("H", "REMOVE"), rm, &err));
  // The pattern from the successful call before must not survive a failure, or a stale one could
  // be used to delete files.
  EXPECT_EQ("", rm.pattern);
  EXPECT_EQ("ERROR:REMOVE", err.caption);

  SoundTestValue snd;
  // The command word is absent here: the value starts with the file, and the index after it is
  // required. This converter reports failure by its result alone.
  ASSERT_TRUE(ConvertSoundTestKey("sound/se.kbn, 2", snd));
  EXPECT_EQ("sound/se.kbn", snd.file);
  EXPECT_EQ(2, snd.index);
  EXPECT_FALSE(ConvertSoundTestKey("sound/se.kbn", snd));
}

// Settings 1 to 10 mean one credit for that many coins, and 0 stands for the pair 0 and 0. The two
// functions undo each other over this range.
TEST(MenuDescriptionTest, CreditSettingsAndTheirPairs) {
  EXPECT_EQ(0, CreditPairOf(0).credit);
  EXPECT_EQ(0, CreditPairOf(0).coin);
  for (int s = 1; s <= 10; ++s) {
    EXPECT_EQ(1, CreditPairOf(s).credit);
    EXPECT_EQ(s, CreditPairOf(s).coin);
    EXPECT_EQ(s, CreditSettingOf(1, s));
  }
  EXPECT_EQ(0, CreditSettingOf(0, 0));
  // A pair outside the table, such as two credits for three coins or one credit for 11, falls back
  // to setting 1.
  EXPECT_EQ(1, CreditSettingOf(2, 3));  // no such pair
  EXPECT_EQ(1, CreditSettingOf(1, 11));
}

// ---- The shipped description ----

class ShippedDescriptionTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running on an empty description.
  void SetUp() override {
    std::vector<std::string> errors;
    ASSERT_TRUE(d.Load(STRIVALON_SOURCE_DIR "/opmenu/testMode.ini", &errors));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  MenuDescription d;
};

TEST_F(ShippedDescriptionTest, EveryPageAndEntryFollowsTheRules) {
  for (const char* k : {"Font", "ProgramName", "AreaCode", "Version", "Date"})
    EXPECT_NE(nullptr, d.FindKey("System", k)) << k;
  const MenuSection* top = d.FindSection("TopMenu");
  ASSERT_NE(nullptr, top);
  ASSERT_FALSE(top->keys.empty());
  // These two pages are accepted as link targets without a section of their own in the file.
  const std::set<std::string> testPages = {"MONITOR TEST", "SWITCH TEST"};
  std::set<std::string> pages;
  for (const MenuKey& k : top->keys) {
    EXPECT_EQ(kEntryPageLink, ClassifyKey(k)) << k.name;
    EXPECT_TRUE(testPages.count(k.value) || d.FindSection(k.value)) << "no page " << k.value;
    // insert() reports false for a value already present, so two links to the same page fail here.
    EXPECT_TRUE(pages.insert(k.value).second) << k.value;
  }
  // Every section the settings file reads is a page; the others name no setting.
  for (const MenuSection& s : d.sections) {
    // SWITCH TEST is linked from the top menu, but its keys hold ON or OFF and are not settings,
    // so it is checked with the sections that are not pages.
    const bool page = pages.count(s.name) && s.name != "SWITCH TEST";
    // Starts again for each section, so a Credit on another page does not count, and neither does
    // one that follows Continue.
    bool credit = false;
    for (const MenuKey& k : s.keys) {
      MenuEntryType t = ClassifyKey(k);
      SCOPED_TRACE(s.name + "/" + k.name);
      if (!page) {
        // A key of any other kind here, say one with a LEVEL_BAR value, would be a setting outside
        // the pages.
        EXPECT_TRUE(t == kEntryPageLink) << t;
        continue;
      }
      EXPECT_NE(kEntryPageLink, t) << "pages link only from the top menu";
      EXPECT_NE(kEntryCoinClear, t) << "a clear that clears nothing";
      EXPECT_NE(kEntryHiscoreClear, t) << "a clear that clears nothing";
      MenuConvertError err;
      LevelBarValue bar;
      SelectValue sel;
      RemoveValue rm;
      if (t == kEntryLevelBar) {
        EXPECT_TRUE(ConvertLevelBarKey(k, bar, &err));
      }
      if (t == kEntrySelect) {
        EXPECT_TRUE(ConvertSelectKey(k, sel, &err));
      }
      if (t == kEntryRemove) {
        EXPECT_TRUE(ConvertRemoveKey(k, rm, &err));
        // Removal accepts only patterns on drive d:, so an entry with another start would delete
        // nothing.
        EXPECT_EQ(0u, rm.pattern.rfind("d:/", 0));
      }
      if (t == kEntryCredit) credit = true;
      if (t == kEntryContinue) {
        EXPECT_TRUE(credit) << "Continue needs a Credit before it";
      }
    }
  }
  // The switch test's 18 keys.
  std::vector<std::string> sw = {"SERVICE", "COIN"};
  // SERVICE and COIN, then a start, a joystick and six buttons for each of two players: 2 + 2 * 8
  // = 18.
  for (int p = 1; p <= 2; ++p) {
    sw.push_back(std::to_string(p) + "P_START");
    sw.push_back(std::to_string(p) + "P_JOYSTICK");
    for (int b = 1; b <= 6; ++b) sw.push_back(std::to_string(p) + "P_BUTTON" + std::to_string(b));
  }
  for (const std::string& k : sw) {
    const MenuKey* key = d.FindKey("SWITCH TEST", k);
    ASSERT_NE(nullptr, key) << k;
    EXPECT_TRUE(key->value == "ON" || key->value == "OFF") << k;
  }
}

TEST_F(ShippedDescriptionTest, SettingsAreTheGamesKeysWithinTheGamesRanges) {
  // The settings the game reads (its key set), and the range it accepts.
  struct Setting {
    const char* section;
    const char* key;
    // Both ends belong to the accepted range.
    int lo, hi;
  } game[] = {{"GAME SETTING", "Difficulty", 0, 4},     {"GAME SETTING", "LifeInit", 1, 1000},
              {"GAME SETTING", "LifeGain", 0, 1000},    {"SOUND SETTING", "BGMVolume", 0, 100},
              {"SOUND SETTING", "SEVolume", 0, 100},    {"SOUND SETTING", "DemoPlaySound", 0, 1},
              {"INPUT SETTING", "HulmKeyboard", 0, 1},  {"INPUT SETTING", "InputType", 0, 13}};
  for (const Setting& g : game) {
    SCOPED_TRACE(std::string(g.section) + "/" + g.key);
    const MenuKey* k = d.FindKey(g.section, g.key);
    ASSERT_NE(nullptr, k);
    MenuConvertError err;
    if (ClassifyKey(*k) == kEntryLevelBar) {
      LevelBarValue bar;
      ASSERT_TRUE(ConvertLevelBarKey(*k, bar, &err));
      // Both ends of the bar must be accepted by the game, since the operator can move it anywhere
      // between them.
      EXPECT_GE(bar.min, g.lo);
      EXPECT_LE(bar.max, g.hi);
    } else {
      ASSERT_EQ(kEntrySelect, ClassifyKey(*k));
      SelectValue sel;
      ASSERT_TRUE(ConvertSelectKey(*k, sel, &err));
      // Options are numbered from 0, so the last one is count - 1. With a top of 4, Difficulty may
      // offer at most five.
      EXPECT_LE(sel.count - 1, g.hi);
    }
  }
  // Checked apart from the table because a credit entry is neither a bar nor a select.
  const MenuKey* credit = d.FindKey("CONFIGURATION", "Credit");
  ASSERT_NE(nullptr, credit);
  EXPECT_EQ(kEntryCredit, ClassifyKey(*credit));
  // The only setting the game does not read is the master volume.
  for (const MenuSection& s : d.sections)
    for (const MenuKey& k : s.keys) {
      MenuEntryType t = ClassifyKey(k);
      // The reverse check: each bar or select in the file must be known to the game. Other kinds
      // are passed over, among them the ON and OFF keys, which classify as page links.
      if (t != kEntryLevelBar && t != kEntrySelect) continue;
      bool known = k.name == "MasterVolume";
      // Section and name must both match, so a known key moved to another section fails.
      for (const Setting& g : game) known |= s.name == g.section && k.name == g.key;
      EXPECT_TRUE(known) << s.name << "/" << k.name;
    }
}

}  // namespace
