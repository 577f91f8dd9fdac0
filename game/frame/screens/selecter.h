// The focus cursor: moves between the buttons and list items of the front
// panel with the keyboard or the pad and presses them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "kgui/window.h"

namespace strivalon {

class Selecter : public kgui::Window {
public:
    explicit Selecter(kgui::Window* parent);
    ~Selecter() override;

    bool handleEvent(kgui::Event* event) override;
    void update() override;
    void draw() override;

    // Rebuilds the targets under the focus root, leaving out `excluded`.
    void rebuildTargets(kgui::Window* excluded = nullptr);
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    // One frame of input (bit 0 up, 1 down, 2 left, 3 right, 4 button 0), edge triggered.
    void applyInput(uint16_t word);

    const std::vector<kgui::Window*>& getTargets() const { return targets_; }
    kgui::Window* getCurrent() const { return current_; }
    void setCurrent(kgui::Window* w) { current_ = w; }
    kgui::Window* getFocusRoot() const { return focusRoot_; }

    // The live input word (keyboard | pad unless replaced).
    static std::function<uint16_t()>& inputSource();
    // Panels that never take the navigation (the chat dialog).
    static std::function<bool(const kgui::Window*)>& excludedPanel();

private:
    void walk(kgui::Window* window, kgui::Window* excluded);
    void step(const std::vector<kgui::Window*>& sorted, bool alongY, bool forward);
    bool targetsAlive() const;
    void sendPointer(int code, kgui::Window* target);

    std::vector<kgui::Window*> targets_;
    std::vector<kgui::Window*> targetsByX_;
    std::vector<kgui::Window*> targetsByY_;
    kgui::Window* focusRoot_ = nullptr;
    kgui::Window* current_ = nullptr;
    int32_t frameCount_ = 0;
    uint8_t dirty_ = 1;
};

// The live focus cursor (null when there is none).
Selecter* getSelecter();

} // namespace strivalon
