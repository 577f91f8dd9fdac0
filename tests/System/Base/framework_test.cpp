// The framework on a stub interface and a hand-driven clock: the start order
// (instance lock, window check, cabinet-I/O wait before the window), the
// scene state machine with its fades, the frame pacing, device loss and the
// system ini.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "System/Base/vn_framework.h"
#include "stub_device.h"

namespace {

// Time moves only when code under test sleeps or waits, or when a test changes now directly, so
// long runs finish at once and give the same numbers each run. Starting at 5000 keeps the readings
// away from zero.
class HandClock : public VnClock {
public:
  uint32_t Now() override { return now; }
  // The clock advances before onSleep runs, so the hook sees the time after the sleep. A wait loop
  // that sleeps here never blocks, so a test must make its condition come true, if need be from
  // onSleep.
  void Sleep(uint32_t ms) override {
    now += ms;
    sleeps.push_back(ms);
    if (onSleep) onSleep();
  }
  // The signed difference keeps the comparison right when the 32-bit counter wraps: with now at
  // 0xFFFFFFF0 and a deadline of 5 it is 21, so the clock moves on. A deadline already past leaves
  // the clock alone. Waits are not added to sleeps, which lets tests count Sleep calls by
  // themselves.
  void WaitUntil(uint32_t deadline) override {
    if (static_cast<int32_t>(deadline - now) > 0) now = deadline;
  }
  uint32_t now = 5000;
  std::vector<uint32_t> sleeps;
  std::function<void()> onSleep;
};

// Stands in for the device, input and sound layer: calls are counted or answered with fixed
// values, and tests set the public fields to steer it. It exists only after the framework has
// called NewInterface, so hooks and switches are set after Init.
class StubInterface : public VnInterfaceBaseType {
public:
  void Release() override { released = true; }
  bool Init(int, const char*, const VnKesh2DParamType&) override { return initOk; }
  bool IsReady() override { return true; }
  void Hook() override {}
  void UpdateDevices() override { ++updates; }
  void AnimateSprites() override { ++animations; }
  void ReleaseGroup(int group) override { groups.push_back(group); }
  bool OnWindowMessage(VnWindow*, uint32_t, uintptr_t, intptr_t) override { return false; }
  bool BeginScene() override {
    // The comma expression uses up one planned failure and returns false, so failBegin = 1 makes
    // exactly one frame fail.
    if (failBegin > 0) return --failBegin, false;
    return true;
  }
  bool EndScene() override { return true; }
  bool Present() override {
    // The hook runs inside the frame, before the frame is counted. Tests move the clock here to
    // simulate drawing time.
    if (onPresent) onPresent();
    return ++presents, true;
  }
  void DrawNotice() override { ++notices; }
  void DrawOverlayHook() override {}
  void DrawCoinDisplay() override { ++coinDraws; }
  void DrawStretched(d3d9::Texture*) override {}
  void ResetSoundAndSprites() override {}
  bool RestoreDevice() override { return ++restores, true; }
  bool ToggleScreenMode() override { return true; }
  bool SaveScreenShot() override { return true; }
  d3d9::Device* GetDevice() override { return &device; }
  bool IsInput25Pressed() override { return false; }
  bool IsInput26Repeated() override { return false; }
  bool IsScreenShotRequested() override { return false; }
  bool IsHomeRequested() override { return false; }
  bool IsTestSwitchPressed() override { return testSwitch; }
  bool IsWindowed() override { return false; }

  StubDevice device;
  bool initOk = true, released = false, testSwitch = false;
  int updates = 0, animations = 0, notices = 0, presents = 0, restores = 0, coinDraws = 0, failBegin = 0;
  std::vector<int> groups;
  std::function<void()> onPresent;
};

// Belongs to the TestFramework rather than to a scene, so the records of a deleted scene can still
// be checked.
struct SceneLog {
  std::vector<std::string> calls;
  std::vector<int> afterStates;
  int updates = 0, draws = 0;
};

// Requests `request` on its `after`-th update.
class ScriptScene : public VnSceneBase {
public:
  ScriptScene(int id, VnInterfaceBaseType* itf, SceneLog& log, int after, int request)
      : VnSceneBase(id, itf), log_(log), after_(after), request_(request) {}
  bool Init() override {
    log_.calls.push_back("init " + std::to_string(GetSceneId()));
    return true;
  }
  void Exit() override { log_.calls.push_back("exit " + std::to_string(GetSceneId())); }
  void Update(VnChangeSceneParam<int>& change) override {
    ++log_.updates;
    // -2 is the value TestFramework hands to its base constructor. Each update has to arrive with
    // it, so a request left over from an earlier frame would show up here.
    EXPECT_EQ(-2, change.nextScene);
    // The equality makes the request once only; updates after the after_-th leave the parameter
    // untouched.
    if (++n_ == after_) change.nextScene = request_;
  }
  void Draw() override { ++log_.draws; }
  void AfterUpdate(int state) override {
    log_.afterStates.push_back(state);
    // The base version still has to run; the override only records the state first.
    VnSceneBase::AfterUpdate(state);
  }

private:
  SceneLog& log_;
  int after_, request_, n_ = 0;
};

class TestFramework : public VnFrameworkBase {
public:
  TestFramework() : VnFrameworkBase(-2) {}
  // Release has to run here and not be left to the base destructor: by then log, which a scene's
  // Exit writes to, is destroyed, and calls such as CloseCabinet no longer reach these overrides.
  ~TestFramework() override { Release(); }
  // Scene 0 takes its script from firstAfter and firstRequest, so set them before RunLoop. Scene 1
  // always asks to end on its third update, and other ids get no scene.
  VnSceneBase* CreateScene(int id) override {
    created.push_back(id);
    if (id == 0) return new ScriptScene(0, GetInterface(), log, firstAfter, firstRequest);
    if (id == 1) return new ScriptScene(1, GetInterface(), log, 3, -1);
    return nullptr;
  }
  VnInterfaceBaseType* NewInterface() override { return itf = new StubInterface; }
  bool OpenCabinet() override {
    windowAtAttempt.push_back(GetWindow() != nullptr);
    // With failedOpens = 4, attempts 1 to 4 fail and the fifth succeeds; with 0 the first one
    // does.
    return ++attempts > failedOpens;
  }
  bool CloseCabinet() override { return ++closes, true; }
  void StartProgram(const std::string& path, const std::string& dir) override { started.push_back(path + " in " + dir); }
  using VnFrameworkBase::ReadSystemIni;
  int closes = 0;
  std::vector<std::string> started;

  SceneLog log;
  int firstAfter = 5, firstRequest = -1;
  int failedOpens = 0, attempts = 0;
  std::vector<bool> windowAtAttempt;
  std::vector<int> created;
  StubInterface* itf = nullptr;
};

class FrameworkTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so the template must be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/strivalon-vn-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("STRIVALON_RUNTIME_DIR", dir_.c_str(), 1);
    VnSetClock(&clock_);
    OpMenuLikeParams();
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture, so it is taken out before the
    // fixture is destroyed.
    VnSetClock(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
  }
  void OpMenuLikeParams() {
    param_.instance = this;
    param_.windowTitle = "VnQTestMode";
    param_.windowClassName = "VnQTestModeClass";
    param_.kesh = &kesh_;
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    // Replaces a file of the same name, so a loop can reuse one path. Binary mode writes the line
    // ends as given.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }

  std::string dir_;
  HandClock clock_;
  VnFrameworkParamType param_;
  VnKesh2DParamType kesh_;
};

TEST_F(FrameworkTest, StartWaitsForTheCabinetIOBeforeAnyWindow) {
  TestFramework f;
  // Four refusals give five attempts with a 100 ms sleep after each failure and none after the
  // success.
  f.failedOpens = 4;
  ASSERT_TRUE(f.Init(param_));
  EXPECT_EQ(5, f.attempts);
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false}), f.windowAtAttempt);
  EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 100}), clock_.sleeps);
  ASSERT_NE(nullptr, f.GetWindow());
  EXPECT_EQ(640, f.GetWindow()->ClientWidth());
  EXPECT_EQ(&f, VnFrameworkBase::Current());
  EXPECT_EQ(f.itf, VnFrameworkBase::CurrentInterface());
  // Defaults without a system ini.
  EXPECT_EQ(1, f.itf->credit);
  EXPECT_EQ(1, f.itf->coin);
  EXPECT_EQ(0, f.itf->resolution);
  EXPECT_EQ(1.0f, f.itf->bgmVolume);
  EXPECT_EQ(2, f.itf->soundMode);
  EXPECT_EQ('/', f.itf->exeDirectory.back());
}

TEST_F(FrameworkTest, ASecondCopyWaitsForTheLockAndAWindowOfTheClassStopsTheStart) {
  VnLockFile other("GAME_EXE");
  ASSERT_TRUE(other.TryLock());
  int sleeps = 0;
  clock_.onSleep = [&] {
    // The lock is freed during the third sleep, so the start must try again after it and go on,
    // leaving exactly three sleeps of 100 ms.
    if (++sleeps == 3) other.Unlock();
  };
  {
    TestFramework f;
    ASSERT_TRUE(f.Init(param_));
    EXPECT_EQ((std::vector<uint32_t>{100, 100, 100}), clock_.sleeps);
    // A window of the class exists now: another start fails at once.
    clock_.onSleep = nullptr;
    VnLockFile mine("GAME_EXE");
    f.Release();
    ASSERT_TRUE(mine.TryLock());
    // Must be given up before the next start, which would otherwise wait for it endlessly, as no
    // onSleep hook is left to free it.
    mine.Unlock();
  }
  std::unique_ptr<VnWindow> w = VnWindow::Create(&VnFrameworkBase::WindowProc, "VnQTestModeClass", "x", 640, 480);
  ASSERT_TRUE(w);
  TestFramework g;
  EXPECT_FALSE(g.Init(param_));
  // No attempt at all shows that the window check comes before the cabinet is opened.
  EXPECT_EQ(0, g.attempts);
  // The failed start left the lock free.
  VnLockFile again("GAME_EXE");
  EXPECT_TRUE(again.TryLock());
}

TEST_F(FrameworkTest, ASceneThatAsksForMinusOneFadesOutAndTheLoopEnds) {
  TestFramework f;
  ASSERT_TRUE(f.Init(param_));
  ASSERT_TRUE(f.RunLoop());
  EXPECT_EQ((std::vector<int>{0}), f.created);
  // The last scene has not been left yet when the loop returns; its Exit comes only with Release
  // below.
  EXPECT_EQ((std::vector<std::string>{"init 0"}), f.log.calls);
  // No notice: one notice frame; then the scene is made and fades in (32
  // frames, the first one its creation), runs five updates (the fifth asks
  // for -1 and starts the fade-out), fades out (32 frames) and closes.
  EXPECT_EQ(5, f.log.updates);
  std::vector<int> states = f.log.afterStates;
  ASSERT_EQ(32u + 5 + 32 + 1, states.size());
  EXPECT_EQ(1, states.front());  // created and fading in on the same frame
  int fadeIn = 0, run = 0, fadeOut = 0;
  for (int s : states) fadeIn += s == 1, run += s == 0, fadeOut += s == 2;
  EXPECT_EQ(32, fadeIn);
  EXPECT_EQ(5, run);
  EXPECT_EQ(32, fadeOut);
  EXPECT_EQ(5, states.back());
  // The one extra frame is the notice frame: no scene exists then, so it records no state. Here
  // that is 70 states and 71 frames.
  EXPECT_EQ(f.GetFrameCount(), states.size() + 1);
  EXPECT_EQ(1, f.itf->notices);
  EXPECT_EQ(static_cast<int>(states.size()), f.itf->animations);
  EXPECT_EQ(VnFrameworkBase::Closing, f.GetState());
  EXPECT_TRUE(VnFrameworkBase::WindowClosed());
  f.Release();
  EXPECT_EQ((std::vector<std::string>{"init 0", "exit 0"}), f.log.calls);
}

TEST_F(FrameworkTest, ChangingSceneDeletesTheOldOneAndReleasesItsGroup) {
  TestFramework f;
  f.firstRequest = 1;
  StubInterface* itf = nullptr;
  ASSERT_TRUE(f.Init(param_));
  itf = f.itf;
  ASSERT_TRUE(f.RunLoop());
  EXPECT_EQ((std::vector<int>{0, 1}), f.created);
  // Scene 0 is left before scene 1 is set up. There is no "exit 1" because the last scene stays
  // until Release, and for the same reason only group 0 has been released.
  EXPECT_EQ((std::vector<std::string>{"init 0", "exit 0", "init 1"}), f.log.calls);
  EXPECT_EQ((std::vector<int>{0}), itf->groups);
  EXPECT_EQ(5 + 3, f.log.updates);
}

TEST_F(FrameworkTest, FramesArePacedAtSixtyASecondWithTheFractionCarried) {
  TestFramework f;
  f.firstAfter = 400;
  ASSERT_TRUE(f.Init(param_));
  // Drops the sleeps made during Init so that the count below covers the loop alone.
  clock_.sleeps.clear();
  const uint32_t t0 = clock_.now;
  ASSERT_TRUE(f.RunLoop());
  const uint64_t frames = f.GetFrameCount();
  // Every frame ends with a 1 ms sleep after waiting for its deadline.
  ASSERT_EQ(frames, clock_.sleeps.size());
  const uint32_t span = clock_.now - t0;
  // 16, 17, 17, 16, 17, 17, ...: 300 frames in 5000 ms.
  EXPECT_NEAR(static_cast<double>(frames) * 1000.0 / 60.0, span, 17.0);
  EXPECT_EQ(VnFrameTime(), 16.666666f);
  uint32_t bits;
  float ft = VnFrameTime();
  std::memcpy(&bits, &ft, sizeof bits);
  // This is the float nearest to 1000/60. Comparing the bits pins the exact single-precision
  // value, which pacing with a carried fraction depends on.
  EXPECT_EQ(0x41855555u, bits);
}

TEST_F(FrameworkTest, AFrameThatRunsLateIsMadeUpByTheNext) {
  int n = 0;
  {
    TestFramework f;
    f.firstAfter = 400;
    // A 25 ms frame overruns its slot by about 8 ms, and the following 3 ms frames leave room to
    // win that back. The total must therefore stay within one frame of the ideal 60 a second.
    ASSERT_TRUE(f.Init(param_));
    // Drawing takes 3 ms, every tenth frame 25 ms (more than a frame).
    f.itf->onPresent = [&] { clock_.now += ++n % 10 == 0 ? 25 : 3; };
    const uint32_t t0 = clock_.now;
    ASSERT_TRUE(f.RunLoop());
    EXPECT_NEAR(static_cast<double>(f.GetFrameCount()) * 1000.0 / 60.0, clock_.now - t0, 17.0);
  }
  // Far behind (the clock jumps), the next frame starts afresh instead of rushing.
  TestFramework g;
  g.firstAfter = 60;
  ASSERT_TRUE(g.Init(param_));
  n = 0;
  std::vector<uint32_t> starts;
  g.itf->onPresent = [&] {
    starts.push_back(clock_.now);
    // The jump comes after the 30th start is recorded and is worth 30 frames. Catching up would
    // show as gaps far below 16 ms.
    if (++n == 30) clock_.now += 500;
  };
  ASSERT_TRUE(g.RunLoop());
  // starts[30] is the first entry after the jump, so checking from 31 leaves out the gap that
  // holds the jump itself.
  for (size_t i = 31; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 16u) << i;
}

TEST_F(FrameworkTest, ALostDeviceSkipsAFrameAndIsRestored) {
  TestFramework f;
  ASSERT_TRUE(f.Init(param_));
  // Set after Init, so it is the loop's first BeginScene that fails.
  f.itf->failBegin = 1;
  ASSERT_TRUE(f.RunLoop());
  EXPECT_EQ(1, f.itf->restores);
  EXPECT_FALSE(f.IsDeviceLost());
  // The failed frame and the restoring frame present nothing.
  EXPECT_EQ(static_cast<int>(f.GetFrameCount()) - 2, f.itf->presents);
}

TEST_F(FrameworkTest, TheTestSwitchStartsAFollowUpProgramOnlyWhenOneIsNamed) {
  for (const char* program : {"", "next"}) {
    // 1000 updates are far more than the named-program run should reach, so there the loop has to
    // end through the switch and not through the scene.
    TestFramework f;
    // Without a follow-up program the switch is the scene's business (it ends by itself).
    f.firstAfter = *program ? 1000 : 3;
    param_.followUpProgram = program;
    ASSERT_TRUE(f.Init(param_));
    f.itf->testSwitch = true;
    if (!*program) {
      ASSERT_TRUE(f.RunLoop());
      EXPECT_EQ(3, f.log.updates);
      EXPECT_TRUE(f.started.empty());
      EXPECT_EQ(0, f.closes);
      continue;
    }
    ASSERT_TRUE(f.RunLoop());  // the window closes at once
    const std::string dir = f.itf->exeDirectory;
    // exeDirectory ends in a slash, so the program name is appended directly; the same directory
    // is passed as the working directory.
    EXPECT_EQ((std::vector<std::string>{dir + "next in " + dir}), f.started);
    EXPECT_EQ(1, f.closes);
  }
}

TEST_F(FrameworkTest, SystemIniNeedsAllSevenKeys) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"[CONFIGURATION]\nCREDIT=2\nCOIN=3\nVideoSetting=2\n[SOUND SETTING]\nBGMVolume=50\nSEVolume=25\n"
       "DemoPlaySound=0\nSoundMode=0\n",
       true},
      {"[CONFIGURATION]\nCREDIT=2\nCOIN=3\nVideoSetting=2\n[SOUND SETTING]\nBGMVolume=50\nSEVolume=25\n"
       "DemoPlaySound=0\n",
       false},
      {"[CONFIGURATION]\nCREDIT=-1\nCOIN=3\nVideoSetting=2\n[SOUND SETTING]\nBGMVolume=50\nSEVolume=25\n"
       "DemoPlaySound=0\nSoundMode=1\n",
       false},
  };
  for (const Case& c : cases) {
    TestFramework f;
    param_.systemIniPath = write("system.ini", c.text);
    EXPECT_EQ(c.ok, f.Init(param_)) << c.text;
    // The checks below read what only a successful start sets up.
    if (!c.ok) continue;
    EXPECT_EQ(2, f.itf->credit);
    EXPECT_EQ(3, f.itf->coin);
    EXPECT_EQ(2, f.itf->resolution);
    // Volumes are percentages in the file and fractions in the interface: 50 becomes 0.5 and 25
    // becomes 0.25.
    EXPECT_EQ(0.5f, f.itf->bgmVolume);
    EXPECT_EQ(0.25f, f.itf->seVolume);
    EXPECT_FALSE(f.itf->demoPlaySound);
    // SoundMode=0 in the file arrives as 2, the same value a start without an ini gives.
    EXPECT_EQ(2, f.itf->soundMode);
    EXPECT_EQ(1024, f.GetWindow()->ClientWidth());
    EXPECT_EQ(768, f.GetWindow()->ClientHeight());
  }
}

TEST(FadeTest, StepsAreWholeUnitsOfTheLength) {
  struct Case {
    // The step is 255 divided by the length, rounded down, so a fade can outlast its nominal
    // length. For 30 frames the step is 8: 31 steps reach 248 and the 32nd is capped at 255. For
    // 16 it is 15, and 17 steps give exactly 255.
    int frames, step, steps;
  } cases[] = {{30, 8, 32}, {16, 15, 17}, {1, 255, 1}};
  StubDevice dev;
  for (const Case& c : cases) {
    VnFadeCtrl fade;
    ASSERT_TRUE(fade.Create(&dev, 0, 0));
    fade.Setup(0, 0, 0, c.frames, c.frames);
    EXPECT_EQ(c.step, fade.GetOutStep());
    fade.StartFadeOut();
    // Counting starts at 1 because the call that completes the fade returns false and so is not
    // counted by the loop.
    int n = 1;
    while (fade.Step()) ++n;
    EXPECT_EQ(c.steps, n) << c.frames;
    EXPECT_EQ(255, fade.GetAlpha());
    EXPECT_EQ(VnFadeCtrl::Idle, fade.GetState());
    fade.StartFadeIn();
    n = 1;
    while (fade.Step()) ++n;
    EXPECT_EQ(c.steps, n) << c.frames;
    EXPECT_EQ(0, fade.GetAlpha());
  }
}

TEST(FadeTest, TheOverlayIsDrawnOnlyWhileFadingWithItsAlpha) {
  StubDevice dev;
  VnFadeCtrl fade;
  ASSERT_TRUE(fade.Create(&dev, 0, 0));
  fade.Setup(0, 0, 0, 30, 30);
  fade.Draw();
  EXPECT_EQ(0, dev.draws);
  fade.StartFadeOut();
  fade.Step();
  fade.Step();
  fade.Draw();
  EXPECT_EQ(1, dev.draws);
  // Two steps of 8 from a clear start.
  EXPECT_EQ(16, dev.lastAlpha);
  dev.refuseBuffers = true;
  VnFadeCtrl broken;
  EXPECT_FALSE(broken.Create(&dev, 0, 0));
}

}  // namespace
