/*
 * Counts drawn frames per wall-clock second; App reads the result to judge whether vertical sync
 * is working.
 */
#include "game/frame/app/counters.h"

namespace strivalon {

FPSCounter::FPSCounter(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(580, 5), vek::vector2(90, 16), std::wstring()) {
    setDepth(1.2f);
    second_ = static_cast<int64_t>(std::time(nullptr));
}

void FPSCounter::draw() { count(static_cast<int64_t>(std::time(nullptr))); }

void FPSCounter::count(int64_t now) {
    ++frames_;
    // The frame that first sees a new second is counted in the old one. A clock set back also ends
    // the count.
    if (now != second_) {
        fps_ = frames_;
        second_ = now;
        frames_ = 0;
    }
}

ObjCounter::ObjCounter(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(580, 20), vek::vector2(90, 16), std::wstring()) {
    setDepth(1.2f);
}

} // namespace strivalon
