/*
 * Reads a shared event log back as codes or listener names, and builds an application that needs
 * no display. The fake clock is one file-wide counter; it stays in force until useRealTicks()
 * passes a null source, as ~HeadlessApp does.
 */
#include "recorder.h"

#include <functional>

namespace kguitest {

std::vector<int> codesOf(const Log& log, const std::string& who) {
    std::vector<int> out;
    for (const Seen& s : log)
        if (s.who == who) out.push_back(s.code);
    return out;
}

std::vector<std::string> whoSaw(const Log& log, int code) {
    std::vector<std::string> out;
    for (const Seen& s : log)
        if (s.code == code) out.push_back(s.who);
    return out;
}

HeadlessApp::HeadlessApp() {
    // Both must be set before the App exists, because SDL reads them when its subsystems start.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    app = new kgui::App(0, nullptr);
}

HeadlessApp::~HeadlessApp() {
    delete app;
    useRealTicks();
}

std::string fontPath() { return std::string(STRIVALON_BINARY_DIR) + "/game/resource/VL-Gothic-Regular.ttf"; }

namespace {
std::uint32_t fakeNow = 0;
std::uint32_t fakeTicks() { return fakeNow; }
} // namespace

void setFakeTicks(std::uint32_t now) {
    fakeNow = now;
    kgui::setTickSource(&fakeTicks);
}

void useRealTicks() { kgui::setTickSource(nullptr); }

} // namespace kguitest
