/*
 * Tests the private profile calls on real files: lookups, integer parsing, lists, truncation, and
 * rewrites that must preserve unrelated lines. Each test gets its own directory, puts raw bytes in
 * the file with write(), calls the platform functions and compares results or the raw contents.
 * Binary streams keep line endings exact, which the rewrite checks depend on.
 */
#include "platform/ini/ini.h"
#include "tests/support/writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Owns a temporary directory per test. The INI file is not created here, so a test that skips
// write() starts with a missing file.
class IniTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ini_test_XXXXXX";
    dir = mkdtemp(tmpl);
    file = dir + "/a.ini";
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  // The stream is a temporary that closes at the end of the statement, so the text is on file
  // before the next call reads it.
  void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string contents() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Uses the overload that returns a string; size still bounds the result as a caller's buffer
  // would, terminator included.
  std::string get(const char* s, const char* k, const char* def = "", size_t size = 1024) {
    return platform::getPrivateProfileString(s, k, def, file, size);
  }
  std::string dir, file;
};

TEST_F(IniTest, ReadsFollowThePlatformRules) {
  write("; comment\r\n"
        "[Sound Setting]\r\n"
        "  BGMVolume =  80  \r\n"
        "Quoted=\"a b \"\r\n"
        "Empty=\r\n"
        "bgmvolume=99\r\n"
        "[Other]\n"
        "BGMVolume=5\n"
        "[SOUND SETTING]\n"
        "SEVolume=7\n");
  struct Case { const char* section; const char* key; const char* def; const char* want; } cases[] = {
      {"SOUND SETTING", "BGMVolume", "", "80"},   // case-insensitive, trimmed, first match wins
      {"sound setting", "bgmvolume", "", "80"},
      {"Sound Setting", "Quoted", "", "a b "},    // quotes removed, inner blanks kept
      {"Sound Setting", "Empty", "dflt", ""},     // present but empty: empty, not the default
      {"Sound Setting", "Missing", "dflt  ", "dflt"},  // default loses trailing blanks
      {"Sound Setting", "SEVolume", "x", "x"},    // only the first section of a name is read
      {"Other", "BGMVolume", "", "5"},
      {"Nowhere", "BGMVolume", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
}

TEST_F(IniTest, MissingFileReadsAsEmptyAndIsNotCreated) {
  EXPECT_EQ(get("A", "B", "def"), "def");
  // The function returns unsigned, so a negative default comes back wrapped and has to be cast for
  // the comparison.
  EXPECT_EQ(platform::getPrivateProfileInt("A", "B", -255, file.c_str()), static_cast<unsigned>(-255));
  EXPECT_NE(access(file.c_str(), F_OK), 0);
}

TEST_F(IniTest, ValuesAreCutToTheBuffer) {
  write("[S]\nK=" + std::string(2000, 'x') + "\n");
  // The limit of 1024 counts the terminator, so 2000 characters are cut to 1023; likewise the
  // 4-byte buffer below holds three and a NUL.
  EXPECT_EQ(get("S", "K").size(), 1023u);
  char buf[4];
  EXPECT_EQ(platform::getPrivateProfileString("S", "K", "", buf, sizeof buf, file.c_str()), 3u);
  EXPECT_STREQ(buf, "xxx");
}

TEST_F(IniTest, IntegersTakeLeadingDigits) {
  write("[S]\nA=42abc\nB=abc\nC=-7\nD=0x1F\n");
  EXPECT_EQ(platform::getPrivateProfileInt("S", "A", 1, file.c_str()), 42u);
  // A present value without digits reads as 0, not as the default 1; the default applies only when
  // the key is missing, as with E below.
  EXPECT_EQ(platform::getPrivateProfileInt("S", "B", 1, file.c_str()), 0u);
  EXPECT_EQ(static_cast<int>(platform::getPrivateProfileInt("S", "C", 1, file.c_str())), -7);
  // A 0x prefix switches to hexadecimal: 1F is 31.
  EXPECT_EQ(platform::getPrivateProfileInt("S", "D", 1, file.c_str()), 31u);
  EXPECT_EQ(platform::getPrivateProfileInt("S", "E", 9, file.c_str()), 9u);
}

TEST_F(IniTest, ListsAreDoubleNulAndCutListsReturnSizeMinusTwo) {
  write("[One]\nA=1\n\n; note\nB = 2\n[Two]\n");
  char buf[64];
  size_t n = platform::getPrivateProfileSectionNames(buf, sizeof buf, file.c_str());
  // The returned length counts each item's NUL but not the closing one: "One" and "Two" take 4
  // bytes each, so n is 8 and n + 1 takes in the final NUL.
  EXPECT_EQ(std::string(buf, n + 1), std::string("One\0Two\0\0", 9));
  // The section listing skips the blank line and the comment, and drops the blanks around the
  // equals sign, so "B = 2" comes out as "B=2".
  n = platform::getPrivateProfileSection("one", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("A=1\0B=2\0\0", 9));
  // A null key asks for the names of the section's keys instead of a value.
  n = platform::getPrivateProfileString("One", nullptr, "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("A\0B\0\0", 5));

  char small[6];
  // The full list needs 9 bytes but only 6 are given, so the result is 6 - 2 = 4 and the last two
  // bytes are both NUL.
  EXPECT_EQ(platform::getPrivateProfileSection("One", small, sizeof small, file.c_str()), 4u);
  EXPECT_EQ(small[4], '\0');
  EXPECT_EQ(small[5], '\0');
}

// Items that fill exactly size - 1 bytes, then one more: the cut must not run
// past the buffer (it once copied SIZE_MAX bytes).
TEST_F(IniTest, ListCutRightAfterAnExactFitStaysInTheBuffer) {
  write("[a]\n[b]\nk=1\nl=2\n");
  // Puts the three list calls behind one signature, so the same bounds check runs on each; first
  // is the item that must survive the cut.
  struct Case {
    const char* what;
    size_t (*list)(char*, size_t, const char*);
    const char* first;
  };
  const Case cases[] = {
      {"section names", [](char* b, size_t n, const char* f) { return platform::getPrivateProfileSectionNames(b, n, f); }, "a"},
      {"section", [](char* b, size_t n, const char* f) { return platform::getPrivateProfileSection("b", b, n, f); }, "k=1"},
      {"keys", [](char* b, size_t n, const char* f) { return platform::getPrivateProfileString("b", nullptr, "", b, n, f); }, "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first item and its NUL take size - 1 bytes: "k=1" gives size 5, of which 4 are used,
    // leaving one byte when the second item comes.
    const size_t size = std::string(c.first).size() + 2;
    // The 8 extra bytes hold 'x' as a guard; a write past size would change them.
    std::vector<char> buf(size + 8, 'x');
    EXPECT_EQ(c.list(buf.data(), size, file.c_str()), size - 2);
    EXPECT_EQ(std::string(buf.data(), size), std::string(c.first, size - 2) + std::string(2, '\0'));
    EXPECT_EQ(std::string(buf.data() + size, 8), std::string(8, 'x'));
  }
}

TEST_F(IniTest, WritesKeepOtherLines) {
  write("; keep me\r\n[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n");
  EXPECT_TRUE(platform::writePrivateProfileString("a", "x", "10", file.c_str()));  // in place
  EXPECT_TRUE(platform::writePrivateProfileString("A", "New", "n", file.c_str()));  // end of section
  EXPECT_TRUE(platform::writePrivateProfileString("C", "W", "4", file.c_str()));   // new section
  EXPECT_TRUE(platform::writePrivateProfileString("A", "Y", nullptr, file.c_str()));  // delete key
  EXPECT_TRUE(platform::writePrivateProfileString("B", nullptr, nullptr, file.c_str()));  // delete section
  // The replaced line takes the caller's spelling, so X=1 becomes x=10. New=n goes before the
  // blank line that ends section A, and C, appended after B, stays when B is deleted.
  EXPECT_EQ(contents(), "; keep me\r\n[A]\r\nx=10\r\nNew=n\r\n\r\n[C]\r\nW=4\r\n");
}

// A line with a NUL is kept whole by a rewrite of another line.
TEST_F(IniTest, RewriteKeepsLinesWithANul) {
  // The explicit length of 19 is needed because a plain C string would end at the NUL. The "[B]"
  // after the NUL belongs to the X line and starts no section, so Y is still found in A.
  write(std::string("[A]\r\nX=1\0[B]\r\nY=2\r\n", 19));
  EXPECT_TRUE(platform::writePrivateProfileString("A", "Y", "3", file.c_str()));
  EXPECT_EQ(contents(), std::string("[A]\r\nX=1\0[B]\r\nY=3\r\n", 19));
}

// Processes writing their own keys of one file lose none of them.
TEST_F(IniTest, ConcurrentWritersLoseNoValue) {
  const int kProcs = 4, kKeys = 15;
  testsupport::runWriters(kProcs, [&](int p) {
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
      // The write stands before "&& ok" so that an earlier failure does not skip the remaining
      // keys.
      ok = platform::writePrivateProfileString("S", key.c_str(), "1", file.c_str()) && ok;
    }
    return ok;
  });
  // Reads back all 4 x 15 = 60 keys; a writer that rewrote the file from an outdated copy would
  // have dropped another's keys.
  for (int p = 0; p < kProcs; ++p)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
      EXPECT_EQ(get("S", key.c_str()), "1") << key;
    }
  EXPECT_NE(access((file + ".part").c_str(), F_OK), 0);
}

TEST_F(IniTest, WriteCreatesTheFile) {
  EXPECT_TRUE(platform::writePrivateProfileString("S", "K", "v", file.c_str()));
  EXPECT_EQ(get("S", "K"), "v");
  // A missing file is created, but a missing parent directory is not, and the call reports
  // failure.
  EXPECT_FALSE(platform::writePrivateProfileString("S", "K", "v", (dir + "/no/such/dir.ini").c_str()));
}

}  // namespace
