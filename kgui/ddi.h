#pragma once

#include "kgui/window.h"

namespace kgui {

// A window that can be dragged and dropped; a drop that no listener takes
// (code 39) sends the item back to its home position.
class DDItem : public Window {
public:
    DDItem(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
           const std::wstring& text)
        : Window(id, parent, position, size, text), home_(position) {}

    virtual void setHomePosition(const vek::vector2& position) { home_ = position; }
    virtual vek::vector2 getHomePosition() const { return home_; }

private:
    vek::vector2 home_;
};

} // namespace kgui
