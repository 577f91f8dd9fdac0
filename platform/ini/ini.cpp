/*
 * Reads and rewrites INI files through calls shaped like the Windows private profile functions.
 * Each call reads the whole file afresh into a list of Lines, which pair the raw text with its
 * parsed kind, name and value; nothing is cached between calls. Lookups search the parsed fields
 * and copy the answer into the caller's buffer. Writes change the list in memory with applyWrite
 * and put the raw text back through an AtomicUpdate, which has to exist before the file is read.
 */
#include "platform/ini/ini.h"

#include "platform/datadir/atomic_file.h"
#include "platform/datadir/datadir.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Folds only ASCII A to Z, whatever the locale; other bytes must match exactly. b must not be
// null.
bool sameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

enum class Kind { Other, Section, Entry };

// Only raw goes back to the file; the other fields serve lookups. A changed line therefore has to
// be built anew by parseLine, so that both sides agree.
struct Line {
  std::string raw;   // without the line end
  Kind kind = Kind::Other;
  std::string name;  // section name or key
  std::string value; // entry value (trimmed, unquoted)
};

// Blank lines and those starting with ';' stay Other; a ';' further along is part of the value. A
// header without ']' takes the rest of the line as its name, and text after ']' is ignored.
Line parseLine(const std::string& raw) {
  Line l;
  l.raw = raw;
  std::string t = trim(raw);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    size_t close = t.find(']');
    l.kind = Kind::Section;
    l.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  l.kind = Kind::Entry;
  // The first '=' splits the line, so a=b=c is key a with value b=c. Without one, the whole line
  // is a key with an empty value.
  size_t eq = t.find('=');
  if (eq == std::string::npos) {
    l.name = t;
    return l;
  }
  l.name = trim(t.substr(0, eq));
  std::string v = trim(t.substr(eq + 1));
  // One matching outer pair of quotes comes off after trimming, so blanks inside the quotes
  // survive. The length check leaves a lone quote character alone.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  l.value = v;
  return l;
}

// Appends to out. Lookups ignore a false result, so a file that can't be opened reads as one
// without sections and they fall back to the default.
bool readLines(const std::string& path, std::vector<Line>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string raw;
  while (std::getline(in, raw)) {
    // writeLines ends each line with CR LF, so a CR kept here would be doubled on a rewrite.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    out.push_back(parseLine(raw));
  }
  return true;
}

std::string mapped(const char* file) { return mapDataPath(file ? file : ""); }

// Index of the first line of the first matching section (the header), or npos.
size_t findSection(const std::vector<Line>& lines, const char* section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Kind::Section && sameName(lines[i].name, section)) return i;
  return std::string::npos;
}

// End (exclusive) of the section starting at header index h.
size_t sectionEnd(const std::vector<Line>& lines, size_t h) {
  size_t i = h + 1;
  while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
  return i;
}

// Cuts to fit and always terminates: "hello" into 4 bytes stores "hel" and returns 3, the length
// without the NUL.
size_t copyOut(const std::string& s, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return n;
}

// Writes a double-NUL list; cut lists return size - 2 as the platform does.
size_t copyList(const std::vector<std::string>& items, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (const std::string& s : items) {
    // One byte stays reserved for the closing NUL, so pos never passes size - 1. With "ab" and
    // "cd", 8 bytes hold the full list and give 6; in 6 bytes the second item is cut to "c" and
    // the result is 4.
    if (pos + s.size() + 1 > size - 1) {
      // Cut: fill what fits, terminate with two NULs.
      // pos may already be size - 1, with no room left for this item.
      size_t room = pos < size - 2 ? size - 2 - pos : 0;
      std::memcpy(buf + pos, s.data(), room);
      buf[size - 2] = '\0';
      buf[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buf + pos, s.data(), s.size());
    pos += s.size();
    buf[pos++] = '\0';
  }
  buf[pos] = '\0';
  // An empty list still ends in two NULs, for callers that walk it item by item.
  if (pos == 0 && size >= 2) buf[1] = '\0';
  return pos;
}

// Whole lines, NULs included, so a rewrite keeps every other line as it was.
bool writeLines(AtomicUpdate& update, const std::vector<Line>& lines) {
  return update.commit([&](FILE* f) {
    for (const Line& l : lines)
      if (std::fwrite(l.raw.data(), 1, l.raw.size(), f) != l.raw.size() || std::fputs("\r\n", f) == EOF) return false;
    return true;
  });
}

}  // namespace

// A null section lists the section names, and otherwise a null key lists the section's keys, both
// as double-NUL lists. An entry that exists with an empty value gives an empty string, not the
// default.
size_t getPrivateProfileString(const char* section, const char* key, const char* def,
                               char* buf, size_t size, const char* file) {
  std::vector<Line> lines;
  readLines(mapped(file), lines);
  if (!section) {
    std::vector<std::string> names;
    for (const Line& l : lines)
      if (l.kind == Kind::Section) names.push_back(l.name);
    return copyList(names, buf, size);
  }
  size_t h = findSection(lines, section);
  if (!key) {
    std::vector<std::string> keys;
    if (h != std::string::npos)
      for (size_t i = h + 1, e = sectionEnd(lines, h); i < e; ++i)
        if (lines[i].kind == Kind::Entry) keys.push_back(lines[i].name);
    return copyList(keys, buf, size);
  }
  if (h != std::string::npos) {
    for (size_t i = h + 1, e = sectionEnd(lines, h); i < e; ++i)
      if (lines[i].kind == Kind::Entry && sameName(lines[i].name, key)) return copyOut(lines[i].value, buf, size);
  }
  std::string d = def ? def : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.pop_back();
  return copyOut(d, buf, size);
}

// size counts the terminating NUL, so at most size - 1 characters come back. The list forms can't
// be reached from here, since c_str() is never null.
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file, size_t size) {
  if (size == 0) return std::string();
  std::vector<char> buf(size);
  size_t n = getPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), buf.data(), size, file.c_str());
  return std::string(buf.data(), n);
}

// The default stands in only for a missing section or key. Parsing stops at the first character
// that isn't a digit, so "12abc" gives 12 and "abc" gives 0; "0x1F" gives 1 * 16 + 15 = 31.
unsigned getPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  if (!section || !key) return static_cast<unsigned>(def);
  std::vector<Line> lines;
  readLines(mapped(file), lines);
  size_t h = findSection(lines, section);
  if (h == std::string::npos) return static_cast<unsigned>(def);
  for (size_t i = h + 1, e = sectionEnd(lines, h); i < e; ++i) {
    if (lines[i].kind != Kind::Entry || !sameName(lines[i].name, key)) continue;
    const std::string& v = lines[i].value;
    size_t p = 0;
    bool neg = false;
    if (p < v.size() && v[p] == '-') {
      neg = true;
      ++p;
    }
    unsigned long r = 0;
    if (p + 1 < v.size() && v[p] == '0' && (v[p + 1] == 'x' || v[p + 1] == 'X')) {
      for (p += 2; p < v.size() && std::isxdigit(static_cast<unsigned char>(v[p])); ++p)
        r = r * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(v[p]))
                                                    ? v[p] - '0'
                                                    : (std::tolower(static_cast<unsigned char>(v[p])) - 'a' + 10));
    } else {
      for (; p < v.size() && v[p] >= '0' && v[p] <= '9'; ++p) r = r * 10 + static_cast<unsigned long>(v[p] - '0');
    }
    // The arithmetic is unsigned, so large numbers wrap instead of overflowing: 4294967297 gives
    // 1. "-5" returns 4294967291, which is -5 once converted to int.
    unsigned u = static_cast<unsigned>(r);
    return neg ? 0u - u : u;
  }
  return static_cast<unsigned>(def);
}

size_t getPrivateProfileSectionNames(char* buf, size_t size, const char* file) {
  return getPrivateProfileString(nullptr, nullptr, nullptr, buf, size, file);
}

size_t getPrivateProfileSection(const char* section, char* buf, size_t size, const char* file) {
  std::vector<Line> lines;
  readLines(mapped(file), lines);
  std::vector<std::string> items;
  size_t h = section ? findSection(lines, section) : std::string::npos;
  if (h != std::string::npos) {
    for (size_t i = h + 1, e = sectionEnd(lines, h); i < e; ++i) {
      if (lines[i].kind != Kind::Entry) continue;
      // Works from the raw line because the parsed value has lost its quotes. Blanks around the
      // key and value go, the quotes stay: a = "x" is listed as a="x".
      std::string t = trim(lines[i].raw);
      size_t eq = t.find('=');
      items.push_back(eq == std::string::npos ? t : trim(t.substr(0, eq)) + "=" + trim(t.substr(eq + 1)));
    }
  }
  return copyList(items, buf, size);
}

namespace {

// One write of writePrivateProfileString on the lines in memory; false when
// nothing changed.
bool applyWrite(std::vector<Line>& lines, const char* section, const char* key, const char* value) {
  size_t h = findSection(lines, section);
  if (!key) {
    if (h == std::string::npos) return false;
    lines.erase(lines.begin() + static_cast<long>(h), lines.begin() + static_cast<long>(sectionEnd(lines, h)));
    return true;
  }
  // Parsed from its own text, so a later write of the same batch can find the entry by name.
  Line entry = parseLine(std::string(key) + "=" + (value ? value : ""));
  if (h == std::string::npos) {
    if (!value) return false;
    // A blank line sets the new section apart, unless the file is empty or already ends in one.
    if (!lines.empty() && !trim(lines.back().raw).empty()) lines.push_back(parseLine(""));
    lines.push_back(parseLine("[" + std::string(section) + "]"));
    lines.push_back(entry);
    return true;
  }
  size_t e = sectionEnd(lines, h);
  for (size_t i = h + 1; i < e; ++i) {
    if (lines[i].kind == Kind::Entry && sameName(lines[i].name, key)) {
      if (value)
        lines[i] = entry;
      else
        lines.erase(lines.begin() + static_cast<long>(i));
      return true;
    }
  }
  if (!value) return false;
  // Append after the last non-blank line of the section.
  size_t at = e;
  while (at > h + 1 && trim(lines[at - 1].raw).empty()) --at;
  // Blank lines that separate this section from the next stay below the new entry. With the header
  // at 4, entries at 5 and 6 and a blank at 7, it goes in at 7; in an empty section it goes right
  // after the header.
  lines.insert(lines.begin() + static_cast<long>(at), entry);
  return true;
}

}  // namespace

bool writePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !file) return false;
  std::string path = mapped(file);
  // Held from the read to the rename: another writer's change is not lost.
  AtomicUpdate update(path);
  std::vector<Line> lines;
  readLines(path, lines);
  // Removing something that isn't there counts as success and commits nothing.
  if (!applyWrite(lines, section, key, value)) return true;
  return writeLines(update, lines);
}

// Applies the writes in order to one copy of the lines and commits once, so the last write to a
// key wins. The values are strings, never null, so an empty one stores an empty entry rather than
// deleting it. The commit happens even when the list is empty.
bool writePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const char* file) {
  if (!file) return false;
  std::string path = mapped(file);
  AtomicUpdate update(path);
  std::vector<Line> lines;
  readLines(path, lines);
  for (const ProfileWrite& w : writes) applyWrite(lines, w.section.c_str(), w.key.c_str(), w.value.c_str());
  return writeLines(update, lines);
}

}  // namespace platform
