/*
 * Runs framed windows with a title bar, plus two ready-made question and message boxes. The
 * constructor subscribes to mouse and button events and makes the title buttons as child windows.
 * The handler turns a button release into close, maximise or minimise, and a press into a move or
 * resize state that later motion events apply until a release clears it. The derived dialogs look
 * at their own buttons first and pass other events to the base handler.
 */
#include "kgui/dialog.h"

#include <algorithm>
#include <cfloat>
#include <list>
#include <vector>

#include <GL/glew.h>

#include "kgui/app.h"
#include "kgui/button.h"
#include "kgui/eventmanager.h"
#include "kgui/draw.h"
#include "kgui/event.h"
#include "kgui/label.h"
#include "kgui/view.h"

namespace kgui {

namespace {
// The visible windows of w's subtree under the global point p (a label
// may lie over a button).
void windowsAt(const Window* w, const vek::vector2& p, std::vector<Window*>& out) {
    // Depth first, so children land in the result before their parent. A window that is hidden or
    // not under the point cuts off its whole subtree.
    for (Window* c : w->getChildren()) {
        if (!c->isVisible() || !c->isInside(p)) continue;
        windowsAt(c, p, out);
        out.push_back(c);
    }
}
} // namespace

// Delivery follows the order of the listener list, so a window placed after this dialog there has
// yet to get the press being handled.
bool Dialog::childHearsPressLater(const vek::vector2& p) const {
    App* app = App::getInstance();
    const std::vector<EventClient*>* list =
        app && app->getEventManager() ? app->getEventManager()->getListeners(EV_MOUSE_DOWN) : nullptr;
    if (!list) return false;
    const auto self = std::find(list->begin(), list->end(), static_cast<const EventClient*>(this));
    if (self == list->end()) return false;
    std::vector<Window*> under;
    windowsAt(this, p, under);
    for (Window* w : under)
        if (std::find(self + 1, list->end(), static_cast<EventClient*>(w)) != list->end()) return true;
    return false;
}

Dialog::Dialog(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
               const std::wstring& title, int style)
    : Panel(id, parent, position, size, title), clientOffset_(0, 0), clientSize_(0, 0) {
    // Subscribing appends to the listener lists, so children made later in this constructor come
    // after the dialog until it is raised.
    listen(EV_MOUSE_DOWN);
    listen(EV_MOUSE_UP);
    listen(EV_MOUSE_MOVE);
    listen(EV_BUTTON_UP);
    // The parent is settled before it is read below, because the default size limits are the
    // parent's size. With neither a parent nor a root view the upper limits stay at FLT_MAX.
    if (!getParent() && View::getRoot()) setParent(View::getRoot());
    const Window* p = getParent();
    minWidth_ = 120;
    maxWidth_ = p ? p->getSize().x : FLT_MAX;
    minHeight_ = 25;
    maxHeight_ = p ? p->getSize().y : FLT_MAX;
    movable_ = (style & DS_MOVABLE) != 0;
    // Buttons are placed from the right edge leftwards. In a dialog 200 wide the first sits at x
    // 180, the next at 160 and the third at 140, and a style that is not set leaves no gap.
    float x = size.x - 20;
    auto titleButton = [&]() {
        Button* b = new Button(0, this, vek::vector2(x, 4), vek::vector2(16, 16), std::wstring());
        x -= 20;
        return b;
    };
    if (style & DS_CLOSE) closeButton_ = titleButton();
    if (style & DS_MAXIMIZE) maximizeButton_ = titleButton();
    if (style & DS_MINIMIZE) minimizeButton_ = titleButton();
}

void Dialog::setWidthRange(float minimum, float maximum) {
    minWidth_ = minimum;
    maxWidth_ = maximum;
}

void Dialog::setHeightRange(float minimum, float maximum) {
    minHeight_ = minimum;
    maxHeight_ = maximum;
}

vek::vector2 Dialog::getClientOffset() const { return clientOffset_; }
vek::vector2 Dialog::getClientSize() const { return clientSize_; }

// The old width has to be read before the base call changes it. Going from 200 to 260 moves the
// title buttons by 60, which keeps their distance from the right edge.
void Dialog::setSize(const vek::vector2& s) {
    const float oldWidth = getSize().x;
    Panel::setSize(s);
    const vek::vector2 d(s.x - oldWidth, 0);
    for (Button* b : {closeButton_, maximizeButton_, minimizeButton_})
        if (b) b->move(d);
}

// The closing notice is queued while the parent is still known, because a closed window is out of
// the tree.
void Dialog::close() {
    sendEvent(new Event(EV_DIALOG_CLOSING, this, getParent()));
    Window::close();
}

void Dialog::onClose() { close(); }

// Uses the upper limits from the constructor or the range setters, then moves to position (0, 0).
void Dialog::onMaximize() {
    setSize(vek::vector2(maxWidth_, maxHeight_));
    setPosition(vek::vector2(0, 0));
}

void Dialog::onMinimize() { setSize(vek::vector2(minWidth_, minHeight_)); }

bool Dialog::handleEvent(Event* ev) {
    // The source test matters because title buttons left out by the style are null, and an event
    // without a source would otherwise match one of them.
    if (ev->code == EV_BUTTON_UP && ev->source) {
        if (ev->source == closeButton_) {
            onClose();
            return true;
        }
        if (ev->source == maximizeButton_) {
            onMaximize();
            return true;
        }
        if (ev->source == minimizeButton_) {
            onMinimize();
            return true;
        }
    }
    const MouseEvent* m = asMouse(ev);
    // Moving and resizing end on every release, also one that a nested
    // panel took or that came while the dialog was hidden.
    if (ev->code == EV_MOUSE_UP) {
        moving_ = false;
        edges_ = 0;
    }
    // A panel that took the event earlier in the same delivery has raised the counter, so the
    // dialog behind it stays out.
    if (!isVisible() || ev->panelHandled != 0) return false;
    if (!m) return false;
    const vek::vector2 p = m->position;
    const vek::vector2 g = getGlobalPosition();
    const vek::vector2 s = getSize();

    if (ev->code == EV_MOUSE_DOWN) {
        if (!isInside(p)) return false;
        bringToFront();
        // Until the raise takes effect the children of a new dialog hear
        // presses after it: the press is left to the child under the pointer.
        if (childHearsPressLater(p)) return false;
        // Presses of other buttons are taken without starting a move or resize.
        if (m->buttons != MB_LEFT) return true;
        // The title strip is tested before the edges, so on a movable dialog a press at local (2,
        // 10) moves it, while one at (2, 40) resizes from the left. A press already taken by
        // another client, such as a title button, does not start a move.
        if (rectContains(vek::Rect(vek::vector2(s.x, 24), g), p)) {
            if (movable_ && ev->windowHandled == 0 && ev->panelHandled == 0) moving_ = true;
            return true;
        }
        // Left and right exclude each other, while bottom can join either. In a 200 by 100 dialog
        // a press at local (198, 97) gives 2 | 4 = 6, the bottom right corner.
        if (rectContains(vek::Rect(vek::vector2(5, s.y), g), p))
            edges_ |= 1;
        else if (rectContains(vek::Rect(vek::vector2(5, s.y), vek::vector2(g.x + s.x - 5, g.y)), p))
            edges_ |= 2;
        if (rectContains(vek::Rect(vek::vector2(s.x, 5), vek::vector2(g.x, g.y + s.y - 5)), p))
            edges_ |= 4;
        return true;
    }
    if (ev->code == EV_MOUSE_UP) return isInside(p);
    if (ev->code == EV_MOUSE_MOVE) {
        if (moving_) setPosition(getPosition() + m->motion);
        if (edges_ == 0) return false;
        float w = s.x, h = s.y;
        vek::vector2 pos = getPosition();
        if (edges_ & 1) {
            w -= m->motion.x;
            pos.x += m->motion.x;
        } else if (edges_ & 2) {
            w += m->motion.x;
        }
        if (edges_ & 4) h += m->motion.y;
        // The minimum is applied last and wins if the limits cross: with maximum 100 and minimum
        // 120, a width of 150 becomes 120.
        w = std::max(std::min(maxWidth_, w), minWidth_);
        h = std::max(std::min(maxHeight_, h), minHeight_);
        setSize(vek::vector2(w, h));
        setPosition(pos);
        return isInside(p);
    }
    return false;
}

void Dialog::draw() {
    const vek::vector2 s = getSize();
    // Coordinates are local, so the current matrix must already place the origin at the dialog's
    // corner.
    const vek::Rect r(s);
    glColor4fv(&getBackgroundColor().x);
    fillRect(r);
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    drawLine(vek::vector2(0, 24), vek::vector2(s.x, 24));
    drawText(getText(), vek::Rect(vek::vector2(s.x, 24), vek::vector2(4, 0)), ALIGN_LEFT | ALIGN_MIDDLE);
    // White is restored so that textured drawing that follows is not tinted.
    glColor4f(1, 1, 1, 1);
}

MessageDialog::MessageDialog(const vek::vector2& size, const std::wstring& title,
                             const std::wstring& message, Window* parent,
                             const vek::vector2& position)
    : Dialog(0, parent, position, size, title, DS_MOVABLE | DS_CLOSE) {
    // Placed 5 units from the right and bottom edges: a 200 by 100 dialog puts the button at (145,
    // 75), ending at (195, 95).
    ok_ = new Button(0, this, vek::vector2(size.x - 55, size.y - 25), vek::vector2(50, 20), L"OK");
    label_ = new Label(this, vek::vector2(5, 30), vek::vector2(size.x - 10, size.y - 35), message);
}

bool MessageDialog::handleEvent(Event* ev) {
    if (ev->code == EV_BUTTON_UP && ev->target == this && ev->source == ok_) {
        close();
        return true;
    }
    return Dialog::handleEvent(ev);
}

ConfirmDialog::ConfirmDialog(int id, const std::wstring& title, const std::wstring& message,
                             Window* parent, const vek::vector2& position, const vek::vector2& size)
    : Dialog(id, parent, position, size, title, DS_MOVABLE | DS_CLOSE) {
    // These positions do not depend on the size argument, so a dialog must be at least 235 by 155
    // to hold the label and both buttons.
    ok_ = new Button(0, this, vek::vector2(60, 135), vek::vector2(50, 20), L"OK");
    cancel_ = new Button(0, this, vek::vector2(140, 135), vek::vector2(50, 20), L"Cancel");
    label_ = new Label(this, vek::vector2(5, 30), vek::vector2(230, 100), message);
}

bool ConfirmDialog::handleEvent(Event* ev) {
    if (ev->code == EV_BUTTON_UP && ev->source && (ev->source == ok_ || ev->source == cancel_)) {
        // The answer is queued before close() queues its notice, so listeners get the answer
        // first. Closing by the title button posts no answer.
        sendEvent(new DialogEvent(this, getParent(), ev->source == ok_ ? 1 : 0, std::string()));
        close();
        return true;
    }
    return Dialog::handleEvent(ev);
}

} // namespace kgui
