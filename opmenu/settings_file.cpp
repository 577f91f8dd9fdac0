/*
 * Moves the settings between a menu description and an INI file, and compares two descriptions.
 * Reader and writer classify each key the same way, so both agree on which entries a key occupies;
 * a credit key is one number in memory but a CREDIT and COIN pair in the file. Key types outside
 * the listed cases are skipped.
 */
#include "opmenu/settings_file.h"

#include <sys/stat.h>

#include <vector>

#include "platform/datadir/datadir.h"
#include "platform/ini/ini.h"

std::string SettingsFilePath() { return platform::mapDataPath("D:/game0000.ini"); }

// Returns false and leaves desc untouched when the file does not exist.
bool ReadSettingsFile(MenuDescription& desc, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  const char* file = path.c_str();
  for (MenuSection& s : desc.sections) {
    const char* sec = s.name.c_str();
    for (MenuKey& k : s.keys) {
      switch (ClassifyKey(k)) {
        case kEntryLevelBar:
        case kEntrySelect: {
          // -255 marks an absent entry: the key then keeps its current value, normally the
          // default. A stored -255 reads as absent too.
          int v = static_cast<int>(platform::getPrivateProfileInt(sec, k.name.c_str(), -255, file));
          if (v != -255) k.current = v;
          break;
        }
        case kEntryCredit: {
          // Unlike the keys above, missing entries replace the current value, with the setting for
          // credit 1 and coin 1.
          int credit = static_cast<int>(platform::getPrivateProfileInt(sec, "CREDIT", 1, file));
          int coin = static_cast<int>(platform::getPrivateProfileInt(sec, "COIN", 1, file));
          k.current = CreditSettingOf(credit, coin);
          break;
        }
        case kEntryContinue:
          // A missing entry sets 0, whatever the key held before.
          k.current = static_cast<int>(platform::getPrivateProfileInt(sec, "CONTINUE", 0, file));
          break;
        default:
          break;
      }
    }
  }
  return true;
}

// Gathers every entry first and hands them over in a single call, whose result is returned.
bool WriteSettingsFile(const MenuDescription& desc, const std::string& path) {
  std::vector<platform::ProfileWrite> w;
  for (const MenuSection& s : desc.sections) {
    for (const MenuKey& k : s.keys) {
      switch (ClassifyKey(k)) {
        case kEntryLevelBar:
        case kEntrySelect:
          w.push_back({s.name, k.name, std::to_string(k.current)});
          break;
        case kEntryCredit: {
          // Splits the setting into the two numbers that ReadSettingsFile joins again.
          CreditPair p = CreditPairOf(k.current);
          w.push_back({s.name, "CREDIT", std::to_string(p.credit)});
          w.push_back({s.name, "COIN", std::to_string(p.coin)});
          break;
        }
        case kEntryContinue:
          w.push_back({s.name, "CONTINUE", std::to_string(k.current)});
          break;
        default:
          break;
      }
    }
  }
  return platform::writePrivateProfileStrings(w, path.c_str());
}

// Compares current values by position, not by name, so both must come from the same description;
// differing section or key counts also count as a difference.
bool DescriptionsDiffer(const MenuDescription& a, const MenuDescription& b) {
  if (a.sections.size() != b.sections.size()) return true;
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const auto& ka = a.sections[i].keys;
    const auto& kb = b.sections[i].keys;
    if (ka.size() != kb.size()) return true;
    for (size_t j = 0; j < ka.size(); ++j)
      if (ka[j].current != kb[j].current) return true;
  }
  return false;
}
