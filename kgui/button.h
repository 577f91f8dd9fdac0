#pragma once

#include "kgui/window.h"

namespace kgui {

class MouseEvent;

// Push button: a left press inside posts 28, the release inside posts 29 (the click).
class Button : public Window {
public:
    Button(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
           const std::wstring& text);

    bool handleEvent(Event* event) override;
    void draw() override;

    virtual void up();
    virtual void down();
    virtual int getState() const;
    virtual void setState(int state);

protected:
    int state_ = 0; // 0 released, 1 pressed
};

// On/off button; switches on the release that completes a click.
class ToggleButton : public Button {
public:
    ToggleButton(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
                 const std::wstring& text);

    bool handleEvent(Event* event) override;
    virtual void toggle();

    bool isArmed() const { return armed_; }

private:
    bool armed_ = false;
};

// The mouse event behind a pointer code, or none for events of other classes.
const MouseEvent* asMouse(const Event* event);

} // namespace kgui
