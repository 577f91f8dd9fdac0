/*
 * Defines the messages that windows and the application exchange, and the base class of those who
 * receive them. A sender allocates an event and hands it to sendEvent, which queues it with the
 * event manager; the manager offers it to the listeners of its code and then releases it. Derived
 * events add the data of one kind of message, so a receiver looks at the code before it uses those
 * fields.
 */
#pragma once

#include <string>

#include "kgui/object.h"
#include "vek/vector.h"

namespace kgui {

class Window;
class ListItem;

// Event codes of the toolkit.
enum EventCode {
    // The values are also the keys of the listener lists, so two kinds of event must not share
    // one.
    EV_CREATED = 1,
    EV_DESTROYED = 2,
    EV_CLOSE = 3,
    EV_QUIT = 4,
    EV_VIDEO_RESIZE = 5,
    EV_APP_MINIMIZED = 7,
    EV_APP_RESTORED = 8,
    EV_MOUSE_ENTER = 9,
    EV_INPUT_FOCUS = 10,
    EV_INPUT_BLUR = 11,
    EV_MOUSE_LEAVE = 12,
    EV_KEYBOARD_FOCUS = 13,
    EV_MOUSE_FOCUS = 14,
    EV_KEYBOARD_FOCUS_LOST = 15,
    EV_MOUSE_FOCUS_LOST = 16,
    EV_MOUSE_DOWN = 17,
    EV_MOUSE_UP = 18,
    EV_MOUSE_MOVE = 19,
    EV_KEY_DOWN = 21,
    EV_KEY_UP = 22,
    EV_JOY_DOWN = 23,
    EV_JOY_UP = 24,
    EV_JOY_AXIS = 25,
    EV_TIMER = 26,
    EV_PANEL_RESIZE = 27,
    EV_BUTTON_DOWN = 28,
    EV_BUTTON_UP = 29,
    EV_EDIT_CHANGED = 30,
    EV_EDIT_ENTERED = 31,
    EV_SCROLL = 32,
    EV_LIST_SELECT = 33,
    EV_LIST_DESELECT = 34,
    EV_LIST_DOUBLE_CLICK = 35,
    EV_COMBO_SELECT = 36,
    EV_DROP = 39,
    EV_DIALOG_CLOSING = 41,
    EV_DIALOG_ANSWER = 43,
};

// Mouse button bits.
enum MouseButtons {
    // Single bits that can be combined: left with right is 1 | 4 = 5.
    MB_LEFT = 1,
    MB_MIDDLE = 2,
    MB_RIGHT = 4,
    MB_WHEEL_UP = 8,
    MB_WHEEL_DOWN = 16,
};

// Source and target are not owned. If a window is destroyed while an event naming it is being
// delivered, the manager sets that pointer to null, so handlers test it before use.
class Event : public Object {
public:
    Event(int code, Window* source, Window* target)
        : code(code), source(source), target(target) {}

    int code;
    Window* source;
    Window* target;
    // Count the clients that returned true so far in this delivery, panels apart from others.
    // Later listeners read them to leave a taken event alone.
    int windowHandled = 0;
    int panelHandled = 0;
};

class DestructEvent : public Event {
public:
    // Source and target stay null because the manager drops queued events that name a removed
    // client there, which would lose this notice.
    DestructEvent(Window* window, int id)
        : Event(EV_DESTROYED, nullptr, nullptr), window(window), id(id) {}

    Window* window; // identity only; the window is gone
    int id;
};

class ResizeEvent : public Event {
public:
    ResizeEvent(int code, Window* source, Window* target, float width, float height,
                float dw, float dh)
        : Event(code, source, target), width(width), height(height), dw(dw), dh(dh) {}

    float width, height, dw, dh;
};

class KeyboardEvent : public Event {
public:
    KeyboardEvent(int code, Window* target, int sym, int unicode)
        : Event(code, nullptr, target), sym(sym), unicode(unicode) {}

    int sym;
    int unicode;
};

class MouseEvent : public Event {
public:
    MouseEvent(int code, Window* target, const vek::vector2& screenPosition,
               const vek::vector2& screenMotion, int buttons);

    // Position and motion are in root view coordinates, while the screen fields keep the values as
    // they came. Without a root view both pairs are equal.
    vek::vector2 position;
    vek::vector2 motion;
    vek::vector2 screenPosition;
    vek::vector2 screenMotion;
    int buttons;
};

class JoyEvent : public Event {
public:
    JoyEvent(int code, Window* target, int joystick, int button, int axis, int value)
        : Event(code, nullptr, target), joystick(joystick), button(button), axis(axis),
          value(value) {}

    // The code tells which fields count: button events leave axis and value at 0, axis events
    // leave button at 0.
    int joystick, button, axis, value;
};

class TimerEvent : public Event {
public:
    explicit TimerEvent(Window* target) : Event(EV_TIMER, nullptr, target) {}
};

class EditEvent : public Event {
public:
    EditEvent(int code, Window* source, Window* target, const std::wstring& text)
        : Event(code, source, target), text(text) {}

    std::wstring text;
};

class ScrollEvent : public Event {
public:
    ScrollEvent(Window* source, Window* target, float position, float change)
        : Event(EV_SCROLL, source, target), position(position), change(change) {}

    float position;
    float change;
};

class ListEvent : public Event {
public:
    ListEvent(int code, Window* source, Window* target, int index, ListItem* item)
        : Event(code, source, target), index(index), item(item) {}

    int index;
    ListItem* item;
};

class DialogEvent : public Event {
public:
    DialogEvent(Window* source, Window* target, int answer, const std::string& text)
        : Event(EV_DIALOG_ANSWER, source, target), answer(answer), text(text) {}

    int answer;
    std::string text;
};

// A subscriber to event codes.
class EventClient : public Object {
public:
    ~EventClient() override;
    virtual void listen(int code);
    // Takes over the event, so the caller must not use or release it afterwards.
    virtual void sendEvent(Event* event);
    // Returning true marks the event as handled but does not stop its delivery.
    virtual bool handleEvent(Event* event);
};

} // namespace kgui
