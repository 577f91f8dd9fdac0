// The frame counter (its count feeds the vertical-sync check) and the object
// counter of the root view.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>

#include "kgui/window.h"

namespace strivalon {

class FPSCounter : public kgui::Window {
public:
    explicit FPSCounter(kgui::Window* parent);
    ~FPSCounter() override = default;

    // Counts one drawn frame; draws nothing.
    void draw() override;
    // Counts a frame at wall-clock second `now`.
    void count(int64_t now);

    // Frames of the last whole second (0 until the first second boundary).
    int32_t getFPS() const { return fps_; }

private:
    int64_t second_ = 0;
    int32_t frames_ = 0;
    int32_t fps_ = 0;
    int32_t reserved_ = 0;
};

class ObjCounter : public kgui::Window {
public:
    explicit ObjCounter(kgui::Window* parent);
    ~ObjCounter() override = default;
};

} // namespace strivalon
