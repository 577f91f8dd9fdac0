// Test support: the 2D interface over the real device in a 640x480 window,
// with the desktop cabinet's switches fed as keys.
#pragma once
#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "System/Base/vn_framework.h"
#include "System/Base/vn_interface_kesh2d.h"
#include "arcade/io/desktop_cabinet.h"
#include "arcade/io/orb_io.h"
#include "kesh/input/cabinet.h"
#include "tests/support/wait.h"

class Kesh2DInterfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    char tmpl[] = "/tmp/strivalon-vnif-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("STRIVALON_RUNTIME_DIR", dir_.c_str(), 1);
    unsetenv("STRIVALON_ZELBAIO");
    unsetenv("STRIVALON_COM2");
    unsetenv("STRIVALON_CABINET");
    // Opened once for the program (the link closes it at exit).
    static const bool opened = OpenCabinetIO();
    ASSERT_TRUE(opened);
    window_ = VnWindow::Create(&VnFrameworkBase::WindowProc, "VnIfTestClass", "VnIfTest", 640, 480);
    ASSERT_TRUE(window_);
    itf_.reset(new VnInterfaceKesh2DType);
    itf_->window = window_.get();
    itf_->baseSize = kBase;
    VnKesh2DParamType kesh;
    kesh.memoryRate = kesh.streamRate = 44100;
    kesh.lspriteCapacity = 1024;
    kesh.tlspriteCapacity = 512;
    ASSERT_TRUE(itf_->Init(0, nullptr, kesh));
    // The board reports ready once its bus is up again.
    testsupport::waitFor([] { return GetCabinetIOLink().io->GetStatus() == 1; }, [] {
      PollCabinetIO();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_EQ(1, GetCabinetIOLink().io->GetStatus());
  }
  void TearDown() override {
    itf_.reset();
    window_.reset();
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
  }
  // The cabinet's switch words are read one frame late.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) itf_->UpdateDevices();
  }
  void key(int sym, bool down) {
    DesktopCabinet* desk = DesktopCabinet::Instance();
    ASSERT_NE(nullptr, desk);
    desk->FeedKey(sym, down);
  }
  // The back buffer, 640x480 B,G,R,A rows from the top.
  std::vector<uint8_t> readBack() {
    std::vector<uint8_t> px(640 * 480 * 4);
    d3d9::Surface* s = nullptr;
    if (!itf_->GetDevice() || d3d9::failed(itf_->GetDevice()->GetBackBuffer(&s)) || !s) {
      ADD_FAILURE() << "no back buffer";
      return px;
    }
    d3d9::LockedRect lr;
    if (!d3d9::failed(s->LockRect(lr, d3d9::LockReadOnly)) && lr.bits)
      px.assign(static_cast<uint8_t*>(lr.bits), static_cast<uint8_t*>(lr.bits) + px.size());
    s->UnlockRect();
    s->Release();
    return px;
  }
  static uint32_t rgb(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * 640 + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

  static constexpr int kBase[2] = {640, 480};
  std::string dir_;
  std::unique_ptr<VnWindow> window_;
  std::unique_ptr<VnInterfaceKesh2DType> itf_;
};
