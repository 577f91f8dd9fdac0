/*
 * Checks the unpacker for KCRL run-length, KCLZ window and KCNC stored blocks. Small blocks
 * written byte by byte pin down the formats, and blocks made by the packing tool must unpack to
 * their input at unit sizes 1, 2 and 4. Nearly all go through one helper that also checks the
 * state after a failure and the release of the buffer. The last test feeds damaged blocks that
 * must be refused.
 */
#include "kesh/data/pack.h"
#include "tools/kbnpack/encode.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using keshtool::Bytes;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes the header fields as given and never compares them with the packed bytes, so a test can
// state a wrong size or length. The low half of param is the unit size in bytes, the high half the
// marker (KCRL) or the window in units (KCLZ).
Bytes block(const char* tag, uint32_t version, uint32_t size, uint32_t len, uint32_t param,
            const Bytes& packed) {
  Bytes b(tag, tag + 4);
  put32(b, version);
  put32(b, size);
  put32(b, len);
  put32(b, param);
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

bool unpack(const Bytes& b, Bytes& out) {
  unsigned char* buf = nullptr;
  // A non-zero start value shows that a failing call really resets the size.
  unsigned size = 12345;
  bool ok = KeshUnpackData(buf, size, b.data(), b.size());
  if (ok) out.assign(buf, buf + size);
  else EXPECT_TRUE(buf == nullptr && size == 0);
  KeshFreeBuffer(buf);
  EXPECT_EQ(buf, nullptr);
  return ok;
}

TEST(KeshUnpack, ByteExamplesOfTheThreeForms) {
  Bytes out;
  // 0x41 is literal, a doubled marker FF FF stands for one 0xFF, FF 42 05 is a run of five 0x42,
  // and 0x43 is literal: 1 + 1 + 5 + 1 = 8 bytes.
  ASSERT_TRUE(unpack(block("KCRL", 1, 8, 7, 1 | 0xFF << 16, {0x41, 0xFF, 0xFF, 0xFF, 0x42, 0x05, 0x43}), out));
  EXPECT_EQ(out, (Bytes{0x41, 0xFF, 0x42, 0x42, 0x42, 0x42, 0x42, 0x43}));

  // The first 4 units are stored plainly and form the window. Then 00 03 65 copies 3 units from
  // window position 0 and appends 0x65, giving 4 + 3 + 1 = 8 bytes.
  ASSERT_TRUE(unpack(block("KCLZ", 1, 8, 7, 1 | 4 << 16, {0x61, 0x62, 0x63, 0x64, 0x00, 0x03, 0x65}), out));
  EXPECT_EQ(out, (Bytes{0x61, 0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x65}));

  // a token reaching into its own output copies the bytes as they were (zero), not a pattern
  ASSERT_TRUE(unpack(block("KCLZ", 1, 6, 5, 1 | 2 << 16, {'a', 'b', 0x00, 0x03, 'z'}), out));
  EXPECT_EQ(out, (Bytes{'a', 'b', 'a', 'b', 0, 'z'}));

  // 16-bit units with a 16-bit marker; 32-bit units with it widened
  ASSERT_TRUE(unpack(block("KCRL", 1, 8, 7, 2 | 0x1234 << 16, {0x34, 0x12, 0xCD, 0xAB, 3, 0x01, 0x00}), out));
  EXPECT_EQ(out, (Bytes{0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0x01, 0x00}));
  ASSERT_TRUE(unpack(block("KCRL", 1, 4, 8, 4 | 0x1234 << 16, {0x34, 0x12, 0, 0, 0x34, 0x12, 0, 0}), out));
  EXPECT_EQ(out, (Bytes{0x34, 0x12, 0, 0}));
}

TEST(KeshUnpack, StoredBlocks) {
  Bytes out{1};
  ASSERT_TRUE(unpack(keshtool::packStored({}), out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(unpack(keshtool::packStored({9, 8, 7}), out));
  EXPECT_EQ(out, (Bytes{9, 8, 7}));
}

TEST(KeshUnpack, RoundTripsAtEveryUnitSize) {
  // A fixed seed makes the inputs the same on every run.
  std::mt19937 rng(7);
  std::vector<Bytes> inputs;
  Bytes random(3000), runs, text;
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  // Runs of up to 600 bytes exceed what a one-byte count can hold, so the packer has to split
  // them.
  for (int i = 0; i < 400; ++i) runs.insert(runs.end(), 1 + rng() % 600, static_cast<uint8_t>(rng() % 3));
  for (int i = 0; i < 300; ++i) for (char c : std::string("abcdabce-")) text.push_back(c);
  inputs = {random, runs, text, Bytes(4096, 0xFF), Bytes()};
  for (unsigned u : {1u, 2u, 4u}) {
    // Taken by value, because the trimming to whole units below must not shorten the input for the
    // next unit size.
    for (Bytes in : inputs) {
      in.resize(in.size() / u * u);
      SCOPED_TRACE("unit " + std::to_string(u) + " size " + std::to_string(in.size()));
      Bytes out;
      // A window position is one byte in the packed form, and the window cannot hold more units
      // than the input has.
      unsigned window = static_cast<unsigned>(std::min<size_t>(in.size() / u, 255));
      for (unsigned w : {window, window / 3}) {
        Bytes lz = keshtool::packLz(in, u, w);
        ASSERT_FALSE(lz.empty());
        ASSERT_TRUE(unpack(lz, out));
        EXPECT_EQ(out, in);
      }
      Bytes rl = keshtool::packRunLength(in, u);
      ASSERT_TRUE(unpack(rl, out));
      EXPECT_EQ(out, in);
      // a marker that occurs in the data is escaped
      ASSERT_TRUE(unpack(keshtool::packRunLength(in, u, u == 1 ? 0xFF : 0xFFFF), out));
      EXPECT_EQ(out, in);
    }
  }
  // packing pays off where the data repeats
  EXPECT_LT(keshtool::packLz(text, 1).size(), text.size() / 2);
  EXPECT_LT(keshtool::packRunLength(runs, 1).size(), runs.size() / 10);
}

TEST(KeshUnpack, MalformedBlocksFailCleanly) {
  // The valid window example from above, which unpacks to 8 bytes; most KCLZ cases below change
  // one header field around it.
  const Bytes lz{0x61, 0x62, 0x63, 0x64, 0x00, 0x03, 0x65};
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"unknown tag", block("KCXX", 1, 8, 7, 1 | 4 << 16, lz)},
      {"short of a tag", Bytes{'K', 'C', 'L'}},
      {"header cut", Bytes{'K', 'C', 'L', 'Z', 1, 0, 0, 0, 8}},
      {"version 2", block("KCLZ", 2, 8, 7, 1 | 4 << 16, lz)},
      {"unit 3", block("KCLZ", 1, 9, 7, 3 | 1 << 16, lz)},
      {"unit 0", block("KCRL", 1, 0, 0, 0, {})},
      {"size not whole units", block("KCRL", 1, 7, 0, 2, {})},
      {"length past the block", block("KCLZ", 1, 8, 8, 1 | 4 << 16, lz)},
      {"stored size past the block", Bytes{'K', 'C', 'N', 'C', 0, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3}},
      {"window past the data", block("KCLZ", 1, 8, 3, 1 | 4 << 16, {1, 2, 3})},
      {"window past the size", block("KCLZ", 1, 3, 7, 1 | 4 << 16, lz)},
      {"copy past the size", block("KCLZ", 1, 7, 7, 1 | 4 << 16, lz)},
      {"token cut", block("KCLZ", 1, 8, 6, 1 | 4 << 16, {0x61, 0x62, 0x63, 0x64, 0x00, 0x03})},
      {"token from unwritten output", block("KCLZ", 1, 5, 5, 1 | 2 << 16, {'a', 'b', 0x02, 0x02, 'z'})},
      {"output short of the size", block("KCLZ", 1, 9, 7, 1 | 4 << 16, lz)},
      {"run past the size", block("KCRL", 1, 4, 3, 1 | 0xFF << 16, {0xFF, 0x42, 0x05})},
      {"run without its count", block("KCRL", 1, 4, 2, 1 | 0xFF << 16, {0xFF, 0x42})},
      {"marker at the end", block("KCRL", 1, 4, 1, 1 | 0xFF << 16, {0xFF})},
      {"unit cut", block("KCRL", 1, 4, 3, 2 | 0xFF << 16, {1, 2, 3})},
      {"huge size", block("KCRL", 1, 0xFFFFFFF0u, 3, 1 | 0xFF << 16, {0xFF, 0x42, 0xFF})},
  };
  // In the "token from unwritten output" case the window is 2 units, so position 2 lies just
  // outside it. The huge size is backed by one run of 255 bytes only.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    EXPECT_FALSE(unpack(c.data, out));
  }
  EXPECT_FALSE(KeshIsPackedData("KCLZ", 3));
  // Four bytes are enough because only the tag is judged; a positive answer does not mean that the
  // block unpacks.
  EXPECT_TRUE(KeshIsPackedData("KCRL", 4));
}

}  // namespace
