#pragma once

#include <string>
#include <vector>

#include "kgui/window.h"

namespace kgui {

// The root window: video mode, the logical space and its scaling onto the screen.
class View : public Window {
public:
    View(const std::string& caption, const vek::vector2& logicalSize,
         const vek::vector2& screenSize, bool fullscreen);
    ~View() override;

    void draw() override;

    // Viewport in logical units; position y measured from the bottom edge.
    virtual void setViewport(const vek::vector2& position, const vek::vector2& size);
    virtual vek::vector2 fromScreen(const vek::vector2& point) const;
    virtual vek::vector2 toScreen(const vek::vector2& point) const;
    virtual void setVideoMode(const vek::vector2& screenSize, const vek::vector2& area);

    vek::vector2 getScreenOffset() const { return offset_; }
    vek::vector2 getScale() const { return scale_; }
    vek::vector2 getScreenSize() const { return screenSize_; }
    bool isFullscreen() const { return fullscreen_; }

    static View* getRoot();

protected:
    // The frame's drawing is done; the swap follows.
    virtual void beforeSwap() {}
    void collectWindows(Window* window);
    static bool compareDepth(const Window* a, const Window* b);

    vek::vector2 scale_;
    bool fullscreen_;
    vek::vector2 screenSize_;
    vek::vector2 offset_;
    std::vector<Window*> drawList_;
};

} // namespace kgui
