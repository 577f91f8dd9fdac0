#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kgui/kgui.h"

namespace kguitest {

// What a listener saw: who, which code, and the handled counts at that moment.
struct Seen {
    std::string who;
    int code;
    kgui::Window* source;
    kgui::Window* target;
    int windowHandled;
    int panelHandled;
};

using Log = std::vector<Seen>;

// Every event a Recorder or PanelRecorder gets is logged; the result is `take`.
template <class Base>
class RecorderOf : public Base {
public:
    RecorderOf(Log& log, const std::string& name, kgui::Window* parent,
               const vek::vector2& pos = vek::vector2(0, 0),
               const vek::vector2& size = vek::vector2(10, 10))
        : Base(0, parent, pos, size, std::wstring()), log(log), name(name) {}
    ~RecorderOf() override { ++destroyed(); }

    bool handleEvent(kgui::Event* ev) override {
        log.push_back({name, ev->code, ev->source, ev->target, ev->windowHandled, ev->panelHandled});
        if (onEvent) onEvent(ev);
        return take;
    }

    static int& destroyed() {
        static int n = 0;
        return n;
    }

    Log& log;
    std::string name;
    bool take = false;
    std::function<void(kgui::Event*)> onEvent;
};

using Recorder = RecorderOf<kgui::Window>;
using PanelRecorder = RecorderOf<kgui::Panel>;

// Codes in the order one listener saw them.
std::vector<int> codesOf(const Log& log, const std::string& who);
// Listener names in the order they saw the given code.
std::vector<std::string> whoSaw(const Log& log, int code);

// An application on SDL's dummy video driver (no GL).
class HeadlessApp {
public:
    HeadlessApp();
    ~HeadlessApp();
    kgui::App* app;
    kgui::EventManager* events() { return app->getEventManager(); }
};

// Path of the toolkit font copied into the build tree.
std::string fontPath();

// A controllable tick source for timers and double clicks.
void setFakeTicks(std::uint32_t now);
void useRealTicks();

} // namespace kguitest
