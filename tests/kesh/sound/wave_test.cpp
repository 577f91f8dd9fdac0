/*
 * Checks the WAVE parser, the volume law and the stereo fold on buffers built in memory. One
 * well-formed buffer sets the baseline, and the rejected inputs each break one rule of the layout.
 */
#include "kesh/sound/buffer.h"
#include "kesh/sound/wave.h"

#include "wavedata.h"

#include <gtest/gtest.h>

namespace {

TEST(KdxsWave, ChunkRules) {
  const Bytes pcm = sine(10, 2, 22050, 440, 0.5);
  KdxsWaveInfo info;
  Bytes good = riff({{"fmt ", fmtChunk(2, 22050, 16, true)}, {"LIST", Bytes(7, 1)}, {"data", pcm}});
  ASSERT_TRUE(KdxsParseWave(good.data(), good.size(), info));
  EXPECT_EQ(info.format.channels, 2);
  EXPECT_EQ(info.format.samplesPerSec, 22050u);
  EXPECT_EQ(info.format.blockAlign, 4);
  EXPECT_EQ(info.dataSize, pcm.size());
  EXPECT_EQ(info.dataOffset, 12u + 8 + 18 + 8 + 7 + 8);  // an odd chunk size is taken as stored
  EXPECT_EQ(KdxsCheckData(good.data(), 16), KdxsDataKind::Wave);

  Bytes ogg = good;
  std::memcpy(ogg.data(), "OggS", 4);
  EXPECT_EQ(KdxsCheckData(ogg.data(), 16), KdxsDataKind::Ogg);
  Bytes cut = good;
  cut.resize(cut.size() - 1);
  // LIST may stand between fmt and data but JUNK may not, and 12 bytes of fmt are too few. In the
  // cut buffer the data size promises one byte more than is there; the 11-byte input ends inside
  // the 12-byte RIFF header.
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"data before fmt", riff({{"data", pcm}, {"fmt ", fmtChunk(2, 22050, 16)}})},
      {"JUNK chunk", riff({{"fmt ", fmtChunk(2, 22050, 16)}, {"JUNK", Bytes(4)}, {"data", pcm}})},
      {"short fmt", riff({{"fmt ", Bytes(12)}, {"data", pcm}})},
      {"data past the end", cut},
      {"no data", riff({{"fmt ", fmtChunk(2, 22050, 16)}})},
      {"not RIFF", ogg},
      {"header only", Bytes(good.begin(), good.begin() + 11)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(KdxsParseWave(c.data.data(), c.data.size(), info));
  }
}

TEST(KdxsWave, VolumeLawAndStereoFold) {
  // Half volume is 3000 * log10(0.5) = -903 hundredths of a decibel. The same law would put 0.0002
  // near -11097, so the floor of -10000 applies.
  EXPECT_EQ(KdxsVolumeToMb(0.5f), -903);
  EXPECT_EQ(KdxsVolumeToMb(0.00005f), -10000);
  EXPECT_EQ(KdxsVolumeToMb(1.2f), 0);
  EXPECT_EQ(KdxsVolumeToMb(0.0002f), -10000);
  EXPECT_EQ(KdxsVolumeToMb(-0.05f), -10000);

  Bytes in;
  put16(in, 1000);
  put16(in, uint16_t(-3000));
  Bytes out(4);
  // Nine tenths of the left sample goes to both channels: 1000 becomes 900, and the -3000 on the
  // right has no effect.
  KdxsFoldStereo(out.data(), in.data(), 4, 16);
  EXPECT_EQ(int16_t(out[0] | out[1] << 8), 900);
  EXPECT_EQ(int16_t(out[2] | out[3] << 8), 900);
  // 8-bit samples are centred on 128, so scaling must work on the distance from it: plain 128 *
  // 0.9 would give 115.
  uint8_t b8[2] = {128, 0}, o8[2];
  KdxsFoldStereo(o8, b8, 2, 8);
  EXPECT_EQ(o8[0], 128);  // silence stays silence
  EXPECT_EQ(o8[1], 128);
}

}  // namespace
