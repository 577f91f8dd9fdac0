// The game's application object: settings, scheduler, video, root view and
// the first screen; the frame loop in one of three pacings.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "game/frame/app/pacing_clock.h"
#include "game/frame/resource/resource.h"
#include "game/objects/refcounter.h"
#include "kgui/app.h"

struct _SDL_Joystick;

namespace vek {
class Scheduler;
}

namespace strivalon {

class IConfig;
class IClearFlag;
class View;

// Millisecond clock of the pacing loops (the App's PacingClock unless replaced).
typedef std::function<uint32_t()> TickSource;

// What the pacing loops drive.
class PacingHost {
public:
    virtual ~PacingHost() = default;
    virtual void stepUpdate() = 0;
    virtual void stepDraw() = 0;
    virtual bool isExitRequested() const = 0;
    virtual bool isVsyncOn() const = 0;
    virtual bool is30fpsOn() const = 0;
    virtual void switchVsyncOff() = 0;
    // Frames drawn in the last whole second.
    virtual int getFramesLastSecond() const = 0;
    // Gives the processor away for about `ms` milliseconds.
    virtual void sleepMs(uint32_t ms) = 0;
    // The same for about `us` microseconds (less than a tick).
    virtual void sleepUs(uint32_t us);
    // Sleeps until the loop's clock shows `tick`, where the host knows when
    // its ticks turn; false when it cannot (the loop sleeps and naps).
    virtual bool sleepUntilTick(uint32_t tick) {
        (void)tick;
        return false;
    }
    // A timed loop's period began: late when its deadline had passed by a
    // whole period (its steps are lost, not caught up).
    virtual void notePeriod(bool late) { (void)late; }
};

class App : public kgui::App, public PacingHost {
public:
    // Leave a pacing loop: vertical sync is not honoured / the 30fps setting changed.
    class AbnormalFrameRate : public std::exception {
    public:
        const char* what() const noexcept override { return "App::AbnormalFrameRate"; }
    };
    class ChangeFrameRate : public std::exception {
    public:
        const char* what() const noexcept override { return "App::ChangeFrameRate"; }
    };

    App(int argc, char** argv);
    ~App() override;

    void mainLoop() override { run(); }
    virtual void run();
    void update() override;
    bool handleEvent(kgui::Event* event) override;
    virtual void createScheduler();

    Resource* getResource() const { return resource_.get(); }
    IConfig* getConfig() const { return config_; }
    IClearFlag* getClearFlag() const { return clearFlag_; }
    const std::shared_ptr<vek::Scheduler>& getScheduler() const { return scheduler_; }
    View* getGameView() const;
    float getPointerX() const { return pointerX_; }
    float getPointerY() const { return pointerY_; }
    void setTickSource(TickSource ticks) {
        ticks_ = std::move(ticks);
        ownClock_ = false;
    }

    // Before a hook ends the process: the Game's task finished, settings and
    // clear flags written. Runs once.
    void prepareForExit();

    // The pacing: chooses a loop from the settings and runs it until the exit
    // flag; AbnormalFrameRate switches vsync off, both signals choose again.
    static void runPacing(PacingHost& host, const TickSource& ticks);
    static void vsyncLoop(PacingHost& host);
    // period in thirds of a millisecond (50: 60 Hz, 100: 30 Hz).
    static void timedLoop(PacingHost& host, const TickSource& ticks, uint32_t period,
                          int updatesPerDraw, bool fps30);

    // PacingHost
    void stepUpdate() override { update(); }
    void stepDraw() override;
    bool isExitRequested() const override { return isExiting(); }
    bool isVsyncOn() const override;
    bool is30fpsOn() const override;
    void switchVsyncOff() override;
    int getFramesLastSecond() const override;
    void sleepMs(uint32_t ms) override;
    bool sleepUntilTick(uint32_t tick) override;
    void notePeriod(bool late) override {
        ++pacedFrames_;
        if (late) ++lateFrames_;
    }

private:
    RefPtr<Resource> resource_;
    std::shared_ptr<vek::Scheduler> scheduler_;
    _SDL_Joystick* joystick_ = nullptr;
    IConfig* config_ = nullptr;
    IClearFlag* clearFlag_ = nullptr;
    float pointerX_ = 0, pointerY_ = 0;
    PacingClock clock_;
    TickSource ticks_;
    bool ownClock_ = true;   // ticks_ reads clock_
    bool exitPrepared_ = false;
    uint64_t pacedFrames_ = 0, lateFrames_ = 0;   // the timed loops' periods, and the late ones
    bool pacingReported_ = false;
    void reportPacing();
};

// Allocates and constructs the App; what the constructor throws propagates.
App* createApp(int argc, char** argv);
// The running App (null when there is none).
App* getApp();

// Monotonic seconds; 0 when the clock cannot be read.
double GetHighResolutionSeconds();

// Video-mode choice: the configured size when `modeOk` accepts it, otherwise
// 640x480. Returns the resolution index of the size that is used (1 800x600,
// 2 1280x720, 0 any other).
int chooseVideoMode(int& width, int& height, const std::function<bool(int, int)>& modeOk);

} // namespace strivalon
