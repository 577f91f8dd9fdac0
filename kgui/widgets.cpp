/*
 * Implements the concrete controls: label, push button, toggle button, tooltip and one-line edit
 * field. All but the label subscribe to event codes in their constructors. Their handlers then
 * test the pointer in global coordinates and change the control's own state, and the buttons and
 * the edit field report outward by sending new events that name the parent as target. Drawing uses
 * local coordinates, with the control's corner as origin, and ends by setting the GL colour back
 * to white, so whatever is drawn next is not tinted.
 */
#include <GL/glew.h>

#include "kgui/app.h"
#include "kgui/button.h"
#include "kgui/draw.h"
#include "kgui/edit.h"
#include "kgui/eventmanager.h"
#include "kgui/font.h"
#include "kgui/label.h"
#include "kgui/tooltip.h"

namespace kgui {

namespace {
const float white[4] = {1, 1, 1, 1};
}

const MouseEvent* asMouse(const Event* ev) { return dynamic_cast<const MouseEvent*>(ev); }

// Label

Label::Label(Window* parent, const vek::vector2& position, const vek::vector2& size,
             const std::wstring& text)
    : Window(0, parent, position, size, text) {}

void Label::draw() {
    glColor4fv(&getForegroundColor().x);
    drawText(getText(), vek::Rect(getSize()), ALIGN_LEFT);
    glColor4fv(white);
}

// Button

Button::Button(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
               const std::wstring& text)
    : Window(id, parent, position, size, text) {
    listen(EV_MOUSE_UP);
    listen(EV_MOUSE_DOWN);
    listen(EV_MOUSE_MOVE);
    // A size of (0, 0) asks for a fit to the caption: the measured text plus 2 units each way,
    // which leaves 1 on each side once it is centred. Without a font the size stays zero.
    if (size.x == 0 && size.y == 0 && getFont()) {
        Font* f = getFont();
        size_ = vek::vector2(f->getTextWidth(text) + 2, f->getTextHeight(nullptr, 0) + 2);
    }
}

// A click takes two events: a left press inside sets state 1, and a left release inside, while
// still in state 1, completes it. True is returned only for these two.
bool Button::handleEvent(Event* ev) {
    if (!isVisible()) return false;
    const MouseEvent* m = asMouse(ev);
    if (!m) return false;
    // An event that a panel has already handled cannot press or release the button, but a move
    // still gets through to the cancel test at the end.
    if (ev->panelHandled == 0) {
        if (ev->code == EV_MOUSE_DOWN) {
            if (state_ == 0 && m->buttons == MB_LEFT && isInside(m->position)) {
                down();
                return true;
            }
            return false;
        }
        if (ev->code == EV_MOUSE_UP) {
            if (state_ == 1 && m->buttons == MB_LEFT && isInside(m->position)) {
                up();
                return true;
            }
            return false;
        }
    }
    // Dragging off a held button cancels the click without EV_BUTTON_UP, so a parent that got
    // EV_BUTTON_DOWN must not count on a matching release.
    if (ev->code == EV_MOUSE_MOVE && state_ == 1 && !isInside(m->position)) state_ = 0;
    return false;
}

void Button::down() {
    state_ = 1;
    sendEvent(new Event(EV_BUTTON_DOWN, this, getParent()));
}

void Button::up() {
    state_ = 0;
    sendEvent(new Event(EV_BUTTON_UP, this, getParent()));
}

int Button::getState() const { return state_; }
void Button::setState(int s) { state_ = s; }

void Button::draw() {
    const vek::Rect r(getSize());
    // setState accepts any number; a state other than 0 or 1 gets no fill, only the caption and
    // the frame.
    if (state_ == 0) {
        glColor4fv(&getBackgroundColor().x);
        fillRect(r);
    } else if (state_ == 1) {
        glColor4f(1, 1, 1, 0.5f);
        fillRect(r);
    }
    glColor4fv(&getForegroundColor().x);
    drawText(getText(), r, ALIGN_CENTER | ALIGN_MIDDLE);
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    glColor4fv(white);
}

// ToggleButton

ToggleButton::ToggleButton(int id, Window* parent, const vek::vector2& position,
                           const vek::vector2& size, const std::wstring& text)
    : Button(id, parent, position, size, text) {}

// Here state_ is a latch that outlives the click: EV_BUTTON_DOWN reports that it went on,
// EV_BUTTON_UP that it went off.
void ToggleButton::toggle() {
    if (state_ == 1) {
        state_ = 0;
        sendEvent(new Event(EV_BUTTON_UP, this, getParent()));
    } else {
        state_ = 1;
        sendEvent(new Event(EV_BUTTON_DOWN, this, getParent()));
    }
}

// The press in progress is kept in armed_, since state_ holds the latched value. Pressing,
// dragging out and releasing therefore leaves a latched button latched: the move clears armed_ and
// toggle() is never reached.
bool ToggleButton::handleEvent(Event* ev) {
    if (!isVisible()) return false;
    const MouseEvent* m = asMouse(ev);
    if (!m) return false;
    if (ev->panelHandled == 0) {
        if (ev->code == EV_MOUSE_DOWN && m->buttons == MB_LEFT && isInside(m->position)) {
            armed_ = true;
            return true;
        }
        if (ev->code == EV_MOUSE_UP && m->buttons == MB_LEFT && armed_ && isInside(m->position)) {
            armed_ = false;
            toggle();
            return true;
        }
        if (ev->code == EV_MOUSE_DOWN || ev->code == EV_MOUSE_UP) return false;
    }
    if (ev->code == EV_MOUSE_MOVE && armed_ && !isInside(m->position)) armed_ = false;
    return false;
}

// ToolTip

ToolTip::ToolTip(const std::wstring& text, Window* parent)
    : Window(0, parent, vek::vector2(0, 0), vek::vector2(0, 0), text) {
    // Timer events come back with this window as target, which is how the EV_TIMER case tells its
    // own timer from others.
    timer_.target = this;
    listen(EV_MOUSE_DOWN);
    listen(EV_MOUSE_UP);
    listen(EV_MOUSE_MOVE);
    listen(EV_TIMER);
    setVisible(false);
    // Floating exempts the tip from clipping by its ancestors, so it can reach beyond the parent
    // it describes.
    setFloating(true);
    if (Font* f = getFont()) size_ = vek::vector2(f->getTextWidth(text) + 6, f->getTextHeight(text) + 6);
}

// The timer holds a pointer to this window, so it has to stop before the window is gone.
ToolTip::~ToolTip() { timer_.stop(); }

// Fixed above the 1.0 that a Window starts with, whatever setDepth() stores.
float ToolTip::getDepth() const { return 2.0f; }

// Works while the tip is hidden, so unlike the other controls it makes no visibility test. Each
// move hides the tip and restarts the delay, so it appears only after the pointer has rested over
// the parent.
bool ToolTip::handleEvent(Event* ev) {
    switch (ev->code) {
    case EV_MOUSE_DOWN:
    case EV_MOUSE_UP:
        setVisible(false);
        return false;
    case EV_MOUSE_MOVE: {
        timer_.stop();
        setVisible(false);
        const MouseEvent* m = asMouse(ev);
        Window* parent = getParent();
        if (m && parent && parent->isInside(m->position)) {
            // 15 below the pointer, moved left or above it where the tip would leave the root window
            const Window* root = parent;
            while (root->getParent()) root = root->getParent();
            const vek::Rect screen = root->getGlobalRect();
            vek::vector2 g(m->position.x, m->position.y + 15);
            if (g.x + size_.x > screen.right) g.x = screen.right - size_.x;
            if (g.x < screen.left) g.x = screen.left;
            // Vertically the tip flips to the other side of the pointer instead of sliding, which
            // would put it under the pointer. With the bottom at 480, a height of 20 and the
            // pointer at 460, the first try is 475; 495 exceeds 480, so the tip goes to 440.
            if (g.y + size_.y > screen.bottom) g.y = m->position.y - size_.y;
            if (g.y < screen.top) g.y = screen.top;
            // The placement was worked out in global coordinates, but a window's position is
            // relative to its parent.
            setPosition(parent->globalToLocal(g));
            timer_.repeat = false;
            timer_.start(300);
            return true;
        }
        return false;
    }
    case EV_TIMER:
        if (ev->target != this) return false;
        setVisible(true);
        // Start of the fade-in that draw() computes.
        shownTick_ = getTicks();
        return true;
    default:
        return false;
    }
}

void ToolTip::draw() {
    const std::uint32_t elapsed = getTicks() - shownTick_;
    // Opacity rises linearly over the first 100 ticks: 25 ticks after showing it is 0.25, and from
    // 100 on it stays 1.
    const float a = elapsed >= 100 ? 1.0f : static_cast<float>(elapsed) / 100.0f;
    const vek::Rect r(getSize());
    setColor(getBackgroundColor(), a);
    fillRect(r);
    setColor(getForegroundColor(), a);
    drawText(getText(), vek::Rect(getSize(), vek::vector2(2, 2)), ALIGN_LEFT);
    setColor(getBorderColor(), a);
    drawRect(r);
    glColor4fv(white);
}

// Edit

Edit::Edit(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
           const std::wstring& text)
    : Window(id, parent, position, size, text) {
    listen(EV_KEY_DOWN);
    listen(EV_KEY_UP);
    listen(EV_MOUSE_DOWN);
}

void Edit::focus() { focused_ = true; }
void Edit::unfocus() { focused_ = false; }
bool Edit::isReadOnly() const { return readOnly_; }
bool Edit::isFocused() const { return focused_; }
void Edit::setReadOnly(bool r) { readOnly_ = r; }

// Keeps cursor_ from pointing past a shortened text. The cursor equal to the length is valid and
// means after the last character.
void Edit::setText(const std::wstring& text) {
    Window::setText(text);
    const int len = static_cast<int>(getText().size());
    if (cursor_ > len) cursor_ = len;
}

void Edit::setCursor(int index) {
    const int len = static_cast<int>(getText().size());
    cursor_ = index < 0 ? 0 : (index > len ? len : index);
}

bool Edit::handleEvent(Event* ev) {
    if (!isVisible()) return false;
    if (ev->code == EV_MOUSE_DOWN) {
        const MouseEvent* m = asMouse(ev);
        // A press that is not an unhandled left click inside the field takes the focus away, so a
        // right click within the field does so too.
        if (!m || ev->windowHandled != 0 || ev->panelHandled != 0 || m->buttons != MB_LEFT ||
            !isInside(m->position)) {
            unfocus();
            return false;
        }
        focus();
        const vek::vector2 local = globalToLocal(m->position);
        const std::wstring& t = getText();
        Font* f = getFont();
        float sum = 0;
        int index = static_cast<int>(t.size());
        // The cursor goes before the first character whose right edge reaches the click. With
        // characters 8 wide, a click at 12 passes the sum 8 and stops at 16, giving index 1. A
        // click beyond the text keeps the initial index, the end.
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (f) sum += f->getTextWidth(&t[i], 1);
            if (sum >= local.x) {
                index = static_cast<int>(i);
                break;
            }
        }
        setCursor(index);
        return true;
    }
    if (ev->code == EV_KEY_DOWN) {
        const auto* k = dynamic_cast<const KeyboardEvent*>(ev);
        // A read-only field refuses the arrow keys as well, not just the editing ones.
        if (!k || !focused_ || readOnly_) return false;
        std::wstring t = getText();
        const int len = static_cast<int>(t.size());
        switch (k->sym) {
        case 8: // backspace
            if (!t.empty() && cursor_ >= 1 && cursor_ <= len) {
                t.erase(static_cast<std::size_t>(cursor_ - 1), 1);
                // Moves along with the removed character: "abc" with the cursor at 3 loses index 2
                // and leaves the cursor at 2.
                --cursor_;
                setText(t);
                sendEvent(new EditEvent(EV_EDIT_CHANGED, this, getParent(), getText()));
                return true;
            }
            return false;
        case 13: // return
            // The text and the focus stay as they are; the event carries the current text to the
            // parent.
            sendEvent(new EditEvent(EV_EDIT_ENTERED, this, getParent(), getText()));
            return true;
        case 127: // delete
            if (!t.empty() && cursor_ < len) {
                // The cursor stays put, because the following characters move down to it.
                t.erase(static_cast<std::size_t>(cursor_), 1);
                setText(t);
                return true;
            }
            return false;
        case 275: // cursor right
            if (cursor_ < len) {
                ++cursor_;
                return true;
            }
            return false;
        case 276: // cursor left
            if (cursor_ >= 1) {
                --cursor_;
                return true;
            }
            return false;
        default:
            // Only printable ASCII, 0x20 to 0x7E, is inserted; other keys return false and leave
            // the text alone.
            if ((k->unicode & ~0x7F) == 0 && k->unicode >= 0x20 && k->unicode <= 0x7E) {
                const int at = cursor_ < 0 ? 0 : (cursor_ > len ? len : cursor_);
                t.insert(static_cast<std::size_t>(at), 1, static_cast<wchar_t>(k->unicode));
                // Assigned directly, as setCursor() would clamp against the old, shorter text:
                // typing at the end of 3 characters gives 4, which is valid once setText() has
                // run.
                cursor_ = at + 1;
                setText(t);
                sendEvent(new EditEvent(EV_EDIT_CHANGED, this, getParent(), getText()));
                return true;
            }
            return false;
        }
    }
    // Nothing happens on release, but the event is claimed by the same rule as the key press.
    if (ev->code == EV_KEY_UP) return focused_ && !readOnly_;
    return false;
}

void Edit::draw() {
    const vek::Rect r(getSize());
    glColor4fv(&getBackgroundColor().x);
    fillRect(r);
    glColor4fv(&getForegroundColor().x);
    drawText(getText(), r, ALIGN_LEFT);
    if (focused_ && getFont()) {
        // The caret stands at the width of the first cursor_ characters.
        const float x = getFont()->getTextWidth(getText().c_str(), cursor_);
        drawLine(vek::vector2(x, 0), vek::vector2(x, getSize().y));
    }
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    glColor4fv(white);
}

} // namespace kgui
