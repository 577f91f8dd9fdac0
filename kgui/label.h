#pragma once

#include "kgui/window.h"

namespace kgui {

// Static text, left and top aligned.
class Label : public Window {
public:
    Label(Window* parent, const vek::vector2& position, const vek::vector2& size,
          const std::wstring& text);
    void draw() override;
};

} // namespace kgui
