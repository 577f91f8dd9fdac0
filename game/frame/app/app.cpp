/*
 * Builds the running game from its settings, drives its frames and tears it down. The App
 * constructor makes the settings, scheduler, video, resource store and first screen in an order
 * where later steps use earlier ones, and the destructor takes them down. run() passes control to
 * runPacing, whose loops call stepUpdate and stepDraw until exit is requested. A loop leaves by
 * exception when its pacing no longer fits the settings, and runPacing then chooses again.
 */
#include "game/frame/app/app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <GL/glew.h>
#include <SDL.h>

#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/io/desktop_cabinet.h"
#include "game/frame/app/capabilities.h"
#include "game/frame/config/clearflag.h"
#include "game/frame/app/counters.h"
#include "game/frame/config/config.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/input/input.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputsender.h"
#include "game/frame/draw/vertexbuffer.h"
#include "game/frame/screens/selecter.h"
#include "game/frame/app/arcade_hooks.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/app/view.h"
#include "game/frame/app/window_loss.h"
#include "game/frame/app/test_hooks.h"
#include "kgui/draw.h"
#include "kgui/event.h"
#include "kgui/text.h"
#include "vek/scheduler.h"

namespace strivalon {

namespace {

App* g_app = nullptr;

// Looks the App up when the process ends, so it does nothing once ~App() has cleared g_app.
void prepareAtExit() {
    if (App* app = getApp()) app->prepareForExit();
}

// The configured controller as its events left it (the desktop cabinet's pad).
JoystickSnapshot g_deskPad;

// A desktop cabinet takes the window's keys and the configured controller.
void feedDesktopCabinet(const kgui::Event* event, const IConfig* config) {
    DesktopCabinet* desk = DesktopCabinet::Instance();
    if (!desk || !config) return;
    switch (event->code) {
    case kgui::EV_KEY_DOWN:
    case kgui::EV_KEY_UP:
        if (const kgui::KeyboardEvent* k = dynamic_cast<const kgui::KeyboardEvent*>(event)) {
            // The key table goes along with each key event, so a changed setting applies from the
            // next key.
            desk->SetPlayerKeys(config->keys);
            desk->FeedKey(k->sym, event->code == kgui::EV_KEY_DOWN);
        }
        break;
    case kgui::EV_JOY_DOWN:
    case kgui::EV_JOY_UP:
    case kgui::EV_JOY_AXIS: {
        const kgui::JoyEvent* j = dynamic_cast<const kgui::JoyEvent*>(event);
        if (!j || j->joystick != config->controller) break;
        // An event carries one button or axis, so the snapshot keeps the others between events;
        // the pad state below is worked out from all of them.
        JoystickSnapshot& js = g_deskPad;
        js.numButtons = 32;
        js.numAxes = 8;
        if (event->code == kgui::EV_JOY_AXIS) {
            if (j->axis >= 0 && j->axis < 8) js.axes[j->axis] = static_cast<int16_t>(j->value);
        } else if (j->button >= 0 && j->button < 32) {
            js.buttons[j->button] = event->code == kgui::EV_JOY_DOWN;
        }
        PadState pad;
        padStateFromJoystick(js, *config, pad);
        const uint16_t word = padWord(pad, *config);
        // Repacks the game's input word into a plain mask with button i at bit i: with only
        // inputButton(2) set, buttons becomes 4.
        uint32_t buttons = 0;
        for (int i = 0; i < 6; ++i)
            if (word & inputButton(i)) buttons |= 1u << i;
        desk->FeedPad(pad.x, pad.y, buttons, config->threshold1);
        break;
    }
    default: break;
    }
}

int resolutionIndex(int width, int height) {
    if (width == 800 && height == 600) return 1;
    if (width == 1280 && height == 720) return 2;
    return 0;
}

} // namespace

App* getApp() { return g_app; }

App* createApp(int argc, char** argv) { return new App(argc, argv); }

double GetHighResolutionSeconds() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Width and height are overwritten on refusal, and the index is taken afterwards: a refused
// 1280x720 becomes 640x480 and returns 0, not 2. The fallback itself is not put to modeOk.
int chooseVideoMode(int& width, int& height, const std::function<bool(int, int)>& modeOk) {
    if (!modeOk(width, height)) {
        width = 640;
        height = 480;
    }
    return resolutionIndex(width, height);
}

App::App(int argc, char** argv) : kgui::App(argc, argv) {
    // Set before anything else is built, so getApp() already answers during the rest of
    // construction; the catch block clears it again.
    g_app = this;
    ticks_ = [this] { return clock_.ticks(); };
    try {
        // Held by the unique_ptr until load() returns: if that throws, config_ is still null and
        // the catch block's delete does nothing.
        auto config = std::make_unique<Config>();
        config->load();
        config_ = config.release();
        clearFlag_ = new ClearFlag();
        clearFlag_->load();
        createScheduler();

        // A size the display refuses falls back to 640x480.
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        const int currentBpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
        const bool fullscreen = config_->fullscreen;
        // Passes the settings' own fields by reference, so a fallback size lands in config_ and
        // the View below is made with it.
        const int index = chooseVideoMode(config_->width, config_->height, [&](int w, int h) {
            return fullscreen ? SDL_VideoModeOK(w, h, 32, SDL_FULLSCREEN | SDL_OPENGL) != 0
                              : SDL_VideoModeOK(w, h, currentBpp, SDL_OPENGL) != 0;
        });
        if (OperatorSettings* op = GetOperatorSettings()) op->videoSetting = index;

        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) throw std::runtime_error(SDL_GetError());
        config_->soundAvailable = true;

        joystick_ = SDL_JoystickOpen(config_->controller);
        inputSources().config = config_;
        setResourceConfig(config_);
        LiveInputStateSource::pointerSource = [this] { return vek::vector2(pointerX_, pointerY_); };
        inputSources().joystick = joystick_;

        setFontFile("resource/VL-Gothic-Regular.ttf");
        // Vertical sync is asked for only when runPacing would choose vsyncLoop; at 30fps the
        // timed loop does the waiting instead.
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, config_->vsync && !config_->fps30 ? 1 : 0);

        View* view = new View("strivalon", vek::vector2(640, 480),
                              vek::vector2(static_cast<float>(config_->width),
                                           static_cast<float>(config_->height)),
                              config_->fullscreen);
        setView(view);
        watchWindowLoss();
        SDL_ShowCursor(SDL_DISABLE);

        // Missing features only switch settings off.
        glewInit();
        // The GLEW flags tested below are filled by glewInit, which needs a current GL context, so
        // these tests must stay after both. Without a video surface bpp is 0, which turns shaders
        // off.
        const SDL_Surface* surface = SDL_GetVideoSurface();
        const int bpp = surface && surface->format ? surface->format->BitsPerPixel : 0;
        if (!(shadersSupported() && bpp == 32)) config_->shader = false;
        if (!(driverOk() && GLEW_ARB_texture_non_power_of_two)) config_->npotTextures = false;
        if (!GLEW_VERSION_1_5) config_->vertexBuffer = false;

        // GL and audio have started their threads with the full processor mask.
        vek::pinThread(0);

        // The store loads the arcade sprite sheets once, as it is built.
        Resource::loadArcadeTextures = [](Resource&) { LoadArcadeTextures(GetArcadeTextureMap()); };
        resource_ = createResource();
        installArcadeHooks(resource_.get(), isArcadeTarget());
        setDefaultBackgroundColor(kgui::rgba(0, 0, 0, 0.8f));
        new Selecter(view);

        RankingStore::Create();
        const vek::vector2 area = kgui::getDisplayArea(view->getScreenSize());
        ArcadeCapture::GetInstance(static_cast<int>(area.x), static_cast<int>(area.y));
        SceneCorplogo::Create(view);
    } catch (...) {
        // ~App() does not run when the constructor throws, so the teardown is done by hand here.
        // Members not yet reached are still null, which reset and delete accept. Unlike the
        // destructor, this path saves nothing.
        removeArcadeHooks();
        ArcadeCapture::DeleteInstance();
        RankingStore::Destroy();
        if (kgui::View* v = kgui::View::getRoot()) v->destroyChildren();
        resource_.reset();
        ReleaseArcadePictures(GetArcadeTextureMap());
        inputSources().config = nullptr;
        setResourceConfig(nullptr);
        LiveInputStateSource::pointerSource = nullptr;
        inputSources().joystick = nullptr;
        scheduler_.reset();
        delete clearFlag_;
        delete config_;
        g_app = nullptr;
        throw;
    }
    // One registration serves every later App, because the handler looks up the current one. If
    // atexit fails, the flag stays false and the next App tries again.
    static bool registered = false;
    if (!registered) registered = std::atexit(prepareAtExit) == 0;
}

App::~App() {
    // The hooks go first and the screens next, while the resource store, settings and scheduler
    // still exist. Keep that order: code run by a window's destruction could otherwise reach
    // something already released.
    removeArcadeHooks();
    ArcadeCapture::DeleteInstance();
    RankingStore::Destroy();
    if (kgui::View* v = kgui::View::getRoot()) v->destroyChildren();
    resource_.reset();
    // the sheets outlive the window; their textures go with its context
    ReleaseArcadePictures(GetArcadeTextureMap());
    resetInputClient();
    inputSources().config = nullptr;
    inputSources().joystick = nullptr;
    config_->save();
    delete config_;
    config_ = nullptr;
    clearFlag_->save();
    delete clearFlag_;
    clearFlag_ = nullptr;
    scheduler_.reset();
    if (SDL_JoystickOpened(0)) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_ShowCursor(SDL_ENABLE);
    // Clears the pointer only if it still names this App, so one created later keeps its place.
    if (g_app == this) g_app = nullptr;
}

View* App::getGameView() const { return dynamic_cast<View*>(getView()); }

void App::createScheduler() {
    // Needs config_ to be set. An existing scheduler is waited for before it is dropped, so its
    // tasks finish before the new one takes over.
    if (scheduler_) {
        scheduler_->waitAll();
        scheduler_.reset();
    }
    scheduler_ = std::make_shared<vek::Scheduler>(config_->thread, false);
    if (IGame* game = getGame()) game->refreshScheduler();
}

void App::update() {
    // The local shared_ptr keeps the client alive through its update, even if the global one is
    // reset meanwhile.
    if (std::shared_ptr<IInputClient> client = getInputClient()) client->update();
    kgui::App::update();
    // The window destroyed under the game: as the window manager's close.
    if (windowLost() && !isExiting()) exit();
    if (TestModeLauncher* launcher = GetTestModeLauncher()) {
        launcher->CheckTestSwitch();  // does not return when the operator menu starts
        if (CheckUserExit(*launcher)) {
            // std::exit does not run the destructor of an App made with new, so the settings have
            // to be written here. The exit handler calls prepareForExit again and returns at its
            // guard.
            prepareForExit();
            ShutdownArcadeServices();
            std::exit(0);
        }
    }
    StatusReporter::GetInstance()->Step();
    if (Heartbeat* beat = testHeartbeat()) beat->beat();
}

bool App::handleEvent(kgui::Event* event) {
    // The cabinet sees each event first but does not consume it. Mouse moves end here as the
    // stored pointer position, while everything else goes on to the base class.
    feedDesktopCabinet(event, config_);
    if (event->code == kgui::EV_MOUSE_MOVE) {
        if (const kgui::MouseEvent* m = dynamic_cast<const kgui::MouseEvent*>(event)) {
            pointerX_ = m->position.x;
            pointerY_ = m->position.y;
        }
        return true;
    }
    return kgui::App::handleEvent(event);
}

void App::prepareForExit() {
    if (exitPrepared_) return;
    // Set before the work, so a second call returns at once. Waiting for the tasks comes before
    // the saves, so the files are written after the tasks are done.
    exitPrepared_ = true;
    reportPacing();
    if (scheduler_) scheduler_->waitAll();
    if (config_) config_->save();
    if (clearFlag_) clearFlag_->save();
}

bool App::isVsyncOn() const { return config_->vsync; }
bool App::is30fpsOn() const { return config_->fps30; }
// Changes the setting itself, so later choices in runPacing also pass over vsyncLoop.
void App::switchVsyncOff() { config_->vsync = false; }

int App::getFramesLastSecond() const {
    const View* view = getGameView();
    // Without a view or counter this gives 0, which can never trip vsyncLoop's limit of 100.
    return view && view->getFPSCounter() ? view->getFPSCounter()->getFPS() : 0;
}

void App::run() {
    // Free pacing neither waits nor counts periods, so it has nothing to report.
    if (freePacingRequested()) {
        while (!isExitRequested()) {
            stepUpdate();
            stepDraw();
        }
        return;
    }
    runPacing(*this, ticks_);
    reportPacing();
}

void App::sleepMs(uint32_t ms) { SDL_Delay(ms); }

bool App::sleepUntilTick(uint32_t tick) {
    // With a replaced tick source, clock_ would wake at the wrong moment; false sends timedLoop to
    // its sleeps and naps.
    if (!ownClock_) return false;
    clock_.sleepUntil(tick);
    return true;
}

void PacingHost::sleepUs(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// The pacer's figure for the run, once: a late frame came after its deadline
// had passed by a whole period.
void App::reportPacing() {
    // Called from both run() and prepareForExit, hence the flag. Only timed loops count periods,
    // so a run without them prints nothing.
    if (pacingReported_ || pacedFrames_ == 0) return;
    pacingReported_ = true;
    std::fprintf(stderr, "strivalon: %llu of %llu paced frames late\n", static_cast<unsigned long long>(lateFrames_),
                 static_cast<unsigned long long>(pacedFrames_));
}

void App::stepDraw() {
    // Nothing is drawn into a window that is gone; the next update ends the App.
    if (windowStillThere()) draw();
}

void App::runPacing(PacingHost& host, const TickSource& ticks) {
    for (;;) {
        try {
            // The 30fps setting wins over vsync. Its period of 100 thirds is 33.3 ms with two
            // updates, so the game still advances 60 times a second; 50 thirds with one update is
            // 16.7 ms. A normal return from a loop means exit was requested.
            if (host.is30fpsOn())
                timedLoop(host, ticks, 100, 2, true);
            else if (host.isVsyncOn())
                vsyncLoop(host);
            else
                timedLoop(host, ticks, 50, 1, false);
            return;
        } catch (const AbnormalFrameRate&) {
            // Without this the next turn would choose vsyncLoop again and meet the same signal.
            host.switchVsyncOff();
        } catch (const ChangeFrameRate&) {
        }
    }
}

void App::vsyncLoop(PacingHost& host) {
    while (!host.isExitRequested()) {
        host.stepUpdate();
        host.stepDraw();
        // The figure is the last whole second's count. A 60 Hz display gives about 60; 101 or more
        // is taken to mean that the buffer swap is not holding the loop back.
        if (host.isVsyncOn() && host.getFramesLastSecond() > 100) throw AbnormalFrameRate();
        if (host.is30fpsOn()) throw ChangeFrameRate();
    }
}

namespace {
// The wait's step within the deadline's millisecond.
const uint32_t kLastTickNapUs = 200;
}  // namespace

void App::timedLoop(PacingHost& host, const TickSource& ticks, uint32_t period, int updatesPerDraw,
                    bool fps30) {
    // Thirds of a millisecond, unsigned: both periods are whole numbers and
    // the differences survive the wrap of the product.
    uint32_t base = ticks() * 3u;
    while (!host.isExitRequested()) {
        const uint32_t now = ticks() * 3u;
        // base is the deadline last met. With base 50 and period 50, work that ends at tick 40
        // gives 120 - 50 = 70, so base jumps to 120 and the next step runs at once, with the lost
        // time dropped.
        if (now - base >= period) {
            base = now;  // late by a whole period or more: no catch-up frames
            host.notePeriod(true);
        } else {
            host.notePeriod(false);
            // Sleeps to the deadline's tick where the host can wake at its
            // turn; else into the millisecond before it, then in short naps
            // until the tick turns: the same step times without a busy
            // processor.
            for (;;) {
                const uint32_t tick = ticks();
                const uint32_t elapsed = tick * 3u - base;
                if (elapsed >= period) break;
                // The deadline's tick is this many ticks away.
                const uint32_t ticksLeft = (period - elapsed + 2u) / 3u;
                // The division rounds up: at tick 1 with base 0 and period 50, 47 thirds remain,
                // (47 + 2) / 3 is 16, and tick 17 is the first whose triple reaches 50. After any
                // sleep the clock is read again, so waking early does no harm.
                if (host.sleepUntilTick(tick + ticksLeft)) continue;
                // Stops one tick short because sleepMs is only approximate: 16 ticks left sleeps
                // 15 ms, and the last tick is waited out in naps.
                if (ticksLeft >= 2)
                    host.sleepMs(ticksLeft - 1);
                else
                    host.sleepUs(kLastTickNapUs);
            }
            // Adds the period instead of taking the current time, so rounding to whole ticks does
            // not build up: from base 0, period 50 steps at ticks 17, 34 and 50.
            base += period;
        }
        for (int i = 0; i < updatesPerDraw; ++i) host.stepUpdate();
        host.stepDraw();
        // Tested after a complete step, so a changed setting never splits the updates from their
        // draw.
        if (host.is30fpsOn() != fps30) throw ChangeFrameRate();
    }
}

} // namespace strivalon
