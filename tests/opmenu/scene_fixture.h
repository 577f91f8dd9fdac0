// Test support: the test-mode scene on the 2D interface over the real
// device, started from a menu description, with a settings file of its own.
#pragma once
#include <memory>
#include <string>

#include "opmenu/sc_testmode.h"
#include "tests/System/Base/interface_fixture.h"

class TestModeSceneTest : public Kesh2DInterfaceTest {
protected:
  void start(const std::string& description) {
    scene_.reset(new SC_TestMode(0, itf_.get()));
    scene_->descriptionPath = description;
    scene_->settingsPath = dir_ + "/game0000.ini";
    ASSERT_TRUE(scene_->Init());
    ASSERT_TRUE(scene_->StartError().empty()) << scene_->StartError();
  }
  void TearDown() override {
    scene_.reset();
    Kesh2DInterfaceTest::TearDown();
  }
  std::string current() const { return scene_->CurrentPage() ? scene_->CurrentPage()->GetName() : "(none)"; }

  std::unique_ptr<SC_TestMode> scene_;
  VnChangeSceneParam<int> change_{-2, nullptr};
};
