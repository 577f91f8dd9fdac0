/*
 * Checks the KDMD loader on blocks assembled in memory. A block has a 20-byte header, a table of
 * 24-byte records, a table of 44-byte records and then zero-terminated strings; the loaded result
 * is found, and released, by name or by group. Refused blocks must leave nothing filed under their
 * name.
 */
#include "kesh/data/director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Header, tables of `a` and `b` records (filled with a counting pattern unless
// `fill` is false), then `rest`.
std::vector<uint8_t> kdmd(uint16_t strings, uint16_t a, uint32_t b, const std::string& rest, bool fill = true) {
  std::vector<uint8_t> d{'K', 'D', 'M', 'D', 1, 0, 0, 0, 2, 0, 0, 0};
  auto put = [&](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) d.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  put(strings, 2);
  put(a, 2);
  put(b, 4);
  // The 64-bit factor keeps the byte count from wrapping for large b. The pattern runs on from the
  // first table into the second, so each byte tells its position modulo 256.
  for (uint64_t i = 0; fill && i < a * 24u + b * 44ull; ++i) d.push_back(static_cast<uint8_t>(i));
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

TEST(KDmd, TablesAndStringsSeparatedByZeros) {
  KDmdCtrl ctrl;
  ASSERT_TRUE(ctrl.Init());
  // The explicit length keeps the embedded zeros, at which a plain literal would stop.
  auto d = kdmd(2, 1, 2, std::string("AB\0\0\0C\0", 7));
  ASSERT_TRUE(ctrl.LoadData(5, "dir", d.data(), d.size()));
  nsKDMD::KDmdType* m = ctrl.Find("dir");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->group, 5);
  EXPECT_EQ(m->header[1], 1u);
  EXPECT_EQ(m->header[2], 2u);
  ASSERT_EQ(m->tableA.size(), 24u);
  ASSERT_EQ(m->tableB.size(), 88u);
  // One 24-byte record precedes this table, so its first pattern byte is 24.
  EXPECT_EQ(m->tableB[0], 24);
  EXPECT_EQ(m->strings, (std::vector<std::string>{"AB", "C"}));

  auto empty = kdmd(0, 0, 0, "");
  ASSERT_TRUE(ctrl.LoadData(6, "empty", empty.data(), empty.size()));
  EXPECT_TRUE(ctrl.Find("empty")->tableA.empty());
  EXPECT_TRUE(ctrl.Find("empty")->strings.empty());
  // a first string may be empty; only later ones skip the zeros before them
  auto first = kdmd(2, 0, 0, std::string("\0X\0", 3));
  ASSERT_TRUE(ctrl.LoadData(6, "first", first.data(), first.size()));
  EXPECT_EQ(ctrl.Find("first")->strings, (std::vector<std::string>{"", "X"}));

  EXPECT_FALSE(ctrl.LoadData(7, "dir", empty.data(), empty.size()));  // name taken
  EXPECT_EQ(ctrl.Find("dir")->group, 5);
  // Group 6 holds "empty" and "first"; "dir" is in group 5 and must survive.
  ctrl.ReleaseGroup(6);
  EXPECT_EQ(ctrl.Find("empty"), nullptr);
  EXPECT_NE(ctrl.Find("dir"), nullptr);
  EXPECT_TRUE(ctrl.ReleaseData("dir"));
  EXPECT_EQ(ctrl.Find("dir"), nullptr);
}

TEST(KDmd, RefusedBlocksFileNothing) {
  KDmdCtrl ctrl;
  auto good = kdmd(2, 1, 1, std::string("AB\0C\0", 5));
  EXPECT_FALSE(ctrl.LoadData(0, "x", good.data(), good.size()));  // not open
  EXPECT_FALSE(ctrl.ReleaseData("x"));
  ctrl.Init();
  auto magic = good;
  magic[3] = 'X';
  std::vector<std::pair<const char*, std::vector<uint8_t>>> bad = {
      {"magic", magic},
      {"header cut", {good.begin(), good.begin() + 19}},
      {"tables cut", {good.begin(), good.begin() + 20 + 24 + 43}},
      {"last string unterminated", {good.begin(), good.end() - 1}},
      {"fewer strings", kdmd(3, 1, 1, std::string("AB\0C\0\0\0", 7))},
      {"huge record count", kdmd(0, 0, 0x7FFFFFFF, std::string(100, 'x'), false)},
  };
  // The cuts stop one byte short: 19 of the 20 header bytes, and 87 of the 88 bytes that header
  // and tables need. The huge count asks for about 94 billion bytes of records with only 100
  // present.
  for (auto& c : bad) {
    SCOPED_TRACE(c.first);
    EXPECT_FALSE(ctrl.LoadData(0, "x", c.second.data(), c.second.size()));
  }
  EXPECT_FALSE(ctrl.LoadData(0, "x", good.data(), 0));
  EXPECT_FALSE(ctrl.LoadData(0, nullptr, good.data(), good.size()));
  EXPECT_EQ(ctrl.Find("x"), nullptr);
  // The unchanged block loads at last, so the refusals came from the damage and did not take the
  // name.
  EXPECT_TRUE(ctrl.LoadData(0, "x", good.data(), good.size()));
}

}  // namespace
