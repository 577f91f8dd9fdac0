/*
 * Checks the KBN bank reader on files written to a temporary directory, and the two command-line
 * tools that pack and list such banks. A bank is a 16-byte header, a table of 8-byte entries and
 * then the data; the tests read entries back by index, with and without the data loaded. Damaged
 * files must fail to open and leave the reader empty, even if it held a good bank before.
 */
#include "kesh/data/bank.h"
#include "tools/kbnpack/encode.h"

#include "temp_dir.h"

#include <cstdio>

namespace {

using keshtool::Bytes;

class KBNTest : public TempDirTest {};

TEST_F(KBNTest, EntriesAndDataOfABank) {
  write("two.kbn", keshtool::buildBank({Bytes{1, 2, 3}, Bytes{4, 5}}));
  KBNCtrl bank;
  ASSERT_TRUE(bank.Open(dir.c_str(), "two.kbn", false));
  EXPECT_EQ(bank.GetEntryCount(), 2u);
  EXPECT_FALSE(bank.IsDataLoaded());
  EXPECT_EQ(bank.GetData(), nullptr);
  KBNEntry e;
  ASSERT_TRUE(bank.GetEntry(e, 1));
  // Offsets count from the start of the file: 16 header bytes, two 8-byte table entries and the 3
  // bytes of the first item give 35.
  EXPECT_EQ(e.offset, 16u + 16u + 3u);
  EXPECT_EQ(e.size, 2u);
  // A failed lookup must clear the entry, so the values of the previous call cannot linger.
  EXPECT_FALSE(bank.GetEntry(e, 2));
  EXPECT_EQ(e.offset, 0u);
  EXPECT_EQ(e.size, 0u);
  EXPECT_FALSE(bank.GetEntry(e, -1));

  ASSERT_TRUE(bank.Open(dir.c_str(), "two.kbn", true));
  ASSERT_EQ(bank.GetDataSize(), 5u);
  // The loaded data starts after the table, so file offset 35 is index 35 - 32 = 3.
  EXPECT_EQ(bank.GetData()[3], 4);
  bank.Release();
  EXPECT_EQ(bank.GetEntryCount(), 0u);
  EXPECT_FALSE(bank.GetEntry(e, 0));
}

TEST_F(KBNTest, ForeignOrMalformedFilesLeaveItEmpty) {
  Bytes good = keshtool::buildBank({Bytes{1, 2, 3}, Bytes{4, 5}});
  // Patches one little-endian field in a copy of the 37-byte bank: the file size is at 8, the
  // entry count at 12, and the second table entry starts at 24.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"foreign magic", Bytes{'K', 'E', 'S', 'H', 'B', 'I', 'N', '-', 16, 0, 0, 0, 0, 0, 0, 0}},
      {"header cut", Bytes(good.begin(), good.begin() + 12)},
      {"table cut", Bytes(good.begin(), good.begin() + 20)},
      {"count past the file", with(12, 0x10000000)},
      {"size past the file", with(8, static_cast<uint32_t>(good.size() + 1))},
      {"size below the table", with(8, 20)},
      {"entry outside the file", with(24, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("bad.kbn", c.data);
    KBNCtrl bank;
    write("two.kbn", good);
    // A good bank is loaded first, so the checks below show that the failed open dropped its
    // contents.
    ASSERT_TRUE(bank.Open(dir.c_str(), "two.kbn", true));
    EXPECT_FALSE(bank.Open(dir.c_str(), "bad.kbn", true));
    EXPECT_EQ(bank.GetEntryCount(), 0u);
    EXPECT_EQ(bank.GetData(), nullptr);
  }
  KBNCtrl bank;
  EXPECT_FALSE(bank.Open(dir.c_str(), nullptr, false));
  EXPECT_FALSE(bank.Open(dir.c_str(), "missing.kbn", false));
  EXPECT_FALSE(bank.Open(nullptr, dir.c_str(), false));  // a directory
}

TEST_F(KBNTest, PackAndInfoTools) {
  const std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/";
  write("a.wav", std::string("RIFF....WAVE"));
  write("b.wav", std::string(1000, 'x'));
  ASSERT_EQ(std::system((bin + "kbnpack " + dir + "out.kbn " + dir + "a.wav " + dir + "b.wav").c_str()), 0);
  FILE* p = popen((bin + "kbninfo " + dir + "out.kbn").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  // The data begins at 16 + 2 * 8 = 32, the second item at 32 + 12 = 44, and the file ends at 44 +
  // 1000 = 1044.
  EXPECT_EQ(out, "entries 2\n0 offset 32 size 12 RIFF\n1 offset 44 size 1000 xxxx\n");
  EXPECT_EQ(read("out.kbn").size(), 1044u);

  EXPECT_NE(std::system((bin + "kbninfo " + dir + "a.wav 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((bin + "kbnpack " + dir + "x.kbn " + dir + "none.wav 2>/dev/null").c_str()), 0);
}

}  // namespace
