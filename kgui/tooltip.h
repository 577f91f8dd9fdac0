#pragma once

#include <cstdint>

#include "kgui/timer.h"
#include "kgui/window.h"

namespace kgui {

// Pop-up text shown 300 ms after the pointer stops inside the parent.
class ToolTip : public Window {
public:
    ToolTip(const std::wstring& text, Window* parent);
    ~ToolTip() override;

    bool handleEvent(Event* event) override;
    void draw() override;
    float getDepth() const override;

    const Timer& getTimer() const { return timer_; }

private:
    Timer timer_;
    std::uint32_t shownTick_ = 0;
};

} // namespace kgui
