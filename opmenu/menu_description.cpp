/*
 * Reads the menu's ini file into sections of name and value pairs and turns the values into typed
 * parameters. Load fills the sections; the Find methods return pointers into them, which stay
 * valid until the next Load or change of the vectors. ClassifyKey then picks the kind of a key,
 * and the matching Convert function splits its value into tokens, where token 0 is normally the
 * keyword.
 */
#include "opmenu/menu_description.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ini/ini.h"

namespace {

constexpr size_t kListBuffer = 1024;

// A 70-character name comes back as its first 63 characters and adds one error line; loading goes
// on.
std::string cut(const std::string& s, const char* what, std::vector<std::string>* errors) {
  if (s.size() <= kMenuFieldMax) return s;
  if (errors) errors->push_back(std::string("ERROR:MenuDescription ") + what + " longer than 63 characters\n");
  return s.substr(0, kMenuFieldMax);
}

bool isSplit(char c) { return c == '=' || c == '\t'; }

// The name runs to the first '=' or tab, and the value ends at the next one. "Vol=LEVEL_BAR L R 0
// 10 5" gives the name "Vol" and the rest as value, while "A=B=C" gives the value "B". A line
// without a separator is all name.
MenuKey parseLine(const char* line, std::vector<std::string>* errors) {
  MenuKey k;
  const char* p = line;
  while (*p && !isSplit(*p)) ++p;
  k.name = cut(std::string(line, p), "name", errors);
  if (*p) {
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    const char* e = p;
    while (*e && !isSplit(*e)) ++e;
    if (*p != ';') k.value = cut(std::string(p, e), "value", errors);
  }
  return k;
}

// Text without leading digits gives 0, and numbers too big for an int are held at its limits.
int toInt(const std::string& s) {
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void fail(MenuConvertError* e, const char* line, const char* caption) {
  if (!e) return;
  e->debugLine = line ? line : "";
  e->caption = caption;
}

}  // namespace

bool MenuDescription::Load(const std::string& path, std::vector<std::string>* errors) {
  sections.clear();
  if (access(path.c_str(), R_OK) != 0) return false;
  std::vector<char> names(kListBuffer);
  size_t n = platform::getPrivateProfileSectionNames(names.data(), names.size(), path.c_str());
  // A returned length of the buffer size less two means the list was cut short, so it is refused
  // rather than read in part.
  if (n == 0 || n == kListBuffer - 2) return false;
  std::vector<MenuSection> out;
  for (const char* s = names.data(); *s; s += std::strlen(s) + 1) {
    MenuSection sec;
    sec.name = cut(s, "section name", errors);
    std::vector<char> lines(kListBuffer);
    // The lookup uses the full name s, because the stored name may have been cut.
    size_t m = platform::getPrivateProfileSection(s, lines.data(), lines.size(), path.c_str());
    if (m == kListBuffer - 2) return false;
    for (const char* l = lines.data(); *l; l += std::strlen(l) + 1) sec.keys.push_back(parseLine(l, errors));
    out.push_back(std::move(sec));
  }
  // The sections are stored only once the whole file has been read, so a failure halfway leaves
  // the description empty, not partial.
  sections = std::move(out);
  return true;
}

bool MenuDescription::LoadText(const std::string& text, std::vector<std::string>* errors) {
  // The ini reader takes a path, so the text goes through a temporary file that is removed whether
  // or not loading worked.
  char tmpl[] = "/tmp/menu-description-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  bool ok = written && Load(tmpl, errors);
  unlink(tmpl);
  return ok;
}

MenuSection* MenuDescription::FindSection(const std::string& name) {
  for (MenuSection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

const MenuSection* MenuDescription::FindSection(const std::string& name) const {
  // The other overload only reads, so dropping const here changes nothing.
  return const_cast<MenuDescription*>(this)->FindSection(name);
}

MenuKey* MenuDescription::FindKey(const std::string& section, const std::string& name) {
  MenuSection* s = FindSection(section);
  if (!s) return nullptr;
  for (MenuKey& k : s->keys)
    if (k.name == name) return &k;
  return nullptr;
}

const MenuKey* MenuDescription::FindKey(const std::string& section, const std::string& name) const {
  return const_cast<MenuDescription*>(this)->FindKey(section, name);
}

// The order decides when several words match: a key named "Credit" whose value contains "SELECT"
// is a select entry, because those value tests come before the name tests. A value that matches
// nothing is taken as the name of a page to open.
MenuEntryType ClassifyKey(const MenuKey& key) {
  auto in = [&](const char* w) { return key.value.find(w) != std::string::npos; };
  if (in("LEVEL_BAR")) return kEntryLevelBar;
  if (in("SELECT")) return kEntrySelect;
  if (in("COIN_CLEAR")) return kEntryCoinClear;
  if (in("HISCORE_CLEAR")) return kEntryHiscoreClear;
  if (in("REMOVE")) return kEntryRemove;
  if (in("DRIVE_D_CLEAR")) return kEntryClearDir;
  if (in("NETWORK_SETTING_UPDATE")) return kEntryNetwork;
  if (in("READ_RFID")) return kEntryReadRfid;
  if (key.name.find("Credit") != std::string::npos) return kEntryCredit;
  if (key.name.find("Continue") != std::string::npos) return kEntryContinue;
  if (in("FACTORY SETTING")) return kEntryFactory;
  return kEntryPageLink;
}

std::vector<std::string> SplitMenuValue(const std::string& value) {
  std::vector<std::string> t;
  std::string cur;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!cur.empty()) t.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) t.push_back(cur);
  return t;
}

// Tokens are keyword, left label, right label, minimum, maximum and default. "LEVEL_BAR OFF MAX 0
// 100 80" gives the range 100 and the default 80. Bounds of -2000000000 and 2000000000 are
// refused, since their distance of 4000000000 does not fit an int; it is computed in 64 bits to
// find that out.
bool ConvertLevelBarKey(const MenuKey& key, LevelBarValue& out, MenuConvertError* error) {
  std::vector<std::string> t = SplitMenuValue(key.value);
  if (t.size() >= 6) {
    LevelBarValue v;
    v.left = t[1].substr(0, 7);
    v.right = t[2].substr(0, 7);
    v.min = toInt(t[3]);
    v.max = toInt(t[4]);
    v.def = toInt(t[5]);
    // A bar needs a range (it is divided by) that an int holds; its default
    // is kept as written, on the bar or off it.
    if (v.min < v.max && static_cast<int64_t>(v.max) - v.min <= INT_MAX) {
      out = v;
      return true;
    }
  }
  // The fallback keeps the range 0 to 100, so callers may still divide by Range() after a failure.
  out = LevelBarValue();
  out.left = out.right = "ERR";
  fail(error, "ERROR:ConvertLevelBarKey\n", "ERROR:LEVEL BAR");
  return false;
}

bool ConvertSelectKey(const MenuKey& key, SelectValue& out, MenuConvertError* error) {
  std::vector<std::string> t = SplitMenuValue(key.value);
  out = SelectValue();
  if (t.size() >= 3) {
    int count = toInt(t[1]);
    // "SELECT 3 1 A B C" has 6 tokens, so 3 options fit; a count of 4 would fail. The size test
    // above keeps the subtraction from wrapping below zero.
    if (count > 0 && static_cast<size_t>(count) <= t.size() - 3) {
      out.count = count;
      out.def = toInt(t[2]);
      // A default outside the options selects the first one instead of failing the entry.
      if (out.def < 0 || out.def >= count) out.def = 0;
      out.options.assign(t.begin() + 3, t.begin() + 3 + count);
      return true;
    }
  }
  fail(error, "ERROR:ConvertSelectKey\n", "ERROR:SELECT");
  return false;
}

bool ConvertRemoveKey(const MenuKey& key, RemoveValue& out, MenuConvertError* error) {
  std::vector<std::string> t = SplitMenuValue(key.value);
  out = RemoveValue();
  if (t.size() >= 2) {
    out.pattern = t[1];
    return true;
  }
  fail(error, nullptr, "ERROR:REMOVE");
  return false;
}

bool ConvertSoundTestKey(const std::string& value, SoundTestValue& out) {
  std::vector<std::string> t = SplitMenuValue(value);
  if (t.size() < 2) return false;
  out.file = t[0];
  out.index = toInt(t[1]);
  return true;
}

// Setting 3 gives {1, 3}, and 12 is held at {1, 10}. Zero and negative settings give {0, 0}.
CreditPair CreditPairOf(int setting) {
  if (setting <= 0) return {0, 0};
  if (setting > 10) setting = 10;
  return {1, setting};
}

int CreditSettingOf(int credit, int coin) {
  // Tries each setting through CreditPairOf, so both directions agree: {1, 3} finds 3, while {2,
  // 1} matches none and gives 1.
  for (int s = 0; s <= 10; ++s) {
    CreditPair p = CreditPairOf(s);
    if (p.credit == credit && p.coin == coin) return s;
  }
  return 1;
}
