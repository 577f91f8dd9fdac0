/*
 * Pins down the text format of the settings file and the binary format of the clear flags file by
 * writing and reading real files in a temporary working directory. The settings tests cover the
 * saved layout, the clamping and repair of loaded values, and which source wins when several
 * supply one: target_config comes before config, and operator settings override volumes and size.
 * The flag tests check the round trip, the byte order and what a short file leaves untouched.
 */
#include "vek/scheduler.h"
#include "game/frame/config/clearflag.h"
#include "game/frame/config/config.h"

#include "arcade/frontend/operator_settings.h"
#include "platform/datadir/datadir.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using strivalon::Config;

namespace {

// Compared as one string, so the order of the lines and the number format matter as well as the
// values. The thread count depends on the machine, and the test sets it to 4 before saving.
const char* const kDefaults =
    "resolution=640x480\n"
    "fullscreen=0\nvsync=1\nexlight=1\nshader=0\nvertex_buffer=0\nsimplebg=0\nnoblur=0\n30fps=0\n"
    "bloom=1.000000\n"
    "scorename=nullpo\n"
    "show_fps=1\nshow_obj=1\nupdate=1\nthread=4\nport=10040\n"
    "bgm=1\nse=1\n"
    "bgm_volume=96\nse_volume=96\n"
    "key0=122\nkey1=120\nkey2=118\nkey3=99\nkey4=97\nkey5=115\nkey6=273\nkey7=274\nkey8=275\nkey9=276\n"
    "pad0=0\npad1=1\npad2=2\npad3=3\npad4=4\npad5=5\npad6=10\n"
    "controller=0\ndaxis1=5\ndaxis2=5\nthreshold1=15000\nthreshold2=15000\nhat=0\n"
    "last_server=127.0.0.1\nlast_port=10040\n";

TEST(Config, SavedDefaultsHaveTheFileLayout) {
  TempWorkDir wd;
  Config c;
  // One worker per processor, clamped like a loaded value.
  const int n = vek::processorCount();
  EXPECT_EQ(c.thread, n < 1 ? 1 : (n > 8 ? 8 : n));
  c.thread = 4;
  ASSERT_TRUE(c.save());
  EXPECT_EQ(readFile("config"), kDefaults);
  // The part file used while saving must not remain after a successful save.
  EXPECT_NE(access("config.part", F_OK), 0);
}

TEST(Config, SaveReportsAnUnwritableFile) {
  TempWorkDir wd;
  ASSERT_EQ(mkdir("config", 0755), 0);  // a directory in the file's place
  Config c;
  EXPECT_FALSE(c.save());
}

// One input file and a predicate on the Config after load(). The fields start at their defaults,
// except thread, which the loop sets to 5.
struct LoadCase {
  const char* name;
  std::string file;
  std::function<bool(const Config&)> check;
};

TEST(Config, LoadCases) {
  const LoadCase cases[] = {
      {"thread 0 gives 1", "thread=0\n", [](const Config& c) { return c.thread == 1; }},
      {"thread 32 gives 8", "thread=32\n", [](const Config& c) { return c.thread == 8; }},
      {"single-number resolution changes nothing", "resolution=1024\n",
       [](const Config& c) { return c.width == 640 && c.height == 480; }},
      {"score name cut to 12, commas to full stops", "scorename=ab,cd,efghijklmnop\n",
       [](const Config& c) { return c.scoreName == "ab.cd.efghij"; }},
      {"score name cut at a character", "scorename=abcdefghij\xE3\x81\x82xyz\n",
       [](const Config& c) { return c.scoreName == "abcdefghij"; }},
      {"CR not kept in texts", "scorename=bob\r\nlast_server=10.0.0.1\r\n",
       [](const Config& c) { return c.scoreName == "bob" && c.lastServer == "10.0.0.1"; }},
      {"volume switches are inverted", "bgm=0\nse=1\n", [](const Config& c) { return c.bgmOff && !c.seOff; }},
      {"any non-zero number is on", "fullscreen=5\nvsync=0\nhat=-1\n",
       [](const Config& c) { return c.fullscreen && !c.vsync && c.hat; }},
      {"ports keep the low 16 bits", "port=65537\nlast_port=70000\n",
       [](const Config& c) { return c.port == 1 && c.lastPort == 70000 - 65536; }},
      {"unreadable numbers leave the field", "threshold1=abc\nbloom=x\nkey3=\n",
       [](const Config& c) { return c.threshold1 == 15000 && c.bloom == 1.0f && c.keys[3] == 99; }},
      {"keys and pads", "key9=100\npad6=3\nbloom=0.5\n30fps=1\n",
       [](const Config& c) { return c.keys[9] == 100 && c.pads[6] == 3 && c.bloom == 0.5f && c.fps30; }},
      {"an over-long line is cut, its rest is not a line", "scorename=" + std::string(300, 'x') + "thread=2\n",
       [](const Config& c) { return c.scoreName == std::string(12, 'x') && c.thread == 5; }},
      {"unknown lines are ignored", "what=1\nse_volumes=3\n", [](const Config& c) { return c.seVolume == 96; }},
  };
  for (const LoadCase& lc : cases) {
    TempWorkDir wd;
    writeFile("config", lc.file);
    Config c;
    // A value no case loads, so a thread count still at 5 proves that no thread line was taken.
    // The over-long line case relies on it.
    c.thread = 5;
    c.load();
    EXPECT_TRUE(lc.check(c)) << lc.name;
    EXPECT_FALSE(strivalon::isArcadeTarget());
  }
}

TEST(Config, TargetConfigTakesPrecedenceButSaveWritesConfig) {
  TempWorkDir wd;
  writeFile("config", "scorename=home\n");
  writeFile("target_config", "scorename=cabinet\n");
  Config c;
  c.load();
  EXPECT_EQ(c.scoreName, "cabinet");
  EXPECT_TRUE(strivalon::isArcadeTarget());
  ASSERT_TRUE(c.save());
  // Saving writes the loaded name to config and leaves target_config as it was.
  EXPECT_EQ(readFile("target_config"), "scorename=cabinet\n");
  EXPECT_NE(readFile("config").find("scorename=cabinet\n"), std::string::npos);

  std::remove("target_config");
  // The arcade state is decided again at each load, so it ends once the file is gone.
  c.load();
  EXPECT_FALSE(strivalon::isArcadeTarget());
}

// A name ending in CRs (a line "scorename=x\r\r\0") is saved as it reads back,
// so saving again keeps the file (it lost one CR a save).
TEST(Config, SavedTextValuesReadBackAsSaved) {
  TempWorkDir wd;
  // The length is given because the text holds a NUL: 17 bytes for the first line and 19 for the
  // second make 36.
  writeFile("config", std::string("scorename=ab\r\r\0x\nlast_server=host\r\r\n", 36));
  Config c;
  c.load();
  // The NUL ends the text, so the two CRs before it do not stand at the end of the line and are
  // kept. The server name has its CRs right before the newline and loses them on loading.
  EXPECT_EQ(c.scoreName, "ab\r\r");
  c.thread = 4;  // the default is the processor count
  ASSERT_TRUE(c.save());
  const std::string first = readFile("config");
  Config d;
  d.load();
  EXPECT_EQ(d.scoreName, "ab");
  EXPECT_EQ(d.lastServer, "host");
  ASSERT_TRUE(d.save());
  // The second save starts from "ab" without CRs, so equal files mean that the first save had
  // already left them out.
  EXPECT_EQ(readFile("config"), first);
}

TEST(Config, NoFileKeepsDefaultsWithoutOverrides) {
  TempWorkDir wd;
  Config c;
  c.width = 1024;  // stands for a value set before the load
  c.load();
  EXPECT_EQ(c.width, 1024);
  EXPECT_EQ(c.bgmVolume, 96);
}

TEST(Config, OperatorSettingsOverrideVolumesAndSize) {
  TempWorkDir wd;
  platform::setDataDir(wd.path() + "/data");
  // Percentages map to a volume of 0 to 127, rounded down: 50 gives 63.5 and so 63, 1 gives 1.27
  // and so 1. Video setting 7 has no size of its own and gives 640x480.
  struct Case {
    int percent;
    int volume;
    int video;
    int width, height;
  } cases[] = {
      {100, 127, 0, 640, 480}, {50, 63, 1, 800, 600}, {0, 0, 2, 1280, 720}, {1, 1, 7, 640, 480},
  };
  for (const Case& k : cases) {
    // A reference to the shared settings, so the values set here are the ones load() applies over
    // the file.
    OperatorSettings& op = LoadOperatorSettings();
    op.bgmVolume = k.percent;
    op.seVolume = k.percent;
    op.videoSetting = k.video;
    writeFile("config", "bgm_volume=10\nse_volume=20\nresolution=1024x768\n");
    Config c;
    c.load();
    EXPECT_EQ(c.bgmVolume, k.volume) << k.percent;
    EXPECT_EQ(c.seVolume, k.volume) << k.percent;
    EXPECT_EQ(c.width, k.width) << k.video;
    EXPECT_EQ(c.height, k.height) << k.video;
  }
  // The data directory is process-wide and would otherwise point into a removed directory.
  platform::setDataDir("");
}

TEST(ClearFlag, RoundTripsThroughTheFlagFile) {
  TempWorkDir wd;
  strivalon::ClearFlag a;
  const uint32_t values[5] = {0x1, 0x3F, 0, 0xDEADBEEF, 0x80000000};
  for (int m = 0; m < 5; ++m) *a.getFlag(m) = values[m];
  // Modes run from 0 to 4; an index on either side gives null.
  EXPECT_EQ(a.getFlag(5), nullptr);
  EXPECT_EQ(a.getFlag(-1), nullptr);
  ASSERT_TRUE(a.save());

  // Five little-endian words in mode order, 20 bytes.
  gzFile gz = gzopen("flag", "rb");
  ASSERT_NE(gz, nullptr);
  unsigned char raw[32];
  EXPECT_EQ(gzread(gz, raw, sizeof raw), 20);
  gzclose(gz);
  // Byte 4 is the low byte of word 1. Word 3 starts at byte 12, so 0xDEADBEEF puts 0xEF there and
  // 0xDE at byte 15.
  EXPECT_EQ(raw[4], 0x3F);
  EXPECT_EQ(raw[12], 0xEF);
  EXPECT_EQ(raw[15], 0xDE);

  strivalon::ClearFlag b;
  b.load();
  for (int m = 0; m < 5; ++m) EXPECT_EQ(*b.getFlag(m), values[m]) << m;
}

TEST(ClearFlag, ShortOrMissingFileKeepsWhatItCannotSupply) {
  TempWorkDir wd;
  strivalon::ClearFlag f;
  *f.getFlag(0) = 9;
  f.load();  // missing
  EXPECT_EQ(*f.getFlag(0), 9u);

  gzFile gz = gzopen("flag", "wb");
  const unsigned char six[6] = {7, 0, 0, 0, 1, 2};  // one word and a half
  gzwrite(gz, six, sizeof six);
  gzclose(gz);
  *f.getFlag(1) = 5;
  // The file holds word 0 in full but two bytes of word 1, so flag 0 becomes 7 and flag 1 keeps
  // its 5 instead of taking half a value.
  f.load();
  EXPECT_EQ(*f.getFlag(0), 7u);
  EXPECT_EQ(*f.getFlag(1), 5u);
}

}  // namespace
