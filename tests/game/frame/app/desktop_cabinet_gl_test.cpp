// The game window drives the desktop cabinet: SDL events through the App reach
// the I/O object as a cabinet's switches and coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <SDL.h>
#include <unistd.h>

#include "arcade/io/desktop_cabinet.h"
#include "game/frame/app/app.h"
#include "game/frame/app/standin_arcade.h"
#include "sim/jvssim/jvs_sim.h"
#include "tempdir.h"
#include "tests/support/gl/sdl_events.h"

namespace {

using testsupport::pushKey;

void pushAxis(int pad, int axis, int value) {
    SDL_Event e;
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.type = e.type;
    e.jaxis.which = static_cast<Uint8>(pad);
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(value);
    SDL_PushEvent(&e);
}

void pushButton(int pad, int button, bool down) {
    SDL_Event e;
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = static_cast<Uint8>(pad);
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

uint8_t switchByte(IOrbIO* io, int byte) {
    uint8_t rec[16];
    io->GetSwitchState(0, rec);
    return rec[byte];
}

class DesktopCabinetGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        for (const char* v : {"STRIVALON_CABINET", "STRIVALON_ZELBAIO", "STRIVALON_COM2"}) unsetenv(v);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
        ASSERT_EQ(symlink(resource.c_str(), "resource"), 0);
        running_ = true;
    }
    void TearDown() override {
        if (!running_) return;
        if (app_) app_->release();
        CabinetIOLink& link = GetCabinetIOLink();
        if (link.io) {
            link.io->Close();
            link.io->Release();
            link.io = nullptr;
        }
        DesktopCabinet::StopDefault();
        ASSERT_EQ(chdir(old_), 0);
    }
    // Runs frames of the App, each with an I/O poll, until `done` holds (or 5 s pass).
    bool frames(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            app_->update();
            GetCabinetIOLink().Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    apptest::TempDir dir_;
    char old_[4096];
    bool running_ = false;
    strivalon::App* app_ = nullptr;
};

TEST_F(DesktopCabinetGlTest, WindowKeysAndPadReachTheIOObject) {
    // The game's own keys and pad buttons: button 0 on 'q' and on pad button 3.
    apptest::writeFile("config", "vsync=0\nkey0=113\npad0=3\n");

    // No board configured: the start-up opens the desktop cabinet.
    CabinetIOLink& link = GetCabinetIOLink();
    ASSERT_TRUE(link.Open());
    DesktopCabinet* desk = DesktopCabinet::Instance();
    ASSERT_NE(desk, nullptr);
    // The bus time-out 1500 (0x05DC) went to the control node.
    const std::vector<jvssim::LogEntry> log = desk->Jvs()->log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const jvssim::LogEntry& e) {
        return e.kind == jvssim::LogEntry::Packet && e.address == 0 && e.data == std::vector<uint8_t>{0x05, 0x05, 0xDC};
    }));

    app_ = strivalon::createApp(0, nullptr);
    IOrbIO* io = link.io;
    ASSERT_NE(io, nullptr);
    ASSERT_TRUE(frames([&] { return io->GetStatus() == 1; }));
    EXPECT_EQ(io->GetCoinCounter(0, 0), 0);

    // Key 5: one coin a press, key repeat adds none.
    pushKey(SDLK_5, true);
    pushKey(SDLK_5, true);
    pushKey(SDLK_5, false);
    pushKey(SDLK_5, true);
    pushKey(SDLK_5, false);
    EXPECT_TRUE(frames([&] { return io->GetCoinCounter(0, 0) == 2; }));
    EXPECT_EQ(io->GetCoinCounter(0, 0), 2);

    // Key 1 holds start; the configured key holds button 0.
    pushKey(SDLK_1, true);
    pushKey(SDLK_q, true);
    EXPECT_TRUE(frames([&] { return switchByte(io, 1) == (0x80 | 0x02); }));
    EXPECT_EQ(io->GetButtonWord(0) & 0x8000u, 0x8000u);
    pushKey(SDLK_1, false);
    pushKey(SDLK_q, false);
    EXPECT_TRUE(frames([&] { return switchByte(io, 1) == 0; }));

    // The configured pad: stick down and its button 3 (the game's button 0);
    // another pad changes nothing.
    pushAxis(1, 1, 32767);
    pushButton(1, 3, true);
    pushAxis(0, 1, 32767);
    pushButton(0, 3, true);
    EXPECT_TRUE(frames([&] { return switchByte(io, 1) == (0x10 | 0x02); }));
    pushButton(0, 3, false);
    pushAxis(0, 1, 100);  // inside the threshold
    EXPECT_TRUE(frames([&] { return switchByte(io, 1) == 0; }));

    // F2 is the test switch.
    pushKey(SDLK_F2, true);
    EXPECT_TRUE(frames([&] { return switchByte(io, 0) == 0x80; }));
    pushKey(SDLK_F2, false);
    EXPECT_TRUE(frames([&] { return switchByte(io, 0) == 0; }));
}

} // namespace
