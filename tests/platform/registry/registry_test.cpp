#include "platform/registry/registry.h"

#include "platform/datadir/datadir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace reg = platform::registry;

namespace {

const char* const kKey = "SOFTWARE\\vemka\\Orbitanet";

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/registry_test_XXXXXX";
    dir = mkdtemp(tmpl);
    platform::setDataDir(dir);
  }
  void TearDown() override {
    platform::setDataDir("");
    std::system(("rm -rf " + dir).c_str());
  }
  std::string dir;
};

uint32_t dword(const reg::Value& v) {
  return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
}

TEST_F(RegistryTest, MissingKeyAndMissingValueAreTold) {
  reg::Value v;
  EXPECT_EQ(reg::queryValue(kKey, "CoinCredit", v), reg::NoKey);
  EXPECT_FALSE(reg::keyExists(kKey));
  ASSERT_TRUE(reg::createKey(kKey));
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
  EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("two words\0", 10));
  EXPECT_TRUE(reg::deleteValue(kKey, "name"));
  EXPECT_EQ(reg::queryValue(kKey, "Name", v), reg::NoValue);
}

TEST_F(RegistryTest, HandWrittenStoreIsRead) {
  std::string file = reg::keyFile(kKey);
  EXPECT_EQ(file, dir + "/registry/software/vemka/orbitanet");
  ASSERT_TRUE(reg::createKey(kKey));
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

TEST_F(RegistryTest, KeyPathsStayInsideTheStore) {
  EXPECT_EQ(reg::keyFile("..\\..\\etc\\passwd"), dir + "/registry/etc/passwd");
}

}  // namespace
