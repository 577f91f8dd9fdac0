// The menu description "testMode.ini": sections are pages, keys are their
// entries; an entry's kind is found from its value (or key name), and the
// kinds with parameters have converters from the value's tokens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Names and values keep at most this many characters (longer ones are cut).
constexpr size_t kMenuFieldMax = 63;

struct MenuKey {
  std::string name;
  std::string value;  // after "=", leading blanks skipped; empty when it starts with ';'
  int current = 0;
  int saved = 0;
  int def = 0;
};

struct MenuSection {
  std::string name;
  std::vector<MenuKey> keys;
};

class MenuDescription {
public:
  // Reads the file; false (and no sections) when it has none, when a listing
  // does not fit its 1024-byte buffer or when the file is missing. `errors`
  // gets an "ERROR:" line for each cut name or value.
  bool Load(const std::string& path, std::vector<std::string>* errors = nullptr);
  // The same over the text of a file (the fuzz target's and the tests' door).
  bool LoadText(const std::string& text, std::vector<std::string>* errors = nullptr);
  MenuSection* FindSection(const std::string& name);
  const MenuSection* FindSection(const std::string& name) const;
  MenuKey* FindKey(const std::string& section, const std::string& name);
  const MenuKey* FindKey(const std::string& section, const std::string& name) const;

  std::vector<MenuSection> sections;
};

enum MenuEntryType {
  kEntryPageLink = 0,
  kEntryLevelBar = 1,
  kEntrySelect = 2,
  kEntryRemove = 3,
  kEntryClearDir = 4,
  kEntryFactory = 5,
  kEntryCoinClear = 6,
  kEntryHiscoreClear = 7,
  kEntryNetwork = 8,
  kEntryReadRfid = 9,
  kEntryCredit = 14,
  kEntryContinue = 15,
  kEntryExit = 16,
};

// The kind of a key, by the substring tests in their order.
MenuEntryType ClassifyKey(const MenuKey& key);

// Value tokens: separated by blanks, tabs or commas, empty ones skipped.
std::vector<std::string> SplitMenuValue(const std::string& value);

struct LevelBarValue {
  std::string left, right;  // at most 7 characters
  int min = 0, max = 100, def = 0;
  int Range() const { return max - min; }
};
struct SelectValue {
  int count = 0, def = 0;
  std::vector<std::string> options;
};
struct RemoveValue {
  std::string pattern;
};
struct SoundTestValue {
  std::string file;
  int index = 0;
};

// Each gives false (and its fallback) when the value lacks tokens or, for a
// level bar, when its bounds give no range; `error` then holds the line and
// the message-box caption ("ERROR:LEVEL BAR", "ERROR:SELECT", "ERROR:REMOVE").
struct MenuConvertError {
  std::string debugLine;
  std::string caption;
};
bool ConvertLevelBarKey(const MenuKey& key, LevelBarValue& out, MenuConvertError* error = nullptr);
bool ConvertSelectKey(const MenuKey& key, SelectValue& out, MenuConvertError* error = nullptr);
bool ConvertRemoveKey(const MenuKey& key, RemoveValue& out, MenuConvertError* error = nullptr);
bool ConvertSoundTestKey(const std::string& value, SoundTestValue& out);

// The credit settings 0-10 and their CREDIT/COIN pairs.
struct CreditPair {
  int credit, coin;
};
CreditPair CreditPairOf(int setting);
// The first setting whose pair matches; 1 when none does.
int CreditSettingOf(int credit, int coin);
