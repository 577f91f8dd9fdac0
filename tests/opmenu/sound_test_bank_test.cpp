// The sound-test banks: the built bank gives the test music and effect by
// entry index; a bank that cannot be loaded says so and plays nothing; the
// shipped [System] values name the built bank.
#include "opmenu/sound_test_bank.h"

#include "opmenu/menu_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/ini/ini.h"
#include "kesh/sound/memory.h"
#include "kesh/sound/stream.h"
#include "tools/kbnpack/encode.h"
#include "tools/scoresynth/score.h"

namespace {

// Loads banks through SoundTestBank into a KdxSoundMemory and a KdxSoundStream, then looks up
// "SE_TEST01" in the first and "BGM_TEST01" in the second to see what arrived. The fixture creates
// both sound objects, joins them with the built bank's directory in one SoundTestTarget, and gives
// each test a temporary directory for banks it writes itself. The address of this int is all that
// the two Create calls get as a window.
int window;

std::vector<uint8_t> tone(int rate, int channels, double seconds) {
  std::vector<int16_t> s(size_t(seconds * rate) * channels);
  // The integer division gives all channels of one frame the same value: in stereo, samples 6 and
  // 7 both use step 3.
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(double(i / channels) * 0.05));
  return scoresynth::waveFile(s, rate, channels);
}

class SoundTestBankTest : public ::testing::Test {
protected:
  // Set before the first SetUp opens a device, so OpenAL Soft picks its null output and the tests
  // need no sound card.
  static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }
  void SetUp() override {
    ASSERT_TRUE(memory_.Create(&window));
    ASSERT_TRUE(stream_.Create(&window));
    target_.memory = &memory_;
    target_.stream = &stream_;
    // The slash has to be part of the directory, because bank names are appended to it as they
    // are.
    target_.directory = SOUNDTEST_DIR "/";
    // An array, not a pointer to a literal: mkdtemp writes the chosen name over the X's.
    char tmpl[] = "/tmp/strivalon-soundbank-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  // An entry's position in the list is the index it is loaded by. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  std::string write(const std::string& name, const std::vector<keshtool::Bytes>& entries) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(keshtool::writeFile(path, keshtool::buildBank(entries)));
    return path;
  }

  KdxSoundMemory memory_{44100, 16};
  KdxSoundStream stream_{44100, 16, 2};
  SoundTestTarget target_;
  std::string dir_;
};

TEST_F(SoundTestBankTest, TheShippedSettingsNameTheBuiltBanksEntries) {
  const std::string ini = SOUNDTEST_DIR "/testMode.ini";
  SoundTestValue bgm, se;
  std::string value = platform::getPrivateProfileString("System", "BgmTest", "", ini);
  ASSERT_TRUE(ConvertSoundTestKey(value, bgm)) << value;
  value = platform::getPrivateProfileString("System", "SETest", "", ini);
  ASSERT_TRUE(ConvertSoundTestKey(value, se)) << value;

  SoundTestBank music, effect;
  ASSERT_TRUE(music.Load(target_, SoundTestBank::Bgm, bgm.file.c_str(), bgm.index));
  ASSERT_TRUE(effect.Load(target_, SoundTestBank::Se, se.file.c_str(), se.index));
  EXPECT_TRUE(music.Error().empty());
  const KdxsWaveStream* s = stream_.Find("BGM_TEST01");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(44100u, s->info().format.samplesPerSec);
  EXPECT_EQ(2, s->info().format.channels);
  EXPECT_EQ(16, s->info().format.bitsPerSample);
  // One second is 44100 frames of 2 channels at 2 bytes, 176400 bytes.
  EXPECT_GT(s->info().dataSize, 44100u * 4);  // longer than a second
  ASSERT_NE(nullptr, memory_.Find("SE_TEST01"));
  // A second load of the same names keeps what is there.
  EXPECT_TRUE(music.Load(target_, SoundTestBank::Bgm, bgm.file.c_str(), bgm.index));
  EXPECT_TRUE(effect.Load(target_, SoundTestBank::Se, se.file.c_str(), se.index));
}

TEST_F(SoundTestBankTest, ABankThatCannotBeLoadedSaysSoAndPlaysNothing) {
  // Entry 0 is a proper wave file and entry 1 is only 64 letters, so loading index 1 fails on the
  // entry and not on the bank.
  const std::string text = write("text.kbn", {tone(44100, 1, 0.1), keshtool::Bytes(64, 'x')});
  const std::string good = write("good.kbn", {tone(44100, 2, 1.2), tone(44100, 1, 0.2)});
  // The good bank has entries 0 and 1, so 2 and 5 are just past the end and -1 is before it;
  // 2000000000 would overflow 32 bits if multiplied by an entry size of 4. The slash after a plain
  // file's name makes it impossible to open.
  struct Case {
    int kind;
    std::string file;
    int index;
    const char* message;
  } cases[] = {
      {SoundTestBank::Se, dir_ + "/missing.kbn", 0, "ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA"},
      {SoundTestBank::Se, text, 1, "ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA"},
      {SoundTestBank::Se, good, 2, "ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA"},
      {SoundTestBank::Bgm, dir_ + "/missing.kbn", 0, "ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA"},
      {SoundTestBank::Bgm, text, 1, "ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA"},
      {SoundTestBank::Bgm, good, 5, "ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA"},
      {SoundTestBank::Se, good, -1, "ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA"},
      {SoundTestBank::Bgm, good, 2000000000, "ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA"},
      {SoundTestBank::Bgm, text + "/", 0, "ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA"},
  };
  for (const Case& c : cases) {
    SoundTestBank bank;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bank.Load(target_, c.kind, c.file.c_str(), c.index)) << c.file << " " << c.index;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(c.message)) << err;
    EXPECT_FALSE(bank.IsLoaded());
    // The log line has a prefix that Error() leaves out: cutting after the first space turns
    // "ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA" into "ERROR:FAILED LOAD SE DATA".
    EXPECT_EQ(std::string(c.message).substr(std::string(c.message).find(' ') + 1), bank.Error());
    bank.Play();
    bank.Stop();
  }
  // Checked after all the cases, so a failed load that still registered its name is caught here.
  EXPECT_EQ(nullptr, memory_.Find("SE_TEST01"));
  EXPECT_EQ(nullptr, stream_.Find("BGM_TEST01"));
  // The good bank's entries load by index, by an absolute name.
  SoundTestBank bgm, se;
  EXPECT_TRUE(bgm.Load(target_, SoundTestBank::Bgm, good.c_str(), 0));
  EXPECT_TRUE(se.Load(target_, SoundTestBank::Se, good.c_str(), 1));
}

TEST_F(SoundTestBankTest, BankNamesAreRelativeToTheProgramsDirectory) {
  EXPECT_EQ("/opt/menu/soundtest.kbn", SoundTestBankPath("/opt/menu/", "soundtest.kbn"));
  EXPECT_EQ("/opt/menu/sub/a.kbn", SoundTestBankPath("/opt/menu/", "sub/a.kbn"));
  EXPECT_EQ("/data/a.kbn", SoundTestBankPath("/opt/menu/", "/data/a.kbn"));
  // An empty name stays empty and does not turn into the directory itself.
  EXPECT_EQ("", SoundTestBankPath("/opt/menu/", ""));
  // With the working directory elsewhere the bank is still found.
  char cwd[4096];
  // The working directory belongs to the whole process, so it is kept here and restored before
  // TearDown removes dir_ and other tests run.
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ASSERT_EQ(0, chdir(dir_.c_str()));
  SoundTestBank se;
  EXPECT_TRUE(se.Load(target_, SoundTestBank::Se, "soundtest.kbn", 1));
  ASSERT_EQ(0, chdir(cwd));
}

}  // namespace
