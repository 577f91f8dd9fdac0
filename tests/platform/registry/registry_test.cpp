/*
 * Checks the file-backed registry store through its public calls and, in places, through the key
 * file itself. The fixture points the process-wide data directory at a new temporary directory
 * before each test and removes it afterwards, so no test sees the keys of another. Values are
 * written with a type and raw bytes, then queried back and compared on both; one test writes the
 * file by hand and another writes it from several processes at once.
 */
#include "platform/registry/registry.h"

#include "platform/datadir/datadir.h"
#include "tests/support/writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace reg = platform::registry;

namespace {

// Keys are given with backslashes and mixed case; the store turns this one into the lower-case
// path software/vemka/orbitanet.
const char* const kKey = "SOFTWARE\\vemka\\Orbitanet";

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/registry_test_XXXXXX";
    dir = mkdtemp(tmpl);
    platform::setDataDir(dir);
  }
  void TearDown() override {
    // The setting is global to the process, so it is reset before the directory it names is
    // deleted.
    platform::setDataDir("");
    std::system(("rm -rf " + dir).c_str());
  }
  std::string dir;
};

// Puts the bytes together lowest first and needs at least four of them. The top byte is widened to
// unsigned before the shift, because as an int a value such as 0xDE shifted by 24 would not fit.
uint32_t dword(const reg::Value& v) {
  return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
}

TEST_F(RegistryTest, MissingKeyAndMissingValueAreTold) {
  reg::Value v;
  EXPECT_EQ(reg::queryValue(kKey, "CoinCredit", v), reg::NoKey);
  EXPECT_FALSE(reg::keyExists(kKey));
  ASSERT_TRUE(reg::createKey(kKey));
  // Creating the key without any value changes the answer from NoKey to NoValue, so callers can
  // tell the two cases apart.
  EXPECT_EQ(reg::queryValue(kKey, "CoinCredit", v), reg::NoValue);
}

TEST_F(RegistryTest, TypedValuesRoundTripAndNamesIgnoreCase) {
  ASSERT_TRUE(reg::setDword(kKey, "GameResult", 0xDEADBEEF));
  ASSERT_TRUE(reg::setString(kKey, "Name", "two words"));
  ASSERT_TRUE(reg::setDword(kKey, "gameresult", 7));  // replaces, not adds
  reg::Value v;
  ASSERT_EQ(reg::queryValue("software\\VEMKA\\orbitanet", "GAMERESULT", v), reg::Ok);
  EXPECT_EQ(v.type, reg::Dword);
  EXPECT_EQ(dword(v), 7u);
  ASSERT_EQ(reg::queryValue(kKey, "Name", v), reg::Ok);
  EXPECT_EQ(v.type, reg::String);
  // The stored string includes its terminator: nine characters plus the NUL make ten bytes.
  EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("two words\0", 10));
  EXPECT_TRUE(reg::deleteValue(kKey, "name"));
  EXPECT_EQ(reg::queryValue(kKey, "Name", v), reg::NoValue);
}

TEST_F(RegistryTest, HandWrittenStoreIsRead) {
  std::string file = reg::keyFile(kKey);
  EXPECT_EQ(file, dir + "/registry/software/vemka/orbitanet");
  ASSERT_TRUE(reg::createKey(kKey));
  // createKey comes first so that the directories exist; opening the stream then replaces the
  // file's contents. The comment and the malformed line must not keep the valid values from being
  // read.
  std::ofstream(file) << "# set by hand\nResolution=dword:0x1\nCoinCredit=sz:3\nBlob=hex:01,ff\nbroken line\n";
  reg::Value v;
  ASSERT_EQ(reg::queryValue(kKey, "Resolution", v), reg::Ok);
  EXPECT_EQ(dword(v), 1u);
  ASSERT_EQ(reg::queryValue(kKey, "CoinCredit", v), reg::Ok);
  EXPECT_EQ(v.type, reg::String);
  ASSERT_EQ(reg::queryValue(kKey, "Blob", v), reg::Ok);
  EXPECT_EQ(v.type, reg::Binary);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0x01, 0xff}));
}

// Every value reads back with its type and bytes, also after another value is
// written; names the file cannot hold are refused.
TEST_F(RegistryTest, EveryValueRoundTripsExactly) {
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    reg::Type type;
    std::vector<uint8_t> data;
  };
  // The cases hold bytes that a line-based text file could confuse with its own syntax, and data
  // that does not fit its type, such as a three-byte Dword or a string with no terminator. Each
  // must come back as it was, neither repaired nor padded.
  const Case cases[] = {
      {"Plain", reg::String, bytes(std::string("text\0", 5))},
      {"Lf", reg::String, bytes(std::string("two\nlines\0", 10))},
      {"BareCr", reg::String, bytes(std::string("a\rb\0", 4))},
      {"TrailingCr", reg::String, bytes(std::string("end\r\0", 5))},
      {"InnerNul", reg::String, bytes(std::string("a\0b\0", 4))},
      {"Unterminated", reg::String, bytes("abc")},
      {"Empty", reg::String, {}},
      {"ShortDword", reg::Dword, {1, 2, 3}},
      {"MultiString", static_cast<reg::Type>(7), bytes(std::string("a\0b\0\0", 5))},
      {"NoType", reg::None, {9}},
      {"Blob", reg::Binary, {}},
      {"Hash#Inside", reg::Dword, {4, 0, 0, 0}},
  };
  for (const Case& c : cases) ASSERT_TRUE(reg::setValue(kKey, c.name, {c.type, c.data})) << c.name;
  ASSERT_TRUE(reg::setDword(kKey, "Later", 1));
  for (const Case& c : cases) {
    reg::Value v;
    ASSERT_EQ(reg::queryValue(kKey, c.name, v), reg::Ok) << c.name;
    EXPECT_EQ(v.type, c.type) << c.name;
    EXPECT_EQ(v.data, c.data) << c.name;
  }
  // A leading # or ; would read as a comment, and = separates name from value. A # further inside
  // is fine, as the Hash#Inside case shows.
  for (const char* bad : {"#comment", ";comment", "a=b", "cr\r", ""})
    EXPECT_FALSE(reg::setString(kKey, bad, "x")) << bad;
}

// Processes writing their own values of one key lose none of them.
TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
  // Four processes with fifteen values each give 60 distinct names in one file, so a writer that
  // saved a stale copy of the key would erase values of the others.
  const int kProcs = 4, kValues = 15;
  testsupport::runWriters(kProcs, [&](int p) {
    // The write stands before && ok, so the remaining values are still written after one has
    // failed, and the failure is kept.
    bool ok = true;
    for (int k = 0; k < kValues; ++k)
      ok = reg::setDword(kKey, "p" + std::to_string(p) + "v" + std::to_string(k), static_cast<uint32_t>(k)) && ok;
    return ok;
  });
  for (int p = 0; p < kProcs; ++p)
    for (int k = 0; k < kValues; ++k) {
      reg::Value v;
      ASSERT_EQ(reg::queryValue(kKey, "p" + std::to_string(p) + "v" + std::to_string(k), v), reg::Ok);
      EXPECT_EQ(dword(v), static_cast<uint32_t>(k));
    }
}

TEST_F(RegistryTest, KeyPathsStayInsideTheStore) {
  // The parent steps are dropped rather than followed, so the path ends up below the registry
  // directory.
  EXPECT_EQ(reg::keyFile("..\\..\\etc\\passwd"), dir + "/registry/etc/passwd");
}

}  // namespace
