// The game program's App in a private run directory, with the front end's
// records, no cabinet I/O and a panel clock that advances a frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/io/cabinet_io_link.h"
#include "game/frame/app/app.h"
#include "game/frame/app/screenshot.h"
#include "game/frame/app/startup.h"
#include "game/frame/screens/configdialog.h"
#include "game/frame/screens/dialogs.h"
#include "game/frame/screens/fade.h"
#include "game/frame/screens/panels.h"
#include "kgui/view.h"
#include "platform/datadir/datadir.h"
#include "tests/support/gl/sdl_events.h"
#include "vek/bitmap.h"

namespace screenstest {

inline uint32_t g_ms = 1000;
inline uint32_t fakeClock() { return g_ms; }
using testsupport::pushKey;

inline void writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A replay made by the replay tool from a script.
inline void makeReplay(const std::string& out, const std::string& script) {
    writeFile("replay.txt", script);
    const std::string cmd = std::string(STRIVALON_BINARY_DIR) + "/bin/replaytool write replay.txt " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        char tmpl[] = "/tmp/screens-XXXXXX";
        dir = mkdtemp(tmpl);
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::filesystem::create_directories("record");
        std::filesystem::create_directories("data");
        const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
        if (withoutShaders) {
            // every entry of the resource tree but the shader sources
            std::filesystem::create_directories("resource");
            for (const auto& e : std::filesystem::directory_iterator(resource)) {
                const std::string ext = e.path().extension().string();
                if (ext == ".fsh" || ext == ".vsh") continue;
                const std::string to = "resource/" + e.path().filename().string();
                ASSERT_EQ(symlink(e.path().c_str(), to.c_str()), 0) << to;
            }
        } else {
            ASSERT_EQ(symlink(resource.c_str(), "resource"), 0);
        }
        writeFile("config", configText);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (desktopCabinet) {
            for (const char* v : {"STRIVALON_CABINET", "STRIVALON_ZELBAIO", "STRIVALON_COM2"}) unsetenv(v);
        } else {
            setenv("STRIVALON_CABINET", "off", 1);
        }
        setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
        setenv("STRIVALON_IPC_NS", ("sc" + std::to_string(getpid())).c_str(), 1);
        platform::setDataDir(dir + "/data");
        startPeers();
        strivalon::startUp();
        if (networkService)
            strivalon::bootArcadeServices();   // the service link, as the program boots, and the I/O
        else
            GetCabinetIOLink().Open();   // as the program boots (cabinet off: no I/O object)
        // records of an earlier test start afresh; its coin thread, which
        // reads the settings, ends before they are written
        CreditState::Destroy();
        CreditState::Create();
        settings = GetOperatorSettings();
        ASSERT_NE(settings, nullptr);
        settings->coinsPerGroup = 1;
        settings->creditsPerGroup = 1;
        settings->hasCoinCredit = false;
        strivalon::panelClock = &fakeClock;
        ArcadeSystem::Destroy();
        ArcadeSystem::Create();
        strivalon::attractDemoBroken = false;
        strivalon::titleMusicPlaying = false;
        app = strivalon::createApp(0, nullptr);
        if (waitForTitle) {
            ASSERT_TRUE(framesUntil([] { return strivalon::TitlePanel::current() != nullptr; }));
        }
    }
    void TearDown() override {
        if (!app) return;
        app->release();
        app = nullptr;
        ASSERT_EQ(chdir(old), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // One frame: the App's update (draw only when asked), 17 ms of panel time.
    void frame(bool draw = false) {
        app->update();
        if (draw) app->draw();
        g_ms += 17;
    }
    bool framesUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    void key(SDLKey k) {
        pushKey(k, true);
        pushKey(k, false);
        frame();
    }
    // The start button of the cabinet for one frame.
    void pressStart() {
        GetArcadeInput()->buttons = 0x10;
        frame();
        GetArcadeInput()->buttons = 0;
        frame();
    }
    void screenshot(const std::string& name) {
        app->draw();
        const std::string file = std::string(STRIVALON_BINARY_DIR) + "/tests/screens_" + name + ".png";
        std::vector<unsigned char> pixels(640 * 480 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        vek::Bitmap b;
        strivalon::copyFramePixels(pixels.data(), 640, 480, b);
        b.save(file);
    }

    // Simulated peers of a derived fixture, started once the run directory
    // and its environment exist, before the program's records.
    virtual void startPeers() {}

    // Set by a derived fixture's constructor.
    bool desktopCabinet = false;   // the desk's cabinet I/O instead of none
    bool networkService = false;   // the service link boots too
    bool waitForTitle = true;      // SetUp runs the logo through to the title
    std::string configText = "vsync=0\nthread=2\n";   // the run directory's "config"
    bool withoutShaders = false;   // a resource tree without its shader sources

    std::string dir;
    char old[4096];
    OperatorSettings* settings = nullptr;
    strivalon::App* app = nullptr;
};

} // namespace screenstest
