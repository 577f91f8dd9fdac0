// The game's root view: the OpenGL window, its counters and the coin overlay;
// the Print key saves a screenshot.
#pragma once
#include <string>

#include "kgui/view.h"

namespace strivalon {

class FPSCounter;
class ObjCounter;

class View : public kgui::View {
public:
    View(const std::string& caption, const vek::vector2& logicalSize, const vek::vector2& screenSize,
         bool fullscreen);
    ~View() override;

    bool handleEvent(kgui::Event* event) override;

    FPSCounter* getFPSCounter() const { return fpsCounter_; }
    ObjCounter* getObjCounter() const { return objCounter_; }
    kgui::Window* getCoinOverlay() const { return coinOverlay_; }

protected:
    void beforeSwap() override;

private:
    FPSCounter* fpsCounter_ = nullptr;
    ObjCounter* objCounter_ = nullptr;
    kgui::Window* coinOverlay_ = nullptr;
};

} // namespace strivalon
