// The test-mode scene on the real device with the desktop cabinet and the
// service simulator, operated by switch presses: the top menu's layout, the
// save question and the settings file with its upload, the data clears, the
// network and card pages.
#include <SDL/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "System/Base/vn_framework.h"
#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/desktop_cabinet.h"
#include "arcade/io/orb_io.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "opmenu/sc_testmode.h"
#include "platform/datadir/datadir.h"
#include "sim/jvssim/jvs_sim.h"
#include "sim/svcsim/simulator.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace {

using testsupport::readFile;
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

constexpr int kBase[2] = {640, 480};

// Time that moves only when slept on or set.
struct HandClock : VnClock {
  uint32_t now = 5000;
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  void WaitUntil(uint32_t d) override {
    if (static_cast<int32_t>(d - now) > 0) now = d;
  }
};

// Entries of the top menu.
enum { kMonitor, kSwitch, kSound, kGame, kConfig, kInput, kClear, kNetwork, kCard };

class TestModeGLTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    char tmpl[] = "/tmp/strivalon-testmode-XXXXXX";
    dir_ = mkdtemp(tmpl);
    data_ = dir_ + "/data";
    mkdir(data_.c_str(), 0755);
    setenv("STRIVALON_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("STRIVALON_SERVICE_SOCKET", (dir_ + "/orbsys_games").c_str(), 1);
    platform::setDataDir(data_);
    unsetenv("STRIVALON_ZELBAIO");
    unsetenv("STRIVALON_COM2");
    unsetenv("STRIVALON_CABINET");
    // Opened once for the program, kept as the menu keeps it.
    static const bool opened = GetCabinetIOLink().Open(true);
    ASSERT_TRUE(opened);
    window_ = VnWindow::Create(&VnFrameworkBase::WindowProc, "VnTmTestClass", "VnTmTest", 640, 480);
    ASSERT_TRUE(window_);
    itf_.reset(new VnInterfaceKesh2DType);
    itf_->window = window_.get();
    itf_->baseSize = kBase;
    VnKesh2DParamType kesh;
    OpMenuFillParams(param_, kesh);
    ASSERT_TRUE(itf_->Init(0, nullptr, kesh));
    testsupport::waitFor([] { return GetCabinetIOLink().io->GetStatus() == 1; }, [] {
      GetCabinetIOLink().Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_EQ(1, GetCabinetIOLink().io->GetStatus());
  }
  void TearDown() override {
    VnSetClock(nullptr);
    scene_.reset();
    OrbsysMessageManager::DeleteInstance();
    OrbsysMessageManager::SetLinkSettings(OrbsysLinkSettings());
    if (sim_) sim_->Stop();
    sim_.reset();
    itf_.reset();
    window_.reset();
    platform::setDataDir("");
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The service as the program starts it; with the simulator up, certified.
  void startService(bool withSimulator) {
    if (withSimulator) {
      svcsim::Options o;
      o.socketPath = dir_ + "/orbsys_games";
      o.log = [](const std::string&) {};
      sim_.reset(new svcsim::Simulator(o));
      ASSERT_EQ(0, sim_->Start());
    }
    OrbsysLinkSettings link;
    link.operatorMenu = true;
    OrbsysMessageManager::SetLinkSettings(link);
    OrbsysMessageManager* m = OrbsysMessageManager::GetInstance();
    ASSERT_NE(nullptr, m);
    OrbsysMessageManager::PostInit();
    m->PostStatusRequests();
    if (!withSimulator) return;
    testsupport::waitFor([m] { return m->GetState() == 2 && m->IsQueueEmpty(); });
    ASSERT_EQ(2, m->GetState());
    ASSERT_TRUE(m->IsQueueEmpty());
  }

  void startScene() {
    scene_.reset(new SC_TestMode(0, itf_.get()));
    scene_->descriptionPath = STRIVALON_SOURCE_DIR "/opmenu/testMode.ini";
    ASSERT_TRUE(scene_->Init());
    ASSERT_TRUE(scene_->StartError().empty()) << scene_->StartError();
    scene_->Text().record = &calls_;
    frame();
  }

  // One frame of the framework: devices, the scene's update and its drawing.
  void frame() {
    itf_->UpdateDevices();
    VnChangeSceneParam<int> change(-2, &fade_);
    scene_->Update(change);
    if (change.nextScene != -2) next_ = change.nextScene;
    calls_.clear();
    ASSERT_TRUE(itf_->BeginScene());
    itf_->GetDevice()->Clear(d3d9::ClearTarget | d3d9::ClearZBuffer, 0xFF000000, 1.0f, 0);
    scene_->Draw();
    ASSERT_TRUE(itf_->EndScene());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A switch pressed and let go (the cabinet's words come a frame late).
  void press(int sym, int times = 1) {
    for (int i = 0; i < times; ++i) {
      DesktopCabinet::Instance()->FeedKey(sym, true);
      frames(3);
      DesktopCabinet::Instance()->FeedKey(sym, false);
      frames(3);
    }
  }
  void down(int n = 1) { press(SDLK_DOWN, n); }
  void up(int n = 1) { press(SDLK_UP, n); }
  void right(int n = 1) { press(SDLK_RIGHT, n); }
  void button1() { press(SDLK_z); }
  // From the top menu to the page of entry `index`.
  void openTopEntry(int index) {
    ASSERT_EQ("TopMenu", page());
    cursorTo(static_cast<MenuBase*>(scene_->Pages().front()), index);
    button1();
  }
  // Steps the cursor of a page down to an entry; a lost switch fails the test
  // instead of stepping for ever.
  void cursorTo(MenuBase* m, int index) {
    for (size_t i = 0; i <= m->entries.size() && m->cursor != index; ++i) down();
    ASSERT_EQ(index, m->cursor);
  }
  int topCursor() { return static_cast<MenuBase*>(scene_->Pages().front())->cursor; }
  std::string page() { return scene_->CurrentPage() ? scene_->CurrentPage()->GetName() : ""; }
  // The text drawn at (x, y) on the last frame, or "".
  const MenuTextCall* at(int x, int y) {
    for (const MenuTextCall& c : calls_)
      if (c.x == x && c.y == y) return &c;
    return nullptr;
  }
  const MenuTextCall* drawn(const std::string& text) {
    for (const MenuTextCall& c : calls_)
      if (c.text == text) return &c;
    return nullptr;
  }
  bool anyTextContains(const std::string& s) {
    for (const MenuTextCall& c : calls_)
      if (c.text.find(s) != std::string::npos) return true;
    return false;
  }
  // Back buffer, top-down B,G,R,A.
  std::vector<uint8_t> readBack() {
    d3d9::Surface* s = nullptr;
    EXPECT_EQ(itf_->GetDevice()->GetBackBuffer(&s), d3d9::Result::Ok);
    if (!s) return std::vector<uint8_t>(640 * 480 * 4);
    d3d9::LockedRect lr;
    s->LockRect(lr, d3d9::LockReadOnly);
    std::vector<uint8_t> px(static_cast<uint8_t*>(lr.bits), static_cast<uint8_t*>(lr.bits) + 640 * 480 * 4);
    s->UnlockRect();
    s->Release();
    return px;
  }
  // Pixels of colour 0xRRGGBB in the rectangle, at half its brightness or
  // more (smoothed glyph edges are the colour scaled).
  static int count(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, uint32_t rgb) {
    const int t[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &px[(size_t(y) * 640 + x) * 4];
        const int c[3] = {p[2], p[1], p[0]};
        const double k = double(c[0]) / t[0];
        bool ok = k >= 0.5;
        for (int i = 0; i < 3; ++i) ok = ok && std::abs(c[i] - k * t[i]) <= 3.0;
        n += ok;
      }
    return n;
  }
  // Walks to the EXIT of the top menu and leaves it.
  void leaveTopMenu() {
    ASSERT_EQ("TopMenu", page());
    auto* m = static_cast<MenuBase*>(scene_->Pages().front());
    cursorTo(m, static_cast<int>(m->entries.size()) - 1);
    button1();
  }
  // Leaves the current sub-page through its EXIT entry.
  void leavePage() {
    auto* m = static_cast<MenuBase*>(scene_->CurrentPage());
    cursorTo(m, static_cast<int>(m->entries.size()) - 1);
    button1();
  }
  // Difficulty one step up, out of the top menu, YES to the save question.
  void saveADifficultyChange() {
    openTopEntry(kGame);
    right();
    leavePage();
    leaveTopMenu();
    ASSERT_EQ("YesNo", page());
    button1();
  }
  std::vector<uint8_t> uploads() {
    std::vector<uint8_t> p;
    for (const svcsim::Frame& f : sim_->Frames())
      if (f.code == LCOMMAND_UPLOAD_CONFIG_REQUEST) p = f.payload;
    return p;
  }

  std::string dir_, data_;
  std::unique_ptr<VnWindow> window_;
  std::unique_ptr<VnInterfaceKesh2DType> itf_;
  VnFrameworkParamType param_;
  std::unique_ptr<svcsim::Simulator> sim_;
  std::unique_ptr<SC_TestMode> scene_;
  VnFadeCtrl fade_;
  std::vector<MenuTextCall> calls_;
  int next_ = -2;
};

TEST_F(TestModeGLTest, TopMenuLayoutAndLeavingWithoutChanges) {
  startService(true);
  startScene();
  ASSERT_EQ("TopMenu", page());
  ASSERT_NE(nullptr, at(48, 32));
  EXPECT_EQ("STRIVALON", at(48, 32)->text);
  ASSERT_NE(nullptr, at(72, 416));
  EXPECT_EQ("VERSION ", at(72, 416)->text);
  EXPECT_TRUE(drawn("0.10") && drawn("0.10")->y == 416);
  EXPECT_TRUE(drawn("JPN") && drawn("JPN")->y == 416);
  const MenuTextCall* d = drawn("2026/12/19");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(drawn("JPN")->x + 8 < d->x, true);
  const MenuTextCall* star = at(56, 96);
  ASSERT_NE(nullptr, star);
  EXPECT_EQ("*", star->text);
  EXPECT_EQ(kMenuSelected, star->color);
  ASSERT_NE(nullptr, at(64, 96));
  EXPECT_EQ("MONITOR TEST", at(64, 96)->text);
  EXPECT_EQ(kMenuSelected, at(64, 96)->color);
  ASSERT_NE(nullptr, at(64, 112));
  EXPECT_EQ("SWITCH TEST", at(64, 112)->text);
  EXPECT_EQ(kMenuWhite, at(64, 112)->color);
  // Nine pages and EXIT: the tenth entry starts the second column.
  ASSERT_NE(nullptr, at(320, 96));
  EXPECT_EQ("EXIT", at(320, 96)->text);

  // On the screen: the program name in white, the cursor in 0x8080FF (red 255, green and blue 128).
  std::vector<uint8_t> px = readBack();
  EXPECT_GT(count(px, 48, 32, 160, 50, 0xFFFFFF), 20);
  EXPECT_GT(count(px, 48, 96, 64, 112, 0xFF8080), 3);
  EXPECT_GT(count(px, 64, 96, 200, 112, 0xFF8080), 20);
  EXPECT_EQ(0, count(px, 64, 112, 200, 128, 0xFF8080));
  EXPECT_GT(count(px, 72, 416, 160, 432, 0xFFFFFF), 20);

  down();
  EXPECT_EQ(1, topCursor());
  EXPECT_EQ(kMenuSelected, at(64, 112)->color);
  // The test switch does nothing on menu pages.
  press(SDLK_F2);
  EXPECT_EQ("TopMenu", page());
  EXPECT_EQ(-2, next_);

  leaveTopMenu();
  EXPECT_EQ(-1, next_);  // no change: no question
  EXPECT_FALSE(scene_->SaveAsked());
  scene_->Exit();
  EXPECT_EQ(0, scene_->written);
  EXPECT_FALSE(exists(data_ + "/game0000.ini"));
}

TEST_F(TestModeGLTest, TextsAreDrawnIntoTheTextureOnlyWhenTheyChange) {
  startService(true);
  startScene();
  const MenuText& text = scene_->Text();
  const int first = text.DrawnFrames();
  EXPECT_GE(first, 1);
  frames(60);
  EXPECT_EQ(first, text.DrawnFrames());  // idle: nothing drawn again
  // the texts are still on the screen, from the texture as it was
  std::vector<uint8_t> px = readBack();
  EXPECT_GT(count(px, 48, 32, 160, 50, 0xFFFFFF), 20);
  EXPECT_GT(count(px, 64, 96, 200, 112, 0xFF8080), 20);
  down();  // the cursor moves: drawn once more, then kept
  EXPECT_EQ(first + 1, text.DrawnFrames());
  frames(30);
  EXPECT_EQ(first + 1, text.DrawnFrames());
  px = readBack();
  EXPECT_EQ(0, count(px, 64, 96, 200, 112, 0xFF8080));
  EXPECT_GT(count(px, 64, 112, 200, 128, 0xFF8080), 20);
}

TEST_F(TestModeGLTest, JapanesePagesShowTheirTextWhole) {
  // Screenshots kept as build/opmenu-shots/<page>/ScreenShot/SS_*.bmp.
  auto keep = [&](const std::string& name) {
    std::string dir = std::string(STRIVALON_BINARY_DIR) + "/opmenu-shots/";
    mkdir(dir.c_str(), 0777);
    dir += name + "/";
    mkdir(dir.c_str(), 0777);
    std::system(("rm -rf '" + dir + "ScreenShot'").c_str());
    EXPECT_TRUE(itf_->GetGraphics()->SaveScreenShot(dir.c_str()));
  };
  // The screen shows the text texture's picture, texel for pixel, where the page's texts are.
  auto onScreen = [&](int y0, int y1) {
    const std::vector<uint8_t> px = readBack();
    const uint32_t* bits = scene_->Text().Texture()->GetBits();
    int mismatches = 0, lit = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t* p = &px[(size_t(y) * 640 + x) * 4];
        const uint32_t screen = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        const uint32_t t = bits[size_t(y) * 1024 + x];
        mismatches += screen != (t >> 24 == 255 ? t & 0xFFFFFF : 0u);
        lit += screen != 0;
      }
    EXPECT_EQ(0, mismatches);
    return lit;
  };
  startService(true);
  startScene();
  openTopEntry(kNetwork);
  frames(2);
  ASSERT_TRUE(drawn("[認証完了]"));
  EXPECT_GT(onScreen(96, 232), 200);
  keep("network");
  leavePage();
  openTopEntry(kConfig);
  ASSERT_TRUE(drawn("Orbitanet標準設定"));  // the credit setting's default
  EXPECT_GT(onScreen(96, 128), 100);
  keep("configuration");
  right();  // a change, so that leaving asks
  leavePage();
  leaveTopMenu();
  ASSERT_EQ("YesNo", page());
  EXPECT_GT(onScreen(192, 272), 300);
  keep("question");
}

TEST_F(TestModeGLTest, YesToTheSaveQuestionWritesAndUploadsTheSettings) {
  startService(true);
  startScene();
  openTopEntry(kGame);
  ASSERT_EQ("GAME SETTING", page());
  ASSERT_NE(nullptr, drawn("NORMAL"));
  EXPECT_EQ(320, drawn("NORMAL")->x);
  right();
  ASSERT_NE(nullptr, drawn("HEAVY"));
  leavePage();
  ASSERT_EQ("TopMenu", page());
  openTopEntry(kConfig);
  ASSERT_EQ("CONFIGURATION", page());
  EXPECT_NE(nullptr, drawn("Orbitanet標準設定"));
  right(3);  // 10 -> 0 -> 1 -> 2
  ASSERT_NE(nullptr, drawn("2Coin(s) 1Credit(s)"));
  EXPECT_EQ(320, drawn("2Coin(s) 1Credit(s)")->x);
  EXPECT_NE(nullptr, drawn("SAME AS CREDIT"));
  leavePage();
  leaveTopMenu();
  // The question, YES preset.
  EXPECT_EQ(-2, next_);
  ASSERT_EQ("YesNo", page());
  ASSERT_NE(nullptr, at(128, 192));
  EXPECT_EQ("設定が変更されています。保存して終了しますか？", at(128, 192)->text);
  ASSERT_NE(nullptr, at(288, 224));
  EXPECT_EQ("*YES", at(288, 224)->text);
  EXPECT_EQ(kMenuSelected, at(288, 224)->color);
  EXPECT_EQ(" NO", at(288, 256)->text);
  EXPECT_EQ(kMenuWhite, at(288, 256)->color);
  button1();
  EXPECT_EQ(-1, next_);
  EXPECT_TRUE(scene_->SaveChosen());
  scene_->Exit();
  EXPECT_EQ(1, scene_->written);
  EXPECT_TRUE(scene_->uploaded);

  const std::string file = readFile(data_ + "/game0000.ini");
  EXPECT_NE(std::string::npos, file.find("[GAME SETTING]\r\nDifficulty=2\r\n")) << file;
  EXPECT_NE(std::string::npos, file.find("[CONFIGURATION]\r\nCREDIT=1\r\nCOIN=2\r\nCONTINUE=0\r\n")) << file;
  // The service got the same bytes as data kind 0.
  std::vector<uint8_t> p = uploads();
  ASSERT_EQ(file.size() + 8, p.size());
  uint32_t kind, length;
  std::memcpy(&kind, p.data(), 4);
  std::memcpy(&length, p.data() + 4, 4);
  EXPECT_EQ(0u, kind);
  EXPECT_EQ(file.size(), length);
  EXPECT_EQ(file, std::string(p.begin() + 8, p.end()));
}

TEST_F(TestModeGLTest, NoToTheSaveQuestionLeavesTheFileAsItWas) {
  const std::string before = "; the operator's file\n[GAME SETTING]\nDifficulty=0\n[CONFIGURATION]\nCREDIT=1\nCOIN=3\n";
  std::ofstream(data_ + "/game0000.ini", std::ios::binary) << before;
  startService(true);
  startScene();
  openTopEntry(kGame);
  ASSERT_NE(nullptr, drawn("LIGHT"));  // the file's value
  right();
  leavePage();
  // A changed value changed back is no change.
  openTopEntry(kGame);
  press(SDLK_LEFT);
  ASSERT_NE(nullptr, drawn("LIGHT"));
  leavePage();
  openTopEntry(kConfig);
  EXPECT_NE(nullptr, drawn("3Coin(s) 1Credit(s)"));
  right();
  leavePage();
  leaveTopMenu();
  ASSERT_EQ("YesNo", page());
  down();
  EXPECT_EQ("*NO", at(288, 256)->text);
  button1();
  EXPECT_EQ(-1, next_);
  EXPECT_FALSE(scene_->SaveChosen());
  scene_->Exit();
  EXPECT_EQ(0, scene_->written);
  EXPECT_EQ(before, readFile(data_ + "/game0000.ini"));
  EXPECT_TRUE(uploads().empty());
}

TEST_F(TestModeGLTest, SavingWithoutCertificationWritesWithoutWaiting) {
  startService(false);
  startScene();
  saveADifficultyChange();
  EXPECT_EQ(-1, next_);
  scene_->uploadWaitMs = 600000;  // would hang the test if it waited
  scene_->Exit();
  EXPECT_EQ(1, scene_->written);
  EXPECT_FALSE(scene_->uploaded);
  EXPECT_NE(std::string::npos, readFile(data_ + "/game0000.ini").find("Difficulty=2"));
}

// The service takes the upload and never answers: the way out still ends,
// after the bound of the wait.
TEST_F(TestModeGLTest, TheWaitForTheUploadIsBounded) {
  startService(true);
  sim_->SetAction(LCOMMAND_UPLOAD_CONFIG_REQUEST, svcsim::Action::Withhold);
  startScene();
  saveADifficultyChange();
  HandClock clock;
  VnSetClock(&clock);
  scene_->Exit();
  VnSetClock(nullptr);
  EXPECT_EQ(1, scene_->written);
  EXPECT_FALSE(scene_->uploaded);
  EXPECT_GE(clock.now - 5000, scene_->uploadWaitMs);
  EXPECT_LT(clock.now - 5000, scene_->uploadWaitMs + 100);
  // It was sent; only the reply is missing.
  EXPECT_TRUE(testsupport::waitFor([this] { return !uploads().empty(); }));
}

TEST_F(TestModeGLTest, AFailedSaveIsReportedAndNothingIsUploaded) {
  mkdir((data_ + "/game0000.ini").c_str(), 0755);  // a name the file cannot take
  startService(true);
  startScene();
  saveADifficultyChange();
  EXPECT_EQ(-1, next_);
  scene_->Exit();
  EXPECT_EQ(-1, scene_->written);
  EXPECT_FALSE(scene_->uploaded);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(uploads().empty());
}

TEST_F(TestModeGLTest, TheDataClearsRemoveExactlyTheirFilesAfterAYes) {
  startService(false);
  mkdir((data_ + "/ranking").c_str(), 0755);
  mkdir((dir_ + "/outside").c_str(), 0755);
  for (const std::string& f : {data_ + "/ranking/r0.dat", data_ + "/ranking/r1.dat", data_ + "/game0000.ini",
                               dir_ + "/outside/sentinel", dir_ + "/sentinel"})
    std::ofstream(f) << "x";
  ASSERT_EQ(0, symlink((dir_ + "/outside/sentinel").c_str(), (data_ + "/ranking/r2.dat").c_str()));
  startScene();
  openTopEntry(kClear);
  ASSERT_EQ("DATA CLEAR", page());
  button1();  // HISCORE
  ASSERT_EQ("YesNo", page());
  EXPECT_EQ("ハイスコアをクリアしますか？", at(128, 192)->text);
  EXPECT_EQ("*NO", at(288, 256)->text);  // NO preset
  button1();                             // NO: nothing goes
  ASSERT_EQ("DATA CLEAR", page());
  EXPECT_TRUE(exists(data_ + "/ranking/r0.dat"));
  button1();
  up();
  EXPECT_EQ("*YES", at(288, 224)->text);
  button1();
  frames(2);
  EXPECT_FALSE(exists(data_ + "/ranking/r0.dat"));
  EXPECT_FALSE(exists(data_ + "/ranking/r1.dat"));
  EXPECT_TRUE(exists(data_ + "/ranking/r2.dat"));  // a link, not a file of the data drive
  EXPECT_TRUE(exists(data_ + "/game0000.ini"));
  // A question of an entry shows NO again the next time.
  down();
  button1();  // DRIVE D
  ASSERT_EQ("YesNo", page());
  EXPECT_EQ("DRIVE D CLEAR", at(128, 192)->text);
  EXPECT_EQ("*NO", at(288, 256)->text);
  up();
  button1();
  frames(2);
  EXPECT_TRUE(exists(data_));
  EXPECT_FALSE(exists(data_ + "/ranking"));
  EXPECT_FALSE(exists(data_ + "/game0000.ini"));
  EXPECT_EQ("x", readFile(dir_ + "/outside/sentinel"));
  EXPECT_EQ("x", readFile(dir_ + "/sentinel"));
  EXPECT_EQ("DATA CLEAR", page());
}

TEST_F(TestModeGLTest, TheNetworkPageShowsTheServiceState) {
  startService(true);
  startScene();
  openTopEntry(kNetwork);
  ASSERT_EQ("NETWORK", page());
  frame();
  ASSERT_NE(nullptr, at(64, 96));
  EXPECT_EQ("情報を更新", at(64, 96)->text);
  ASSERT_NE(nullptr, at(64, 200));
  EXPECT_EQ("[認証完了]", at(64, 200)->text);
  EXPECT_NE(nullptr, drawn("IP ADDR = 192.168.10.20"));
  EXPECT_NE(nullptr, drawn("MAC     = 00-16-3E-00-00-01"));
  EXPECT_NE(nullptr, drawn("GATEWAY = 192.168.10.1"));
  EXPECT_NE(nullptr, drawn("店舗名    = SVCSIM ARCADE"));
  EXPECT_NE(nullptr, drawn("店舗ID    = 4201"));
  ASSERT_NE(nullptr, at(64, 424));
  EXPECT_EQ("ORBSYS Service Version = 1.23 svcsim", at(64, 424)->text);
  EXPECT_FALSE(anyTextContains("TICKET-SIM"));  // the ticket is masked
  EXPECT_NE(nullptr, drawn("チケット  = " + std::string(15, '*')));

  // The update: the question, then connecting until certified again.
  button1();
  ASSERT_EQ("YesNo", page());
  EXPECT_EQ("ネットワーク情報を更新しますか？", at(128, 192)->text);
  up();
  button1();
  ASSERT_EQ("NETWORK", page());
  testsupport::waitFor([this] { return at(64, 200) && at(64, 200)->text == "[認証完了]"; }, [this] { frame(); });
  EXPECT_EQ("[認証完了]", at(64, 200)->text);
  EXPECT_GE(sim_->Connections(), 1);
  frame();
  EXPECT_EQ(0, scene_->CurrentPage()->busy);

  // The service goes away.
  sim_->Stop();
  testsupport::waitFor([this] { return at(64, 200) && at(64, 200)->text == "[認証失敗]"; }, [this] { frame(); });
  ASSERT_NE(nullptr, at(64, 200));
  EXPECT_EQ("[認証失敗]", at(64, 200)->text);
  EXPECT_EQ(kMenuRed, at(64, 200)->color);
  leavePage();
  EXPECT_EQ("TopMenu", page());
}

// A connect reply that never comes: the connecting text ends as a failure
// after its bound, and the page takes input again.
TEST_F(TestModeGLTest, AnUpdateThatNeverConnectsDoesNotLockThePage) {
  HandClock clock;
  startService(true);
  sim_->SetAction(LCOMMAND_CONNECT_REQUEST, svcsim::Action::Withhold);
  ASSERT_TRUE(sim_->LoadScript("no-certify\n", nullptr));
  VnSetClock(&clock);
  startScene();
  openTopEntry(kNetwork);
  button1();
  up();
  button1();
  frames(2);
  ASSERT_NE(nullptr, at(64, 200));
  EXPECT_EQ(0u, at(64, 200)->text.rfind("[認証中", 0)) << at(64, 200)->text;
  EXPECT_EQ(1, scene_->CurrentPage()->busy);
  clock.now += NetworkSettingUpdateItem::kConnectingLimitMs - 1000;
  down();  // busy: no input
  EXPECT_EQ(0, static_cast<MenuBase*>(scene_->CurrentPage())->cursor);
  EXPECT_EQ(0u, at(64, 200)->text.rfind("[認証中", 0));
  clock.now += 2000;
  frames(2);
  EXPECT_EQ("[認証失敗]", at(64, 200)->text);
  EXPECT_EQ(0, scene_->CurrentPage()->busy);
  leavePage();
  EXPECT_EQ("TopMenu", page());
  VnSetClock(nullptr);
}

TEST_F(TestModeGLTest, WithoutTheServiceTheNetworkPageShowsTheFailure) {
  startService(false);
  startScene();
  openTopEntry(kNetwork);
  frame();
  ASSERT_NE(nullptr, at(64, 200));
  EXPECT_EQ("[認証失敗]", at(64, 200)->text);
  EXPECT_EQ(kMenuRed, at(64, 200)->color);
  // An update that fails at once does not lock the page.
  button1();
  up();
  button1();
  frames(3);
  EXPECT_EQ(0, scene_->CurrentPage()->busy);
  leavePage();
  EXPECT_EQ("TopMenu", page());
}

TEST_F(TestModeGLTest, TheCardPageReadsTheCard) {
  startService(false);
  uint8_t card[24] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(card + 8, "0123456789ABCDEF", 16);
  DesktopCabinet::Instance()->SetCard(card);
  startScene();
  openTopEntry(kCard);
  ASSERT_EQ("CARD TEST", page());
  frame();
  EXPECT_EQ("RFIDカードの読み込み", at(64, 96)->text);
  EXPECT_EQ("[なし]", at(64, 200)->text);
  EXPECT_EQ("[ID]", at(64, 216)->text);
  if (!DesktopCabinet::Instance()->CardPresent()) press(SDLK_F3);
  ASSERT_TRUE(DesktopCabinet::Instance()->CardPresent());
  button1();
  testsupport::waitFor([this] { return at(64, 200) && at(64, 200)->text == "[取得ＯＫ]"; }, [this] { frame(); });
  EXPECT_EQ("[取得ＯＫ]", at(64, 200)->text);
  ASSERT_NE(nullptr, at(64, 232));
  EXPECT_EQ("0123 4567 89AB CDEF", at(64, 232)->text);
  press(SDLK_F3);  // the card away
  EXPECT_FALSE(DesktopCabinet::Instance()->CardPresent());
  leavePage();
}

TEST_F(TestModeGLTest, ABrokenDescriptionShowsAnErrorAndTheTestSwitchLeaves) {
  startService(false);
  for (const std::string& text : {std::string(""), std::string("[System]\nProgramName=X\n"),
                                  std::string("[TopMenu]\nB=P\nA=NO SUCH PAGE\n[P]\nV=LEVEL_BAR,A,B,1,1,1\n")}) {
    SCOPED_TRACE(text);
    const std::string path = dir_ + "/testMode.ini";
    std::ofstream(path, std::ios::binary) << text;
    scene_.reset(new SC_TestMode(0, itf_.get()));
    scene_->descriptionPath = path;
    ASSERT_TRUE(scene_->Init());
    scene_->Text().record = &calls_;
    next_ = -2;
    frame();
    if (scene_->StartError().empty()) {
      // A link to no page keeps the top menu; the page with a broken bar works.
      down();
      button1();
      EXPECT_EQ("TopMenu", page());
      up();
      button1();
      EXPECT_EQ("P", page());
      right();  // the bar's fallback 0..100
      leavePage();
      leaveTopMenu();
      ASSERT_EQ("YesNo", page());
      down();
      button1();
      EXPECT_EQ(-1, next_);
      continue;
    }
    ASSERT_NE(nullptr, at(48, 96));
    EXPECT_EQ(0u, at(48, 96)->text.rfind("ERROR:", 0));
    press(SDLK_F2);
    EXPECT_EQ(-1, next_);
  }
}

// The cabinet I/O failing under the menu (its bus node silent): no switch
// works, the screen says so and the test switch or, at a desk, Escape still
// leaves; the I/O back, the menu works again.
TEST_F(TestModeGLTest, WithoutCabinetIOTheMenuSaysSoAndCanBeLeft) {
  startService(false);
  DesktopCabinet* desk = DesktopCabinet::Instance();
  ASSERT_NE(nullptr, desk);
  auto until = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  for (int key : {SDLK_F2, SDLK_ESCAPE}) {
    SCOPED_TRACE(key);
    startScene();
    next_ = -2;
    ASSERT_TRUE(scene_->CabinetReady());
    desk->Jvs()->injectFault(jvssim::Fault::Silence, 1 << 30);
    ASSERT_TRUE(until([&] { return !scene_->CabinetReady(); }));
    frame();
    ASSERT_NE(nullptr, drawn("CABINET I/O NOT READY"));
    down();  // nothing moves
    EXPECT_EQ("TopMenu", page());
    EXPECT_EQ(-2, next_);
    press(key);
    EXPECT_EQ(-1, next_);
    desk->Jvs()->clearFaults();
    ASSERT_TRUE(until([&] { return GetCabinetIOLink().io->GetStatus() == 1; }));
  }
  // Ready again: the screen's notice goes and the switches work.
  startScene();
  frame();
  EXPECT_EQ(nullptr, drawn("CABINET I/O NOT READY"));
  down();
  button1();
  EXPECT_NE("TopMenu", page());
}

// Keys of a section that became no page (a link to no page stops the
// building; a section no link names) have no defaults: saving or a factory
// reset must not write them as 0 (CREDIT=0 would be free play).
TEST_F(TestModeGLTest, KeysOfSectionsWithoutAPageAreNeitherWrittenNorReset) {
  startService(false);
  const std::string path = dir_ + "/testMode.ini";
  std::ofstream(path, std::ios::binary)
      << "[TopMenu]\nA=P\nB=NO SUCH PAGE\nC=Q\n"
         "[P]\nV=LEVEL_BAR,A,B,0,100,50\nFACTORY=FACTORY SETTING\n"
         "[Q]\nCredit=COIN\nSEVolume=LEVEL_BAR,MIN,MAX,0,100,100\n"
         "[R]\nW=LEVEL_BAR,A,B,0,100,70\n";
  const std::string before = "[R]\r\nW=30\r\n";
  std::ofstream(data_ + "/game0000.ini", std::ios::binary) << before;
  for (bool factory : {false, true}) {
    SCOPED_TRACE(factory);
    scene_.reset(new SC_TestMode(0, itf_.get()));
    scene_->descriptionPath = path;
    ASSERT_TRUE(scene_->Init());
    scene_->Text().record = &calls_;
    next_ = -2;
    frames(3);
    button1();
    ASSERT_EQ("P", page());
    if (factory) {
      down();
      button1();
      ASSERT_EQ("YesNo", page());
      up();
      button1();
      frame();
      up();
    } else {
      right();
    }
    leavePage();
    leaveTopMenu();
    ASSERT_EQ("YesNo", page());
    button1();
    EXPECT_EQ(-1, next_);
    scene_->Exit();
    EXPECT_EQ(1, scene_->written);
    const std::string file = readFile(data_ + "/game0000.ini");
    EXPECT_EQ(std::string::npos, file.find("CREDIT")) << file;
    EXPECT_EQ(std::string::npos, file.find("SEVolume")) << file;
    EXPECT_NE(std::string::npos, file.find("[R]\r\nW=30\r\n")) << file;
    EXPECT_NE(std::string::npos, file.find(factory ? "[P]\r\nV=50\r\n" : "[P]\r\nV=51\r\n")) << file;
  }
}

}  // namespace
